/*
 * Drives the real controller from its pad, SONG and job-tool entry points through to HTTP requests
 * answered by a scripted loopback service. ControllerStems scripts one complete successful
 * exchange before a controller exists; a test then opens the player, starts a separation through a
 * callback and runs the message loop until the result shows in the session. The requests the fake
 * has recorded are read by position, so their order matters: the minutes-left query comes first
 * and the upload second. The closing test replaces the upload's answer before it opens the player.
 */
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/stems/StemSeparations.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "runtime/stems/LalalAiStemSeparationService.h"
#include "tests/audio/support/PrivateJackServer.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/stems/FakeStemService.h"

// The controller's stem separations against the loopback service: SEPARATE STEMS on a pad and
// on SONG clips reach their flows and end as one undo step each, the job tools read and cancel
// the SONG job, and closing the player while a separation waits at the service ends at once.

using namespace qo::desktop;
using qo::runtime::test::ScriptedAnswer;

namespace qo::desktop::test::stem_separation
{
struct ControllerStems : ControllerFixture
{
    // Runs once `fake` and `service` are built, so the fake's address is already known when the
    // answers are composed. The answers are chained by id: the split hands out task `t1`, and the
    // check answer below files its result under that same key, so the two must change together.
    ControllerStems()
    {
        fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 10})"});
        fake.script ("/api/v1/upload/", {200, R"({"status": "success", "id": "s1", "duration": 3})"});
        fake.script ("/api/v1/split/stem_separator/", {200, R"({"task_id": "t1"})"});
        fake.script ("/api/v1/delete/", {200, "{}"});
        fake.script ("/api/v1/cancel/", {200, "{}"});

        // The downloads are real WAV bytes because the results are loaded as samples. The string
        // is built with an explicit size, since WAV data holds zero bytes that would cut short a
        // string built from the pointer alone. Both files hold the same tone, so the tests tell
        // the results apart by name and not by sound.
        for (const auto* name : {"stem", "back"})
        {
            juce::MemoryBlock bytes;
            tone (juce::String (name) + "-served.wav").loadFileAsData (bytes);
            fake.script ("/files/" + std::string (name) + ".wav",
                         {200, std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), "audio/wav"});
        }

        // Success comes with the first check, so no test has to wait through a pending state. The
        // track addresses point back at the fake, which then serves the two files scripted above.
        // Both labels say Vocals whatever target a test asks for, so the DRUMS names expected
        // further down come from the request, not from this answer.
        fake.script (
            "/api/v1/check/",
            {200,
             R"({"result": {"t1": {"status": "success", "result": {"tracks": [{"type": "back", "label": "Vocals", "url": ")" +
                 fake.url ("/files/back.wav").toStdString() + R"("}, {"type": "stem", "label": "Vocals", "url": ")" +
                 fake.url ("/files/stem.wav").toStdString() + R"("}]}}}})"});
        // Stored before a test calls open(); the pad test finds the same value again in the
        // upload's licence header.
        properties.getUserSettings()->setValue ("desktop.aiStems.lalalLicenseKey", "key-7Q3");
    }

    // 12000 frames at 48 kHz make a quarter of a second; 0.05 radians a frame is a tone of about
    // 382 Hz, peaking at 0.25.
    juce::File tone (const juce::String& name) const
    {
        return runtime::test::writeTestWav (name, 1, 12000, 48000.0,
                                            [] (int, int frame) { return 0.25f * std::sin (0.05f * (float)frame); });
    }

    // A pad without an audio sample gives an empty string, which lets the pad test use this both
    // to wait for a result and to see it undone.
    juce::String sampleName (const domain::PadTrackId& pad)
    {
        const auto sample = session().findPadTrack (pad)->audioSampleSource();
        return sample ? juce::String (sample->asset.displayName) : juce::String();
    }

    // Must stay declared before `service`, whose initialiser asks it for the address. Destruction
    // runs the other way, so the environment variable is restored while the fake still exists.
    runtime::test::FakeStemService fake;
    qo::test::ScopedEnvironmentVariable service{runtime::LalalAiStemSeparationService::apiBaseUrlVariable,
                                                fake.url ("/api/v1")};
};
} // namespace qo::desktop::test::stem_separation

using qo::desktop::test::stem_separation::ControllerStems;

TEST_F (ControllerStems, SeparateStemsOnAPadFillsTheNextTwoPadsAsOneStep)
{
    open();
    const auto& pads = session().getProject().groups().front().padTracks();
    const auto a1 = pads[0].id(), a2 = pads[1].id(), a3 = pads[2].id();
    ASSERT_TRUE (session().loadAudioFileIntoPad (a1, tone ("kick.wav"), &engine(), "Kick Loop", false).ok);

    controller().makeWorkspaceHostCallbacks().onPadStemSeparationRequest (a1, qo::ui::StemSeparationTarget::vocal);
    // Waits on the second target pad and then reads the first without a further wait, so both have
    // to be filled by the time a3 has a name.
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return sampleName (a3).isNotEmpty(); }));

    EXPECT_EQ (sampleName (a2), "Kick Loop VOCAL");
    EXPECT_EQ (sampleName (a3), "Kick Loop NO VOCAL");
    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames().back(), "Separate VOCAL for KICK LOOP");
    // Index 1 is the upload, after the minutes-left query at index 0.
    const auto upload = fake.requests()[1];
    EXPECT_EQ (upload.headerValues ("X-License-Key"), std::vector<std::string>{"key-7Q3"});
    ASSERT_TRUE (controller().getUndoHistory().undo());
    EXPECT_EQ (sampleName (a2), "");
}

TEST_F (ControllerStems, SeparateStemsOnSongClipsAddsTracksUnderTheSourceAndTheJobToolsFollowIt)
{
    open();
    const auto clip = session().addAudioClipFromFile (engine(), tone ("guitar.wav"), 768, 0, 0, "Guitar DI");
    ASSERT_TRUE (clip.ok) << clip.message;
    const auto tracksBefore = session().getProject().audioTracks().size();
    auto* page = dynamic_cast<DesktopTimelineWorkspace*> (controller().findTimelineWorkspace());
    ASSERT_NE (page, nullptr);
    ASSERT_NE (page->getTrackArea().onSeparateStems, nullptr);

    TimelineBounceSelection selection;
    // The selection starts at tick 768, where the clip was placed, and spans 384 ticks.
    selection.startTick = 768;
    selection.endTick = 1152;
    selection.audioClipIds = {clip.audioClipId};
    page->getTrackArea().onSeparateStems (selection, qo::ui::StemSeparationTarget::drums);
    auto& overlay = controller().getStemSeparations().getOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), controller().getLocalBounds());

    ASSERT_NE (controller().getMcpService(), nullptr);
    const auto& hooks = controller().getMcpService()->getHooks();
    // Read straight after the callback, before the message loop has run; the label comes from the
    // target asked for.
    const auto running = hooks.getStemSeparationJob ({});
    EXPECT_EQ (running["stemLabel"].toString(), "DRUMS");
    ASSERT_TRUE (
        qo::test::runMessagesUntil ([&] { return ! static_cast<bool> (hooks.getStemSeparationJob ({})["running"]); }));
    EXPECT_EQ (hooks.getStemSeparationJob ({})["status"].toString(), "succeeded");
    // Two tracks are added: one for the drums and one for the remainder.
    EXPECT_EQ (session().getProject().audioTracks().size(), tracksBefore + 2);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames().back(), "Separate DRUMS for GUITAR DI clip");

    const auto cancelled = hooks.cancelStemSeparationJob ({});
    EXPECT_EQ (cancelled["message"].toString(), "No LALAL.AI stem separation job is running.");
    // The same range and clip as before, so the refusal below is down to the stem id: the tool
    // takes string ids of its own, and `vocal` is not one of them.
    const auto request = qo::runtime::TimelineBounceRenderRequest{768, 1152, {}, {}, {clip.audioClipId}, {}, false};
    EXPECT_EQ (hooks.requestStemSeparation ("vocal", request, true, -1)["error"].toString(),
               "Unknown LALAL.AI stem id: vocal");
}

TEST_F (ControllerStems, ClosingThePlayerWhileASeparationWaitsAtTheServiceEndsAtOnce)
{
    // Scripted before open(), so the upload is held from its first request.
    fake.script ("/api/v1/upload/", ScriptedAnswer::held());
    open();
    const auto& pads = session().getProject().groups().front().padTracks();
    ASSERT_TRUE (session().loadAudioFileIntoPad (pads[0].id(), tone ("held.wav"), &engine(), "Held", false).ok);
    controller().makeWorkspaceHostCallbacks().onPadStemSeparationRequest (pads[0].id(),
                                                                          qo::ui::StemSeparationTarget::bass);
    // Two requests mean the upload has arrived, which puts the worker inside its wait when the
    // player is closed.
    ASSERT_TRUE (fake.waitForRequests (2)) << "the upload never reached the service";

    // Closing joins the stem worker: it returns while the service still holds the upload
    // unanswered (the held answer comes only when the fake goes), and the abandoned job asks
    // nothing more of it. The wake that ends the upload's wait at once has its own test.
    player.reset();
    EXPECT_EQ (fake.requests().size(), 2u);
}
