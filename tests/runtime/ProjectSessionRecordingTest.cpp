/*
 * Checks how pad hits played while a session records become events in the engine's patterns: where
 * they start, how long they last, which pattern receives them and what is refused. A test places
 * the playhead, sends hits through the session, then reads the engine's patterns back. Held hits
 * stay in the session's list until a release with the same pad and hold key sets their length.
 * Many tests empty the listener's log and copy the counters just before the call they examine, so
 * that this call alone is measured. The playhead moves by rendered blocks, the clock by hand.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using qo::domain::PadTrackId;
using qo::domain::PlaybackTarget;
using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace project_session_recording_test
{

const std::vector<std::string> projectSessionRecordingOneCommit{"sequencerStateChanged"};

/** The engine's clock as the test sets it. */
class SessionRecordingClock final : public qo::audio::EngineTransport::Clock
{
public:
    double nowSeconds() const noexcept override { return now; }
    double now = 1000.0;
};

/** A recording session and an engine on a fake device, whose playhead the test places by
    rendering an empty block after a play request. The active pattern "REC" of group 0 is one
    4/4 bar (384 ticks) at 1/16; pad 4 of group 1 is global pad 3. The song is the target, so
    no sequence is touched unless a test says so. */
class SessionRecordingTest : public ::testing::Test
{
protected:
    SessionRecordingTest()
    {
        engine->audioDeviceAboutToStart (&device);
        patternId = patterns().createPattern (0, "REC");
        patterns().setPatternBars (patternId, 1);
        engine->setActivePlaybackPatternId (patternId);
        session.setActivePlaybackTarget (PlaybackTarget::song());
        // The transport has to run before record is toggled: toggled on a stopped transport,
        // record is only armed and hits are refused, as the "armed" case further down shows.
        session.startTransport();
        session.toggleRecord();
        session.addListener (&listener);
    }

    ~SessionRecordingTest() override
    {
        // The listener is declared after the session and so is destroyed before it; taking it off
        // here keeps the session from holding the address of a dead object.
        session.removeListener (&listener);
        engine->audioDeviceStopped();
    }

    qo::sequencer::SequencerPatternEngine& patterns() { return engine->getPatternEngine(); }

    // A negative tick is expected to end up at 0. A tick past the pattern's end stays as it is:
    // 400 in a 384-tick pattern reads back as 400.
    void playAt (qo::sequencer::Tick tick)
    {
        engine->playFromTick (tick);
        qo::test::runDeviceCallback (*engine, nullptr, outputs, 0);
        ASSERT_TRUE (engine->isPlaying());
        ASSERT_EQ (engine->getPlayheadTick(), std::max<qo::sequencer::Tick> (tick, 0));
    }

    /** Records a held hit on `pad` and answers the event it wrote, or null. */
    const qo::sequencer::PhraseEvent* hit (const PadTrackId& padId, int key = 60, int velocity = 100, int slice = 0,
                                           std::int32_t holdKey = 1)
    {
        // The session takes the hold key before the slice, the reverse of this helper's own
        // parameters. The last argument marks the hit as held, which is what puts it in the list
        // read below.
        if (! session.recordPadTrigger (*engine, padId, key, velocity, holdKey, slice, true))
            return nullptr;

        // The newest held entry is at the back and names the pattern and event just written. The
        // pointer leads into the phrase's own events, so tests that edit further copy the eventId
        // and search again.
        return findEvent (session.getHeldRecordHits().back().patternId, padId.toGlobalPadIndex(),
                          session.getHeldRecordHits().back().eventId);
    }

    // Null both when the pad has no phrase in that pattern and when the phrase has no event with
    // that id.
    const qo::sequencer::PhraseEvent* findEvent (std::uint64_t pattern, int globalPad, std::uint64_t eventId)
    {
        if (const auto* phrase = patterns().findPadPhrase (pattern, globalPad))
            for (const auto& event : phrase->events)
                if (event.eventId == eventId)
                    return &event;

        return nullptr;
    }

    std::size_t eventCount() const
    {
        std::size_t count = 0;

        for (const auto& pattern : engine->getPatternEngine().patterns())
            count += pattern.eventCount();

        return count;
    }

    /** Device blocks of 128 frames, the engine's clock moving on with each. */
    void renderTimedBlocks (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            // The block is rendered before the clock moves, so block n starts n * 128 / 48000 s
            // after the first. 375 blocks are 48000 frames: exactly one second, or 192 ticks at
            // 120 BPM.
            qo::test::runDeviceCallback (*engine, nullptr, outputs, 128);
            clock.now += 128.0 / 48000.0;
        }
    }

    qo::test::FakeAudioDevice device{48000.0, 128, 2};
    qo::test::CallbackBuffers outputs{2, 128};
    SessionRecordingClock clock;
    std::unique_ptr<qo::audio::PadAuditionEngine> engine =
        std::make_unique<qo::audio::PadAuditionEngine> (qo::audio::PadAuditionEngineOptions{}, clock);
    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    RecordingListener listener;
    std::uint64_t patternId = 0;
    const PadTrackId pad = PadTrackId::fromGroupAndPad (1, 4);
};

} // namespace project_session_recording_test

using namespace project_session_recording_test;

TEST_F (SessionRecordingTest, HitsSnapToTheGridLineJustAheadAndWrapAtThePatternEnd)
{
    struct Case
    {
        qo::sequencer::Tick tick;
        qo::sequencer::Tick start;
    };

    // The early window at 1/16 is 8 ticks. 16 is 8 short of 24 and goes forward, 15 is 9 short and
    // falls back to 0. 380 goes forward to 384, the pattern's end, and so to 0; 400 is tick 16 of
    // the second pass and lands on 24.
    const Case cases[] = {{16, 24}, {15, 0}, {380, 0}, {400, 24}};

    for (const auto& c : cases)
    {
        playAt (c.tick);
        const auto* event = hit (pad);
        ASSERT_NE (event, nullptr) << c.tick;
        EXPECT_EQ (event->startTick, c.start) << c.tick;
        EXPECT_EQ (event->lengthTicks, 24) << c.tick;
        // The press keeps the playhead's own tick, neither snapped nor wrapped, because the
        // release measures the hold from it.
        EXPECT_EQ (session.getHeldRecordHits().back().pressTick, c.tick);
        EXPECT_EQ (session.getHeldRecordHits().back().startTick, c.start);
    }
}

TEST_F (SessionRecordingTest, EarlyWindowDependsOnTheQuantizeStep)
{
    struct Case
    {
        int quantize;
        qo::sequencer::Tick step;
        qo::sequencer::Tick window;
    };

    // Columns are the quantize index, its step and its early window. The windows equal a third of
    // the step rounded up and capped at 12: step 32 gives 11, step 16 gives 6, step 96 gives 12.
    const Case cases[] = {{0, 96, 12}, {1, 64, 12}, {2, 48, 12}, {3, 32, 11},
                          {4, 24, 8},  {5, 16, 6},  {6, 12, 4},  {7, 8, 3}};
    constexpr qo::sequencer::Tick gridLine = 192;

    for (const auto& c : cases)
    {
        ASSERT_TRUE (patterns().setPatternTiming (patternId, c.quantize));

        playAt (gridLine - c.window);
        const auto* early = hit (pad);
        ASSERT_NE (early, nullptr) << c.quantize;
        EXPECT_EQ (early->startTick, gridLine) << c.quantize;
        EXPECT_EQ (early->lengthTicks, c.step) << c.quantize;

        // One tick earlier the hit belongs to the step before: with step 16, 186 goes to 192 but
        // 185 to 176.
        playAt (gridLine - c.window - 1);
        const auto* late = hit (pad);
        ASSERT_NE (late, nullptr) << c.quantize;
        EXPECT_EQ (late->startTick, gridLine - c.step) << c.quantize;
    }
}

TEST_F (SessionRecordingTest, WithoutQuantizeTheHitKeepsItsPlaceAndGetsOneSixteenth)
{
    ASSERT_TRUE (patterns().setPatternBars (patternId, 2));
    // Index 8 lies past the eight steps above and means no grid. Two bars are 768 ticks, so tick
    // 1000 is 232 in the second pass, which is no multiple of 24.
    ASSERT_TRUE (patterns().setPatternTiming (patternId, 8));
    playAt (1000);

    const auto* event = hit (pad);

    ASSERT_NE (event, nullptr);
    EXPECT_EQ (event->startTick, 232);
    EXPECT_EQ (event->lengthTicks, 24);
}

TEST_F (SessionRecordingTest, ValuesAreClampedIntoTheirRanges)
{
    struct Case
    {
        int key;
        int velocity;
        int slice;
        int storedKey;
        int storedVelocity;
        int storedSlice;
    };

    // Key is held to 0..127, velocity to 1..127 and slice to 0..64. Velocity 0 is raised to 1; the
    // last row is in range and passes unchanged.
    const Case cases[] = {{200, 0, 80, 127, 1, 64}, {-5, 300, -1, 0, 127, 0}, {61, 90, 7, 61, 90, 7}};
    playAt (0);

    for (const auto& c : cases)
    {
        const auto* event = hit (pad, c.key, c.velocity, c.slice);
        ASSERT_NE (event, nullptr) << c.key;
        EXPECT_EQ (event->key, c.storedKey);
        EXPECT_EQ (event->velocity, c.storedVelocity);
        EXPECT_EQ (event->sliceNumber, c.storedSlice);
        EXPECT_EQ (event->nudgePercent, 0);
        EXPECT_EQ (event->panPercent, 0);
        EXPECT_EQ (session.getHeldRecordHits().back().recordedKey, c.storedKey);
    }
}

TEST_F (SessionRecordingTest, AHitIsCommittedOnce)
{
    playAt (50);
    listener.calls.clear();
    const auto counters = SessionCounters::of (session);

    // The last argument is false, so the hit is written but leaves no held entry behind. Event,
    // stored JSON, generation and listener call all belong to one commit.
    EXPECT_TRUE (session.recordPadTrigger (*engine, pad, 60, 100, 60, 3, false));

    EXPECT_EQ (eventCount(), 1u);
    EXPECT_TRUE (session.getHeldRecordHits().empty());
    EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
    EXPECT_EQ (listener.calls, projectSessionRecordingOneCommit);
}

TEST_F (SessionRecordingTest, AHitUnderASequenceTargetLoopsItsPatternThere)
{
    // The fixture targets the song, so the target has to change before the hit for a sequence to
    // be touched. Afterwards sequence 1 has two slots, with the recorded pattern in the first.
    session.setActivePlaybackTarget (PlaybackTarget::defaultTarget());
    playAt (0);

    ASSERT_NE (hit (pad), nullptr);

    const auto& slots = engine->getSequenceEngine().findSequence (1)->patternSlots;
    ASSERT_EQ (slots.size(), 2u);
    EXPECT_EQ (slots.front().patternId, patternId);
}

TEST_F (SessionRecordingTest, AGroupWithoutPatternsGetsThemUpToTheActivePatternsPlace)
{
    const auto second = patterns().createPattern (0, "SECOND");
    // The active pattern is now the second of its group. A hit in a group with no patterns
    // therefore makes two there and writes into the second; the first only fills the place before
    // it and stays empty.
    ASSERT_TRUE (engine->setActivePlaybackPatternId (second));
    ASSERT_TRUE (engine->setTimeSignature (3, 4));
    playAt (0);

    // PadTrackId counts groups from 1, the pattern engine from 0: group 3 here is index 2 below.
    const auto groupThreePad = PadTrackId::fromGroupAndPad (3, 2);
    ASSERT_NE (hit (groupThreePad), nullptr);

    ASSERT_EQ (patterns().patternCountInGroup (2), 2);
    const auto* first = patterns().findPattern (patterns().patternIdInGroupAt (2, 0));
    const auto* target = patterns().findPattern (patterns().patternIdInGroupAt (2, 1));
    EXPECT_EQ (first->name, "PATTERN 1");
    EXPECT_EQ (target->name, "PATTERN 2");
    EXPECT_EQ (target->signatureNumerator, 3);
    EXPECT_EQ (session.getHeldRecordHits().back().patternId, target->patternId);
    EXPECT_EQ (first->eventCount(), 0u);
    EXPECT_EQ (target->eventCount(), 1u);
}

TEST_F (SessionRecordingTest, PatternsMadeForARefusedHitAreStillCommitted)
{
    engine->stop();
    qo::test::runDeviceCallback (*engine, nullptr, outputs, 0);
    ASSERT_FALSE (engine->isPlaying());
    listener.calls.clear();
    const auto counters = SessionCounters::of (session);

    // The session still records while the engine stands still. A pattern is made for the empty
    // group although the hit is refused, so false does not mean that nothing changed: the
    // generation rises and the listener is called.
    EXPECT_FALSE (session.recordPadTrigger (*engine, PadTrackId::fromGroupAndPad (2, 1), 60, 100, 1, 0, true));

    EXPECT_EQ (patterns().patternCountInGroup (1), 1);
    EXPECT_EQ (eventCount(), 0u);
    EXPECT_TRUE (session.getHeldRecordHits().empty());
    EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
    EXPECT_EQ (listener.calls, projectSessionRecordingOneCommit);
}

TEST_F (SessionRecordingTest, NothingIsWrittenUnlessRecordingAndPlaying)
{
    playAt (24);
    // Its group has no patterns, so one made by mistake would show in the pattern count.
    const auto otherGroupPad = PadTrackId::fromGroupAndPad (5, 1);

    struct Case
    {
        const char* name;
        std::function<void()> enter;
    };

    // The cases run in this order on one session, each starting from a stopped transport. The
    // engine was left playing at tick 24, so it is the session's state that refuses the hits.
    const Case cases[] = {
        {"stopped", [this] { session.stopTransport(); }},
        {"armed",
         [this]
         {
             session.stopTransport();
             session.toggleRecord();
         }},
        {"playing",
         [this]
         {
             session.stopTransport();
             session.startTransport();
         }},
    };

    for (const auto& c : cases)
    {
        c.enter();
        listener.calls.clear();
        const auto counters = SessionCounters::of (session);
        const auto json = session.getProject().sequencerStateJson();

        EXPECT_FALSE (session.recordPadTrigger (*engine, otherGroupPad, 60, 100, 1, 0, true)) << c.name;

        EXPECT_EQ (patterns().patternCount(), 1) << c.name;
        EXPECT_EQ (eventCount(), 0u) << c.name;
        EXPECT_EQ (SessionCounters::of (session), counters) << c.name;
        EXPECT_EQ (session.getProject().sequencerStateJson(), json) << c.name;
        EXPECT_TRUE (listener.calls.empty()) << c.name;
    }
}

TEST_F (SessionRecordingTest, HitsDuringTheCountInLandWhereTheyFellInTheBarBeforeTheStart)
{
    // A four-beat count-in (one bar of the one-bar pattern) to tick 0, run for about a beat
    // (187 blocks of 128 frames at 120 BPM: 95.7 ticks): a hit now fell on tick 95 of the bar
    // before the start, which the grid takes to 96.
    engine->setCountInBeats (4);
    engine->startCountInFromTick (0);
    qo::test::renderDeviceBlocks (*engine, 187, 128, 2);
    ASSERT_TRUE (engine->isCountInActive());
    ASSERT_FALSE (engine->isPlaying());
    ASSERT_NEAR (engine->getCountInLengthTicks(), 288, 1);

    const auto* counted = hit (pad, 60, 100, 0, 7);
    ASSERT_NE (counted, nullptr) << "a hit during the count-in is written";
    EXPECT_EQ (counted->startTick, 96);
    const auto eventId = counted->eventId;

    // Held for half a beat more: its length runs from where it was played.
    qo::test::renderDeviceBlocks (*engine, 94, 128, 2);
    // 94 blocks are 48.1 ticks. The count-in is still running, so the hold is measured within it.
    EXPECT_TRUE (session.releaseHeldPadRecord (*engine, pad, 7));
    EXPECT_NEAR (findEvent (patternId, pad.toGlobalPadIndex(), eventId)->lengthTicks, 48, 1);
}

TEST_F (SessionRecordingTest, AHitHandedOverLateLandsWhereItWasPlayed)
{
    // Played from tick 0 at 1000 s, then one second of blocks (192 ticks at 120 BPM): hits
    // played 500 and 750 ms in reach the session only now, as after a busy message thread.
    const auto start = clock.now;
    playAt (0);
    renderTimedBlocks (375);
    ASSERT_EQ (engine->getPlayheadTick(), 192);

    struct LateHit
    {
        const char* what;
        double playedAfterStart;
        std::int32_t holdKey;
        qo::sequencer::Tick start;
    };

    // At 192 ticks a second, 0.5 s gives 96 and 0.75 s gives 144. The hold keys differ so that
    // each hit keeps its own held entry for the release below.
    const LateHit hits[] = {
        {"played on tick 96", 0.5, 1, 96},
        {"played on tick 144", 0.75, 2, 144},
        {"played before the playhead started is placed at its start", -3.0, 3, 0},
    };

    std::vector<std::uint64_t> events;

    for (const auto& late : hits)
    {
        ASSERT_TRUE (
            session.recordPadTrigger (*engine, pad, 60, 100, late.holdKey, 0, true, start + late.playedAfterStart))
            << late.what;
        const auto& held = session.getHeldRecordHits().back();
        events.push_back (held.eventId);
        EXPECT_EQ (findEvent (held.patternId, pad.toGlobalPadIndex(), held.eventId)->startTick, late.start)
            << late.what;
    }

    // Released 250 ms after it was played: held that long, however late the release arrives.
    ASSERT_TRUE (session.releaseHeldPadRecord (*engine, pad, 1, start + 0.75));
    // Counting up to the playhead, now at 192, would give 96 ticks instead of 48.
    EXPECT_EQ (findEvent (patternId, pad.toGlobalPadIndex(), events[0])->lengthTicks, 48);
}

TEST_F (SessionRecordingTest, AHitPlayedInTheCountInAndHandedOverOncePlayingLandsInTheBarBefore)
{
    // A four-beat count-in to tick 0 from 1000 s: 2 s of clicks, then 1 s of playback. A hit
    // played 500 ms into the count-in (tick -288: tick 96 of the bar before) reaches the session
    // only now; one played at once in the count-in is placed as before.
    const auto start = clock.now;
    engine->setCountInBeats (4);
    engine->startCountInFromTick (0);
    renderTimedBlocks (375);
    ASSERT_TRUE (engine->isCountInActive());
    const auto* counted = hit (pad, 60, 100, 0, 7);
    ASSERT_NE (counted, nullptr);
    EXPECT_EQ (counted->startTick, 192) << "a second of the count-in: tick -192, 192 of the bar before";

    // 0.25 s is 48 ticks in, tick -336, which is 48 in the bar before.
    ASSERT_TRUE (session.recordPadTrigger (*engine, pad, 60, 100, 8, 0, true, start + 0.25));
    EXPECT_EQ (findEvent (session.getHeldRecordHits().back().patternId, pad.toGlobalPadIndex(),
                          session.getHeldRecordHits().back().eventId)
                   ->startTick,
               48)
        << "played 250 ms into the count-in, handed over 750 ms later";

    // Two seconds more: one ends the count-in, one plays up to tick 192.
    renderTimedBlocks (750);
    ASSERT_TRUE (engine->isPlaying());
    ASSERT_NEAR (static_cast<double> (engine->getPlayheadTick()), 192.0, 1.0);
    // The engine plays by now, yet the time given lies in the count-in, so the hit goes to the bar
    // before. It is not pulled up to tick 0 as in the test above, which had no count-in.
    ASSERT_TRUE (session.recordPadTrigger (*engine, pad, 60, 100, 9, 0, true, start + 0.5));
    EXPECT_EQ (findEvent (session.getHeldRecordHits().back().patternId, pad.toGlobalPadIndex(),
                          session.getHeldRecordHits().back().eventId)
                   ->startTick,
               96);
}

TEST_F (SessionRecordingTest, AHitPlayedInTheCountInIsPlacedByTheFramesHeardThenThoughTheDeviceLagsTheClock)
{
    // A device late on a loaded machine: each 128-frame block of the count-in is heard over
    // half as long again on the engine's clock. A hit played as block 187 began to be heard
    // fell on that block's first frame, 95.7 ticks into the count-in (tick -288.3: tick 95.7 of
    // the bar before, 96 on the grid), however many blocks came after it before it was handed
    // over; moving back from the last block at the tempo's speed would put it a beat earlier.
    const auto start = clock.now;
    // This is 4 ms on the clock for 2.67 ms of sound. After 187 blocks the clock has moved 748 ms
    // but only 499 ms were rendered, so turning clock time straight into ticks would give 143.6
    // and not 95.7.
    const auto heardBlockSeconds = 1.5 * 128.0 / 48000.0;
    engine->setCountInBeats (4);
    engine->startCountInFromTick (0);

    for (int block = 0; block < 375; ++block)
    {
        qo::test::runDeviceCallback (*engine, nullptr, outputs, 128);
        clock.now += heardBlockSeconds;
    }

    ASSERT_TRUE (engine->isCountInActive());
    ASSERT_TRUE (session.recordPadTrigger (*engine, pad, 60, 100, 7, 0, true, start + 187 * heardBlockSeconds));
    const auto& held = session.getHeldRecordHits().back();
    EXPECT_EQ (findEvent (held.patternId, pad.toGlobalPadIndex(), held.eventId)->startTick, 96);
}

TEST_F (SessionRecordingTest, PadsOutsideTheEightGroupsAreRefused)
{
    playAt (0);
    const PadTrackId outside[] = {PadTrackId::fromGroupAndPad (9, 1), PadTrackId::fromGroupAndPad (1, 17),
                                  PadTrackId::fromGroupAndPad (0, 0), PadTrackId{}};

    for (const auto& id : outside)
        EXPECT_FALSE (session.recordPadTrigger (*engine, id, 60, 100, 1, 0, true)) << id.text();

    EXPECT_EQ (patterns().patternCount(), 1);
    EXPECT_EQ (eventCount(), 0u);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (SessionRecordingTest, ReleaseGivesTheHeldHitItsLength)
{
    struct Case
    {
        qo::sequencer::Tick press;
        qo::sequencer::Tick release;
        qo::sequencer::Tick start;
        qo::sequencer::Tick length;
    };

    // The last case holds over the pattern's end: 50 ticks into the next pass.
    const Case cases[] = {{100, 220, 96, 120}, {100, 100, 96, 24}, {300, 734, 288, 50}};

    // The hold counts from the press, not from the snapped start: 220 - 100 is 120, although the
    // event starts at 96. A release on the press tick leaves one step of 24. In the last row 434
    // ticks less a pass of 384 leave 50.
    for (const auto& c : cases)
    {
        playAt (c.press);
        const auto* pressed = hit (pad);
        ASSERT_NE (pressed, nullptr);
        const auto eventId = pressed->eventId;
        EXPECT_EQ (pressed->startTick, c.start);

        playAt (c.release);
        listener.calls.clear();
        const auto counters = SessionCounters::of (session);

        EXPECT_TRUE (session.releaseHeldPadRecord (*engine, pad, 1));

        const auto* released = findEvent (patternId, pad.toGlobalPadIndex(), eventId);
        ASSERT_NE (released, nullptr);
        EXPECT_EQ (released->lengthTicks, c.length) << c.press << " " << c.release;
        EXPECT_TRUE (session.getHeldRecordHits().empty());
        EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
        EXPECT_EQ (listener.calls, projectSessionRecordingOneCommit);
    }
}

TEST_F (SessionRecordingTest, ALengthNeverRunsPastThePatternEnd)
{
    playAt (380);
    ASSERT_NE (hit (pad), nullptr);
    const auto eventId = session.getHeldRecordHits().back().eventId;

    // Wrapped to 0 and held 100 ticks.
    playAt (480);
    EXPECT_TRUE (session.releaseHeldPadRecord (*engine, pad, 1));
    EXPECT_EQ (findEvent (patternId, pad.toGlobalPadIndex(), eventId)->lengthTicks, 100);

    // On the last step a hold of 100 ticks ends with the pattern.
    ASSERT_TRUE (patterns().setPatternBars (patternId, 2));
    // 744 is the last of 32 steps of 24 in the 768-tick pattern, so only 24 of the 100 held ticks
    // fit. The wrapped hit above started at 0 and had room for all 100.
    playAt (744);
    ASSERT_NE (hit (pad), nullptr);
    const auto lateId = session.getHeldRecordHits().back().eventId;
    playAt (844);
    EXPECT_TRUE (session.releaseHeldPadRecord (*engine, pad, 1));
    EXPECT_EQ (findEvent (patternId, pad.toGlobalPadIndex(), lateId)->lengthTicks, 24);
}

TEST_F (SessionRecordingTest, ReleaseMatchesPadAndHoldKeyOnly)
{
    playAt (0);
    ASSERT_NE (hit (pad, 60, 100, 0, 7), nullptr);
    // Same pad and hold key but another key, so the first entry stays; together the two form a
    // chord.
    ASSERT_NE (hit (pad, 64, 100, 0, 7), nullptr);
    ASSERT_NE (hit (PadTrackId::fromGroupAndPad (1, 5), 60, 100, 0, 7), nullptr);
    ASSERT_EQ (session.getHeldRecordHits().size(), 3u);
    playAt (48);
    listener.calls.clear();

    EXPECT_FALSE (session.releaseHeldPadRecord (*engine, pad, 8));
    EXPECT_TRUE (listener.calls.empty());

    // Both chord tones of the pad end in one commit; the other pad stays held.
    EXPECT_TRUE (session.releaseHeldPadRecord (*engine, pad, 7));
    EXPECT_EQ (listener.calls, projectSessionRecordingOneCommit);
    ASSERT_EQ (session.getHeldRecordHits().size(), 1u);
    EXPECT_EQ (session.getHeldRecordHits().front().padTrackId, PadTrackId::fromGroupAndPad (1, 5));

    for (const auto& event : patterns().findPadPhrase (patternId, 3)->events)
        EXPECT_EQ (event.lengthTicks, 48);
}

TEST_F (SessionRecordingTest, ASecondPressOfTheSameKeyReplacesTheHeldEntry)
{
    playAt (0);
    ASSERT_NE (hit (pad, 60), nullptr);
    playAt (96);
    // Pad, key and hold key all match the entry from tick 0, so that entry gives way to this one.
    ASSERT_NE (hit (pad, 60), nullptr);
    const auto latest = session.getHeldRecordHits().back();

    ASSERT_EQ (session.getHeldRecordHits().size(), 1u);
    EXPECT_EQ (latest.pressTick, 96);

    // An unheld hit is not remembered at all.
    EXPECT_TRUE (session.recordPadTrigger (*engine, pad, 62, 100, 1, 0, false));
    EXPECT_EQ (session.getHeldRecordHits().size(), 1u);
}

TEST_F (SessionRecordingTest, ReleaseOfAnEventThatIsGoneChangesNothing)
{
    playAt (0);
    ASSERT_NE (hit (pad), nullptr);
    ASSERT_TRUE (patterns().removePattern (patternId));
    playAt (100);
    listener.calls.clear();
    const auto counters = SessionCounters::of (session);

    // The entry is dropped even though its event is gone and the call answers false; the second
    // release below finds nothing left to match.
    EXPECT_FALSE (session.releaseHeldPadRecord (*engine, pad, 1));

    EXPECT_TRUE (session.getHeldRecordHits().empty());
    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_FALSE (session.releaseHeldPadRecord (*engine, pad, 1));
}
