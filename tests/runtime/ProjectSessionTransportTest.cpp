/*
 * Checks how a project session moves between transport states and applies tempo, time signature
 * and playback target, and what it tells its listener each time. The session does not own the
 * engine: tempo and signature calls take it as an argument, and the tests then compare the
 * project's stored sequencer text with what the engine serializes. The listener appends call names
 * to a list, so comparing the whole list also catches extra or misordered notifications. Tests
 * clear that list after their setup steps, and compare counter snapshots to show that a call
 * changed nothing.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;
using State = qo::runtime::ProjectSession::TransportState;

namespace project_session_transport_test
{

class SessionTransportTest : public ::testing::Test
{
protected:
    SessionTransportTest() { session.addListener (&listener); }
    // The listener is declared after the session and is therefore destroyed before it, so it must
    // be detached here, while both still exist.
    ~SessionTransportTest() override { session.removeListener (&listener); }

    /** Drives the session from stopped into `state` with the transport operations. */
    void enter (State state)
    {
        // Cases share one session, so the state left by the previous case is dropped first.
        session.stopTransport();

        // Recording takes two steps: starting gives playing, then the record toggle turns that
        // into recording. Toggling without a start gives recordArmed.
        if (state == State::playing || state == State::recording)
            session.startTransport();

        if (state == State::recordArmed || state == State::recording)
            session.toggleRecord();

        ASSERT_EQ (session.getTransportState(), state);
        // The moves made to get here also notify, and must not count towards the step under test.
        listener.calls.clear();
    }

    /** Adds an asset of `seconds` at 48 kHz and a 100-tick clip playing all of it; the clip id. */
    std::uint64_t addClip (std::uint64_t assetId, double seconds, qo::sequencer::Tick start)
    {
        auto& arrangement = engine->getArrangement();
        qo::sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = assetId;
        // Two seconds give 2.0 * 48000 = 96000 samples.
        asset.sourceLengthSamples = static_cast<std::int64_t> (seconds * 48000.0);
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        EXPECT_TRUE (arrangement.addAudioAsset (asset));

        // Zero means no lane exists yet; the first clip creates it and later clips share it.
        if (lane == 0)
            lane = arrangement.addAudioLane (1, false);

        // The 100 ticks do not match the sample's duration at the tempi used here, so a retimed
        // clip is recognisable by its length.
        return arrangement.addAudioClip (lane, assetId, start, 100, 0, asset.sourceLengthSamples);
    }

    qo::sequencer::Tick clipLength (std::uint64_t clipId) const
    {
        // The lookup result is dereferenced unchecked, so the id must belong to a clip that is
        // still in the arrangement.
        return engine->getArrangement().findAudioClip (clipId)->timelineLengthTicks;
    }

    std::unique_ptr<qo::audio::PadAuditionEngine> engine = std::make_unique<qo::audio::PadAuditionEngine>();
    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    RecordingListener listener;
    std::uint64_t lane = 0;
};

} // namespace project_session_transport_test

using namespace project_session_transport_test;

TEST_F (SessionTransportTest, TransitionsFollowTheTransportTable)
{
    // Unscoped, so that a value converts to the number printed in the failure message: 0 for start
    // up to 3 for toggle.
    enum Operation
    {
        start,
        stop,
        hardStop,
        toggle
    };

    struct Case
    {
        State before;
        Operation operation;
        State after;
    };

    // Starting while recording ends only the recording and keeps playing, as the toggle does. From
    // recordArmed, however, the toggle goes back to stopped.
    const Case cases[] = {
        {State::stopped, start, State::playing},       {State::playing, start, State::playing},
        {State::recordArmed, start, State::recording}, {State::recording, start, State::playing},
        {State::stopped, stop, State::stopped},        {State::playing, stop, State::stopped},
        {State::recordArmed, stop, State::stopped},    {State::recording, stop, State::stopped},
        {State::playing, hardStop, State::stopped},    {State::recording, hardStop, State::stopped},
        {State::stopped, toggle, State::recordArmed},  {State::playing, toggle, State::recording},
        {State::recordArmed, toggle, State::stopped},  {State::recording, toggle, State::playing},
    };

    for (const auto& c : cases)
    {
        enter (c.before);

        switch (c.operation)
        {
        case start:
            session.startTransport();
            break;
        case stop:
            session.stopTransport();
            break;
        case hardStop:
            session.hardStopTransport (engine.get());
            break;
        case toggle:
            session.toggleRecord();
            break;
        }

        const auto message =
            std::string (ProjectSession::transportStateName (c.before)) + " op " + std::to_string (c.operation);
        EXPECT_EQ (session.getTransportState(), c.after) << message;

        std::vector<std::string> expected;

        // An operation that keeps the state is silent: start while playing expects an empty list.
        if (c.after != c.before)
            expected.push_back ("transportStateChanged");

        // A hard stop is announced in addition to the state change and after it, so playing to
        // stopped expects two entries in this order.
        if (c.operation == hardStop)
            expected.push_back ("transportHardStopped");

        EXPECT_EQ (listener.calls, expected) << message;
    }

    // After all these moves the counters still equal fresh ones: transport state is not part of
    // the project's saved model.
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
}

TEST_F (SessionTransportTest, ToggleRecordTwiceFromStoppedArmsThenDisarms)
{
    session.toggleRecord();
    EXPECT_EQ (session.getTransportState(), State::recordArmed);
    session.toggleRecord();
    EXPECT_EQ (session.getTransportState(), State::stopped);
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"transportStateChanged", "transportStateChanged"}));
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
}

// A hard stop is announced even when there is nothing to stop, and a null engine is accepted. No
// state change is reported, as the session starts out stopped.
TEST_F (SessionTransportTest, HardStopWhileStoppedOnlyAnnouncesTheHardStop)
{
    session.hardStopTransport (nullptr);
    session.hardStopTransport (engine.get());
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"transportHardStopped", "transportHardStopped"}));
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
}

TEST_F (SessionTransportTest, TempoEndsAsTheEngineClampedIt)
{
    struct Case
    {
        double request;
        double expected;
    };

    // The range is 30 to 320, so 10 becomes 30 and 500 becomes 320, while 95.5 passes unchanged.
    // Each result differs from the tempo before it, so each case counts as exactly one change.
    const Case cases[] = {{10.0, 30.0}, {500.0, 320.0}, {95.5, 95.5}};

    for (const auto& c : cases)
    {
        const auto before = session.getModelGeneration();
        listener.calls.clear();

        EXPECT_TRUE (session.setTempo (*engine, c.request)) << c.request;
        EXPECT_DOUBLE_EQ (engine->getTempoBpm(), c.expected) << c.request;
        // The project must hold the tempo the engine settled on, not the requested one, or the two
        // would disagree after clamping.
        EXPECT_DOUBLE_EQ (session.getProject().tempo(), c.expected) << c.request;
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
        EXPECT_EQ (session.getModelGeneration(), before + 1);
        EXPECT_TRUE (session.hasUnsavedChanges());
        EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});
    }
}

TEST_F (SessionTransportTest, TempoWithinAThousandthOfBothIsNoChange)
{
    ASSERT_TRUE (session.setTempo (*engine, 320.0));
    listener.calls.clear();
    // Taken after the setup call, which itself counted as a change.
    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();

    EXPECT_TRUE (session.setTempo (*engine, 320.0005));
    // NaN is reported as success too, yet leaves tempo, text and counters alone.
    EXPECT_TRUE (session.setTempo (*engine, std::numeric_limits<double>::quiet_NaN()));

    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_EQ (session.getProject().sequencerStateJson(), json);
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_DOUBLE_EQ (session.getProject().tempo(), 320.0);
}

TEST_F (SessionTransportTest, TempoEqualToTheEnginesStillCopiesItIntoTheProject)
{
    // Setting the engine directly bypasses the session, leaving the engine at 90 and the project
    // at 120. A check against the engine alone would see nothing to do and keep the project's old
    // tempo.
    engine->setTempoBpm (90.0);
    ASSERT_DOUBLE_EQ (session.getProject().tempo(), 120.0);

    EXPECT_TRUE (session.setTempo (*engine, 90.0));
    EXPECT_DOUBLE_EQ (session.getProject().tempo(), 90.0);
    EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});
}

TEST_F (SessionTransportTest, TempoChangeRetimesClipsThatDoNotHoldTheirTempo)
{
    const auto free = addClip (1, 2.0, 0);
    // Starting at 10000 leaves the first clip room to grow from 100 to 384 ticks without reaching
    // this one.
    const auto held = addClip (2, 2.0, 10000);
    ASSERT_TRUE (engine->getArrangement().setAudioClipHoldTempo (held, true));

    EXPECT_TRUE (ProjectSession::retimeAudioClipsForTempo (engine->getArrangement(), 120.0));
    // Two seconds at 120 BPM are 4 beats, and 384 ticks make that 96 per beat. At 60 BPM the same
    // audio spans 2 beats, hence 192 below.
    EXPECT_EQ (clipLength (free), 384);
    EXPECT_EQ (clipLength (held), 100);

    ASSERT_TRUE (session.setTempo (*engine, 60.0));
    EXPECT_EQ (clipLength (free), 192);
    EXPECT_EQ (clipLength (held), 100);
    // Holds only if the text is taken after the clips were retimed; otherwise it would still carry
    // the old lengths.
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
}

TEST_F (SessionTransportTest, RetimeSkipsTempiOutsideTheProjectRangeAndReportsNoChange)
{
    const auto clip = addClip (1, 2.0, 0);
    ASSERT_TRUE (ProjectSession::retimeAudioClipsForTempo (engine->getArrangement(), 120.0));

    // The clip already has its length for 120 BPM, so a repeat reports no change.
    EXPECT_FALSE (ProjectSession::retimeAudioClipsForTempo (engine->getArrangement(), 120.0));
    // 400 lies above the limit of 320. Applied anyway, it would stretch the clip to 1280 ticks.
    EXPECT_FALSE (ProjectSession::retimeAudioClipsForTempo (engine->getArrangement(), 400.0));
    EXPECT_FALSE (
        ProjectSession::retimeAudioClipsForTempo (engine->getArrangement(), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ (clipLength (clip), 384);
}

TEST_F (SessionTransportTest, TimeSignatureAcceptsOnlySupportedOnesAndIgnoresTheCurrentOne)
{
    // False means refused, whereas asking for the current 4/4 succeeds without a notification or a
    // counted change.
    EXPECT_FALSE (session.setTimeSignature (*engine, 7, 4));
    EXPECT_TRUE (session.setTimeSignature (*engine, 4, 4));
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});

    EXPECT_TRUE (session.setTimeSignature (*engine, 7, 8));
    EXPECT_EQ (engine->getSignatureNumerator(), 7);
    EXPECT_EQ (engine->getSignatureDenominator(), 8);
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
    EXPECT_EQ (SessionCounters::of (session), (SessionCounters{1, 0, true}));
    EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});
}

TEST_F (SessionTransportTest, PlaybackTargetChangesOnlyWhenKindOrNumberDiffers)
{
    using qo::domain::PlaybackTarget;
    // Sets a known target first; the list and counters are reset after it, so the repeated request
    // below is measured alone.
    ASSERT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::sequence (5)));
    listener.calls.clear();
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::sequence (5)));
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (SessionCounters::of (session), counters);

    // Differs in kind, so it counts as one model change and is announced as a target change, not
    // as a sequencer state change.
    EXPECT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::song()));
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
    EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
    EXPECT_TRUE (session.hasUnsavedChanges());
    EXPECT_EQ (listener.calls, std::vector<std::string>{"playbackTargetChanged"});
}
