/*
 * Runs whole separations of a timeline selection, from start to the imported tracks, with a real
 * session, overlay and worker. A start is refused at once or opens a job and hands the work to the
 * worker, which renders the source and talks to the service. The result comes back to the message
 * thread, which runUntil keeps going, and is imported there if the project has not moved on. Each
 * ending must release the busy flag, enable the controls and leave no files behind, so the tests
 * check these beside the job's status and the project.
 */
#include "desktop/stems/TimelineStemSeparationFlow.h"

#include "desktop/stems/DesktopAiStemSeparationOverlay.h"
#include "tests/desktop/stems/StemSeparationFlowBench.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <thread>

// SEPARATE STEMS on SONG clips against the loopback service: the new tracks under the source as
// one undo step, the job through its run, the refusals at the start, a project changed meanwhile,
// CANCEL, and the tool entry's answer.

using namespace qo::desktop;
using qo::ui::StemSeparationTarget;

namespace qo::test::stem_flows
{
// Adds to the shared bench a track named "Guitar DI" with one clip at tick 768, and a selection
// over ticks 768 to 1152 that names that clip.
struct TimelineFlowBench : StemFlowBench
{
    TimelineFlowBench()
    {
        overlay.setBounds (0, 0, 1280, 720);
        source = bench.addClip (bench.tone ("guitar.wav", 0.5, 0.5f), 768);
        bench.session.renameAudioTrack (source.trackId, "Guitar DI");
        selection.startTick = 768;
        selection.endTick = 1152;
        selection.audioClipIds = {source.clipId};
    }

    // Copies the names in project order, so a later comparison shows where a track was inserted
    // and not just that it exists.
    std::vector<juce::String> trackNames() const
    {
        std::vector<juce::String> names;

        for (const auto& track : bench.session.getProject().audioTracks())
            names.emplace_back (track.name());

        return names;
    }

    // An empty id reads the flow's current job, so a test can follow it without keeping the id.
    juce::var job() const { return flow.jobToJson ({}); }

    // The clip must still be in the arrangement, as the found pointer is used without a test.
    bool clipMuted (std::uint64_t id) const { return bench.engine->getArrangement().findAudioClip (id)->muted; }

    ui::ThemeSettings theme;
    DesktopAiStemSeparationOverlay overlay{theme};
    // Order matters here: the overlay uses the theme and the flow uses the overlay, so they are
    // built in this order and destroyed in reverse. The context comes from the base class, which
    // is complete before these members.
    TimelineStemSeparationFlow flow{context(), overlay};
    TimelineRenderBench::Clip source;
    TimelineBounceSelection selection;
};
} // namespace qo::test::stem_flows

using qo::test::stem_flows::TimelineFlowBench;

TEST (TimelineStemSeparationFlow, StemAndRemainderBecomeTracksUnderTheSourceAsOneStep)
{
    TimelineFlowBench bench;
    // The remainder is listed first, so the stem-first order checked below has to come from the
    // flow and not from the service's order.
    bench.scriptTracks ({{"back", "back.wav"}, {"stem", "stem.wav"}});
    const auto tracksBefore = bench.trackNames();
    const auto stepsBefore = bench.history.getUndoStepNames().size();

    // The arguments ask for the remainder too and give -1 as the expected generation, which does
    // not keep the run from starting or importing.
    const auto started = bench.flow.start (bench.selection, StemSeparationTarget::vocal, true, -1);
    EXPECT_TRUE (started.accepted && started.started);
    EXPECT_EQ (started.message, "LALAL.AI VOCAL separation started.");
    EXPECT_TRUE (bench.overlay.isVisible() && bench.overlay.isBusy());
    EXPECT_EQ (bench.overlay.getTitle(), "VOCAL");
    EXPECT_FALSE (bench.controlsEnabled);
    // Read before runUntil lets any posted result run, so this is the state that start itself
    // left.
    EXPECT_EQ (bench.job()["stage"].toString(), "processing");

    ASSERT_TRUE (bench.runUntil ([&] { return ! bench.job()["running"]; }));
    EXPECT_EQ (bench.job()["status"].toString(), "succeeded") << bench.job()["message"].toString();
    EXPECT_EQ (static_cast<int> (bench.job()["importedTrackCount"]), 2);
    EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("Imported 2 LALAL.AI stem tracks."), false));
    EXPECT_FALSE (bench.overlay.isVisible());
    EXPECT_TRUE (bench.controlsEnabled);
    EXPECT_FALSE (bench.busy.load());

    auto expected = tracksBefore;
    const auto sourceAt = std::find (expected.begin(), expected.end(), "Guitar DI");
    ASSERT_NE (sourceAt, expected.end());
    // With the names { ..., "Guitar DI", ... } the two new ones go in right after the source. The
    // insert makes sourceAt invalid, so it is not used again.
    expected.insert (sourceAt + 1, {"Guitar DI VOCAL", "Guitar DI NO VOCAL"});
    EXPECT_EQ (bench.trackNames(), expected) << "directly under the source, stem first";

    const auto& arrangement = bench.bench.engine->getArrangement();
    auto placed = 0;

    for (const auto& clip : arrangement.audioClips())
        if (clip.audioClipId != bench.source.clipId)
        {
            EXPECT_EQ (clip.timelineStartTick, 768);
            ++placed;
        }

    EXPECT_EQ (placed, 2);
    // The source is muted, as it would otherwise sound together with the stem and the remainder
    // made from it.
    EXPECT_TRUE (bench.clipMuted (bench.source.clipId));
    EXPECT_EQ (bench.leftovers ("bounces"), 0) << "the render and the downloads are deleted";

    // The job already counts as finished before the upload is deleted at the service, so the test
    // has to wait for that request separately.
    ASSERT_TRUE (bench.runUntil ([&] { return bench.paths().contains ("/api/v1/delete/"); }));
    EXPECT_EQ (bench.paths().indexOf ("/api/v1/delete/"), bench.paths().size() - 1) << "after the import";

    // Two tracks, their clips and the mute form a single step. One undo must take all of it back,
    // which the two checks after it confirm.
    ASSERT_EQ (bench.history.getUndoStepNames().size(), stepsBefore + 1);
    EXPECT_EQ (bench.history.getUndoStepNames().back(), "Separate VOCAL for GUITAR DI clip");
    ASSERT_TRUE (bench.history.undo());
    EXPECT_EQ (bench.trackNames(), tracksBefore);
    EXPECT_FALSE (bench.clipMuted (bench.source.clipId));
}

TEST (TimelineStemSeparationFlow, StartsRefusedBeforeTheServiceSayWhyAndKeepTheServiceFree)
{
    TimelineFlowBench bench;

    const auto empty =
        bench.flow.start ({768, 768, {}, {}, {bench.source.clipId}, {}}, StemSeparationTarget::bass, true, -1);
    EXPECT_FALSE (empty.accepted);
    EXPECT_EQ (empty.message, "Select an audio clip or audio-track range before separating stems.");
    EXPECT_EQ (bench.job()["status"].toString(), "rejected");
    // A refused start still records a job, so a caller can look up the reason by the id it got
    // back.
    EXPECT_EQ (bench.job()["jobId"].toString(), empty.jobId);
    EXPECT_FALSE (bench.overlay.isVisible());

    bench.key = {};
    const auto keyless = bench.flow.start (bench.selection, StemSeparationTarget::drums, true, -1);
    EXPECT_EQ (keyless.message, "Enter a LALAL.AI license key before separating DRUMS.");
    EXPECT_EQ (bench.job()["status"].toString(), "rejected");
    // Unlike the empty selection, a missing key opens the overlay in its failed state, where the
    // button reads CLOSE because there is no run to cancel.
    EXPECT_TRUE (bench.overlay.isVisible() && bench.overlay.hasFailed());
    EXPECT_EQ (bench.overlay.getButton().getButtonText(), "CLOSE");
    EXPECT_EQ (bench.lastStatus(), std::make_pair (keyless.message, true));

    bench.key = "key-7Q3";
    bench.busy.store (true); // a key check holds the service
    const auto busy = bench.flow.start (bench.selection, StemSeparationTarget::drums, true, -1);
    EXPECT_FALSE (busy.accepted);
    EXPECT_EQ (busy.message, "A LALAL.AI operation is already running.");
    // The busy refusal is the exception: it hands back the id of the last job instead of replacing
    // that job with a rejected one.
    EXPECT_EQ (busy.jobId, keyless.jobId) << "no new job";
    // The flag belongs to the other operation here, and clearing it on refusal would let two
    // operations use the service at once.
    EXPECT_TRUE (bench.busy.load()) << "the check keeps its hold";
    bench.busy.store (false);

    // A file where the bounces folder belongs: the source cannot be rendered. The render runs
    // on the worker, so the job ends there.
    ASSERT_TRUE (bench.bench.session.getSessionDirectory().getChildFile ("bounces").replaceWithText ("in the way"));
    // The refusal comes after the start, so the job is opened and has to end as "failed", not
    // "rejected". The worker's error must reach the job, the status line and the overlay with the
    // same text.
    const auto unrendered = bench.flow.start (bench.selection, StemSeparationTarget::drums, true, -1);
    ASSERT_TRUE (bench.runUntil ([&] { return ! bench.job()["running"]; }));
    const juce::String failure ("Could not create the bounce file.");
    EXPECT_EQ (bench.job()["jobId"].toString(), unrendered.jobId);
    EXPECT_EQ (bench.job()["status"].toString(), "failed");
    EXPECT_EQ (bench.job()["error"].toString(), failure);
    EXPECT_EQ (bench.lastStatus(), std::make_pair (failure, true));
    EXPECT_TRUE (bench.overlay.hasFailed());
    EXPECT_EQ (bench.overlay.getMessage(), failure);
    EXPECT_FALSE (bench.busy.load());
    EXPECT_TRUE (bench.controlsEnabled);
    EXPECT_TRUE (bench.paths().isEmpty()) << "nothing reached the service";
}

TEST (TimelineStemSeparationFlow, AProjectChangedMeanwhileImportsNothingAndDeletesTheUpload)
{
    TimelineFlowBench bench;
    bench.scriptTracks ({{"stem", "stem.wav"}, {"back", "back.wav"}});
    const auto tracksBefore = bench.trackNames();
    // Taken before the start and passed to it. The rename below raises the session's generation,
    // so the two no longer match when the result arrives.
    const auto generation = bench.bench.session.getModelGeneration();

    ASSERT_TRUE (bench.flow.start (bench.selection, StemSeparationTarget::vocal, true, generation).started);
    bench.bench.session.renameAudioTrack (bench.source.trackId, "Guitar DI 2"); // the project moves on
    ASSERT_TRUE (bench.runUntil ([&] { return ! bench.job()["running"]; }));

    // The run itself went well, so the status is "rejected" and not "failed": the result was
    // turned away because it was made from an older project.
    EXPECT_EQ (bench.job()["status"].toString(), "rejected");
    const juce::String text ("Project changed while LALAL.AI stem separation was running; re-read state and retry.");
    EXPECT_EQ (bench.lastStatus(), std::make_pair (text, true));
    EXPECT_EQ (bench.overlay.getMessage(), text);
    EXPECT_TRUE (bench.overlay.hasFailed());
    // Just the number of tracks is compared, since the rename has changed one of the names.
    EXPECT_EQ (bench.trackNames().size(), tracksBefore.size());
    EXPECT_FALSE (bench.clipMuted (bench.source.clipId));
    EXPECT_EQ (bench.leftovers ("bounces"), 0);
    // Waited for on its own, because the job can end before this request is made.
    EXPECT_TRUE (bench.runUntil ([&] { return bench.paths().contains ("/api/v1/delete/"); }))
        << "the upload is not left at the service";
}

TEST (TimelineStemSeparationFlow, TheSourceRendersOnTheWorkerAndACancelBeforeItsEndSendsNothing)
{
    TimelineFlowBench bench;
    // The worker is held until the test lets it go: CANCEL comes while the source waits to render.
    std::function<void()> held;
    auto context = bench.context();
    // Keeps the work instead of running it. Returning true tells the flow that a worker has
    // started, so the job counts as running.
    context.startWorker = [&held] (std::function<void()> work)
    {
        held = std::move (work);
        return true;
    };
    // A second flow with the changed context. The job must be read from this one, as bench.job()
    // would ask the bench's own flow, which never started.
    TimelineStemSeparationFlow flow (context, bench.overlay);
    const auto tracksBefore = bench.trackNames();

    const auto started = flow.start (bench.selection, StemSeparationTarget::drums, true, -1);
    ASSERT_TRUE (started.started);
    // The work has to be handed over before start returns, as the thread below is built from it.
    ASSERT_TRUE (held != nullptr);
    EXPECT_EQ (bench.leftovers ("bounces"), 0) << "nothing rendered on the message thread";

    flow.cancel();
    // The cancel is already set when the work begins, so the worker must notice it before
    // rendering or sending anything.
    std::thread worker (held);
    // The end of the job is handled on the message thread, so that is kept running until the job
    // stops, and the worker is joined after it.
    ASSERT_TRUE (bench.runUntil ([&] { return ! flow.jobToJson ({})["running"]; }));
    worker.join();

    EXPECT_EQ (flow.jobToJson ({})["status"].toString(), "cancelled");
    EXPECT_EQ (bench.overlay.getMessage(), "LALAL.AI separation cancelled.");
    EXPECT_FALSE (bench.overlay.hasFailed());
    EXPECT_TRUE (bench.paths().isEmpty()) << "nothing reached the service";
    EXPECT_EQ (bench.leftovers ("bounces"), 0) << "no render file or download folder left";
    EXPECT_EQ (bench.trackNames(), tracksBefore);
    EXPECT_FALSE (bench.clipMuted (bench.source.clipId));
    EXPECT_FALSE (bench.busy.load());
    EXPECT_TRUE (bench.controlsEnabled);
}

TEST (TimelineStemSeparationFlow, CancelStopsTheRunOnceAndLeavesTheProjectAsItWas)
{
    TimelineFlowBench bench;
    // The service keeps answering 40 percent, so the run cannot end by itself and only the cancel
    // can stop it.
    bench.fake.script ("/api/v1/check/", {200, R"({"result": {"t1": {"status": "progress", "progress": 40}}})"});
    const auto tracksBefore = bench.trackNames();
    const auto started = bench.flow.start (bench.selection, StemSeparationTarget::drums, true, -1);
    ASSERT_TRUE (started.started);
    // Waiting for a check request makes sure the upload and the split are behind it, so there is a
    // task at the service to cancel.
    ASSERT_TRUE (bench.runUntil ([&] { return bench.paths().contains ("/api/v1/check/"); }));

    // The job as the press left it, read in the press's own handler: once the service answers
    // the cancel, a later read may already find it cancelled.
    juce::var cancelling;
    auto enabledAfterThePress = true;
    // Replaces the overlay's handler, so it has to call cancel itself and can then read the job
    // and the button before anything else runs.
    bench.overlay.onCancel = [&]
    {
        bench.flow.cancel();
        cancelling = bench.flow.jobToJson (started.jobId);
        enabledAfterThePress = bench.overlay.getButton().isEnabled();
    };
    bench.overlay.getButton().triggerClick();
    // triggerClick only posts the click, so the handler runs later from the message loop. The
    // value stays void until then.
    ASSERT_TRUE (bench.runUntil ([&] { return ! cancelling.isVoid(); }));
    EXPECT_EQ (cancelling["stage"].toString(), "cancelling");
    EXPECT_TRUE (static_cast<bool> (cancelling["cancelRequested"]));
    EXPECT_FALSE (enabledAfterThePress) << "a second press finds it disabled";

    ASSERT_TRUE (bench.runUntil ([&] { return ! bench.job()["running"]; }));
    EXPECT_EQ (bench.job()["status"].toString(), "cancelled");
    EXPECT_EQ (bench.overlay.getMessage(), "LALAL.AI separation cancelled.");
    EXPECT_FALSE (bench.overlay.hasFailed());
    EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("LALAL.AI separation cancelled."), false));
    EXPECT_EQ (bench.trackNames(), tracksBefore);
    EXPECT_FALSE (bench.clipMuted (bench.source.clipId));

    const auto paths = bench.paths();
    const auto cancelAt = paths.indexOf ("/api/v1/cancel/");
    // indexOf gives -1 for a missing path, and without this check any delete request would count
    // as coming after the cancel.
    ASSERT_GE (cancelAt, 0);
    // The cancel goes before the delete, so the task is stopped before its upload is removed.
    // There is no separate wait here: on a cancelled run the delete has been sent by the time the
    // job ends.
    EXPECT_GT (paths.indexOf ("/api/v1/delete/"), cancelAt);
    // No download was asked for: the joined request list has no "/files/" path in it.
    EXPECT_EQ (paths.joinIntoString (" ").indexOf ("/files/"), -1);

    // Cancelling a finished job changes nothing and says so in a message. An id that is not known
    // gets the unknown answer instead, which has no message member.
    const auto late = bench.flow.cancelJob (started.jobId);
    EXPECT_FALSE (static_cast<bool> (late["running"]));
    EXPECT_FALSE (static_cast<bool> (late["cancelRequested"]));
    EXPECT_EQ (late["message"].toString(), "No LALAL.AI stem separation job is running.");
    const auto unknown = bench.flow.cancelJob ("stem-1");
    EXPECT_EQ (unknown["status"].toString(), "unknown");
    EXPECT_FALSE (unknown.hasProperty ("message"));
}

TEST (TimelineStemSeparationFlow, TheToolEntryAnswersInItsOrderAndRefusesAnUnknownStem)
{
    TimelineFlowBench bench;
    bench.scriptTracks ({{"stem", "stem.wav"}, {"back", "back.wav"}});
    qo::runtime::TimelineBounceRenderRequest request;
    request.startTick = 768;
    request.endTick = 1152;
    request.audioClipIds = {bench.source.clipId};

    // "vocal" is the word of the label; the service's id is "vocals". The entry takes service ids,
    // so it refuses this and repeats the id in the error.
    const auto refused = bench.flow.separateTimelineStem ("vocal", request, true, -1);
    EXPECT_FALSE (static_cast<bool> (refused["ok"]));
    EXPECT_EQ (refused["error"].toString(), "Unknown LALAL.AI stem id: vocal");

    // The id is matched without regard to case, so "Bass" is accepted and answered as "bass".
    const auto answer = bench.flow.separateTimelineStem ("Bass", request, false, -1);
    juce::StringArray names;

    for (const auto& property : answer.getDynamicObject()->getProperties())
        names.add (property.name.toString());

    // The joined names fix the order as well as the set, so a member added or moved has to be
    // changed here too.
    EXPECT_EQ (names.joinIntoString (","), "ok,jobId,modelGeneration,stem,stemLabel,audioClipIds,startTick,endTick,"
                                           "importBackTrack,expectedGeneration,licenseKeyConfigured,"
                                           "processingImplemented,accepted,started,status,job");
    EXPECT_TRUE (answer["jobId"].toString().startsWith ("stem-"));
    EXPECT_EQ (answer["jobId"].toString().length(), 37);
    EXPECT_EQ (answer["stem"].toString(), "bass");
    EXPECT_EQ (answer["stemLabel"].toString(), "BASS");
    EXPECT_TRUE (static_cast<bool> (answer["processingImplemented"]));
    EXPECT_TRUE (static_cast<bool> (answer["licenseKeyConfigured"]));
    // The answer carries the job as it was at the start, under the same id, so the caller can poll
    // with it.
    EXPECT_EQ (answer["job"]["jobId"].toString(), answer["jobId"].toString());
    // In this answer status holds the start message as a sentence. The state word, such as
    // "running", is in the nested job.
    EXPECT_EQ (answer["status"].toString(), "LALAL.AI BASS separation started.");

    // Only the stem was asked for: the remainder stays behind.
    ASSERT_TRUE (bench.runUntil ([&] { return ! bench.job()["running"]; }));
    EXPECT_EQ (bench.job()["status"].toString(), "succeeded") << bench.job()["message"].toString();
    // The service still offers both tracks, but the entry was called with false for the remainder,
    // so one is imported and not two.
    EXPECT_EQ (static_cast<int> (bench.job()["importedTrackCount"]), 1);
}
