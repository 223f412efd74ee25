/*
 * Checks how a ProjectSession edits the patterns and sequences held by a PadAuditionEngine and
 * then commits them to its project. An edit goes through the session with the engine passed in; on
 * success the engine's serialized state becomes the project's stored text and the listener is
 * told. The tests arrange their starting state directly on the engine, which neither stores nor
 * announces anything, then take counters and compare them after the session call. Counters must
 * therefore be read after the arranging and before the edit. Outcomes fall into three kinds:
 * refused, accepted without a commit because nothing changed, and accepted with a commit.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using qo::domain::PlaybackTarget;
using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;
using qo::sequencer::PhraseEventSettings;
using qo::sequencer::SequencePatternSlot;

namespace project_session_patterns_test
{

// What the listener records for an edit that leaves the playback target where it is.
const std::vector<std::string> oneCommit{"sequencerStateChanged"};
// What it records when a sequence edit also moves the target. The vectors are compared element by
// element, so the order counts: the target is announced before the stored state.
const std::vector<std::string> retargetAndCommit{"playbackTargetChanged", "sequencerStateChanged"};

/** A fresh engine (sequence 1 exists) and an eight-group project whose target is sequence 1.
    The pattern "BEAT" of group 0 holds an event of pad 3 at tick 0 and one of pad 5 at 24. */
class SessionPatternsTest : public ::testing::Test
{
protected:
    // The engine already exists here because its member initializer runs before this body. The
    // edits go straight to the engine, so the session's project does not know the pattern yet; a
    // commit made by mistake would change the stored text and be noticed.
    SessionPatternsTest()
    {
        patternId = patterns().createPattern (0, "BEAT");
        firstEvent = patterns().addEvent (patternId, 3, 0, {});
        secondEvent = patterns().addEvent (patternId, 5, 24, {});
        session.addListener (&listener);
    }

    // Runs before the members are destroyed. The listener is declared after the session and so
    // dies first; without this call the session would still have its address registered.
    ~SessionPatternsTest() override { session.removeListener (&listener); }

    qo::sequencer::SequencerPatternEngine& patterns() { return engine->getPatternEngine(); }
    qo::sequencer::SequencerSequenceEngine& sequences() { return engine->getSequenceEngine(); }

    // Null unless the pattern, the pad and the id all match, so it also proves that an event is
    // gone or belongs to another pad. The pointer leads into the phrase's event list; look the
    // event up again after an edit instead of keeping it.
    const qo::sequencer::PhraseEvent* findEvent (std::uint64_t pattern, int pad, std::uint64_t eventId)
    {
        if (const auto* phrase = patterns().findPadPhrase (pattern, pad))
            for (const auto& event : phrase->events)
                if (event.eventId == eventId)
                    return &event;

        return nullptr;
    }

    // Changing the target can itself be announced, so the record is emptied for the edit that
    // follows. Take counters after this call, not before. Most tests choose the song, under which
    // a pattern edit has no target sequence to fill.
    void retarget (PlaybackTarget target)
    {
        session.setActivePlaybackTarget (target);
        listener.calls.clear();
    }

    /** Nothing moved: counters, stored text and listeners. */
    void expectUntouched (const SessionCounters& counters, const std::string& json)
    {
        EXPECT_EQ (SessionCounters::of (session), counters);
        EXPECT_EQ (session.getProject().sequencerStateJson(), json);
        EXPECT_TRUE (listener.calls.empty());
    }

    /** The engine's state reached the project through exactly the given callbacks. */
    void expectCommitted (const SessionCounters& before, const std::vector<std::string>& calls = oneCommit)
    {
        // Each callback goes with one step of the model generation: one commit raises it by 1, a
        // retarget plus a commit by 2.
        EXPECT_EQ (session.getModelGeneration(), before.modelGeneration + static_cast<int> (calls.size()));
        EXPECT_TRUE (session.hasUnsavedChanges());
        // The project keeps a serialized copy of the engine's state. Call this helper straight
        // after the edit, since a direct engine change in between would make the two differ.
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
        EXPECT_EQ (listener.calls, calls);
    }

    // The order of these members matters: the fixture's constructor uses the engine and the
    // session, and the listener is destroyed before the session it is registered with.
    std::unique_ptr<qo::audio::PadAuditionEngine> engine = std::make_unique<qo::audio::PadAuditionEngine>();
    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    RecordingListener listener;
    std::uint64_t patternId = 0;
    std::uint64_t firstEvent = 0;
    std::uint64_t secondEvent = 0;
};

// One row of a table of calls, with a name that is printed when the result is not the expected
// one. Calls that return an id or fill an output number are turned into a bool by the row itself.
// The settings test also uses it for calls that succeed without changing anything.
struct Refusal
{
    const char* name;
    std::function<bool (ProjectSession&, qo::audio::PadAuditionEngine&)> call;
};

} // namespace project_session_patterns_test

using namespace project_session_patterns_test;

//==============================================================================
TEST_F (SessionPatternsTest, RefusedEventEditsChangeNothing)
{
    const auto p = patternId;
    const auto e = firstEvent;
    PhraseEventSettings zeroVelocity;
    zeroVelocity.velocity = 0;

    // The limits follow from the fixture's pattern: two bars of 4/4 are 768 ticks, or 32 steps of
    // 24. Valid starts are therefore 0 to 767 and valid steps 0 to 31. A group owns 16 pads, so
    // pad 16 is the first of group 1 and does not fit a pattern of group 0. Step 0 of pad 3 is
    // taken by the first event, while its step 2 is free. The id 999 was never handed out.
    const Refusal refusals[] = {
        {"velocity 0", [=] (auto& s, auto& en) { return s.setPatternEventVelocity (en, p, e, 0); }},
        {"velocity 128", [=] (auto& s, auto& en) { return s.setPatternEventVelocity (en, p, e, 128); }},
        {"key 128", [=] (auto& s, auto& en) { return s.setPatternEventKey (en, p, e, 128); }},
        {"key -1", [=] (auto& s, auto& en) { return s.setPatternEventKey (en, p, e, -1); }},
        {"nudge 31", [=] (auto& s, auto& en) { return s.setPatternEventNudge (en, p, e, 31); }},
        {"pan -101", [=] (auto& s, auto& en) { return s.setPatternEventPan (en, p, e, -101); }},
        {"slice 65", [=] (auto& s, auto& en) { return s.setPatternEventSlice (en, p, e, 65); }},
        {"length 0", [=] (auto& s, auto& en) { return s.setPatternEventLength (en, p, e, 0); }},
        {"unknown event", [=] (auto& s, auto& en) { return s.setPatternEventVelocity (en, p, 999, 90); }},
        {"unknown pattern", [=] (auto& s, auto& en) { return s.setPatternEventKey (en, 999, e, 64); }},
        {"add pad of group 1", [=] (auto& s, auto& en) { return s.addPatternEvent (en, p, 16, 0, {}) != 0; }},
        {"add at pattern end", [=] (auto& s, auto& en) { return s.addPatternEvent (en, p, 3, 768, {}) != 0; }},
        {"add velocity 0", [=] (auto& s, auto& en) { return s.addPatternEvent (en, p, 3, 48, zeroVelocity) != 0; }},
        {"move to -1", [=] (auto& s, auto& en) { return s.updatePatternEvent (en, p, e, -1); }},
        {"move to the end", [=] (auto& s, auto& en) { return s.updatePatternEvent (en, p, e, 768); }},
        {"span of length 0", [=] (auto& s, auto& en) { return s.updatePatternEventStartAndLength (en, p, e, 48, 0); }},
        {"span moved outside",
         [=] (auto& s, auto& en) { return s.updatePatternEventStartAndLength (en, p, e, 800, 24); }},
        {"remove unknown", [=] (auto& s, auto& en) { return s.removePatternEvent (en, p, 999); }},
        {"step on taken", [=] (auto& s, auto& en) { return s.setStepEvent (en, p, 3, 0, true, {}); }},
        {"step off empty", [=] (auto& s, auto& en) { return s.setStepEvent (en, p, 3, 2, false, {}); }},
        {"step beyond the pattern", [=] (auto& s, auto& en) { return s.setStepEvent (en, p, 3, 32, true, {}); }},
        {"move onto own step", [=] (auto& s, auto& en) { return s.moveEventToStep (en, p, e, 3, 0); }},
        {"move with another pad", [=] (auto& s, auto& en) { return s.moveEventToStep (en, p, e, 5, 4); }},
        {"move to step 32", [=] (auto& s, auto& en) { return s.moveEventToStep (en, p, e, 3, 32); }},
        {"move with pad 128", [=] (auto& s, auto& en) { return s.moveEventToStep (en, p, e, 128, 4); }},
    };

    // The snapshots cover the whole table at once: a failed comparison at the end says that some
    // row left a trace, while the row names tell which call returned the wrong result.
    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();
    // A copy, not a pointer or reference, since the engine's own pattern is what the calls might
    // alter.
    const auto before = *patterns().findPattern (patternId);
    // An accepted pattern edit would also loop the pattern over sequence 1, the current target, so
    // the sequences have to be compared as well as the pattern.
    const auto sequencesBefore = sequences().sequences();

    for (const auto& refusal : refusals)
        EXPECT_FALSE (refusal.call (session, *engine)) << refusal.name;

    expectUntouched (counters, json);
    EXPECT_EQ (*patterns().findPattern (patternId), before);
    EXPECT_EQ (sequences().sequences(), sequencesBefore);
}

TEST_F (SessionPatternsTest, EventEditsLandAndCommitOnce)
{
    // Pairs an edit with a check of the event it should leave behind. The edit receives the ids
    // when it runs, because a new pattern is made for each row.
    struct Case
    {
        const char* name;
        std::function<bool (ProjectSession&, qo::audio::PadAuditionEngine&, std::uint64_t, std::uint64_t)> edit;
        std::function<void (const qo::sequencer::PhraseEvent&)> check;
    };

    using Event = qo::sequencer::PhraseEvent;
    // Values at the edge of their range are accepted here, such as nudge -30 and slice 64, next to
    // the refused 31 and 65 above. A length that is too long is cut, not refused: 5000 from tick 0
    // becomes 768. An event of length 100 moved to tick 700 keeps only 768 - 700 = 68 ticks.
    const Case cases[] = {
        {"velocity 127 again",
         [] (auto& s, auto& e, auto p, auto id) { return s.setPatternEventVelocity (e, p, id, 127); },
         [] (const Event& ev) { EXPECT_EQ (ev.velocity, 127); }},
        {"velocity 1", [] (auto& s, auto& e, auto p, auto id) { return s.setPatternEventVelocity (e, p, id, 1); },
         [] (const Event& ev) { EXPECT_EQ (ev.velocity, 1); }},
        {"key", [] (auto& s, auto& e, auto p, auto id) { return s.setPatternEventKey (e, p, id, 0); },
         [] (const Event& ev) { EXPECT_EQ (ev.key, 0); }},
        {"nudge", [] (auto& s, auto& e, auto p, auto id) { return s.setPatternEventNudge (e, p, id, -30); },
         [] (const Event& ev) { EXPECT_EQ (ev.nudgePercent, -30); }},
        {"pan", [] (auto& s, auto& e, auto p, auto id) { return s.setPatternEventPan (e, p, id, 100); },
         [] (const Event& ev) { EXPECT_EQ (ev.panPercent, 100); }},
        {"slice", [] (auto& s, auto& e, auto p, auto id) { return s.setPatternEventSlice (e, p, id, 64); },
         [] (const Event& ev) { EXPECT_EQ (ev.sliceNumber, 64); }},
        {"length cut at the end",
         [] (auto& s, auto& e, auto p, auto id) { return s.setPatternEventLength (e, p, id, 5000); },
         [] (const Event& ev) { EXPECT_EQ (ev.lengthTicks, 768); }},
        {"move keeps the length, cut at the end",
         [] (auto& s, auto& e, auto p, auto id)
         { return s.setPatternEventLength (e, p, id, 100) && s.updatePatternEvent (e, p, id, 700); },
         [] (const Event& ev)
         {
             EXPECT_EQ (ev.startTick, 700);
             EXPECT_EQ (ev.lengthTicks, 68);
         }},
        {"start and length",
         [] (auto& s, auto& e, auto p, auto id) { return s.updatePatternEventStartAndLength (e, p, id, 96, 30); },
         [] (const Event& ev)
         {
             EXPECT_EQ (ev.startTick, 96);
             EXPECT_EQ (ev.lengthTicks, 30);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new pattern per row keeps the edits apart, so no row starts from a value that an
        // earlier one has set.
        const auto pattern = patterns().createPattern (0, c.name);
        const auto eventId = patterns().addEvent (pattern, 3, 0, {});
        // Counters and record are reset after the direct engine edits, so that both measure the
        // session call alone.
        listener.calls.clear();
        const auto counters = SessionCounters::of (session);

        EXPECT_TRUE (c.edit (session, *engine, pattern, eventId));

        const auto* event = findEvent (pattern, 3, eventId);
        ASSERT_NE (event, nullptr);
        c.check (*event);
        ASSERT_FALSE (listener.calls.empty());
        EXPECT_EQ (listener.calls.back(), "sequencerStateChanged");
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
        // The number of callbacks is not fixed at one because the row that moves a shortened event
        // makes two session edits. What must hold is that callbacks and generation steps agree in
        // number.
        EXPECT_EQ (session.getModelGeneration() - counters.modelGeneration, static_cast<int> (listener.calls.size()));
    }
}

// An id of 0 stands for a refused event, so the returned id has to be nonzero and lead to the new
// event. Without a length in the settings the event gets 24 ticks, one step; from tick 720 it ends
// at 744 and is not cut by the pattern's end at 768.
TEST_F (SessionPatternsTest, AddedEventIsCommittedAndItsIdReturned)
{
    retarget (PlaybackTarget::song());
    const auto counters = SessionCounters::of (session);
    PhraseEventSettings settings;
    settings.velocity = 90;
    settings.key = 40;

    const auto eventId = session.addPatternEvent (*engine, patternId, 7, 720, settings);

    ASSERT_NE (eventId, 0u);
    const auto* event = findEvent (patternId, 7, eventId);
    ASSERT_NE (event, nullptr);
    EXPECT_EQ (event->velocity, 90);
    EXPECT_EQ (event->key, 40);
    EXPECT_EQ (event->lengthTicks, 24);
    expectCommitted (counters);
}

// A slot is written as group, pattern id and start tick. Pad 35 lies in 32 to 47, the pads of
// group 2, so it fits the pattern. Adding the event fills lane 2 of sequence 3, the target, from
// tick 0 and leaves sequence 1 empty. Event and slot reach the project in a single commit.
TEST_F (SessionPatternsTest, PatternEditLoopsThePatternOverTheTargetSequenceOnly)
{
    ASSERT_EQ (sequences().createSequence (""), 2);
    ASSERT_EQ (sequences().createSequence (""), 3);
    const auto groupTwo = patterns().createPattern (2, "G2");
    retarget (PlaybackTarget::sequence (3));
    const auto counters = SessionCounters::of (session);

    ASSERT_NE (session.addPatternEvent (*engine, groupTwo, 35, 0, {}), 0u);

    const auto* sequence = sequences().findSequence (3);
    ASSERT_NE (sequence, nullptr);
    EXPECT_EQ (sequence->patternSlots, (std::vector<SequencePatternSlot>{{2, groupTwo, 0}}));
    EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), 3);
    EXPECT_TRUE (sequences().findSequence (1)->patternSlots.empty());
    expectCommitted (counters);

    // With the song as the target the same kind of edit only commits.
    retarget (PlaybackTarget::song());
    const auto other = patterns().createPattern (2, "OTHER");
    // Taken after the new pattern is made, so that only the session's edit lies between the
    // snapshot and the comparison.
    const auto sequencesBefore = sequences().sequences();
    const auto songCounters = SessionCounters::of (session);

    ASSERT_NE (session.addPatternEvent (*engine, other, 35, 0, {}), 0u);

    EXPECT_EQ (sequences().sequences(), sequencesBefore);
    expectCommitted (songCounters);
}

// Step 5 starts at 5 x 24 = 120 ticks, which is where the new event must lie. Switching the step
// off removes that event, after which the lookup by step gives 0.
TEST_F (SessionPatternsTest, StepEventsTurnOnAndOff)
{
    retarget (PlaybackTarget::song());
    PhraseEventSettings settings;
    settings.velocity = 77;

    EXPECT_TRUE (session.setStepEvent (*engine, patternId, 3, 5, true, settings));
    const auto added = patterns().eventIdAtStep (patternId, 3, 5);
    ASSERT_NE (added, 0u);
    EXPECT_EQ (findEvent (patternId, 3, added)->startTick, 120);
    EXPECT_EQ (findEvent (patternId, 3, added)->velocity, 77);

    listener.calls.clear();
    // Fresh counters, so that the commit of switching on is not counted with that of switching
    // off.
    const auto counters = SessionCounters::of (session);
    EXPECT_TRUE (session.setStepEvent (*engine, patternId, 3, 5, false, {}));
    EXPECT_EQ (patterns().eventIdAtStep (patternId, 3, 5), 0u);
    expectCommitted (counters);
}

// Step 4 starts at 4 x 24 = 96, where both pad 3 and pad 5 get an event beforehand. The moved
// event replaces the one of its own pad and keeps its id; the other pad's event stays.
TEST_F (SessionPatternsTest, MoveEventToStepClearsThePadsOtherEventsThere)
{
    retarget (PlaybackTarget::song());
    const auto onTarget = patterns().addEvent (patternId, 3, 96, {});
    const auto otherPad = patterns().addEvent (patternId, 5, 96, {});
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.moveEventToStep (*engine, patternId, firstEvent, 3, 4));

    EXPECT_EQ (findEvent (patternId, 3, firstEvent)->startTick, 96);
    EXPECT_EQ (findEvent (patternId, 3, onTarget), nullptr);
    EXPECT_NE (findEvent (patternId, 5, otherPad), nullptr);
    expectCommitted (counters);
}

// Steps are still 24 ticks wide with timing 8, but events may lie between them, and each counts
// for the step it is nearest to. The midpoint between steps 4 and 5 is tick 108, so 107 and 109
// fall on different sides. Tick 760 is nearest to 768, which would be step 32.
TEST_F (SessionPatternsTest, MoveEventToStepWithoutQuantizeRoundsToTheNearestStep)
{
    retarget (PlaybackTarget::song());
    ASSERT_TRUE (patterns().setPatternTiming (patternId, 8));
    const auto nearStepFour = patterns().addEvent (patternId, 3, 107, {});
    const auto nearStepFive = patterns().addEvent (patternId, 3, 109, {});
    const auto nearTheEnd = patterns().addEvent (patternId, 3, 760, {});

    // 107 rounds to step 4 and goes; 109 rounds to step 5 and stays.
    EXPECT_TRUE (session.moveEventToStep (*engine, patternId, firstEvent, 3, 4));
    EXPECT_EQ (findEvent (patternId, 3, nearStepFour), nullptr);
    EXPECT_NE (findEvent (patternId, 3, nearStepFive), nullptr);

    // 760 rounds beyond the last step (31) and so counts as step 0.
    EXPECT_TRUE (session.moveEventToStep (*engine, patternId, firstEvent, 3, 0));
    EXPECT_EQ (findEvent (patternId, 3, nearTheEnd), nullptr);
    EXPECT_EQ (findEvent (patternId, 3, firstEvent)->startTick, 0);
}

//==============================================================================
TEST_F (SessionPatternsTest, PatternBarsAreClampedAndAnUnchangedValueIsNotStored)
{
    const auto fiveFour = patterns().createPattern (0, "FIVE");
    ASSERT_TRUE (patterns().setPatternSignature (fiveFour, 5, 4));
    // Three bars to start with, so that the 2 stored later is a change and has to be committed.
    ASSERT_TRUE (patterns().setPatternBars (fiveFour, 3));
    listener.calls.clear();

    struct Case
    {
        std::uint64_t pattern;
        int bars;
        int stored;
        bool commits;
    };

    // The order of the rows matters. The first leaves 64 bars in the fixture's pattern, which
    // makes the request for 64 in the last row an unchanged value.
    const Case cases[] = {{patternId, 100, 64, true}, {fiveFour, 1, 2, true}, {patternId, 64, 64, false}};

    for (const auto& c : cases)
    {
        listener.calls.clear();
        const auto counters = SessionCounters::of (session);
        const auto json = session.getProject().sequencerStateJson();

        EXPECT_TRUE (session.setPatternBars (*engine, c.pattern, c.bars)) << c.bars;
        EXPECT_EQ (patterns().findPattern (c.pattern)->bars, c.stored) << c.bars;

        if (c.commits)
            EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState()) << c.bars;
        else
            expectUntouched (counters, json);
    }
}

// A bad value returns false and an unchanged one returns true, yet neither may store or announce
// anything. A caller therefore can't tell from true alone that a commit took place.
TEST_F (SessionPatternsTest, PatternSettingsRefuseOutOfRangeAndSkipUnchangedValues)
{
    const auto p = patternId;
    // Several rows sit just outside a range: swing runs from 50 to 75, humanize and the
    // probabilities end at 99, and groups end at 7. Moving the pattern to group 1 is refused
    // because it holds events of pads 3 and 5, which belong to group 0. Pad 16 is refused even
    // with probability 0, since the pad itself doesn't belong to the pattern's group.
    const Refusal refusals[] = {
        {"bars 0", [=] (auto& s, auto& e) { return s.setPatternBars (e, p, 0); }},
        {"bars of unknown", [=] (auto& s, auto& e) { return s.setPatternBars (e, 999, 4); }},
        {"signature 5/8", [=] (auto& s, auto& e) { return s.setPatternSignature (e, p, 5, 8); }},
        {"quantize 9", [=] (auto& s, auto& e) { return s.setPatternQuantize (e, p, 9); }},
        {"swing 49", [=] (auto& s, auto& e) { return s.setPatternSwing (e, p, 49); }},
        {"swing 76", [=] (auto& s, auto& e) { return s.setPatternSwing (e, p, 76); }},
        {"humanize 100", [=] (auto& s, auto& e) { return s.setPatternHumanize (e, p, 100); }},
        {"probability -1", [=] (auto& s, auto& e) { return s.setPatternProbability (e, p, -1); }},
        {"group 8", [=] (auto& s, auto& e) { return s.setPatternGroup (e, p, 8); }},
        {"group with events", [=] (auto& s, auto& e) { return s.setPatternGroup (e, p, 1); }},
        {"phrase probability 100", [=] (auto& s, auto& e) { return s.setPadPhraseProbability (e, p, 3, 100); }},
        {"phrase of another group", [=] (auto& s, auto& e) { return s.setPadPhraseProbability (e, p, 16, 0); }},
        {"phrase of unknown", [=] (auto& s, auto& e) { return s.setPadPhraseProbability (e, 999, 3, 10); }},
    };
    // These are the settings a new pattern starts with, so the table has to follow if the defaults
    // change. Pad 9 has no phrase, which counts as probability 0; setting 0 must not create one.
    const Refusal unchanged[] = {
        {"bars", [=] (auto& s, auto& e) { return s.setPatternBars (e, p, 2); }},
        {"signature", [=] (auto& s, auto& e) { return s.setPatternSignature (e, p, 4, 4); }},
        {"quantize", [=] (auto& s, auto& e) { return s.setPatternQuantize (e, p, 4); }},
        {"swing", [=] (auto& s, auto& e) { return s.setPatternSwing (e, p, 50); }},
        {"humanize", [=] (auto& s, auto& e) { return s.setPatternHumanize (e, p, 0); }},
        {"probability", [=] (auto& s, auto& e) { return s.setPatternProbability (e, p, 0); }},
        {"group", [=] (auto& s, auto& e) { return s.setPatternGroup (e, p, 0); }},
        {"phrase probability without phrase",
         [=] (auto& s, auto& e) { return s.setPadPhraseProbability (e, p, 9, 0); }},
    };

    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();
    const auto before = *patterns().findPattern (patternId);

    for (const auto& refusal : refusals)
        EXPECT_FALSE (refusal.call (session, *engine)) << refusal.name;

    for (const auto& same : unchanged)
        EXPECT_TRUE (same.call (session, *engine)) << same.name;

    expectUntouched (counters, json);
    EXPECT_EQ (*patterns().findPattern (patternId), before);
}

// Six edits in a row must give six separate commits, not one combined. The values are upper limits
// where the setting has one, and the signature change leaves the bar count at 2.
TEST_F (SessionPatternsTest, PatternSettingsLandAndCommit)
{
    retarget (PlaybackTarget::song());
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.setPatternSignature (*engine, patternId, 7, 8));
    EXPECT_TRUE (session.setPatternQuantize (*engine, patternId, 8));
    EXPECT_TRUE (session.setPatternSwing (*engine, patternId, 75));
    EXPECT_TRUE (session.setPatternHumanize (*engine, patternId, 99));
    EXPECT_TRUE (session.setPatternProbability (*engine, patternId, 99));
    // Pad 9 has no events, so this makes a phrase only to hold the probability. It exists as long
    // as the value differs from 0.
    EXPECT_TRUE (session.setPadPhraseProbability (*engine, patternId, 9, 40));

    const auto& pattern = *patterns().findPattern (patternId);
    EXPECT_EQ (pattern.signatureNumerator, 7);
    EXPECT_EQ (pattern.signatureDenominator, 8);
    EXPECT_EQ (pattern.bars, 2);
    EXPECT_EQ (pattern.timing, 8);
    EXPECT_EQ (pattern.swingPercent, 75);
    EXPECT_EQ (pattern.humanizePercent, 99);
    EXPECT_EQ (pattern.probabilityPercent, 99);
    ASSERT_NE (patterns().findPadPhrase (patternId, 9), nullptr);
    EXPECT_EQ (patterns().findPadPhrase (patternId, 9)->probabilityPercent, 40);
    expectCommitted (counters, std::vector<std::string> (6, "sequencerStateChanged"));

    // Back to 0 drops the phrase that holds no events.
    EXPECT_TRUE (session.setPadPhraseProbability (*engine, patternId, 9, 0));
    EXPECT_EQ (patterns().findPadPhrase (patternId, 9), nullptr);
}

// A clip lies in the lane of its pattern's group, so the clips in lane 0 can't stay once the
// pattern belongs to group 4. The pattern is placed in two sequences, looped in one and as a clip
// at tick 768 in the other, to show that both lose it within one commit.
TEST_F (SessionPatternsTest, RegroupingAnEmptyPatternTakesItOutOfEverySequence)
{
    const auto empty = patterns().createPattern (0, "EMPTY");
    ASSERT_EQ (sequences().createSequence (""), 2);
    ASSERT_TRUE (sequences().loopPatternInSequence (patterns(), 1, empty));
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 2, 0, empty, 768));
    retarget (PlaybackTarget::song());
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.setPatternGroup (*engine, empty, 4));

    EXPECT_EQ (patterns().findPattern (empty)->groupIndex, 4);
    for (const auto& sequence : sequences().sequences())
        EXPECT_TRUE (sequence.patternSlots.empty()) << static_cast<int> (sequence.sequenceNumber);
    expectCommitted (counters);
}

//==============================================================================
TEST_F (SessionPatternsTest, CreatePatternUsesTheSelectedGroupAndTheEngineSignature)
{
    ASSERT_TRUE (session.selectGroup (3));
    ASSERT_TRUE (engine->setTimeSignature (3, 4));
    patterns().createPattern (2, "A");
    patterns().createPattern (2, "B");
    // Creating a pattern must not make it the one that plays, so the active id is kept for
    // comparison.
    const auto activeBefore = engine->getActivePlaybackPatternId();
    listener.calls.clear();
    const auto counters = SessionCounters::of (session);

    std::uint64_t created = 0;
    ASSERT_TRUE (session.createPattern (*engine, "  \t", created));

    const auto* pattern = patterns().findPattern (created);
    ASSERT_NE (pattern, nullptr);
    EXPECT_EQ (pattern->name, "PATTERN 3");
    EXPECT_EQ (pattern->groupIndex, 2);
    EXPECT_EQ (pattern->signatureNumerator, 3);
    EXPECT_EQ (pattern->signatureDenominator, 4);
    EXPECT_EQ (engine->getActivePlaybackPatternId(), activeBefore);
    // Sequence 1 is the target: the new pattern fills group 2's lane there.
    EXPECT_EQ (sequences().findSequence (1)->patternSlots.front().patternId, created);
    expectCommitted (counters);

    // A given name loses its outer blanks but is otherwise used as it is.
    ASSERT_TRUE (session.createPattern (*engine, "  KICK  ", created));
    EXPECT_EQ (patterns().findPattern (created)->name, "KICK");
}

// The two ends of the mapping, id 1 to index 0 and id 8 to index 7, would show a shift by one in
// either direction.
TEST_F (SessionPatternsTest, SelectedGroupIdsMapOntoPatternGroups)
{
    struct Case
    {
        std::uint16_t groupId;
        int patternGroup;
    };

    // Group 0 and ids past the eighth exist only in projects read from elsewhere.
    const Case cases[] = {{1, 0}, {8, 7}};

    for (const auto& c : cases)
    {
        ASSERT_TRUE (session.selectGroup (c.groupId));
        std::uint64_t created = 0;
        ASSERT_TRUE (session.createPattern (*engine, "", created));
        EXPECT_EQ (patterns().findPattern (created)->groupIndex, c.patternGroup) << c.groupId;
    }
}

// The pattern passed as current counts only if it belongs to the selected group. Group id 2 is
// index 1, which is empty at first, so the fixture's pattern of group 0 is passed over and a new
// one is made from the given name, bars, timing and swing, with the engine's signature.
TEST_F (SessionPatternsTest, EnsurePatternPrefersTheCurrentThenTheFirstThenANewPattern)
{
    ASSERT_TRUE (session.selectGroup (2));
    ASSERT_TRUE (engine->setTimeSignature (6, 8));
    listener.calls.clear();
    const auto counters = SessionCounters::of (session);

    const auto made = session.ensurePatternForSelectedGroup (*engine, patternId, "PATTERN 1", 4, 2, 60);

    const auto* pattern = patterns().findPattern (made);
    ASSERT_NE (pattern, nullptr);
    EXPECT_EQ (pattern->groupIndex, 1);
    EXPECT_EQ (pattern->name, "PATTERN 1");
    EXPECT_EQ (pattern->bars, 4);
    EXPECT_EQ (pattern->timing, 2);
    EXPECT_EQ (pattern->swingPercent, 60);
    EXPECT_EQ (pattern->signatureNumerator, 6);
    expectCommitted (counters);

    // With two patterns in the group, the choice becomes visible: a current pattern of this group
    // is returned itself, while one of another group leads to the group's first. The name and
    // settings passed along are then ignored and nothing is committed.
    const auto second = patterns().createPattern (1, "SECOND");
    listener.calls.clear();
    EXPECT_EQ (session.ensurePatternForSelectedGroup (*engine, second, "X", 2, 4, 50), second);
    EXPECT_EQ (session.ensurePatternForSelectedGroup (*engine, patternId, "X", 2, 4, 50), made);
    EXPECT_TRUE (listener.calls.empty());
}

// A pattern can take the copy if it is in the source's group, has its default name, holds no
// events and is used in no sequence. PATTERN 2 fails through its clip and MINE through its name,
// which leaves the fourth, whose name still counts as the default despite the blanks around it.
// The copy keeps the default name instead of taking over BEAT.
TEST_F (SessionPatternsTest, DuplicateFillsAnUntouchedDefaultPatternFirst)
{
    const auto used = patterns().createPattern (0, "PATTERN 2");
    patterns().createPattern (0, "MINE");
    const auto blank = patterns().createPattern (0, "  PATTERN 4 ");
    patterns().createPattern (1, "");
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 1, 0, used, 0));
    retarget (PlaybackTarget::song());
    const auto countBefore = patterns().patternCount();
    const auto counters = SessionCounters::of (session);

    std::uint64_t copy = 0;
    ASSERT_TRUE (session.duplicatePattern (*engine, patternId, copy));

    EXPECT_EQ (copy, blank);
    EXPECT_EQ (patterns().patternCount(), countBefore);
    EXPECT_EQ (patterns().findPattern (blank)->name, "PATTERN 4");
    EXPECT_EQ (patterns().findPattern (blank)->eventCount(), 2u);
    expectCommitted (counters);

    // No blank one left: a new pattern under its default name.
    ASSERT_TRUE (session.duplicatePattern (*engine, patternId, copy));
    EXPECT_EQ (patterns().patternCount(), countBefore + 1);
    EXPECT_EQ (patterns().findPattern (copy)->name, "PATTERN 5");
    EXPECT_EQ (ProjectSession::defaultPatternName (*engine, copy), "PATTERN 5");
    EXPECT_EQ (ProjectSession::defaultPatternName (*engine, 999), "PATTERN");

    // A failed duplicate also clears the output id, so the id of the previous copy can't be
    // mistaken for a result.
    EXPECT_FALSE (session.duplicatePattern (*engine, 999, copy));
    EXPECT_EQ (copy, 0u);
}

// Doubling is refused at 3 bars, while 2 bars become 4 and the two events become four. The doubled
// pattern becomes the active one in either case, but the engine switches to playing a pattern only
// if the session's target is the pattern.
TEST_F (SessionPatternsTest, DoublingFollowsThePlaybackTargetKind)
{
    const auto other = patterns().createPattern (0, "OTHER");
    ASSERT_TRUE (patterns().setPatternBars (other, 3));

    EXPECT_FALSE (session.doublePattern (*engine, other));
    EXPECT_TRUE (listener.calls.empty());

    EXPECT_TRUE (session.doublePattern (*engine, patternId));
    EXPECT_EQ (patterns().findPattern (patternId)->bars, 4);
    EXPECT_EQ (patterns().findPattern (patternId)->eventCount(), 4u);
    EXPECT_EQ (engine->getActivePlaybackPatternId(), patternId);
    EXPECT_NE (engine->getPlaybackTarget(), qo::audio::EnginePlaybackTarget::pattern);

    retarget (PlaybackTarget::pattern());
    EXPECT_TRUE (session.doublePattern (*engine, patternId));
    EXPECT_EQ (engine->getPlaybackTarget(), qo::audio::EnginePlaybackTarget::pattern);
}

// Each setting is moved off its default first, so a reset that forgot one of them would show.
TEST_F (SessionPatternsTest, ClearPatternResetsEverySetting)
{
    ASSERT_TRUE (patterns().setPatternSignature (patternId, 7, 8));
    ASSERT_TRUE (patterns().setPatternBars (patternId, 5));
    ASSERT_TRUE (patterns().setPatternTiming (patternId, 1));
    ASSERT_TRUE (patterns().setPatternSwing (patternId, 70));
    ASSERT_TRUE (patterns().setPatternHumanize (patternId, 9));
    ASSERT_TRUE (patterns().setPatternProbability (patternId, 9));
    retarget (PlaybackTarget::song());

    EXPECT_FALSE (session.clearPattern (*engine, 999));
    EXPECT_TRUE (listener.calls.empty());

    const auto counters = SessionCounters::of (session);
    EXPECT_TRUE (session.clearPattern (*engine, patternId));

    // Copied after the clear and then overwritten with the defaults. Only the fields set here are
    // really compared; the rest match by construction, which is why the name has its own check.
    auto expected = *patterns().findPattern (patternId);
    expected.padPhrases.clear();
    expected.bars = 2;
    expected.signatureNumerator = 4;
    expected.signatureDenominator = 4;
    expected.timing = 4;
    expected.swingPercent = 50;
    expected.humanizePercent = 0;
    expected.probabilityPercent = 0;
    EXPECT_EQ (*patterns().findPattern (patternId), expected);
    EXPECT_EQ (expected.name, "BEAT");
    expectCommitted (counters);
}

// Sequence 1 is the target here, yet renaming must not loop the pattern into it as an event edit
// would. An empty name after trimming falls back to the default by position, PATTERN 1 for the
// first of group 0.
TEST_F (SessionPatternsTest, RenameTrimsAndNeverTouchesTheSequence)
{
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.renamePattern (*engine, patternId, "  GROOVE "));
    EXPECT_EQ (patterns().findPattern (patternId)->name, "GROOVE");
    EXPECT_TRUE (sequences().findSequence (1)->patternSlots.empty());
    expectCommitted (counters);

    EXPECT_TRUE (session.renamePattern (*engine, patternId, " "));
    EXPECT_EQ (patterns().findPattern (patternId)->name, "PATTERN 1");
    EXPECT_FALSE (session.renamePattern (*engine, 999, "X"));
}

// Both calls set the same active pattern id. The song is the target, so there is no sequence lane
// to fill and the id alone decides whether there is something to store.
TEST_F (SessionPatternsTest, SelectingTheActivePatternAgainStoresNothing)
{
    retarget (PlaybackTarget::song());
    const auto other = patterns().createPattern (0, "OTHER");

    EXPECT_FALSE (session.selectPattern (*engine, 999));
    EXPECT_FALSE (session.setPlaybackPattern (*engine, 999));
    EXPECT_TRUE (listener.calls.empty());

    struct Step
    {
        bool playback;
        std::uint64_t pattern;
        bool commits;
    };

    // The rows build on each other. The last one selects the pattern that the playback call made
    // active, so it stores nothing even though a different method is used.
    const Step steps[] = {{false, other, true},
                          {false, other, false},
                          {true, patternId, true},
                          {true, patternId, false},
                          {false, patternId, false}};

    for (const auto& step : steps)
    {
        listener.calls.clear();
        const auto counters = SessionCounters::of (session);
        const auto json = session.getProject().sequencerStateJson();

        EXPECT_TRUE (step.playback ? session.setPlaybackPattern (*engine, step.pattern)
                                   : session.selectPattern (*engine, step.pattern));
        EXPECT_EQ (engine->getActivePlaybackPatternId(), step.pattern);

        if (step.commits)
            expectCommitted (counters);
        else
            expectUntouched (counters, json);
    }
}

// The pattern is already active, so the id doesn't change, but sequence 1 is the target and its
// lane is still empty. Filling the lane is a change of its own and must be committed.
TEST_F (SessionPatternsTest, SelectingAPatternUnderASequenceTargetCommitsTheNewLane)
{
    ASSERT_TRUE (engine->setActivePlaybackPatternId (patternId));
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.selectPattern (*engine, patternId));

    EXPECT_EQ (sequences().findSequence (1)->patternSlots.front().patternId, patternId);
    expectCommitted (counters);
}

//==============================================================================
TEST_F (SessionPatternsTest, SequenceEditsMakeTheSequenceTheTarget)
{
    struct Case
    {
        const char* name;
        std::function<bool (ProjectSession&, qo::audio::PadAuditionEngine&, std::uint64_t)> edit;
        std::function<void (const qo::sequencer::Sequence&, std::uint64_t)> check;
    };

    // A clip without a start fills its lane from tick 0. One placed at 768 ends at 768 + 768 =
    // 1536 ticks, so the sequence grows to 1536 / 384 = 4 bars. Doubling turns 2 bars into 4 and
    // repeats the clip at 768. Moving a clip to its own place still succeeds, unlike moving an
    // event onto its own step.
    const Case cases[] = {
        {"assign looped", [] (auto& s, auto& e, auto p) { return s.assignPatternToSequence (e, 4, p, std::nullopt); },
         [] (const auto& seq, auto p) {
             EXPECT_EQ (seq.patternSlots, (std::vector<SequencePatternSlot>{{0, p, 0}}));
         }},
        {"assign at a bar", [] (auto& s, auto& e, auto p) { return s.assignPatternToSequence (e, 4, p, 768); },
         [] (const auto& seq, auto p)
         {
             EXPECT_EQ (seq.patternSlots, (std::vector<SequencePatternSlot>{{0, p, 768}}));
             EXPECT_EQ (seq.bars, 4);
         }},
        {"bars", [] (auto& s, auto& e, auto) { return s.setSequenceBars (e, 4, 100); },
         [] (const auto& seq, auto) { EXPECT_EQ (seq.bars, 64); }},
        {"double",
         [] (auto& s, auto& e, auto p) { return s.assignPatternToSequence (e, 4, p, 0) && s.doubleSequence (e, 4); },
         [] (const auto& seq, auto p)
         {
             EXPECT_EQ (seq.bars, 4);
             EXPECT_EQ (seq.patternSlots, (std::vector<SequencePatternSlot>{{0, p, 0}, {0, p, 768}}));
         }},
        {"remove clip",
         [] (auto& s, auto& e, auto p)
         { return s.assignPatternToSequence (e, 4, p, 0) && s.removePatternClipFromSequence (e, 4, 0, p, 0); },
         [] (const auto& seq, auto) { EXPECT_TRUE (seq.patternSlots.empty()); }},
        {"move clip to its own place",
         [] (auto& s, auto& e, auto p)
         { return s.assignPatternToSequence (e, 4, p, 0) && s.movePatternClipInSequence (e, 4, 0, p, 0, 0); },
         [] (const auto& seq, auto p) {
             EXPECT_EQ (seq.patternSlots, (std::vector<SequencePatternSlot>{{0, p, 0}}));
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every row starts from four empty sequences. Clearing also restarts the numbering, as the
        // loop below checks, so number 4 is free again for each row.
        sequences().clearSequences();
        for (int n = 1; n <= 4; ++n)
            ASSERT_EQ (sequences().createSequence (""), n);
        ASSERT_TRUE (engine->selectSequencePlaybackTarget (1));
        retarget (PlaybackTarget::song());
        const auto counters = SessionCounters::of (session);

        EXPECT_TRUE (c.edit (session, *engine, patternId));

        c.check (*sequences().findSequence (4), patternId);
        EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), 4);
        EXPECT_EQ (session.getActivePlaybackTarget(), PlaybackTarget::sequence (4));
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
        EXPECT_EQ (listener.calls.front(), "playbackTargetChanged");
        EXPECT_EQ (listener.calls.back(), "sequencerStateChanged");
        // Rows that assign first and then edit again make more than one commit, so the count is
        // compared with the generation and not with a fixed number.
        EXPECT_EQ (session.getModelGeneration() - counters.modelGeneration, static_cast<int> (listener.calls.size()));
    }
}

// Only sequence 1 exists, so number 7 is unknown. Clips must start on a bar, a multiple of 384
// ticks in 4/4, which rules out tick 100. A refused edit must not move the playback target either,
// and that would show up as a callback.
TEST_F (SessionPatternsTest, RefusedSequenceEditsChangeNothing)
{
    const auto p = patternId;
    const Refusal refusals[] = {
        {"assign unknown pattern",
         [] (auto& s, auto& e) { return s.assignPatternToSequence (e, 1, 999, std::nullopt); }},
        {"assign to unknown sequence",
         [=] (auto& s, auto& e) { return s.assignPatternToSequence (e, 7, p, std::nullopt); }},
        {"assign off the bar", [=] (auto& s, auto& e) { return s.assignPatternToSequence (e, 1, p, 100); }},
        {"move missing clip", [=] (auto& s, auto& e) { return s.movePatternClipInSequence (e, 1, 0, p, 0, 768); }},
        {"move in group 8", [=] (auto& s, auto& e) { return s.movePatternClipInSequence (e, 1, 8, p, 0, 768); }},
        {"remove missing clip", [=] (auto& s, auto& e) { return s.removePatternClipFromSequence (e, 1, 0, p, 0); }},
        {"bars of unknown", [] (auto& s, auto& e) { return s.setSequenceBars (e, 7, 4); }},
        {"clear unknown", [] (auto& s, auto& e) { return s.clearSequence (e, 7); }},
        {"double 3 bars", [] (auto& s, auto& e) { return s.doubleSequence (e, 1); }},
        {"rename unknown", [] (auto& s, auto& e) { return s.renameSequence (e, 7, "X"); }},
        {"duplicate unknown",
         [] (auto& s, auto& e)
         {
             int n = 0;
             // Either a true result or a number other than 0 makes this row fail, so the output is
             // checked together with the return value.
             return s.duplicateSequence (e, 7, n) || n != 0;
         }},
        {"select unknown", [] (auto& s, auto& e) { return s.selectSequence (e, 7, true, false); }},
    };

    // Set before the calls run, because the row that doubles the sequence relies on an odd bar
    // count being refused.
    ASSERT_TRUE (sequences().setSequenceBars (patterns(), 1, 3));
    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();
    const auto sequencesBefore = sequences().sequences();

    for (const auto& refusal : refusals)
        EXPECT_FALSE (refusal.call (session, *engine)) << refusal.name;

    expectUntouched (counters, json);
    EXPECT_EQ (sequences().sequences(), sequencesBefore);
}

// Both two-bar clips are 768 ticks long, so moving the first to 768 covers exactly the second, and
// the two exchange places.
TEST_F (SessionPatternsTest, MovingAClipOntoOneOtherSwapsThemAndOntoTwoIsRefused)
{
    const auto b = patterns().createPattern (0, "B");
    const auto c = patterns().createPattern (0, "C");
    ASSERT_TRUE (patterns().setPatternBars (c, 1));
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 1, 0, patternId, 0));
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 1, 0, b, 768));

    EXPECT_TRUE (session.movePatternClipInSequence (*engine, 1, 0, patternId, 0, 768));
    EXPECT_EQ (sequences().findSequence (1)->patternSlots,
               (std::vector<SequencePatternSlot>{{0, b, 0}, {0, patternId, 768}}));

    // A two-bar clip moved onto a one-bar clip and the start of a two-bar clip meets two.
    ASSERT_TRUE (sequences().clearPatternSlots (1));
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 1, 0, c, 0));
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 1, 0, b, 384));
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 1, 0, patternId, 1536));
    listener.calls.clear();
    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();
    const auto before = sequences().sequences();

    EXPECT_FALSE (session.movePatternClipInSequence (*engine, 1, 0, patternId, 1536, 0));

    EXPECT_EQ (sequences().sequences(), before);
    expectUntouched (counters, json);
}

// Name, signature, tempo, clips and bars are all changed beforehand, so each reset can be seen.
// Sequence 1 was the target, so clearing sequence 5 also moves the target and gives two callbacks.
TEST_F (SessionPatternsTest, ClearSequenceResetsItUnderItsDefaultName)
{
    for (int n = 2; n <= 5; ++n)
        ASSERT_EQ (sequences().createSequence (""), n);
    ASSERT_TRUE (sequences().renameSequence (5, "VERSE"));
    ASSERT_TRUE (sequences().setSequenceSignature (5, 3, 4));
    ASSERT_TRUE (sequences().setSequenceTempo (5, 90.0));
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 5, 0, patternId, 0));
    ASSERT_TRUE (sequences().setSequenceBars (patterns(), 5, 8));
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.clearSequence (*engine, 5));

    const auto& sequence = *sequences().findSequence (5);
    EXPECT_EQ (sequence.name, "SEQUENCE 5");
    EXPECT_EQ (sequence.bars, 2);
    EXPECT_EQ (sequence.tempoBpm, 120.0);
    EXPECT_EQ (sequence.signatureNumerator, 4);
    EXPECT_EQ (sequence.signatureDenominator, 4);
    EXPECT_TRUE (sequence.patternSlots.empty());
    EXPECT_EQ (session.getActivePlaybackTarget(), PlaybackTarget::sequence (5));
    expectCommitted (counters, retargetAndCommit);
}

// The first flag forces a commit even if nothing changed, the second lets a playing song keep the
// target. With the second alone the call succeeds without a trace; with both it commits but leaves
// the song as the target.
TEST_F (SessionPatternsTest, SelectSequenceLeavesAPlayingSongAlone)
{
    ASSERT_EQ (sequences().createSequence (""), 2);
    retarget (PlaybackTarget::song());
    // The transport has to run for this case, since the test is about a song that is playing and
    // not merely selected.
    session.startTransport();
    listener.calls.clear();
    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();

    EXPECT_TRUE (session.selectSequence (*engine, 2, false, true));
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
    expectUntouched (counters, json);

    EXPECT_TRUE (session.selectSequence (*engine, 2, true, true));
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
    expectCommitted (counters);

    // Without the flag the sequence takes over.
    listener.calls.clear();
    const auto before = SessionCounters::of (session);
    EXPECT_TRUE (session.selectSequence (*engine, 2, false, false));
    EXPECT_EQ (session.getActivePlaybackTarget(), PlaybackTarget::sequence (2));
    EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), 2);
    expectCommitted (before, retargetAndCommit);
}

// The engine is put on sequence 1 first, so that it and the session already agree and the unforced
// call has nothing to store. The forced call commits without announcing a target, because the
// target stays the same.
TEST_F (SessionPatternsTest, SelectingTheCurrentSequenceStoresOnlyWhenForced)
{
    ASSERT_TRUE (engine->selectSequencePlaybackTarget (1));
    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();

    EXPECT_TRUE (session.selectSequence (*engine, 1, false, false));
    expectUntouched (counters, json);

    EXPECT_TRUE (session.selectSequence (*engine, 1, true, false));
    expectCommitted (counters);
}

// A new sequence normally becomes the target, which adds a callback ahead of the commit. With the
// song playing and the flag set, the sequence is still created but the song stays the target.
TEST_F (SessionPatternsTest, CreateSequenceMovesTheTargetUnlessTheSongKeepsIt)
{
    int number = 0;
    const auto counters = SessionCounters::of (session);
    ASSERT_TRUE (session.createSequence (*engine, "  INTRO ", number, true));
    EXPECT_EQ (number, 2);
    EXPECT_EQ (sequences().findSequence (2)->name, "INTRO");
    EXPECT_EQ (session.getActivePlaybackTarget(), PlaybackTarget::sequence (2));
    expectCommitted (counters, retargetAndCommit);

    retarget (PlaybackTarget::song());
    session.startTransport();
    ASSERT_TRUE (session.createSequence (*engine, "", number, true));
    EXPECT_EQ (number, 3);
    EXPECT_EQ (sequences().findSequence (3)->name, "SEQUENCE 3");
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());

    // Sequences 1 to 3 exist already, so the loop fills the numbers up to 99, the highest
    // possible. The next creation fails, sets the output number to 0 and announces nothing.
    for (int n = 4; n <= 99; ++n)
        ASSERT_EQ (sequences().createSequence (""), n);
    listener.calls.clear();
    EXPECT_FALSE (session.createSequence (*engine, "", number, false));
    EXPECT_EQ (number, 0);
    EXPECT_TRUE (listener.calls.empty());
}

// An untouched sequence is one with its default name and default content. VERSE fails by name, and
// sequence 3 by a tempo of 121 although it has no clips, so the copy goes into 4. Its clips come
// from the source, but its name stays the default and not CHORUS.
TEST_F (SessionPatternsTest, DuplicateSequenceFillsAnUntouchedDefaultSequenceFirst)
{
    ASSERT_EQ (sequences().createSequence ("VERSE"), 2);
    ASSERT_EQ (sequences().createSequence (""), 3);
    ASSERT_EQ (sequences().createSequence (""), 4);
    ASSERT_TRUE (sequences().setSequenceTempo (3, 121.0));
    ASSERT_TRUE (sequences().addPatternSlot (patterns(), 1, 0, patternId, 0));
    ASSERT_TRUE (sequences().renameSequence (1, "CHORUS"));
    const auto counters = SessionCounters::of (session);

    int copy = 0;
    ASSERT_TRUE (session.duplicateSequence (*engine, 1, copy));

    EXPECT_EQ (copy, 4);
    const auto& filled = *sequences().findSequence (4);
    EXPECT_EQ (filled.name, "SEQUENCE 4");
    EXPECT_EQ (filled.patternSlots, sequences().findSequence (1)->patternSlots);
    EXPECT_EQ (session.getActivePlaybackTarget(), PlaybackTarget::sequence (4));
    EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), 4);
    expectCommitted (counters, retargetAndCommit);

    // Sequence 4 now holds a clip and no longer counts as untouched, so this copy needs a new
    // sequence.
    ASSERT_TRUE (session.duplicateSequence (*engine, 1, copy));
    EXPECT_EQ (copy, 5);
    EXPECT_EQ (sequences().findSequence (5)->name, "SEQUENCE 5");
}

// Unlike the edits of a sequence's content, a rename leaves the target on sequence 1 and gives a
// single callback. An empty name brings back the numbered default.
TEST_F (SessionPatternsTest, RenameSequenceKeepsTheTarget)
{
    ASSERT_EQ (sequences().createSequence (""), 2);
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.renameSequence (*engine, 2, " BRIDGE "));
    EXPECT_EQ (sequences().findSequence (2)->name, "BRIDGE");
    EXPECT_EQ (session.getActivePlaybackTarget(), PlaybackTarget::sequence (1));
    expectCommitted (counters);

    EXPECT_TRUE (session.renameSequence (*engine, 2, ""));
    EXPECT_EQ (sequences().findSequence (2)->name, "SEQUENCE 2");
}

// Announces without storing: the listener gets the same callback as for a commit, but the
// session's counters stay as they were.
TEST_F (SessionPatternsTest, NotifySequencerStateChangedOnlyAnnounces)
{
    const auto counters = SessionCounters::of (session);
    session.notifySequencerStateChanged();
    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_EQ (listener.calls, oneCommit);
}
