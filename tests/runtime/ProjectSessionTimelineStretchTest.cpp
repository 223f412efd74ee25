/*
 * Runs timeline stretches and bends of an audio clip through a session and a real engine, and
 * checks what the clip, the assets, the files on disk, the project and the listener look like
 * afterwards. A request answers at once with a status. Only a started job later posts a completion
 * to this thread, so a test sees it after it has run the message loop. The tests therefore
 * snapshot state, send a request, wait on a catcher and compare. Refused requests, discarded
 * results and failed jobs must leave that snapshot as it was.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using qo::runtime::ProjectSession;
using qo::runtime::TimelineAudioStretchCompletion;
using qo::runtime::test::assetFilesOf;
using qo::runtime::test::CompletionCatcher;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;
using qo::runtime::test::sineAt;
using qo::runtime::test::writeTestWav;
using qo::test::drainPostedMessages;
using qo::test::runMessagesUntil;

namespace project_session_timeline_stretch_test
{

// Test files hold 44100 frames at this rate, so each lasts exactly one second, or 192 ticks. This
// makes one tick 229.6875 samples, and the lengths used below come out as whole sample counts.
constexpr double projectSessionTimelineStretchRate = 44100.0;
/** One second at the engine's default 120 BPM. */
constexpr std::int64_t secondTicks = 192;

// Holds one session with a stereo track, a spare lane and a one-second clip named "Guitar" at tick
// 0. The members are public because the edit table further down reaches them through a plain
// fixture reference, and C++ does not let the class derived by TEST_F use protected members that
// way.
class SessionTimelineStretchTest : public ::testing::Test
{
public:
    // The listener is added last, so the callbacks of this setup are not recorded. The checks are
    // EXPECT and not ASSERT because GoogleTest's fatal assertions return from the function, which
    // a constructor does not allow.
    SessionTimelineStretchTest()
    {
        EXPECT_TRUE (session.appendAudioTrack (*engine, trackId, qo::domain::AudioTrackChannelMode::stereo));
        otherLaneId = arrangement().addAudioLane (trackId, false);
        const auto imported = session.addAudioClipFromFile (
            *engine, writeTestWav ("one-second.wav", 2, 44100, projectSessionTimelineStretchRate, sineAt (0.5f)), 0, 0,
            trackId, "Guitar");
        EXPECT_TRUE (imported.ok) << imported.message;
        clipId = imported.audioClipId;
        firstAssetId = imported.audioAssetId;
        session.addListener (&listener);
    }

    // Members are destroyed in reverse order, so the listener goes before the session.
    // Unregistering it here keeps the session from holding a pointer to a dead listener during its
    // own teardown.
    ~SessionTimelineStretchTest() override { session.removeListener (&listener); }

    qo::sequencer::SequencerArrangement& arrangement() { return engine->getArrangement(); }
    // Returns a copy, so a test can keep the clip from before a request and compare it with the
    // one after. The lookup is dereferenced unchecked: clipId must still name a clip.
    qo::sequencer::AudioClip clip() { return *arrangement().findAudioClip (clipId); }

    using Catcher = CompletionCatcher<TimelineAudioStretchCompletion>;

    // Only the immediate status comes back from here; the outcome of a started job reaches the
    // catcher. Without force, asking for the bounds the clip already has is answered with
    // noChange.
    std::int32_t stretch (std::int64_t start, std::int64_t length, Catcher& done, bool force = false)
    {
        return session.requestTimelineAudioClipStretch (*engine, clipId, start, length, done.callback(), force).status;
    }

    // Both positions are timeline ticks and not offsets into the clip: for a clip at 384, a point
    // 48 ticks inside it is 432.
    std::int32_t bend (std::int64_t from, std::int64_t to, Catcher& done)
    {
        return session.requestTimelineAudioClipBend (*engine, clipId, from, to, done.callback()).status;
    }

    // New assets are numbered one above this value, so tests read it before a request to know the
    // id to expect. It gives 0 when there are no assets.
    std::uint64_t largestAssetId()
    {
        std::uint64_t largest = 0;

        for (const auto& asset : arrangement().audioAssets())
            largest = std::max (largest, asset.audioAssetId);

        return largest;
    }

    /** A completion arrived once with this status and message. */
    static void expectCompletion (const CompletionCatcher<TimelineAudioStretchCompletion>& done, std::int32_t status,
                                  const juce::String& message = {})
    {
        // The wait runs first because the completion needs the message loop to arrive. A fatal
        // failure here leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE (done.wait());
        EXPECT_EQ (done.calls(), 1);
        EXPECT_EQ (done.completion().status, status);
        EXPECT_EQ (done.completion().message, message);
    }

    /** An applied result: the clip plays a new asset (one above the largest before) from its
        first frame, the project holds the engine's state, once recorded and announced. */
    void expectApplied (const qo::sequencer::AudioClip& before, std::uint64_t expectedAssetId, std::int64_t start,
                        std::int64_t length, std::int64_t sourceLength, const SessionCounters& counters)
    {
        // Gain and mute are compared with the clip from before the request, since a rendering
        // replaces the source and the bounds but not the settings. The source start is 0 because
        // the new file contains just the rendered region, even if the old clip began deeper in its
        // file.
        const auto now = clip();
        EXPECT_EQ (now.audioAssetId, expectedAssetId);
        EXPECT_EQ (now.timelineStartTick, start);
        EXPECT_EQ (now.timelineLengthTicks, length);
        EXPECT_EQ (now.sourceStartSample, 0);
        EXPECT_EQ (now.sourceLengthSamples, sourceLength);
        EXPECT_EQ (now.gainDb, before.gainDb);
        EXPECT_EQ (now.muted, before.muted);

        qo::sequencer::ArrangementAudioAsset asset;
        // Fatal, because the checks after it read the asset that this call fills in.
        ASSERT_TRUE (arrangement().getAudioAsset (expectedAssetId, asset));
        EXPECT_EQ (asset.sourceLengthSamples, sourceLength);
        EXPECT_EQ (asset.asset.displayName, "Guitar");
        EXPECT_TRUE (
            session.getAssetRootDirectory().getChildFile (asset.asset.packageRelativeAssetPath).existsAsFile());
        // The old asset must survive an applied result: later rounds of the bend test point the
        // clip back at the first asset.
        EXPECT_TRUE (arrangement().getAudioAsset (before.audioAssetId, asset)) << "the previous asset stays";

        // Exactly one generation step and one callback are accepted, so the caller has to take the
        // counters and clear the listener right before its request, with no other edit in between.
        EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
        EXPECT_TRUE (session.hasUnsavedChanges());
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
        EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});
        EXPECT_FALSE (session.isTimelineAudioClipJobRunning (clipId));
    }

    // Declared before the session, so it is destroyed after it. Requests are given a reference to
    // this engine, which has to stay valid while the session shuts down.
    std::unique_ptr<qo::audio::PadAuditionEngine> engine = std::make_unique<qo::audio::PadAuditionEngine>();
    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    RecordingListener listener;
    std::uint64_t trackId = 0;
    std::uint64_t otherLaneId = 0;
    std::uint64_t clipId = 0;
    std::uint64_t firstAssetId = 0;
};

} // namespace project_session_timeline_stretch_test

using namespace project_session_timeline_stretch_test;

//==============================================================================
TEST_F (SessionTimelineStretchTest, RefusedRequestsAnswerTheirCodeAndChangeNothing)
{
    // A second clip whose file is gone.
    const auto gone = session.addAudioClipFromFile (
        *engine, writeTestWav ("gone.wav", 1, 44100, projectSessionTimelineStretchRate, sineAt (0.5f)), 0, otherLaneId,
        0, "Gone");
    // The import must succeed first and the file is deleted only afterwards. That leaves a clip
    // whose asset is still known to the arrangement but has nothing to read on disk.
    ASSERT_TRUE (gone.ok);
    qo::sequencer::ArrangementAudioAsset goneAsset;
    ASSERT_TRUE (arrangement().getAudioAsset (gone.audioAssetId, goneAsset));
    ASSERT_TRUE (session.getAssetRootDirectory().getChildFile (goneAsset.asset.packageRelativeAssetPath).deleteFile());
    // The listener was already attached when the second clip was added, so whatever that import
    // announced is dropped before the refusals are judged.
    listener.calls.clear();

    struct Case
    {
        const char* what;
        bool isBend;
        // 1 and 2 are placeholders for the guitar clip and the clip without a file, whose real ids
        // are known only at run time. Other values, 0 and 999, are passed on as they are.
        std::uint64_t clip;
        // For a stretch these two are the new start and length; for a bend they are the tick to
        // grab and the tick it moves to.
        std::int64_t first;
        std::int64_t second;
        std::int32_t status;
    };

    constexpr auto noChange = qo::runtime::TimelineAudioStretchOutcome::noChange;
    constexpr auto notEligible = qo::runtime::TimelineAudioStretchOutcome::notEligible;
    // The guitar clip covers ticks 0 to 192. A bend point has to lie strictly inside it, so 0, 192
    // and 202 are refused while 96 is accepted as a point. Asking for the present state, either
    // the same bounds or a bend from 96 to 96, is told apart from a bad request by noChange.
    const Case cases[] = {
        {"stretch of clip 0", false, 0, 0, 96, notEligible},
        {"stretch to a negative start", false, 1, -1, 96, notEligible},
        {"stretch to no length", false, 1, 0, 0, notEligible},
        {"stretch of an unknown clip", false, 999, 0, 96, notEligible},
        {"stretch to the clip's own bounds", false, 1, 0, secondTicks, noChange},
        {"stretch of a clip without its file", false, 2, 0, 96, notEligible},
        {"bend of clip 0", true, 0, 96, 48, notEligible},
        {"bend from a negative tick", true, 1, -1, 48, notEligible},
        {"bend to a negative tick", true, 1, 96, -1, notEligible},
        {"bend of an unknown clip", true, 999, 96, 48, notEligible},
        {"bend at the clip's start", true, 1, 0, 48, notEligible},
        {"bend at the clip's end", true, 1, secondTicks, 48, notEligible},
        {"bend beyond the clip", true, 1, secondTicks + 10, 48, notEligible},
        {"bend onto itself", true, 1, 96, 96, noChange},
        {"bend of a clip without its file", true, 2, 96, 48, notEligible},
    };

    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();
    const auto clipBefore = clip();
    // One catcher per case, so a completion sent for a refused request would be counted.
    std::vector<CompletionCatcher<TimelineAudioStretchCompletion>> catchers (std::size (cases));

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto id = c.clip == 1 ? clipId : c.clip == 2 ? gone.audioClipId : c.clip;
        const auto status =
            c.isBend ? session.requestTimelineAudioClipBend (*engine, id, c.first, c.second, catchers[i].callback())
                     : session.requestTimelineAudioClipStretch (*engine, id, c.first, c.second, catchers[i].callback(),
                                                                false);
        EXPECT_EQ (status.status, c.status) << c.what;
        EXPECT_FALSE (session.isTimelineAudioClipJobRunning (id)) << c.what;
    }

    // A completion posted by mistake would still be waiting in the queue. The queue is emptied
    // first, otherwise the zero counts below would prove nothing.
    ASSERT_TRUE (drainPostedMessages());

    for (const auto& catcher : catchers)
        EXPECT_EQ (catcher.calls(), 0);

    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_EQ (session.getProject().sequencerStateJson(), json);
    EXPECT_EQ (clip(), clipBefore);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (SessionTimelineStretchTest, StretchAppliesTheRenderingAsTheNextAssetAndKeepsTheClipsSettings)
{
    // An unrelated asset with a larger id: the new one comes after it.
    qo::sequencer::ArrangementAudioAsset spare;
    // With 41 taken, the two rounds must produce assets 42 and 43. Numbering by asset count, or
    // from the clip's own asset, would give other ids.
    spare.audioAssetId = 41;
    spare.sourceLengthSamples = 10;
    spare.sourceSampleRate = projectSessionTimelineStretchRate;
    spare.numChannels = 1;
    ASSERT_TRUE (arrangement().addAudioAsset (spare));
    // A gain other than the default makes the comparison in expectApplied meaningful: a clip
    // rebuilt from defaults would be noticed.
    ASSERT_TRUE (arrangement().setAudioClipGainDb (clipId, -3.0f));

    struct Case
    {
        const char* what;
        std::int64_t start;
        std::int64_t length;
        // Length in seconds times the sample rate: 192 ticks are 1 s and 44100 samples, 288 ticks
        // are 1.5 s and 66150 samples.
        std::int64_t expectedSamples;
    };

    // The clip's own bounds with force re-render it for the current tempo.
    const Case cases[] = {{"forced, same bounds", 0, secondTicks, 44100}, {"longer and later", 96, 288, 66150}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Taken anew in each round, because the second stretch starts from the clip and asset that
        // the first one left.
        const auto before = clip();
        const auto counters = SessionCounters::of (session);
        const auto expectedAssetId = largestAssetId() + 1;
        listener.calls.clear();
        CompletionCatcher<TimelineAudioStretchCompletion> done;

        // Force matters in the first round, whose bounds equal the clip's own and would otherwise
        // be answered with noChange.
        ASSERT_EQ (stretch (c.start, c.length, done, true), qo::runtime::TimelineAudioStretchOutcome::started);
        EXPECT_TRUE (session.isTimelineAudioClipJobRunning (clipId));
        EXPECT_TRUE (listener.calls.empty()) << "a request marks nothing";
        EXPECT_EQ (SessionCounters::of (session), counters);

        expectCompletion (done, qo::runtime::JobCompletionStatus::applied);
        expectApplied (before, expectedAssetId, c.start, c.length, c.expectedSamples, counters);
    }

    EXPECT_EQ (largestAssetId(), 43u);
}

// The clip is locked by its running job whichever kind of request comes next. The refused requests
// neither queue up nor replace the first one.
TEST_F (SessionTimelineStretchTest, AClipWithAJobIsBusyForStretchAndBendAlike)
{
    CompletionCatcher<TimelineAudioStretchCompletion> first;
    CompletionCatcher<TimelineAudioStretchCompletion> second;
    CompletionCatcher<TimelineAudioStretchCompletion> third;

    ASSERT_EQ (stretch (0, 240, first), qo::runtime::TimelineAudioStretchOutcome::started);
    EXPECT_EQ (stretch (0, 300, second), qo::runtime::TimelineAudioStretchOutcome::clipBusy);
    EXPECT_EQ (bend (96, 48, third), qo::runtime::TimelineAudioStretchOutcome::clipBusy);

    expectCompletion (first, qo::runtime::JobCompletionStatus::applied);
    // Runs the queue once more after the first completion, so that a late callback for one of the
    // refused requests would be counted.
    ASSERT_TRUE (drainPostedMessages());
    EXPECT_EQ (second.calls(), 0);
    EXPECT_EQ (third.calls(), 0);

    // Once applied the clip takes requests again.
    CompletionCatcher<TimelineAudioStretchCompletion> again;
    // The first job left the clip 240 ticks long, so tick 96 is still inside it and the bend is
    // valid.
    EXPECT_EQ (bend (96, 48, again), qo::runtime::TimelineAudioStretchOutcome::started);
    expectCompletion (again, qo::runtime::JobCompletionStatus::applied);
}

// A result belongs to the clip as it was when requested. Changing gain or mute does not disturb it
// and the rendering is applied over them; changes of lane or length, other project edits and a
// save to a package make the session drop it.
TEST_F (SessionTimelineStretchTest, EditsWhileTheJobRunsDecideWhetherTheResultIsApplied)
{
    struct Case
    {
        const char* what;
        std::function<void (SessionTimelineStretchTest&)> edit;
        std::int32_t status;
    };

    using T = SessionTimelineStretchTest;
    constexpr auto applied = qo::runtime::JobCompletionStatus::applied;
    constexpr auto discarded = qo::runtime::JobCompletionStatus::discarded;
    // The rounds share one session, so edits add up: the clip stays on the other lane, keeps its
    // -9 dB and stays muted. Its length goes from 192 to 240 and 288 in the two applied rounds,
    // then to 100 by the edit that shortens it.
    const Case cases[] = {
        {"clip moved to another lane",
         [] (T& t)
         { EXPECT_TRUE (t.arrangement().moveAudioClipToLane (t.clipId, t.otherLaneId, t.clip().timelineStartTick)); },
         discarded},
        {"clip gain changed", [] (T& t) { EXPECT_TRUE (t.arrangement().setAudioClipGainDb (t.clipId, -9.0f)); },
         applied},
        {"clip muted", [] (T& t) { EXPECT_TRUE (t.arrangement().setAudioClipMuted (t.clipId, true)); }, applied},
        {"clip shortened", [] (T& t) { EXPECT_TRUE (t.arrangement().setAudioClipLength (t.clipId, 100)); }, discarded},
        {"another edit of the project", [] (T& t) { EXPECT_TRUE (t.session.renameAudioTrack (t.trackId, "Renamed")); },
         discarded},
        // Last: from here on the project's assets live in the package.
        {"saved to a new package",
         [] (T& t) { EXPECT_TRUE (t.session.saveProjectAs ("Stretch Save", t.engine.get()).succeeded); }, discarded},
    };

    // The renderings of a project never saved go to the working folder.
    const auto workingAssets = [this]
    {
        const auto folder = session.getSessionDirectory().getChildFile ("assets");
        return folder.findChildFiles (juce::File::findFiles, false).size();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto assetFiles = workingAssets();
        const auto assets = arrangement().audioAssets();
        CompletionCatcher<TimelineAudioStretchCompletion> done;

        // Adding 48 ticks to the present length means the request never matches the clip's bounds,
        // whatever the earlier rounds left, so a job is started every time.
        ASSERT_EQ (stretch (clip().timelineStartTick, clip().timelineLengthTicks + 48, done),
                   qo::runtime::TimelineAudioStretchOutcome::started);
        // The apply is posted to this thread, so it cannot run before the edit.
        c.edit (*this);
        // The baseline is taken after the edit, so what is compared below is the effect of the
        // job's result alone and not that of the edit.
        const auto afterEdit = clip();
        const auto counters = SessionCounters::of (session);
        listener.calls.clear();

        expectCompletion (done, c.status);
        EXPECT_FALSE (session.isTimelineAudioClipJobRunning (clipId));

        if (c.status == qo::runtime::JobCompletionStatus::discarded)
        {
            // The count dates from before the request, so equality means that the dropped
            // rendering did not stay in the working folder.
            EXPECT_EQ (workingAssets(), assetFiles) << "the rendering is deleted";
            EXPECT_EQ (arrangement().audioAssets(), assets);
            EXPECT_EQ (clip(), afterEdit);
            EXPECT_EQ (SessionCounters::of (session), counters);
            EXPECT_TRUE (listener.calls.empty());
        }
        else
        {
            EXPECT_EQ (workingAssets(), assetFiles + 1);
            // The values set while the job ran must win over those the clip had when the stretch
            // was requested.
            EXPECT_EQ (clip().gainDb, afterEdit.gainDb);
            EXPECT_EQ (clip().muted, afterEdit.muted);
            EXPECT_NE (clip().audioAssetId, afterEdit.audioAssetId);
        }
    }
}

// These problems come up only after the request was accepted: the status is still started and the
// reason arrives with the completion.
TEST_F (SessionTimelineStretchTest, FailuresCompleteWithTheirMessageAndLeaveNoFile)
{
    struct Case
    {
        const char* what;
        std::int64_t sourceLength;
        bool lastAssetIdTaken;
        const char* message;
    };

    const Case cases[] = {
        {"region too short for the stretch", 100, false, "Source sample is too short for high-quality stretch."},
        {"no asset id left", 44100, true, "Could not allocate a stretched audio asset."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Puts the clip back to ticks 0 to 192 on its first asset and sets how much source it
        // plays. With 100 samples the region is too small to stretch; with 44100 the rendering
        // itself has enough material.
        ASSERT_TRUE (arrangement().replaceAudioClipSource (clipId, firstAssetId, 0, secondTicks, 0, c.sourceLength));

        if (c.lastAssetIdTaken)
        {
            qo::sequencer::ArrangementAudioAsset last;
            // A new id is one above the largest, and nothing comes after the largest 64-bit value.
            // This asset stays in the arrangement, so the case has to be the last one.
            last.audioAssetId = std::numeric_limits<std::uint64_t>::max();
            last.sourceLengthSamples = 10;
            last.sourceSampleRate = projectSessionTimelineStretchRate;
            last.numChannels = 1;
            ASSERT_TRUE (arrangement().addAudioAsset (last));
        }

        const auto before = clip();
        // Counted before the request, so a rendering written and then left behind after the
        // failure would show as one file too many.
        const auto assetFiles = assetFilesOf (session).size();
        const auto counters = SessionCounters::of (session);
        listener.calls.clear();
        CompletionCatcher<TimelineAudioStretchCompletion> done;

        ASSERT_EQ (stretch (0, 300, done), qo::runtime::TimelineAudioStretchOutcome::started);
        expectCompletion (done, qo::runtime::JobCompletionStatus::failed, c.message);

        EXPECT_EQ (clip(), before);
        EXPECT_EQ (assetFilesOf (session).size(), assetFiles);
        EXPECT_EQ (SessionCounters::of (session), counters);
        EXPECT_TRUE (listener.calls.empty());
        EXPECT_FALSE (session.isTimelineAudioClipJobRunning (clipId));
    }
}

// The part before the grabbed tick is stretched to end at the target, and the part after it keeps
// its length and moves along. The clip's start does not change.
TEST_F (SessionTimelineStretchTest, BendStretchesTheHeadAndKeepsTheTail)
{
    struct Case
    {
        const char* what;
        std::int64_t from;
        std::int64_t to;
        std::int64_t expectedLength;
        // Head plus tail. Moving 96 to 144 scales the head's 22050 samples by 144/96 to 33075, and
        // the tail adds 22050 samples; in ticks that is 144 + 96 = 240. Moving it to 48 halves the
        // head to 11025.
        std::int64_t expectedSamples;
    };

    // From tick 96 (sample 22050 of 44100) of a 192-tick clip at 120 BPM.
    const Case cases[] = {
        {"head lengthened", 96, 144, 240, 33075 + 22050},
        {"head shortened", 96, 48, 144, 11025 + 22050},
        {"target at the clip's start drops the head", 96, 0, 96, 22050},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each round has to start from the untouched one-second source, because the previous one
        // left the clip on its rendering with another length. The renderings stay as assets, so
        // the expected id is worked out again every time.
        ASSERT_TRUE (arrangement().replaceAudioClipSource (clipId, firstAssetId, 0, secondTicks, 0, 44100));
        const auto before = clip();
        const auto counters = SessionCounters::of (session);
        const auto expectedAssetId = largestAssetId() + 1;
        listener.calls.clear();
        CompletionCatcher<TimelineAudioStretchCompletion> done;

        ASSERT_EQ (bend (c.from, c.to, done), qo::runtime::TimelineAudioStretchOutcome::started);
        expectCompletion (done, qo::runtime::JobCompletionStatus::applied);
        expectApplied (before, expectedAssetId, 0, c.expectedLength, c.expectedSamples, counters);
    }
}

TEST_F (SessionTimelineStretchTest, BendAtOrBeforeAClipStartingLaterMakesNoHead)
{
    // The clip now covers ticks 384 to 576, which makes a target between 0 and the clip's start
    // possible.
    ASSERT_TRUE (arrangement().moveAudioClip (clipId, 384));
    const auto before = clip();
    const auto counters = SessionCounters::of (session);
    const auto expectedAssetId = largestAssetId() + 1;
    listener.calls.clear();
    CompletionCatcher<TimelineAudioStretchCompletion> done;

    // The point is 48 ticks into the clip, which is 11025 samples. The target 100 lies before the
    // start, so no head remains: the clip stays at 384 with 192 - 48 = 144 ticks and 33075
    // samples.
    ASSERT_EQ (bend (384 + 48, 100, done), qo::runtime::TimelineAudioStretchOutcome::started);
    expectCompletion (done, qo::runtime::JobCompletionStatus::applied);
    expectApplied (before, expectedAssetId, 384, secondTicks - 48, 44100 - 11025, counters);
}

TEST_F (SessionTimelineStretchTest, AnEmptyCallbackStillApplies)
{
    const auto counters = SessionCounters::of (session);
    ASSERT_EQ (session.requestTimelineAudioClipStretch (*engine, clipId, 0, 250, {}, false).status,
               qo::runtime::TimelineAudioStretchOutcome::started);
    // There is no catcher to wait on, so the message loop runs until the clip is no longer
    // reported as busy.
    ASSERT_TRUE (runMessagesUntil ([this] { return ! session.isTimelineAudioClipJobRunning (clipId); }));
    EXPECT_EQ (clip().timelineLengthTicks, 250);
    EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
}

TEST_F (SessionTimelineStretchTest, ASessionDestroyedWithJobsPendingNeverCallsBack)
{
    // Uses a session of its own, since it has to be destroyed in the middle of the test while the
    // engine and the catchers live on.
    auto doomed = std::make_unique<ProjectSession> (qo::domain::makeNewProjectWithEightGroups());
    const auto wav = writeTestWav ("doomed.wav", 2, 44100, projectSessionTimelineStretchRate, sineAt (0.5f));
    const auto first = doomed->addAudioClipFromFile (*engine, wav, 0, 0, 0, "Doomed");
    const auto second = doomed->addAudioClipFromFile (*engine, wav, 0, 0, 0, "Doomed too");
    ASSERT_TRUE (first.ok && second.ok);
    CompletionCatcher<TimelineAudioStretchCompletion> running;
    CompletionCatcher<TimelineAudioStretchCompletion> queued;

    ASSERT_EQ (
        doomed->requestTimelineAudioClipStretch (*engine, first.audioClipId, 0, 300, running.callback(), false).status,
        qo::runtime::TimelineAudioStretchOutcome::started);
    ASSERT_EQ (doomed->requestTimelineAudioClipBend (*engine, second.audioClipId, 96, 48, queued.callback()).status,
               qo::runtime::TimelineAudioStretchOutcome::started);

    // The pool is gone with the session: whatever the running job posted is all there is.
    doomed.reset();
    // Delivers anything posted before the session went away. Such a message must neither reach the
    // callbacks nor touch the destroyed session.
    ASSERT_TRUE (drainPostedMessages());
    EXPECT_EQ (running.calls(), 0);
    EXPECT_EQ (queued.calls(), 0);
}

TEST_F (SessionTimelineStretchTest, AnAppliedResultRebuildsTheSongOnlyWhenTheSongIsTheTarget)
{
    using qo::audio::EnginePlaybackTarget;

    for (const bool songTarget : {false, true})
    {
        SCOPED_TRACE (songTarget);
        // Clears what an earlier round may have left in the engine, so the target read at the end
        // belongs to this round.
        engine->clearPlaybackTarget();
        session.setActivePlaybackTarget (songTarget ? qo::domain::PlaybackTarget::song()
                                                    : qo::domain::PlaybackTarget::sequence (1));
        Catcher done;

        // The clip grows by 24 ticks per round, from 192 to 216 and then 240, so neither request
        // is answered with noChange.
        ASSERT_EQ (stretch (0, clip().timelineLengthTicks + 24, done),
                   qo::runtime::TimelineAudioStretchOutcome::started);
        expectCompletion (done, qo::runtime::JobCompletionStatus::applied);
        EXPECT_EQ (engine->getPlaybackTarget(), songTarget ? EnginePlaybackTarget::song : EnginePlaybackTarget::none);
    }
}
