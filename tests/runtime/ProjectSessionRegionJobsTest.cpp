/*
 * Runs the session's truncate, remove and stretch jobs on pad samples and checks the sample, the
 * written file, the undo and the announcements afterwards. A request answers a status at once;
 * when a job was started, its outcome comes later through the callback, while the test runs
 * messages. The samples are ramps in which a frame's value tells its position, so a result read
 * back from disk shows which frames were kept. The fixture's build has to run first, as it makes
 * the session, the files and the listener link; tables of cases destroy the session and build
 * again per case.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "audio/files/SharedAudioFormatManager.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using qo::domain::AudioSampleSource;
using qo::domain::PadTrackId;
using qo::domain::SampleLoopSettings;
using qo::runtime::PadRemoveCompletion;
using qo::runtime::PadStretchCompletion;
using qo::runtime::PadStretchRequest;
using qo::runtime::PadTruncateCompletion;
using qo::runtime::ProjectSession;
using qo::runtime::test::assetFilesOf;
using qo::runtime::test::CompletionCatcher;
using qo::runtime::test::padOf;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::sampleFileOf;
using qo::runtime::test::sampleOf;
using qo::runtime::test::SessionCounters;
using qo::runtime::test::writeTestWavTo;

namespace project_session_region_jobs_test
{

const PadTrackId pad1 = PadTrackId::fromGroupAndPad (1, 1);
const PadTrackId pad2 = PadTrackId::fromGroupAndPad (1, 2);
const PadTrackId regionJobsEmptyPad = PadTrackId::fromGroupAndPad (1, 5);
const PadTrackId regionJobsMissingPad = PadTrackId::fromGroupAndPad (12, 1);
// At this rate the sample lasts one second, so a region bound times 44100 is its frame: 0.25 is
// frame 11025.
constexpr int frames = 44100;
constexpr double rate = 44100.0;

/** Frame i holds i / frames: any offset or length error in a result shows exactly. */
float rampAt (int frame)
{
    // Frames 0 to 44099 give values from 0 to just under 1, so none reaches full scale.
    return (float)frame / (float)frames;
}

/** A one-second mono ramp stored as "assets/<name>" with a loop, two chop cues and an analysis. */
AudioSampleSource rampSample (const std::string& name, double regionStart, double regionEnd)
{
    AudioSampleSource source;
    source.asset = {"asset-" + name, "assets/" + name, "MY " + name, "wav", "hash-" + name};
    // Has to agree with the file build writes: one channel, 44100 frames.
    source.metadata = {rate, 1, frames, 1.0};
    source.playback.region = {regionStart, regionEnd};
    // The loop starts at 0.1, ends at 0.5 and releases at 0.75, so a cut at 0.25 falls between its
    // points.
    source.playback.loop = {true, 0.1, 0.5, 0.0, 0.75};
    source.chop.cueCount = 2;
    source.chop.cuePositionsNormalized[1] = 0.5;
    qo::domain::AudioSampleAnalysis analysis;
    analysis.bpm = 120.0;
    analysis.assetContentHash = "hash-" + name;
    source.analysis = analysis;
    return source;
}

/** Every frame of channel 0 of a WAV file. */
std::vector<float> readFrames (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (qo::audio::getSharedAudioFormatManager().createReaderFor (file));

    // An unreadable file gives an empty vector, which the size checks in the tests turn into a
    // failure.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&buffer, 0, (int)reader->lengthInSamples, 0, true, true);
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples()};
}

/**
    Pad 1 plays "one.wav" (a ramp) with the region the test asks for, pad 2 "two.wav"; pad 5 is
    empty. Both files exist in the working folder's assets. Listens from the start.
*/
class RegionJobsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Null when the test has already closed the session. Otherwise the listener must be taken
        // off here, because it is declared after the session and destroyed before it.
        if (session != nullptr)
            session->removeListener (&listener);
    }

    // Leaves the counters at their defaults and the call log untouched by set-up, as the listener
    // is added last. With writeFiles false the pads still name their files and hold metadata, but
    // the files are not written.
    void build (double regionStart, double regionEnd, bool writeFiles = true, double tempo = 120.0)
    {
        auto project = qo::domain::makeNewProjectWithEightGroups();
        project.setTempo (tempo);
        padOf (project, pad1).setAudioSampleSource (rampSample ("one.wav", regionStart, regionEnd));
        padOf (project, pad2).setAudioSampleSource (rampSample ("two.wav", 0.0, 1.0));
        session = std::make_unique<ProjectSession> (std::move (project));

        if (writeFiles)
        {
            // The asset folder comes from the session, so the files can be written only once it
            // exists.
            const auto assets = session->getAssetRootDirectory().getChildFile ("assets");
            writeTestWavTo (assets.getChildFile ("one.wav"), 1, frames, rate, [] (int, int i) { return rampAt (i); });
            writeTestWavTo (assets.getChildFile ("two.wav"), 1, frames, rate, [] (int, int i) { return rampAt (i); });
        }

        session->addListener (&listener);
    }

    ProjectSession& s() { return *session; }

    // For refused requests on an idle pad: a running job or a kept undo fails it. The call log is
    // not cleared here, so it must be empty beforehand.
    void expectUntouched (const SessionCounters& counters, const std::optional<AudioSampleSource>& sample)
    {
        EXPECT_EQ (SessionCounters::of (s()), counters);
        EXPECT_EQ (sampleOf (s(), pad1), sample);
        EXPECT_TRUE (listener.calls.empty());
        EXPECT_FALSE (s().isPadSampleJobRunning (pad1));
        EXPECT_FALSE (s().hasPadSampleUndo (pad1));
    }

    /** One refused request of a table: the region, the files and the pad it is made on, and
        whether another job (a stretch) already holds pad 1. */
    struct RefusalCase
    {
        const char* name;
        double regionStart, regionEnd;
        bool writeFiles;
        PadTrackId pad;
        bool makeBusy;
        // A plain number because the kinds number their refusals differently: a busy pad is 2 for
        // truncate but 3 for remove.
        std::int32_t expected;
    };

    /** Each case's request answers its code and changes nothing: counters, pad 1's sample,
        listeners and (without a job running) the asset files stay as they were, and the
        refused request's callback never arrives. `request` (pad, callback) returns the
        outcome's status. */
    template <typename Completion, typename Request>
    void expectRefusalsChangeNothing (const std::vector<RefusalCase>& cases, Request request)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            session.reset();
            build (c.regionStart, c.regionEnd, c.writeFiles);

            // The busy mark holds across kinds: a queued stretch keeps every request away.
            CompletionCatcher<PadStretchCompletion> first;

            if (c.makeBusy)
            {
                // Without an engine the beats count at the project's 120 BPM: 0.25 beats are 0.125
                // s against a region of 0.25 s, so the length differs and the stretch really
                // starts.
                ASSERT_EQ (s().requestPadSampleStretch (pad1, nullptr, {0.25}, first.callback()).status,
                           qo::runtime::PadStretchOutcome::started);
            }

            // Starting the stretch announced pad 1, so the log is emptied and the counters are
            // read only now.
            listener.calls.clear();
            const auto counters = SessionCounters::of (s());
            const auto sample = sampleOf (s(), pad1);
            const auto assets = assetFilesOf (s());
            CompletionCatcher<Completion> refused;

            EXPECT_EQ (request (c.pad, refused.callback()), c.expected);
            EXPECT_EQ (SessionCounters::of (s()), counters);
            EXPECT_EQ (sampleOf (s(), pad1), sample);
            EXPECT_TRUE (listener.calls.empty());

            if (c.makeBusy)
            {
                // Lets the stretch finish, so its result is not still on the way when the messages
                // are drained and the next case closes the session.
                ASSERT_TRUE (first.wait());
            }

            ASSERT_TRUE (qo::test::drainPostedMessages());
            // With the queue drained, a callback that was merely late would have arrived by now.
            EXPECT_FALSE (refused.arrived());

            if (! c.makeBusy)
            {
                EXPECT_EQ (assetFilesOf (s()), assets);
            }
        }
    }

    std::unique_ptr<ProjectSession> session;
    RecordingListener listener;
    // An applied job announces its pad once when it starts and twice more by the time its callback
    // has run. A failed one makes two calls in all.
    const std::vector<std::string> threeAnnouncements{"padTrackChanged", "padTrackChanged", "padTrackChanged"};
};

} // namespace project_session_region_jobs_test

using namespace project_session_region_jobs_test;

//==============================================================================
TEST_F (RegionJobsTest, TruncateKeepsOnlyTheRegionAndDropsCuesAndAnalysis)
{
    build (0.25, 0.5);
    const auto before = *sampleOf (s(), pad1);
    const auto oldFile = sampleFileOf (s(), pad1);
    const auto serial = s().getPadSampleEditSerial();
    CompletionCatcher<PadTruncateCompletion> done;

    ASSERT_EQ (s().requestPadSampleTruncate (pad1, nullptr, done.callback()).status,
               qo::runtime::PadTruncateOutcome::started);
    EXPECT_TRUE (s().isPadSampleJobRunning (pad1));
    // Starting a job is not an edit: the counters stay at their defaults until the result is
    // applied.
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});
    EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});

    ASSERT_TRUE (done.wait());
    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::applied);
    EXPECT_TRUE (done.completion().message.isEmpty());
    EXPECT_EQ (listener.calls, threeAnnouncements);
    EXPECT_EQ (s().getModelGeneration(), 1);
    EXPECT_TRUE (s().hasUnsavedChanges());
    EXPECT_EQ (s().getPadSampleEditSerial(), serial + 1);

    const auto after = *sampleOf (s(), pad1);
    EXPECT_NE (after.asset.assetId, before.asset.assetId);
    EXPECT_EQ (after.asset.displayName, "MY one.wav");
    EXPECT_EQ (after.playback.region, (qo::domain::SampleRegion{0.0, 1.0}));
    // Measured against the region from 0.25 to 0.5, start 0.1 becomes -0.6 and release 0.75
    // becomes 2; both are pulled into 0..1. The end 0.5 is exactly 1.
    EXPECT_EQ (after.playback.loop, (SampleLoopSettings{true, 0.0, 1.0, 0.0, 1.0})); // rebased, then fitted
    EXPECT_EQ (after.chop, qo::domain::SampleChop{});
    EXPECT_FALSE (after.analysis.has_value());

    // Frames [11025, 22050) of the ramp, exactly.
    const auto written = readFrames (sampleFileOf (s(), pad1));
    // Checked with ASSERT, since front and back below need a non-empty vector. The region's end is
    // exclusive: 22049 is the last frame kept.
    ASSERT_EQ (written.size(), 11025u);
    EXPECT_EQ (after.metadata.lengthInSamples, 11025);
    EXPECT_FLOAT_EQ (written.front(), rampAt (11025));
    EXPECT_FLOAT_EQ (written.back(), rampAt (22049));

    // The kept sample is the old one; its file stays until the undo no longer needs it.
    EXPECT_TRUE (s().hasPadSampleUndo (pad1));
    EXPECT_TRUE (oldFile.existsAsFile());
    // The path has to be taken before the undo, after which the pad names the old file again.
    const auto truncatedFile = sampleFileOf (s(), pad1);
    ASSERT_TRUE (s().restorePadSampleUndo (pad1, nullptr));
    EXPECT_EQ (sampleOf (s(), pad1), before);
    EXPECT_FALSE (truncatedFile.existsAsFile());
    // There is one level of undo, and restoring uses it up.
    EXPECT_FALSE (s().restorePadSampleUndo (pad1, nullptr));
}

TEST_F (RegionJobsTest, TruncateRefusalsChangeNothing)
{
    // Codes: 2 is a busy pad, 3 a request that cannot be carried out, 1 nothing to do. A whole
    // region with its file missing answers 3 and not 1, so a missing file outranks the no-change
    // answer. The lambda calls s() anew each time because the session is rebuilt per case.
    expectRefusalsChangeNothing<PadTruncateCompletion> (
        {
            {"pad busy", 0.25, 0.5, true, pad1, true, 2},
            {"no such pad", 0.25, 0.5, true, regionJobsMissingPad, false, 3},
            {"empty pad", 0.25, 0.5, true, regionJobsEmptyPad, false, 3},
            {"invalid region", 0.5, 0.25, true, pad1, false, 3},
            {"whole region, file missing", 0.0, 1.0, false, pad1, false, 3},
            {"file missing", 0.25, 0.5, false, pad1, false, 3},
            {"whole region", 0.0, 1.0, true, pad1, false, 1},
        },
        [this] (const PadTrackId& pad, auto callback)
        { return s().requestPadSampleTruncate (pad, nullptr, std::move (callback)).status; });
}

//==============================================================================
TEST_F (RegionJobsTest, RemovingTheWholeSampleEmptiesThePadAtOnceAndUndoBringsItBack)
{
    build (0.0, 1.0, false); // no file on disk: the whole removal needs none
    const auto before = *sampleOf (s(), pad1);
    const auto serial = s().getPadSampleEditSerial();
    CompletionCatcher<PadRemoveCompletion> done;

    // Nothing has to be rendered, so the pad is emptied within the call: one announcement, no job
    // and no callback, yet with an undo.
    EXPECT_EQ (s().requestPadSampleRemove (pad1, nullptr, done.callback()).status,
               qo::runtime::PadRemoveOutcome::removedWholeSample);

    const auto* pad = s().findPadTrack (pad1);
    EXPECT_EQ (pad->sourceKind(), qo::domain::PadTrackSourceKind::empty);
    EXPECT_EQ (pad->name(), "EMPTY");
    EXPECT_TRUE (s().hasPadSampleUndo (pad1));
    EXPECT_FALSE (s().isPadSampleJobRunning (pad1));
    EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});
    EXPECT_EQ (s().getModelGeneration(), 1);
    EXPECT_TRUE (s().hasUnsavedChanges());
    EXPECT_EQ (s().getPadSampleEditSerial(), serial + 1);

    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_FALSE (done.arrived());

    ASSERT_TRUE (s().restorePadSampleUndo (pad1, nullptr));
    EXPECT_EQ (sampleOf (s(), pad1), before);
    EXPECT_EQ (s().findPadTrack (pad1)->name(), "MY one.wav");
}

TEST_F (RegionJobsTest, RemovingARegionFromTheStartLeavesWhatFollowedIt)
{
    build (0.0, 0.25);
    const auto before = *sampleOf (s(), pad1);
    CompletionCatcher<PadRemoveCompletion> done;

    ASSERT_EQ (s().requestPadSampleRemove (pad1, nullptr, done.callback()).status,
               qo::runtime::PadRemoveOutcome::started);
    EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});
    ASSERT_TRUE (done.wait());
    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::applied);
    EXPECT_EQ (listener.calls, threeAnnouncements);

    const auto after = *sampleOf (s(), pad1);
    const auto written = readFrames (sampleFileOf (s(), pad1));
    // 44100 frames less the 11025 removed; the first one left is frame 11025.
    ASSERT_EQ (written.size(), 33075u);
    EXPECT_FLOAT_EQ (written.front(), rampAt (11025));
    EXPECT_FLOAT_EQ (written.back(), rampAt (frames - 1));
    EXPECT_EQ (after.metadata.lengthInSamples, 33075);
    EXPECT_EQ (after.asset.displayName, "MY one.wav");
    EXPECT_EQ (after.playback.region, (qo::domain::SampleRegion{0.0, 1.0}));
    // Unlike truncate, a removal keeps the chop cues; the analysis goes in both.
    EXPECT_EQ (after.chop, before.chop);
    EXPECT_FALSE (after.analysis.has_value());
    EXPECT_TRUE (s().hasPadSampleUndo (pad1));

    // The loop start was inside the cut and lands on it; the end and release move left.
    EXPECT_TRUE (after.playback.loop.loopActive);
    EXPECT_EQ (after.playback.loop.loopStartNormalized, 0.0);
    // The cut takes 0.25 and leaves 0.75 of the length: (0.5 - 0.25) / 0.75 is 1/3 and (0.75 -
    // 0.25) / 0.75 is 2/3.
    EXPECT_NEAR (after.playback.loop.loopEndNormalized, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR (after.playback.loop.loopReleaseNormalized, 2.0 / 3.0, 1e-12);
}

// Codes here: 3 is a busy pad, 4 a request that cannot be carried out, 2 an empty region. There is
// no row for the whole region, because that removal succeeds at once even without a file, as shown
// further up.
TEST_F (RegionJobsTest, RemoveRefusalsChangeNothing)
{
    // 0.5 and 0.50001 both fall on frame 22050 of the 44100: an empty region.
    expectRefusalsChangeNothing<PadRemoveCompletion> (
        {
            {"pad busy", 0.25, 0.5, true, pad1, true, 3},
            {"no such pad", 0.25, 0.5, true, regionJobsMissingPad, false, 4},
            {"empty pad", 0.25, 0.5, true, regionJobsEmptyPad, false, 4},
            {"invalid region", 0.5, 0.25, true, pad1, false, 4},
            {"empty region", 0.5, 0.50001, true, pad1, false, 2},
            {"file missing", 0.25, 0.5, false, pad1, false, 4},
        },
        [this] (const PadTrackId& pad, auto callback)
        { return s().requestPadSampleRemove (pad, nullptr, std::move (callback)).status; });
}

//==============================================================================
TEST_F (RegionJobsTest, StretchRendersTheRegionAtTheTargetLengthKeepingCues)
{
    build (0.0, 0.5);
    const auto before = *sampleOf (s(), pad1);
    CompletionCatcher<PadStretchCompletion> done;
    auto engine = std::make_unique<qo::audio::PadAuditionEngine> (qo::audio::PadAuditionEngineOptions{0, 0});
    // The engine's tempo wins over the project's. At the project's 120 BPM one beat would last 0.5
    // s, the region's own length, and the request would answer no change.
    engine->setTempoBpm (60.0);

    // One beat at 60 BPM is one second: the half-second region becomes 44100 frames.
    ASSERT_EQ (s().requestPadSampleStretch (pad1, engine.get(), {1.0}, done.callback()).status,
               qo::runtime::PadStretchOutcome::started);
    ASSERT_TRUE (done.wait());
    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::applied);
    EXPECT_EQ (listener.calls, threeAnnouncements);

    const auto after = *sampleOf (s(), pad1);
    EXPECT_EQ (after.metadata.lengthInSamples, 44100);
    EXPECT_EQ (readFrames (sampleFileOf (s(), pad1)).size(), 44100u);
    EXPECT_EQ (after.asset.displayName, "MY one.wav");
    EXPECT_EQ (after.playback.region, (qo::domain::SampleRegion{0.0, 1.0}));
    EXPECT_EQ (after.chop, before.chop);
    EXPECT_FALSE (after.analysis.has_value());
}

// With no engine given, the project's tempo turns beats into time. Code 3 is a target or file that
// cannot be used, 1 a target equal to the region's length: 0.5 beats at 60 BPM last 0.5 s, which
// is 22050 frames. The missing-file row asks for 2 beats, so it cannot be mistaken for the same
// length.
TEST_F (RegionJobsTest, StretchRefusesUnusableTargetsAndAnswersNoChangeForTheSameLength)
{
    struct Case
    {
        const char* name;
        double targetBeats;
        double projectTempo;
        bool writeFiles;
        std::int32_t expected;
    };

    // The region is frames [0, 22050): one beat at 120 BPM, half a beat at 60 BPM.
    const Case cases[] = {
        {"zero beats", 0.0, 120.0, true, 3},
        {"negative beats", -1.0, 120.0, true, 3},
        {"NaN beats", std::numeric_limits<double>::quiet_NaN(), 120.0, true, 3},
        {"infinite beats", std::numeric_limits<double>::infinity(), 120.0, true, 3},
        {"same length at the project tempo", 1.0, 120.0, true, 1},
        {"same length at another project tempo", 0.5, 60.0, true, 1},
        {"file missing", 2.0, 120.0, false, 3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        session.reset();
        build (0.0, 0.5, c.writeFiles, c.projectTempo);
        const auto counters = SessionCounters::of (s());
        CompletionCatcher<PadStretchCompletion> refused;

        EXPECT_EQ (s().requestPadSampleStretch (pad1, nullptr, {c.targetBeats}, refused.callback()).status, c.expected);
        expectUntouched (counters, sampleOf (s(), pad1));
        ASSERT_TRUE (qo::test::drainPostedMessages());
        EXPECT_FALSE (refused.arrived());
    }
}

TEST_F (RegionJobsTest, StretchOfATooShortRegionReportsTheRoutineFailure)
{
    build (0.0, 0.001); // 44 frames, far below the stretch engine's first frame
    const auto before = sampleOf (s(), pad1);
    const auto assets = assetFilesOf (s());
    CompletionCatcher<PadStretchCompletion> done;

    // The request itself accepts so short a region; the length is found wanting only when the job
    // runs, so the failure comes through the callback with a message.
    ASSERT_EQ (s().requestPadSampleStretch (pad1, nullptr, {0.5}, done.callback()).status,
               qo::runtime::PadStretchOutcome::started);
    ASSERT_TRUE (done.wait());
    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::failed);
    EXPECT_EQ (done.completion().message, "Source sample is too short for high-quality stretch.");
    // One call for the start and one for the end: nothing was applied, so the third one is
    // missing.
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged", "padTrackChanged"}));
    EXPECT_EQ (sampleOf (s(), pad1), before);
    EXPECT_FALSE (s().hasPadSampleUndo (pad1));
    EXPECT_EQ (assetFilesOf (s()), assets);
    EXPECT_EQ (s().getModelGeneration(), 0);
}

TEST_F (RegionJobsTest, AnEditWhileTheJobRunsDiscardsTheResultAndItsFile)
{
    struct Case
    {
        const char* name;
        // Gives the three kinds one shape: the start status is returned and the completion status
        // goes to the callback. A completion with a message arrives as -1, so a discard passes
        // only if its message is empty.
        std::function<std::int32_t (ProjectSession&, std::function<void (std::int32_t)>)> request;
    };

    const Case cases[] = {
        {"truncate",
         [] (ProjectSession& target, std::function<void (std::int32_t)> onStatus)
         {
             return target
                 .requestPadSampleTruncate (pad1, nullptr,
                                            [onStatus] (PadTruncateCompletion c)
                                            { onStatus (c.message.isEmpty() ? c.status : -1); })
                 .status;
         }},
        {"remove",
         [] (ProjectSession& target, std::function<void (std::int32_t)> onStatus)
         {
             return target
                 .requestPadSampleRemove (pad1, nullptr,
                                          [onStatus] (PadRemoveCompletion c)
                                          { onStatus (c.message.isEmpty() ? c.status : -1); })
                 .status;
         }},
        {"stretch",
         [] (ProjectSession& target, std::function<void (std::int32_t)> onStatus)
         {
             return target
                 .requestPadSampleStretch (pad1, nullptr, {0.5},
                                           [onStatus] (PadStretchCompletion c)
                                           { onStatus (c.message.isEmpty() ? c.status : -1); })
                 .status;
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        session.reset();
        build (0.25, 0.75);
        const auto before = sampleOf (s(), pad1);
        const auto assets = assetFilesOf (s());
        // Shared with the callback, which keeps the value alive however late it runs.
        auto status = std::make_shared<std::optional<std::int32_t>>();

        // Every request's "job started" is 0.
        ASSERT_EQ (c.request (s(), [status] (std::int32_t value) { *status = value; }),
                   qo::runtime::PadNormalizeOutcome::started);
        // Made before any messages run, so the job's result cannot have been applied yet.
        s().markPadTrackChanged (pad2); // any edit of the project, here of another pad
        listener.calls.clear();

        ASSERT_TRUE (qo::test::runMessagesUntil ([status] { return status->has_value(); }));
        EXPECT_EQ (**status, qo::runtime::JobCompletionStatus::discarded);
        EXPECT_EQ (sampleOf (s(), pad1), before);
        EXPECT_FALSE (s().hasPadSampleUndo (pad1));
        EXPECT_FALSE (s().isPadSampleJobRunning (pad1));
        EXPECT_EQ (assetFilesOf (s()), assets);
        // The start and the edit were cleared from the log above; this one call marks the end of
        // the job.
        EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});
    }
}

TEST_F (RegionJobsTest, ClosingTheSessionWithAJobQueuedNeverCallsBack)
{
    build (0.25, 0.5);
    CompletionCatcher<PadTruncateCompletion> done;

    ASSERT_EQ (s().requestPadSampleTruncate (pad1, nullptr, done.callback()).status,
               qo::runtime::PadTruncateOutcome::started);
    // The listener goes first, while the session still exists; TearDown then finds no session and
    // does nothing.
    session->removeListener (&listener);
    // Closes the session before any messages run; draining the queue afterwards shows that no
    // completion is delivered for a session that is gone.
    session.reset();

    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_FALSE (done.arrived());
}

TEST_F (RegionJobsTest, AnEmptyCallbackStillApplies)
{
    build (0.25, 0.5);
    const auto before = sampleOf (s(), pad1);

    ASSERT_EQ (s().requestPadSampleTruncate (pad1, nullptr, {}).status, qo::runtime::PadTruncateOutcome::started);
    // There is no completion to wait for, so the end of the job is read from the pad's busy mark.
    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! s().isPadSampleJobRunning (pad1); }));
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_NE (sampleOf (s(), pad1), before);
    EXPECT_TRUE (s().hasPadSampleUndo (pad1));
}
