/*
 * Drives a pad's region snap from request to applied result, with real WAV files in the session's
 * asset directory. An accepted request queues a background job, and its result reaches the model,
 * the listener and the log once posted messages are handled. Tests call build first, because no
 * session exists before it, then make the request, usually let finishQueuedJobs drain the queue,
 * and compare region, listener calls, counters and captured log lines.
 */
#include "audio/sample/SampleRegionSnap.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/SessionTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using qo::domain::AudioSampleSource;
using qo::domain::PadTrackId;
using qo::domain::SampleRegion;
using qo::runtime::PadNormalizeCompletion;
using qo::runtime::ProjectSession;
using qo::runtime::test::CompletionCatcher;
using qo::runtime::test::padOf;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::sampleOf;
using qo::runtime::test::SessionCounters;
using qo::runtime::test::TestSignal;
using qo::runtime::test::writeTestWavTo;

namespace project_session_region_snap_test
{

const PadTrackId projectSessionRegionSnapPad1 = PadTrackId::fromGroupAndPad (1, 1);
const PadTrackId projectSessionRegionSnapPad2 = PadTrackId::fromGroupAndPad (1, 2);
// Region fractions times this length give the frames in the log: 0.1 becomes 441 and 0.9 becomes
// 3969.
constexpr int projectSessionRegionSnapFrames = 4410;
const juce::String snapPrefix ("QO Studio sample region snap: ");

// The length goes only into the stored source's metadata. The written file always has 4410 frames,
// so a test can make the two disagree.
AudioSampleSource sampleNamed (const std::string& name, SampleRegion region,
                               std::int64_t metadataLength = projectSessionRegionSnapFrames)
{
    auto source = qo::runtime::test::storedSampleNamed (name, metadataLength);
    source.playback.region = region;
    return source;
}

// With every frame at zero, a requested boundary is already on a silent frame, so the resolved
// region equals the requested one.
TestSignal silence()
{
    return [] (int, int) { return 0.0f; };
}

/**
    Pad 1 plays "one.wav" (the fixture's signal, 4410 projectSessionRegionSnapFrames) with the region the test asks for;
    pad 2 plays "two.wav", a sine that normalises. Listens from the start.
*/
class RegionSnapTest : public ::testing::Test
{
protected:
    // The listener is declared after the session and so is destroyed before it; unregistering here
    // keeps the session from holding a dead pointer. The session is null when a test has closed it
    // itself.
    void TearDown() override
    {
        if (session != nullptr)
            session->removeListener (&listener);
    }

    // The files are written after the session is made because the session supplies the asset
    // directory. The listener is added last, so setup leaves nothing in its calls.
    void build (SampleRegion region, const TestSignal& signal,
                std::int64_t metadataLength = projectSessionRegionSnapFrames)
    {
        auto project = qo::domain::makeNewProjectWithEightGroups();
        padOf (project, projectSessionRegionSnapPad1)
            .setAudioSampleSource (sampleNamed ("one.wav", region, metadataLength));
        padOf (project, projectSessionRegionSnapPad2).setAudioSampleSource (sampleNamed ("two.wav", {}));
        session = std::make_unique<ProjectSession> (std::move (project));

        const auto assets = session->getAssetRootDirectory().getChildFile ("assets");
        writeTestWavTo (assets.getChildFile ("one.wav"), 1, projectSessionRegionSnapFrames, 44100.0, signal);
        writeTestWavTo (assets.getChildFile ("two.wav"), 1, projectSessionRegionSnapFrames, 44100.0,
                        qo::runtime::test::sineAt (0.25f));
        session->addListener (&listener);
    }

    ProjectSession& s() { return *session; }

    SampleRegion regionOfPad1() { return sampleOf (s(), projectSessionRegionSnapPad1)->playback.region; }

    /** Queues an empty job and waits for its completion: the jobs queued before it have run
        and their posted results have been handled by then. */
    void finishQueuedJobs()
    {
        // The flag is shared with the callback, so a completion that arrives after a failed wait
        // still writes to live memory.
        auto done = std::make_shared<bool> (false);
        s().queueBackgroundJob ([] (const qo::runtime::SessionJobPool::ShouldExit&) {},
                                [done] (ProjectSession&) { *done = true; });
        ASSERT_TRUE (qo::test::runMessagesUntil ([done] { return *done; }));
    }

    // Declared before the session, so it is built first and destroyed last and can catch lines
    // from the session's whole life.
    qo::test::LogCapture log{snapPrefix};
    std::unique_ptr<ProjectSession> session;
    RecordingListener listener;
};

} // namespace project_session_region_snap_test

using namespace project_session_region_snap_test;

//==============================================================================
TEST_F (RegionSnapTest, TheSnappedRegionIsSetAndLoggedInFull)
{
    // Loud everywhere except one silent frame a few frames before the requested start.
    build ({}, [] (int, int frame) { return frame == 435 ? 0.0f : 0.5f; });
    const auto serial = s().getPadSampleEditSerial();

    ASSERT_TRUE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.1, 0.9}));
    // An accepted request raises the edit serial at once, before its job has run. Nothing else
    // shows yet: the pad is not reported as busy, no listener is called and the counters stay at
    // their defaults.
    EXPECT_EQ (s().getPadSampleEditSerial(), serial + 1);
    EXPECT_FALSE (s().isPadSampleJobRunning (projectSessionRegionSnapPad1));
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});

    finishQueuedJobs();
    // The start moves from 441 to the silent frame 435 and needs no fade. The end finds no silent
    // frame, stays at 0.9 * 4410 = 3969 and gets a fade instead.
    EXPECT_EQ (log.lines(), juce::StringArray{"QO Studio sample region snap: pad=pad-track-1-1 asset=asset-one.wav "
                                              "requested=441-3969 resolved=435-3969 snappedStart=1 snappedEnd=0 "
                                              "fadeStart=0 fadeEnd=1"});
    // The model stores fractions, not frames, so the snapped start is 435 / 4410, about 0.0986.
    EXPECT_EQ (regionOfPad1(),
               (SampleRegion{435.0 / projectSessionRegionSnapFrames, 3969.0 / projectSessionRegionSnapFrames}));
    EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});
    EXPECT_EQ (s().getModelGeneration(), 1);
    EXPECT_TRUE (s().hasUnsavedChanges());
}

TEST_F (RegionSnapTest, OfTwoRequestsInARowOnlyTheSecondIsApplied)
{
    build ({}, silence());

    ASSERT_TRUE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.1, 0.9}));
    // Made before any result is handled, this request supersedes the first, which then leaves
    // neither a log line nor a change. The surviving line shows 0.2 * 4410 = 882 and 0.8 * 4410 =
    // 3528.
    ASSERT_TRUE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.2, 0.8}));

    finishQueuedJobs();
    ASSERT_EQ (log.lines().size(), 1);
    EXPECT_TRUE (log.lines()[0].contains ("requested=882-3528 ")) << log.lines()[0];
    EXPECT_EQ (regionOfPad1(), (SampleRegion{0.2, 0.8}));
    EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});
    EXPECT_EQ (s().getModelGeneration(), 1);
}

TEST_F (RegionSnapTest, ASampleReplacedMeanwhileOnAnotherPadMakesTheResultObsolete)
{
    build ({}, silence());
    CompletionCatcher<PadNormalizeCompletion> normalised;

    // The normalise has to be requested first, so that its new sample is in place on pad 2 before
    // the snap result for pad 1 is handled. It still applies although the snap request follows it,
    // while the snap is dropped without a log line.
    ASSERT_EQ (s().requestPadSampleNormalize (projectSessionRegionSnapPad2, nullptr, normalised.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);
    ASSERT_TRUE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.1, 0.9}));

    finishQueuedJobs();
    ASSERT_TRUE (normalised.arrived());
    ASSERT_EQ (normalised.completion().status, qo::runtime::JobCompletionStatus::applied);
    EXPECT_TRUE (log.lines().isEmpty());
    EXPECT_EQ (regionOfPad1(), SampleRegion{});
}

TEST_F (RegionSnapTest, ARegionEqualToTheCurrentOneOnlyAnnouncesThePad)
{
    // Silence keeps the boundaries where they are asked for, so the result matches the stored
    // region exactly. The pad is announced all the same, but the counters must not move, or an
    // unchanged project would count as edited.
    build ({0.1, 0.9}, silence());

    ASSERT_TRUE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.1, 0.9}));
    finishQueuedJobs();

    EXPECT_TRUE (log.lines()[0].contains ("requested=441-3969 resolved=441-3969 snappedStart=0 snappedEnd=0"))
        << log.lines()[0];
    EXPECT_EQ (regionOfPad1(), (SampleRegion{0.1, 0.9}));
    EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});
}

TEST_F (RegionSnapTest, RefusedRequestsQueueNothing)
{
    struct Case
    {
        const char* name;
        PadTrackId pad;
        SampleRegion region;
    };

    // The first four regions are empty, reversed or outside 0 to 1. The last two pads have no
    // sample to snap: pad 5 is empty, and group 12 is not among the project's eight.
    const Case cases[] = {
        {"start equals end", projectSessionRegionSnapPad1, {0.5, 0.5}},
        {"start after end", projectSessionRegionSnapPad1, {0.6, 0.4}},
        {"negative start", projectSessionRegionSnapPad1, {-0.1, 0.5}},
        {"end beyond the sample", projectSessionRegionSnapPad1, {0.2, 1.1}},
        {"empty pad", PadTrackId::fromGroupAndPad (1, 5), {0.1, 0.9}},
        {"no such pad", PadTrackId::fromGroupAndPad (12, 1), {0.1, 0.9}},
    };

    build ({}, silence());
    const auto serial = s().getPadSampleEditSerial();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (s().requestPadSampleRegionSnap (c.pad, c.region));
    }

    // Draining the queue first gives a wrongly queued job the chance to log or change the region,
    // so the checks below would catch it.
    finishQueuedJobs();
    EXPECT_EQ (s().getPadSampleEditSerial(), serial);
    EXPECT_TRUE (log.lines().isEmpty());
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (regionOfPad1(), SampleRegion{});
}

TEST_F (RegionSnapTest, AMissingSampleFileIsRefusedWithALogLine)
{
    build ({}, silence());
    ASSERT_TRUE (s().getAssetRootDirectory().getChildFile ("assets/one.wav").deleteFile());
    const auto serial = s().getPadSampleEditSerial();

    // The missing file is noticed inside the request itself, so the log line is there without
    // running the queue and the serial stays as it was.
    EXPECT_FALSE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.1, 0.9}));
    EXPECT_EQ (log.lines(), juce::StringArray{"QO Studio sample region snap: pad=pad-track-1-1 asset=asset-one.wav "
                                              "failure=asset-unavailable"});
    EXPECT_EQ (s().getPadSampleEditSerial(), serial);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (RegionSnapTest, AFileThatIsNotAudioIsLoggedWithItsFailureCode)
{
    build ({}, silence());
    // The file still exists, so the request is accepted. The bad content only shows when the job
    // reads it, which is why the failure is logged after the queue is drained.
    s().getAssetRootDirectory().getChildFile ("assets/one.wav").replaceWithText ("not audio at all");

    ASSERT_TRUE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.1, 0.9}));
    finishQueuedJobs();

    EXPECT_EQ (log.lines(), juce::StringArray{"QO Studio sample region snap: pad=pad-track-1-1 asset=asset-one.wav "
                                              "failure=invalid-audio-asset"});
    EXPECT_EQ (regionOfPad1(), SampleRegion{});
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});
}

TEST_F (RegionSnapTest, ASampleOfUnderTwoFramesUsesTheSmallMinimumLength)
{
    // The pad's metadata says the sample is (at most) one frame long: the shortest region is
    // then 0.0001 of the file, not the whole file, so a narrow request stays narrow.
    for (const std::int64_t metadataLength : {std::int64_t{0}, std::int64_t{1}})
    {
        SCOPED_TRACE (metadataLength);
        session.reset();
        // Both lengths share one fixture, so the earlier session and its log lines go before the
        // next build.
        log.lines().clear();
        build ({}, silence(), metadataLength);

        ASSERT_TRUE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.2, 0.3}));
        finishQueuedJobs();
        EXPECT_EQ (regionOfPad1(), (SampleRegion{0.2, 0.3}));
    }
}

TEST_F (RegionSnapTest, AResultArrivingAfterTheSessionClosedIsDropped)
{
    build ({}, silence());

    ASSERT_TRUE (s().requestPadSampleRegionSnap (projectSessionRegionSnapPad1, {0.1, 0.9}));
    // Unregistered by hand, because TearDown skips a session that is already gone.
    session->removeListener (&listener);
    session.reset();

    // Delivers whatever the job had posted; such a message must not reach the destroyed session,
    // and no log line may come of it.
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_TRUE (log.lines().isEmpty());
}
