/*
 * Runs a ProjectSession's background normalise and analyse jobs on pad samples, together with its
 * direct tempo edit, and checks the pad's sample, the asset files, the change counters, the undo
 * slot and the listener calls afterwards. A request is answered at once with a status. A started
 * job then works on a worker, and its result is applied from the message queue, so a test that
 * wants the result has to pump messages, usually through a CompletionCatcher. Between request and
 * wait, the pad still holds its old sample and counts as busy. The fixture owns the session and
 * the listener that records its calls, and a test can rebuild the session with other pads or
 * another signal.
 */
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using qo::domain::AudioSampleAnalysis;
using qo::domain::AudioSampleSource;
using qo::domain::PadTrackId;
using qo::runtime::PadAnalyzeCompletion;
using qo::runtime::PadNormalizeCompletion;
using qo::runtime::ProjectSession;
using qo::runtime::test::assetFilesOf;
using qo::runtime::test::CompletionCatcher;
using qo::runtime::test::padOf;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::sampleOf;
using qo::runtime::test::SessionCounters;
using qo::runtime::test::sineAt;
using qo::runtime::test::storedSampleNamed;
using qo::runtime::test::TestSignal;
using qo::runtime::test::writeTestWavTo;

namespace project_session_sample_jobs_test
{

const PadTrackId projectSessionSampleJobsPad1 = PadTrackId::fromGroupAndPad (1, 1);
const PadTrackId projectSessionSampleJobsPad2 = PadTrackId::fromGroupAndPad (1, 2);
const PadTrackId projectSessionSampleJobsEmptyPad = PadTrackId::fromGroupAndPad (1, 5);
// A tenth of a second at the 44100 Hz the files are written with. The stored sample's length and
// the file on disk share this number, so they agree unless a test sets them apart.
constexpr int sampleFrames = 4410;

/**
    A session whose pads 1 and 2 play their own sample files ("one.wav", "two.wav") written into
    the working folder's assets; pad 5 is empty. Listens from the start.
*/
class ProjectSessionSampleJobs : public ::testing::Test
{
protected:
    void SetUp() override { build ({}); }

    // Members are destroyed in reverse order, so the listener would go before the session that
    // still points at it; detaching it here prevents that. The session is null after a test that
    // closed it itself.
    void TearDown() override
    {
        if (session != nullptr)
            session->removeListener (&listener);
    }

    // Replaces the whole session, so a test can call it again after SetUp. The adjustment runs
    // after pads 1 and 2 got their samples and may therefore override them. The signal shapes only
    // "one.wav"; "two.wav" is a plain sine whatever is passed.
    void build (const std::function<void (qo::domain::Project&)>& adjust, TestSignal signal = sineAt (0.25f))
    {
        // The assignment further down destroys the old session, so the listener has to leave it
        // first.
        if (session != nullptr)
            session->removeListener (&listener);

        auto project = qo::domain::makeNewProjectWithEightGroups();
        padOf (project, projectSessionSampleJobsPad1)
            .setAudioSampleSource (storedSampleNamed ("one.wav", sampleFrames));
        padOf (project, projectSessionSampleJobsPad2)
            .setAudioSampleSource (storedSampleNamed ("two.wav", sampleFrames));

        // SetUp passes {} here, and calling an empty std::function would throw.
        if (adjust)
            adjust (project);

        session = std::make_unique<ProjectSession> (std::move (project));
        // The asset root comes from the session, so the files can only be written once it exists,
        // and before a test requests a job that reads them.
        const auto assets = session->getAssetRootDirectory().getChildFile ("assets");
        writeTestWavTo (assets.getChildFile ("one.wav"), 1, sampleFrames, 44100.0, signal);
        writeTestWavTo (assets.getChildFile ("two.wav"), 1, sampleFrames, 44100.0, sineAt (0.25f));
        // Attached last, so nothing that happens while building shows up in the recorded calls.
        session->addListener (&listener);
    }

    ProjectSession& s() { return *session; }

    std::unique_ptr<ProjectSession> session;
    RecordingListener listener;
};

} // namespace project_session_sample_jobs_test

using namespace project_session_sample_jobs_test;

//==============================================================================
TEST_F (ProjectSessionSampleJobs, NormaliseReplacesTheSampleAndKeepsTheOldOneForUndo)
{
    // A copy, since the job replaces the pad's sample and the test compares the old one with what
    // undo brings back.
    const auto before = *sampleOf (s(), projectSessionSampleJobsPad1);
    CompletionCatcher<PadNormalizeCompletion> done;

    ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, done.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);
    // No messages have been pumped yet, so whatever the worker has done, the result is not
    // applied: the pad is busy and the counters are untouched. The one listener call comes from
    // the start of the job.
    EXPECT_TRUE (s().isPadSampleJobRunning (projectSessionSampleJobsPad1));
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged"}));

    ASSERT_TRUE (done.wait());
    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::applied);
    EXPECT_TRUE (done.completion().message.isEmpty());
    EXPECT_EQ (done.calls(), 1);
    EXPECT_FALSE (s().isPadSampleJobRunning (projectSessionSampleJobsPad1));
    // One call for the start and two more by the time the completion ran. A job that fails gets
    // two in total, as the silent region test shows, so the extra one belongs to the replaced
    // sample.
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged", "padTrackChanged", "padTrackChanged"}));
    EXPECT_EQ (SessionCounters::of (s()), (SessionCounters{1, 1, true}));
    EXPECT_EQ (s().getPadSampleEditSerial(), 1);

    const auto after = *sampleOf (s(), projectSessionSampleJobsPad1);
    // The result is a new asset with its own id, while the name shown, the length and the playback
    // settings carry over from the old sample.
    EXPECT_NE (after.asset.assetId, before.asset.assetId);
    EXPECT_EQ (after.asset.displayName, before.asset.displayName);
    EXPECT_EQ (after.metadata.lengthInSamples, sampleFrames);
    EXPECT_EQ (after.playback, before.playback);
    EXPECT_TRUE (qo::runtime::test::sampleFileOf (s(), projectSessionSampleJobsPad1).existsAsFile());
    EXPECT_TRUE (s().hasPadSampleUndo (projectSessionSampleJobsPad1));
    // "one.wav", "two.wav" and the normalised file: the replaced file stays on disk because undo
    // still needs it.
    EXPECT_EQ (assetFilesOf (s()).size(), 3u);

    ASSERT_TRUE (s().restorePadSampleUndo (projectSessionSampleJobsPad1, nullptr));
    // Compares the whole sample, so asset, metadata and playback settings must all come back.
    EXPECT_EQ (*sampleOf (s(), projectSessionSampleJobsPad1), before);
}

// The busy state is kept per pad and shared by both kinds of job: a running normalise blocks an
// analyse of the same pad too, but not a job on another pad.
TEST_F (ProjectSessionSampleJobs, ABusyPadRefusesEveryRequestUntilItsCompletionRan)
{
    CompletionCatcher<PadNormalizeCompletion> first;
    ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, first.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);
    // Drops the call made by the start of the first job, so the check below sees only what the
    // refused requests did.
    listener.calls.clear();

    CompletionCatcher<PadNormalizeCompletion> refusedNormalize;
    CompletionCatcher<PadAnalyzeCompletion> refusedAnalyze;
    EXPECT_EQ (
        s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, refusedNormalize.callback()).status,
        qo::runtime::PadNormalizeOutcome::padBusy);
    EXPECT_EQ (s().requestPadSampleAnalyze (projectSessionSampleJobsPad1, refusedAnalyze.callback()).status,
               qo::runtime::PadAnalyzeOutcome::padBusy);
    EXPECT_TRUE (listener.calls.empty());

    CompletionCatcher<PadNormalizeCompletion> otherPad;
    EXPECT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad2, nullptr, otherPad.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);

    ASSERT_TRUE (first.wait());
    // Only the arrival of pad 2's completion is required here; its status is left open.
    ASSERT_TRUE (otherPad.wait());
    // A callback wrongly posted for a refused request would still be in the queue; draining it
    // first gives the two checks below their meaning.
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_FALSE (refusedNormalize.arrived());
    EXPECT_FALSE (refusedAnalyze.arrived());
    EXPECT_EQ (first.completion().status, qo::runtime::JobCompletionStatus::applied);

    // Applied: the next request is accepted (the region is at the target now).
    CompletionCatcher<PadNormalizeCompletion> again;
    EXPECT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, again.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);
    ASSERT_TRUE (again.wait());
}

// A request that cannot start says so in its return value alone: no job, no callback, no listener
// call and no counter change.
TEST_F (ProjectSessionSampleJobs, RefusedRequestsChangeNothingAndNeverCallBack)
{
    build (
        [] (qo::domain::Project& project)
        {
            // "gone.wav" is never written, so this pad refers to a file that does not exist.
            padOf (project, PadTrackId::fromGroupAndPad (1, 3))
                .setAudioSampleSource (storedSampleNamed ("gone.wav", sampleFrames));
            // The file exists and has frames, but the stored length is 0, so the refusal comes
            // from the metadata.
            padOf (project, PadTrackId::fromGroupAndPad (1, 4)).setAudioSampleSource (storedSampleNamed ("one.wav", 0));
            auto unsafe = storedSampleNamed ("one.wav", sampleFrames);
            // This path leads to the existing "one.wav", so the pad is refused for the ".." in the
            // path and not for a missing file.
            unsafe.asset.packageRelativeAssetPath = "assets/../assets/one.wav";
            padOf (project, PadTrackId::fromGroupAndPad (1, 6)).setAudioSampleSource (unsafe);
        });

    struct Case
    {
        const char* name;
        PadTrackId pad;
        std::int32_t normalizeStatus;
        std::int32_t analyzeStatus;
    };

    // Normalise tells the sample of no length (1) apart from the other four cases (3), while
    // analyse answers 2 to all five.
    const Case cases[] = {
        {"no such pad", PadTrackId::fromGroupAndPad (9, 9), 3, 2},
        {"empty pad", projectSessionSampleJobsEmptyPad, 3, 2},
        {"sample file missing", PadTrackId::fromGroupAndPad (1, 3), 3, 2},
        {"unsafe asset path", PadTrackId::fromGroupAndPad (1, 6), 3, 2},
        {"sample of no length", PadTrackId::fromGroupAndPad (1, 4), 1, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CompletionCatcher<PadNormalizeCompletion> normalized;
        CompletionCatcher<PadAnalyzeCompletion> analyzed;

        EXPECT_EQ (s().requestPadSampleNormalize (c.pad, nullptr, normalized.callback()).status, c.normalizeStatus);
        EXPECT_EQ (s().requestPadSampleAnalyze (c.pad, analyzed.callback()).status, c.analyzeStatus);

        EXPECT_FALSE (s().isPadSampleJobRunning (c.pad));
        // Gives a callback posted by mistake the chance to arrive before its absence is checked.
        ASSERT_TRUE (qo::test::drainPostedMessages());
        EXPECT_FALSE (normalized.arrived());
        EXPECT_FALSE (analyzed.arrived());
    }

    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});
}

// Any edit counts here, even one to another pad: renaming pad 2 is enough to discard the job on
// pad 1.
TEST_F (ProjectSessionSampleJobs, AnEditWhileTheJobRunsDiscardsItsResult)
{
    const auto before = *sampleOf (s(), projectSessionSampleJobsPad1);
    // Listed before the request, so a result file left behind by the discarded job would show as a
    // difference.
    const auto filesBefore = assetFilesOf (s());
    CompletionCatcher<PadNormalizeCompletion> done;
    ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, done.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);

    // Has to come before wait(): the result cannot be applied until messages are pumped, so the
    // rename is certain to land first, however fast the worker is.
    ASSERT_TRUE (s().renamePad (projectSessionSampleJobsPad2, "SNARE"));
    ASSERT_TRUE (done.wait());

    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::discarded);
    // Being discarded is not an error, so there is no text to show, unlike a failed job.
    EXPECT_TRUE (done.completion().message.isEmpty());
    EXPECT_EQ (*sampleOf (s(), projectSessionSampleJobsPad1), before);
    EXPECT_EQ (assetFilesOf (s()), filesBefore);
    EXPECT_FALSE (s().hasPadSampleUndo (projectSessionSampleJobsPad1));
    EXPECT_FALSE (s().isPadSampleJobRunning (projectSessionSampleJobsPad1));
    EXPECT_EQ (s().getPadSampleEditSerial(), 0);
}

// The request is accepted because silence is only found once the job reads the audio. The failure
// therefore arrives through the completion and not through the returned status.
TEST_F (ProjectSessionSampleJobs, SilentRegionHasNothingToNormalize)
{
    build ({}, qo::runtime::test::silentSignal());
    const auto filesBefore = assetFilesOf (s());
    CompletionCatcher<PadNormalizeCompletion> done;

    ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, done.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);
    ASSERT_TRUE (done.wait());

    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::failed);
    EXPECT_EQ (done.completion().message, "NOTHING TO NORMALIZE");
    EXPECT_EQ (assetFilesOf (s()), filesBefore);
    EXPECT_FALSE (s().hasPadSampleUndo (projectSessionSampleJobsPad1));
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});
    // One call for the start and one for the end, so a display of the busy state can be cleared
    // even though the sample stayed the same.
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged", "padTrackChanged"}));
}

TEST_F (ProjectSessionSampleJobs, TwoOperationsInARowKeepOnlyTheSampleBeforeTheSecond)
{
    // The first half is quieter than the second, so each half can be normalised in turn.
    build (
        [] (qo::domain::Project& project)
        {
            // Frames 0 to 2204 are scaled by 0.1 and frames 2205 to 4409 by 0.25. The region
            // starts on the louder second half, and the test moves it to the first half for the
            // second job.
            auto sample = storedSampleNamed ("one.wav", sampleFrames);
            sample.playback.region = {0.5, 1.0};
            padOf (project, projectSessionSampleJobsPad1).setAudioSampleSource (sample);
        },
        [] (int channel, int frame)
        { return (frame < sampleFrames / 2 ? 0.1f : 0.25f) * sineAt (1.0f) (channel, frame); });
    // Taken now, because after the first job the pad points at another file and this one could no
    // longer be looked up through it.
    const auto original = qo::runtime::test::sampleFileOf (s(), projectSessionSampleJobsPad1);

    CompletionCatcher<PadNormalizeCompletion> first;
    ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, first.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);
    ASSERT_TRUE (first.wait());
    ASSERT_EQ (first.completion().status, qo::runtime::JobCompletionStatus::applied);
    const auto afterFirst = *sampleOf (s(), projectSessionSampleJobsPad1);
    const auto firstResult = qo::runtime::test::sampleFileOf (s(), projectSessionSampleJobsPad1);

    // Moving the region is an edit, so it waits until the first job is applied and comes before
    // the second request; during a job it would risk discarding the result.
    ASSERT_TRUE (s().setPadRegion (projectSessionSampleJobsPad1, {0.0, 0.5}));
    CompletionCatcher<PadNormalizeCompletion> second;
    ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, second.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);
    ASSERT_TRUE (second.wait());
    ASSERT_EQ (second.completion().status, qo::runtime::JobCompletionStatus::applied);
    const auto secondResult = qo::runtime::test::sampleFileOf (s(), projectSessionSampleJobsPad1);

    // Undo is one step deep: the second job puts the first result into the slot, and the original
    // file, no longer reachable, is deleted.
    EXPECT_FALSE (original.existsAsFile());
    EXPECT_TRUE (firstResult.existsAsFile());
    EXPECT_EQ (s().getPadSampleEditSerial(), 2);

    ASSERT_TRUE (s().restorePadSampleUndo (projectSessionSampleJobsPad1, nullptr));
    // Only the asset is compared. The region was {0.5, 1.0} when afterFirst was copied but {0.0,
    // 0.5} when the second job started, so the whole samples would differ.
    EXPECT_EQ (sampleOf (s(), projectSessionSampleJobsPad1)->asset, afterFirst.asset);
    // Restoring uses up the undo slot and deletes the file it replaced, so a second restore is
    // refused.
    EXPECT_FALSE (secondResult.existsAsFile());
    EXPECT_FALSE (s().restorePadSampleUndo (projectSessionSampleJobsPad1, nullptr));
}

TEST_F (ProjectSessionSampleJobs, AnEmptyCallbackStillApplies)
{
    ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, {}).status,
               qo::runtime::PadNormalizeOutcome::started);

    // With no callback to wait for, the end of the busy state is the signal; the undo slot then
    // shows that the result was applied.
    ASSERT_TRUE (
        qo::test::runMessagesUntil ([this] { return ! s().isPadSampleJobRunning (projectSessionSampleJobsPad1); }));
    EXPECT_TRUE (s().hasPadSampleUndo (projectSessionSampleJobsPad1));
}

TEST_F (ProjectSessionSampleJobs, ClosingTheSessionDropsQueuedAndFinishedJobsWithoutCallingBack)
{
    // Queued behind a job that holds the worker until the session goes: it never runs.
    {
        // The job holds a reference to this flag, so it is declared outside the job and must
        // outlive the session's shutdown below.
        std::atomic<bool> holding{false};
        CompletionCatcher<PadNormalizeCompletion> queued;
        s().queueBackgroundJob (
            [&holding] (const qo::runtime::SessionJobPool::ShouldExit& shouldExit)
            {
                holding = true;

                // Spins until the pool asks it to stop, which keeps the normalise request behind
                // it in the queue.
                while (! shouldExit())
                    std::this_thread::yield();
            },
            {});
        ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad1, nullptr, queued.callback()).status,
                   qo::runtime::PadNormalizeOutcome::started);

        // Makes sure the blocking job has really begun before the session is closed.
        while (! holding)
            std::this_thread::yield();

        // TearDown skips a null session, so the listener has to be detached here, before the
        // reset.
        session->removeListener (&listener);
        session.reset();

        // Anything the closed session had left in the message queue runs now, and must not reach
        // the callback.
        ASSERT_TRUE (qo::test::drainPostedMessages());
        EXPECT_FALSE (queued.arrived());
    }

    // Finished on the worker, its apply still waiting in the message queue: dropped.
    {
        // The session is null at this point; build copes with that and makes a new one.
        build ({});
        CompletionCatcher<PadNormalizeCompletion> finished;
        ASSERT_EQ (s().requestPadSampleNormalize (projectSessionSampleJobsPad2, nullptr, finished.callback()).status,
                   qo::runtime::PadNormalizeOutcome::started);
        session->removeListener (&listener);
        session.reset();

        ASSERT_TRUE (qo::test::drainPostedMessages());
        EXPECT_FALSE (finished.arrived());
    }
}

//==============================================================================
TEST_F (ProjectSessionSampleJobs, AnalyseStoresTheAnalysisOfTheSampleItRead)
{
    // The clicks are 22050 frames apart, further than the 4410 frames of the file, and no tempo is
    // asserted: the test is about where the analysis ends up, not its values.
    build ({}, qo::runtime::test::clicksEvery (22050));
    CompletionCatcher<PadAnalyzeCompletion> done;

    ASSERT_EQ (s().requestPadSampleAnalyze (projectSessionSampleJobsPad1, done.callback()).status,
               qo::runtime::PadAnalyzeOutcome::started);
    EXPECT_TRUE (s().isPadSampleJobRunning (projectSessionSampleJobsPad1));
    ASSERT_TRUE (done.wait());

    ASSERT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::applied) << done.completion().message;
    ASSERT_TRUE (done.completion().analysis.has_value());
    // The analysis carries the content hash of the sample it was made from, which ties it to that
    // sample.
    EXPECT_EQ (done.completion().analysis->assetContentHash, "hash-one.wav");
    EXPECT_EQ (sampleOf (s(), projectSessionSampleJobsPad1)->analysis, done.completion().analysis);
    // An analysis only adds data beside the audio, so there is nothing to undo, and neither the
    // edit serial nor the sample generation moves.
    EXPECT_FALSE (s().hasPadSampleUndo (projectSessionSampleJobsPad1));
    EXPECT_EQ (s().getPadSampleEditSerial(), 0);
    EXPECT_EQ (s().getSampleGeneration(), 0);
}

TEST_F (ProjectSessionSampleJobs, AnalyseReportsDiscardedAndFailedResults)
{
    // Edited meanwhile: discarded, nothing stored.
    CompletionCatcher<PadAnalyzeCompletion> discarded;
    ASSERT_EQ (s().requestPadSampleAnalyze (projectSessionSampleJobsPad1, discarded.callback()).status,
               qo::runtime::PadAnalyzeOutcome::started);
    ASSERT_TRUE (s().renamePad (projectSessionSampleJobsPad2, "SNARE"));
    ASSERT_TRUE (discarded.wait());
    EXPECT_EQ (discarded.completion().status, qo::runtime::JobCompletionStatus::discarded);
    EXPECT_FALSE (discarded.completion().analysis.has_value());
    EXPECT_FALSE (sampleOf (s(), projectSessionSampleJobsPad1)->analysis.has_value());

    // A file no reader opens: the analyser's own text.
    s().getAssetRootDirectory().getChildFile ("assets/two.wav").replaceWithText ("not audio");
    CompletionCatcher<PadAnalyzeCompletion> failed;
    // Accepted, since the file is there; that it is not audio only comes out when the job tries to
    // read it.
    ASSERT_EQ (s().requestPadSampleAnalyze (projectSessionSampleJobsPad2, failed.callback()).status,
               qo::runtime::PadAnalyzeOutcome::started);
    ASSERT_TRUE (failed.wait());
    EXPECT_EQ (failed.completion().status, qo::runtime::JobCompletionStatus::failed);
    EXPECT_EQ (failed.completion().message, "Could not read sample for analysis.");
    EXPECT_FALSE (failed.completion().analysis.has_value());
    EXPECT_FALSE (sampleOf (s(), projectSessionSampleJobsPad2)->analysis.has_value());
}

//==============================================================================
TEST_F (ProjectSessionSampleJobs, BpmIsStoredToATenthWithFullConfidence)
{
    // Starts with a key and a weaker tempo, so the loop can show that setting the tempo replaces
    // bpm and its confidence and leaves the key alone.
    AudioSampleAnalysis keyed;
    keyed.keyRoot = 9;
    keyed.keyMode = qo::domain::KeyMode::minor;
    keyed.keyConfidence = 0.7f;
    keyed.bpm = 90.0;
    keyed.bpmConfidence = 0.4f;
    ASSERT_TRUE (s().setPadSampleAnalysis (projectSessionSampleJobsPad1, keyed));

    struct Case
    {
        const char* name;
        PadTrackId pad;
        double bpm;
        bool accepted;
        double stored;
    };

    // 119.97 is rounded to 120.0. The lower limit 20.0 is itself accepted and 19.9 is not, so 19.9
    // is refused and not raised to the limit. The order matters: "lowest" is the last accepted
    // row, and the check after the loop relies on 20.0 still being stored.
    const Case cases[] = {
        {"rounded to a tenth", projectSessionSampleJobsPad1, 119.97, true, 120.0},
        {"lowest", projectSessionSampleJobsPad1, 20.0, true, 20.0},
        {"below the range", projectSessionSampleJobsPad1, 19.9, false, 0},
        {"above the range", projectSessionSampleJobsPad1, 320.5, false, 0},
        {"not a number", projectSessionSampleJobsPad1, std::numeric_limits<double>::quiet_NaN(), false, 0},
        {"empty pad", projectSessionSampleJobsEmptyPad, 120.0, false, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = s().findPadTrack (c.pad)->source();
        const auto counters = SessionCounters::of (s());
        listener.calls.clear();

        ASSERT_EQ (s().setPadSampleBpm (c.pad, c.bpm), c.accepted);

        if (! c.accepted)
        {
            EXPECT_EQ (s().findPadTrack (c.pad)->source(), before);
            EXPECT_EQ (SessionCounters::of (s()), counters);
            EXPECT_TRUE (listener.calls.empty());
            continue;
        }

        const auto analysis = *sampleOf (s(), c.pad)->analysis;
        EXPECT_EQ (analysis.bpm, c.stored);
        // A tempo set by hand counts as certain, so the confidence goes from 0.4 to 1.
        EXPECT_EQ (analysis.bpmConfidence, 1.0f);
        EXPECT_EQ (analysis.keyRoot, 9);
        EXPECT_EQ (analysis.keyMode, qo::domain::KeyMode::minor);
        // The analysis passed in above had no hash; the session supplies the one of the pad's
        // sample.
        EXPECT_EQ (analysis.assetContentHash, "hash-one.wav");
        EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged"}));
    }

    // The same value again changes nothing and tells nobody.
    listener.calls.clear();
    EXPECT_FALSE (s().setPadSampleBpm (projectSessionSampleJobsPad1, 20.0));
    EXPECT_TRUE (listener.calls.empty());

    AudioSampleAnalysis invalid;
    invalid.bpm = 10.0;
    // 10 lies below the same lower limit of 20, so a whole analysis cannot bring in a tempo that
    // setPadSampleBpm would refuse.
    EXPECT_FALSE (s().setPadSampleAnalysis (projectSessionSampleJobsPad1, invalid));
}
