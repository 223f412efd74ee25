#include "audio/devices/AudioDeviceSettingsStore.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/settings/MetronomeSettingsStorage.h"
#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/JackMidiSender.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"
#include "tests/desktop/plugins/PluginFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

// Notes played into the real application while the song records: a JACK keyboard of the test is
// the stored MIDI input, the project's instrument track "keys" plays the sine fixture. A click on
// the track's arm cell, REC and PLAY through the tool server, three notes through JACK MIDI, STOP:
// the project state holds the track's MIDI clip with those notes, and one Ctrl+Z takes the whole
// recording back. The recording left the project changed: a termination signal asks "Leave QO
// Studio?", and LEAVE WITHOUT SAVING ends the program with status 0 and none of its children left.

using namespace qo::test;

namespace
{
/** The keys of the MIDI clips on the track, as the tool server lists them; none without a
    clip, -1 for each clip beyond the first. */
std::multiset<int> recordedKeys (const juce::var& state, std::int64_t trackId, int& clipCount)
{
    std::multiset<int> keys;
    clipCount = 0;

    if (const auto* clips = state["midiClips"].getArray())
        for (const auto& clip : *clips)
        {
            if (static_cast<juce::int64> (clip["audioTrackId"]) != trackId)
                continue;

            ++clipCount;

            if (const auto* notes = clip["notes"].getArray())
                for (const auto& note : *notes)
                    keys.insert (static_cast<int> (note["key"]));
        }

    return keys;
}

/** The processes `pid` started that run now (each thread's children, as /proc lists them). */
juce::StringArray childProcessesOf (int pid)
{
    juce::StringArray children;

    for (const auto& task :
         juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        children.addTokens (task.getChildFile ("children").loadFileAsString(), " \n", "");

    children.removeEmptyStrings();
    children.removeDuplicates (false);
    return children;
}

/** Those of `pids` that still run, with their command lines (an ended child that waits to be
    reaped is not running). */
juce::StringArray stillRunning (const juce::StringArray& pids)
{
    juce::StringArray running;

    for (const auto& pid : pids)
    {
        const auto stat = juce::File ("/proc/" + pid + "/stat").loadFileAsString();
        const auto state = stat.fromLastOccurrenceOf (")", false, false).trim().substring (0, 1);

        if (stat.isNotEmpty() && state != "Z" && state != "X")
            running.add (pid + " " +
                         juce::File ("/proc/" + pid + "/cmdline").loadFileAsString().replaceCharacter ('\0', ' '));
    }

    return running;
}

std::int64_t trackNamed (const juce::var& state, const juce::String& name)
{
    if (const auto* tracks = state["audioTracks"].getArray())
        for (const auto& track : *tracks)
            if (track["name"].toString() == name)
                return static_cast<juce::int64> (track["audioTrackId"]);

    return 0;
}
} // namespace

class RealApplicationMidiRecording : public RealApplicationMcpServerOnJack
{
protected:
    void SetUp() override
    {
        if (const auto why = qo::desktop::test::whyPluginFixturesAreMissing(); why.isNotEmpty())
            GTEST_SKIP() << why;

        RealApplicationMcpServerOnJack::SetUp();
    }

    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        auto application = std::make_unique<ApplicationOnJack> (ApplicationOnJack::sampleRate / 2);
        application->onServerStarted = [this]() -> juce::String
        {
            keyboard = std::make_unique<JackMidiSender> ("qo-test-keys");
            return keyboard->isOpen() ? juce::String() : "the test keyboard could not join the JACK server";
        };
        application->prepareHome = [] (const juce::File& home)
        {
            qo::desktop::test::installFixture (qo::desktop::test::sineFixtureBundle, "QoSineFixture",
                                               home.getChildFile (".vst3"));
        };
        application->editProject = [] (qo::runtime::ProjectSession& session, const juce::File& home)
        {
            qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
            std::uint64_t track = 0;
            const auto synth = qo::desktop::test::scanFixture (home.getChildFile (".vst3/QoSineFixture.vst3"));
            // The plug-in names the track after itself: the name comes after it.
            return synth.isValid() && session.addInstrumentTrack (engine, track) &&
                   session.setAudioTrackInstrumentPlugin (track, synth) && session.renameAudioTrack (track, "keys") &&
                   session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song());
        };
        application->storeSettings = [this] (juce::PropertiesFile& settings)
        {
            settings.setValue (qo::audio::AudioDeviceSettingKeys::midiInputIdentifier, keyboard->identifier());
            // Recording starts with PLAY, without four beats of count-in first.
            settings.setValue (qo::desktop::metronomeSettingKeys::countIn, juce::var (0));
        };
        return application;
    }

    std::unique_ptr<JackMidiSender> keyboard;
};

TEST_F (RealApplicationMidiRecording, NotesPlayedIntoTheArmedInstrumentTrackWhileTheSongRecordsBecomeItsClipInOneStep)
{
    auto& application = *app;
    ASSERT_TRUE (waitFor ([&] { return jackPorts().contains ("QO Studio MIDI:midi_in_1"); }, std::chrono::seconds (30)))
        << jackPorts().joinIntoString (", ");
    ASSERT_TRUE (application.loadRecentProject()) << "File > Load Recent did not load the project";

    const auto track = trackNamed (readState(), "keys");
    ASSERT_NE (track, 0) << "the loaded project's instrument track";

    // The track is the first row under the band (no pad has clips): its arm cell arms it.
    const auto layout = application.places.playerLayout();
    const auto body = application.places.inWindow (layout.upperBodyArea);
    const juce::Rectangle<int> header (body.getX(), body.getY() + qo::desktop::timelineBandHeight,
                                       layout.upperLeftColumnArea.getWidth(), qo::desktop::trackRowBaseHeight);
    ASSERT_TRUE (clickAt (application.windowId, qo::desktop::timelineTrackControlCells (header).arm.getCentre()));

    const auto transport = [this] (const char* action) {
        return callTools ({"qo_transport", juce::String (R"({"action":")") + action + "\"}"}).size() == 1;
    };
    ASSERT_TRUE (transport ("record_arm"));
    ASSERT_TRUE (transport ("play"));
    const auto recording = [] (const juce::var& state)
    {
        const auto now = state["transport"];
        return now["status"].toString() == "recording" && static_cast<int> (now["playheadTick"]) > 0;
    };
    ASSERT_TRUE (recording (waitForState (recording))) << "the song never recorded";

    for (const auto key : {60, 64, 67})
    {
        ASSERT_TRUE (keyboard->send (juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (100))));
        juce::Thread::sleep (150);
        ASSERT_TRUE (keyboard->send (juce::MidiMessage::noteOff (1, key)));
        juce::Thread::sleep (100);
    }

    // The notes went through when the track's clip shows them; then STOP closes the recording.
    int clips = 0;
    const auto threeNotes = [&] (const juce::var& state) { return recordedKeys (state, track, clips).size() == 3; };
    ASSERT_TRUE (threeNotes (waitForState (threeNotes))) << "the notes never reached the track's clip";
    ASSERT_TRUE (transport ("stop"));

    const auto stopped = readState();
    EXPECT_EQ (recordedKeys (stopped, track, clips), (std::multiset<int>{60, 64, 67}));
    EXPECT_EQ (clips, 1);

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    const auto noClip = [&] (const juce::var& state)
    {
        recordedKeys (state, track, clips);
        return clips == 0;
    };
    EXPECT_TRUE (noClip (waitForState (noClip))) << "one Ctrl+Z did not take the recording back";

    auto& running = *application.application;
    const auto children = childProcessesOf (running.pid);
    ASSERT_EQ (::kill (running.pid, SIGTERM), 0);
    const auto& places = application.places;
    const auto panel = places.onScreen (places.decisionPanel().getPosition() + juce::Point<int> (12, 12));
    const auto asked = waitForScreen (
        places.window, [&] (const Screenshot& shot)
        { return shot.at (panel.x, panel.y) == themeColour (qo::ui::ThemeColourRole::modalBackground); });
    ASSERT_TRUE (asked.has_value()) << "no \"Leave QO Studio?\" question; " << running.describeForFailure();
    ASSERT_TRUE (clickAt (application.windowId, places.decision().discard.getCentre()));

    const auto exitCode = running.waitForExit();
    ASSERT_TRUE (exitCode.has_value()) << running.describeForFailure();
    EXPECT_EQ (*exitCode, 0) << running.describeForFailure();
    const auto leftChildren = stillRunning (children);
    EXPECT_TRUE (leftChildren.isEmpty()) << leftChildren.joinIntoString ("\n");
}
