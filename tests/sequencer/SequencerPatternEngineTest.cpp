/*
 * These tests pin down the contract of the pattern store: which calls are accepted, what they
 * change, and how changes are reported. The fixture owns a store with a counting listener
 * attached, and the usual test takes a snapshot, calls the store, then checks for either exactly
 * one revision step with one notification or no difference at all. Ids come from counters that are
 * part of the snapshot, so a refused call may not use one up. Many expected numbers follow from 96
 * ticks per quarter note, which makes a new pattern of two 4/4 bars 768 ticks long.
 */
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qo::sequencer;

namespace sequencer_pattern_engine_test
{
// Counts notifications without resetting, so tests compare the count with an earlier snapshot
// instead of expecting an absolute number.
struct SequencerPatternEngineCountingListener : SequencerPatternEngine::Listener
{
    void patternEngineChanged() override { ++calls; }
    int calls = 0;
};

// Builds settings in which only the length is chosen. The remaining fields keep their defaults,
// which addEvent accepts, and a length of 0 makes addEvent use one step of the pattern's timing.
PhraseEventSettings note (Tick lengthTicks = 0)
{
    PhraseEventSettings settings;
    settings.lengthTicks = lengthTicks;
    return settings;
}

/** A store with a listener attached, and a check that an operation left everything alone. */
class SequencerPatternEngineTest : public ::testing::Test
{
protected:
    // The body runs after both members are constructed, so the store receives the address of a
    // live listener. GoogleTest builds a new fixture for each test, which is why tests can expect
    // literal ids starting at 1.
    SequencerPatternEngineTest() { store.setListener (&listener); }

    // Everything a refused or ineffective call must leave alone. The patterns are held by value,
    // so later edits in the store do not reach the snapshot, and the three id counters reveal a
    // call that drew an id before failing.
    struct Snapshot
    {
        std::vector<Pattern> patterns;
        std::uint64_t revision, nextPatternId, nextPhraseId, nextEventId;
        int listenerCalls;
    };

    Snapshot snapshot() const
    {
        // The values are matched to the Snapshot members by position. Four neighbours have the
        // same type, so a swapped pair would still compile and compare the wrong counters.
        return {store.patterns(),     store.revision(),    store.nextPatternId(),
                store.nextPhraseId(), store.nextEventId(), listener.calls};
    }

    // Compares absolute values, so several refused calls in a row can share one snapshot: if any
    // of them changes something, the final comparison shows it.
    void expectUntouched (const Snapshot& before) const
    {
        EXPECT_EQ (store.patterns(), before.patterns);
        EXPECT_EQ (store.revision(), before.revision);
        EXPECT_EQ (store.nextPatternId(), before.nextPatternId);
        EXPECT_EQ (store.nextPhraseId(), before.nextPhraseId);
        EXPECT_EQ (store.nextEventId(), before.nextEventId);
        EXPECT_EQ (listener.calls, before.listenerCalls);
    }

    /** Expects exactly one revision step and one listener call since the snapshot. */
    void expectOneChange (const Snapshot& before) const
    {
        // Both numbers must move by exactly 1, so only one effective call may lie between the
        // snapshot and this check. A call that edits several things at once, such as creating a
        // phrase together with its first event, still has to count as one change.
        EXPECT_EQ (store.revision(), before.revision + 1);
        EXPECT_EQ (listener.calls, before.listenerCalls + 1);
    }

    // Call this only with an id the store currently holds, because the result is dereferenced
    // directly after the check and EXPECT_NE does not end the function.
    const Pattern& pattern (std::uint64_t id) const
    {
        const auto* p = store.findPattern (id);
        EXPECT_NE (p, nullptr);
        return *p;
    }

    std::vector<Tick> starts (std::uint64_t patternId, int pad) const
    {
        std::vector<Tick> result;

        if (const auto* phrase = store.findPadPhrase (patternId, pad))
            for (const auto& e : phrase->events)
                result.push_back (e.startTick);

        return result;
    }

    SequencerPatternEngine store;
    SequencerPatternEngineCountingListener listener;
};
} // namespace sequencer_pattern_engine_test

using namespace sequencer_pattern_engine_test;

//==============================================================================
TEST_F (SequencerPatternEngineTest, FirstIdsAreOneAndClearingKeepsTheCounters)
{
    // Patterns, phrases and events are numbered by separate counters, so the first of each gets id
    // 1. The phrase for pad 3 is created by addEvent itself.
    const auto patternId = store.createPattern (0, "A");
    const auto eventId = store.addEvent (patternId, 3, 0, note());

    EXPECT_EQ (patternId, 1u);
    EXPECT_EQ (eventId, 1u);
    EXPECT_EQ (store.findPadPhrase (patternId, 3)->phraseId, 1u);

    // Clearing empties the list but must not rewind the counters. Otherwise an id kept from before
    // the clear could suddenly refer to a different pattern, phrase or event.
    store.clearPatterns();
    EXPECT_EQ (store.patternCount(), 0);

    const auto secondPattern = store.createPattern (0, "B");
    EXPECT_EQ (secondPattern, 2u);
    EXPECT_EQ (store.addEvent (secondPattern, 3, 0, note()), 2u);
    EXPECT_EQ (store.findPadPhrase (secondPattern, 3)->phraseId, 2u);

    // Removing the newest pattern does not free its id either: after id 2 is gone the next pattern
    // gets 3.
    EXPECT_TRUE (store.removePattern (secondPattern));
    EXPECT_EQ (store.createPattern (0, "C"), 3u);
}

TEST_F (SequencerPatternEngineTest, ClearingAnEmptyStoreIsNoChange)
{
    // An operation with nothing to do must not step the revision or wake the listener.
    const auto before = snapshot();
    store.clearPatterns();
    expectUntouched (before);
}

TEST_F (SequencerPatternEngineTest, CreatePatternHasTheDefaultsAndRefusesBadGroups)
{
    const auto before = snapshot();
    // Group 7 is the highest valid index. Groups run from 0 to 7 and hold 16 pads each, which
    // gives the global pad range 0 to 127.
    const auto id = store.createPattern (7, "DRUMS");
    expectOneChange (before);

    const auto& p = pattern (id);
    EXPECT_EQ (p.groupIndex, 7);
    EXPECT_EQ (p.name, "DRUMS");
    EXPECT_EQ (p.bars, 2);
    EXPECT_EQ (p.signatureNumerator, 4);
    EXPECT_EQ (p.signatureDenominator, 4);
    EXPECT_EQ (p.timing, 4);
    EXPECT_EQ (p.swingPercent, 50);
    EXPECT_EQ (p.humanizePercent, 0);
    EXPECT_EQ (p.probabilityPercent, 0);
    EXPECT_TRUE (p.padPhrases.empty());
    // Two bars of four quarters at 96 ticks each: 2 * 4 * 96 = 768.
    EXPECT_EQ (p.lengthTicks(), 768);

    // Creation reports failure through id 0, which is never a real id because numbering starts at
    // 1. A refused creation must not consume a pattern id.
    for (int group : {-1, 8, 255})
    {
        const auto untouched = snapshot();
        EXPECT_EQ (store.createPattern (group, "X"), 0u);
        expectUntouched (untouched);
    }
}

TEST_F (SequencerPatternEngineTest, RemovePatternKeepsTheOrderOfTheRest)
{
    const auto a = store.createPattern (0, "A");
    const auto b = store.createPattern (1, "B");
    const auto c = store.createPattern (0, "C");

    const auto before = snapshot();
    EXPECT_TRUE (store.removePattern (b));
    expectOneChange (before);
    // Removal closes the gap, so C moves from index 2 to index 1 while keeping its id. Indices are
    // therefore valid only until the list changes; ids last longer.
    EXPECT_EQ (store.patternIdAt (0), a);
    EXPECT_EQ (store.patternIdAt (1), c);

    // Three kinds of miss: the reserved id 0, an id that was valid until the removal above, and an
    // id that was not handed out.
    for (std::uint64_t missing : {std::uint64_t{0}, b, std::uint64_t{99}})
    {
        const auto untouched = snapshot();
        EXPECT_FALSE (store.removePattern (missing));
        expectUntouched (untouched);
    }
}

//==============================================================================
TEST_F (SequencerPatternEngineTest, AddEventLengthFollowsTheTimingAndStopsAtThePatternEnd)
{
    struct Case
    {
        int timing;
        Tick start, requested, expected;
    };

    // The expected length is the smaller of the wanted length and the room left before tick 768.
    // Start 100 with a request of 5000 leaves 768 - 100 = 668, and the last tick, 767, still has
    // room for a length of 1.
    const Case cases[] = {
        {4, 0, 0, 24},   // 0 asks for one 1/16 step
        {0, 0, 0, 96},   // one 1/4 step
        {8, 0, 0, 24},   // "NO" steps like 1/16
        {4, 760, 96, 8}, // cut at the end of the 768-tick pattern
        {0, 760, 0, 8},  // one step, also cut
        {4, 100, 5000, 668}, {4, 767, 1, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "timing " << c.timing << " start " << c.start << " length " << c.requested);
        // A new pattern per row keeps the rows independent, so the event added below is the only
        // one on its pad and front() is certain to return it.
        const auto id = store.createPattern (0, "");
        ASSERT_TRUE (store.setPatternTiming (id, c.timing));

        const auto eventId = store.addEvent (id, 0, c.start, note (c.requested));
        // ASSERT rather than EXPECT, because after a refused event there would be no phrase to
        // dereference below.
        ASSERT_NE (eventId, 0u);

        const auto& event = store.findPadPhrase (id, 0)->events.front();
        EXPECT_EQ (event.eventId, eventId);
        EXPECT_EQ (event.startTick, c.start);
        EXPECT_EQ (event.lengthTicks, c.expected);
    }
}

TEST_F (SequencerPatternEngineTest, AddEventStoresTheSettingsAndNotifiesOnce)
{
    const auto id = store.createPattern (2, "");
    PhraseEventSettings settings;
    settings.velocity = 90;
    settings.key = 64;
    settings.lengthTicks = 30;
    settings.nudgePercent = -12;
    settings.panPercent = 55;
    settings.sliceNumber = 7;

    const auto before = snapshot();
    // Pad 35 lies in group 2, which covers pads 32 to 47. The call creates the phrase as well as
    // the event, yet counts as a single change.
    const auto eventId = store.addEvent (id, 35, 48, settings);
    expectOneChange (before);

    const auto* phrase = store.findPadPhrase (id, 35);
    ASSERT_NE (phrase, nullptr);
    EXPECT_EQ (phrase->globalPadIndex, 35);
    EXPECT_EQ (phrase->probabilityPercent, 0);
    ASSERT_EQ (phrase->events.size(), 1u);

    // Positional initialisation: id, start, length, velocity, nudge, key, pan, slice. Comparing
    // whole events catches two settings stored in each other's place.
    const PhraseEvent expected{eventId, 48, 30, 90, -12, 64, 55, 7};
    EXPECT_EQ (phrase->events.front(), expected);
}

TEST_F (SequencerPatternEngineTest, AddEventRefusesBadInput)
{
    const auto id = store.createPattern (0, "");
    // Shows that the pattern accepts events, so the refusals below come from the bad argument. Pad
    // 0 stays without a phrase, so a refused call that left an empty phrase behind would show up
    // in the snapshot comparison.
    ASSERT_NE (store.addEvent (id, 1, 0, note()), 0u);

    // One call to addEvent with a single fault. The change function edits otherwise valid
    // settings; the other members are passed on as arguments.
    struct Case
    {
        const char* what;
        std::uint64_t patternId;
        int pad;
        Tick start;
        std::function<void (PhraseEventSettings&)> change;
    };

    // Rows that test an argument still need a callable, since invoking an empty std::function
    // throws std::bad_function_call.
    const auto none = [] (PhraseEventSettings&) {};
    // The values sit just outside the accepted ranges. For a group 0 pattern the pads are 0 to 15,
    // so 16 already belongs to group 1, and the last usable start in a 768-tick pattern is 767.
    const Case cases[] = {
        {"pad of another group", id, 16, 0, none},
        {"negative pad", id, -1, 0, none},
        {"pad 128", id, 128, 0, none},
        {"velocity 0", id, 0, 0, [] (PhraseEventSettings& s) { s.velocity = 0; }},
        {"velocity 128", id, 0, 0, [] (PhraseEventSettings& s) { s.velocity = 128; }},
        {"nudge 31", id, 0, 0, [] (PhraseEventSettings& s) { s.nudgePercent = 31; }},
        {"nudge -31", id, 0, 0, [] (PhraseEventSettings& s) { s.nudgePercent = -31; }},
        {"key 128", id, 0, 0, [] (PhraseEventSettings& s) { s.key = 128; }},
        {"pan -101", id, 0, 0, [] (PhraseEventSettings& s) { s.panPercent = -101; }},
        {"pan 101", id, 0, 0, [] (PhraseEventSettings& s) { s.panPercent = 101; }},
        {"slice 65", id, 0, 0, [] (PhraseEventSettings& s) { s.sliceNumber = 65; }},
        {"negative length", id, 0, 0, [] (PhraseEventSettings& s) { s.lengthTicks = -1; }},
        {"start -1", id, 0, -1, none},
        {"start at the length", id, 0, 768, none},
        {"missing pattern", 99, 0, 0, none},
        {"pattern id 0", 0, 0, 0, none},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto settings = note();
        c.change (settings);

        const auto before = snapshot();
        EXPECT_EQ (store.addEvent (c.patternId, c.pad, c.start, settings), 0u);
        expectUntouched (before);
    }
}

TEST_F (SequencerPatternEngineTest, EightThousandOneHundredNinetyThirdEventIsRefused)
{
    const auto id = store.createPattern (0, "");

    // Spreads the events over all 16 pads, with 8192 / 16 = 512 different starts per pad. Starts 0
    // to 511 all fit into 768 ticks, so no add in the loop can fail for its position.
    for (std::size_t i = 0; i < SequencerPatternEngine::maxEventsPerPattern; ++i)
        ASSERT_NE (store.addEvent (id, static_cast<int> (i % 16), static_cast<Tick> (i / 16), note (1)), 0u);

    EXPECT_EQ (pattern (id).eventCount(), 8192u);

    const auto before = snapshot();
    // Pad 0 and start 700 are valid on their own, which leaves the event count as the reason for
    // the refusal.
    EXPECT_EQ (store.addEvent (id, 0, 700, note()), 0u);
    expectUntouched (before);

    // A copy of a full pattern is allowed: the source already respects the limit.
    std::uint64_t copyId = 0;
    EXPECT_TRUE (store.duplicatePattern (id, copyId));
    EXPECT_EQ (pattern (copyId).eventCount(), 8192u);

    // Another pattern has a limit of its own.
    EXPECT_NE (store.addEvent (store.createPattern (0, ""), 0, 0, note()), 0u);
}

TEST_F (SequencerPatternEngineTest, EventsAtTheSameStartAreOrderedByTheirIds)
{
    // Events are sorted by start tick first and by id second. Here the third event starts at 0 and
    // comes first, while the two at tick 48 keep the order in which they were added.
    const auto id = store.createPattern (0, "");
    const auto first = store.addEvent (id, 0, 48, note());
    const auto second = store.addEvent (id, 0, 48, note());
    const auto third = store.addEvent (id, 0, 0, note());

    const auto& events = store.findPadPhrase (id, 0)->events;
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].eventId, third);
    EXPECT_EQ (events[1].eventId, first);
    EXPECT_EQ (events[2].eventId, second);
}

//==============================================================================
TEST_F (SequencerPatternEngineTest, RemoveEventDropsAPhraseOnlyWhenItCarriesNothing)
{
    const auto id = store.createPattern (0, "");
    const auto plain = store.addEvent (id, 0, 0, note());
    const auto kept = store.addEvent (id, 1, 0, note());
    // The probability gives pad 1's phrase something to carry besides its event, which is what
    // separates it from pad 0 below.
    ASSERT_TRUE (store.setPadPhraseProbability (id, 1, 40));

    auto before = snapshot();
    EXPECT_TRUE (store.removeEvent (id, plain));
    expectOneChange (before);
    EXPECT_EQ (store.findPadPhrase (id, 0), nullptr);

    // A phrase disappears only when it has no events and its probability is 0. Pad 1 still holds
    // 40, so the phrase outlives its last event and the setting is not lost.
    EXPECT_TRUE (store.removeEvent (id, kept));
    const auto* phrase = store.findPadPhrase (id, 1);
    ASSERT_NE (phrase, nullptr);
    EXPECT_TRUE (phrase->events.empty());
    EXPECT_EQ (phrase->probabilityPercent, 40);

    // An event already removed, the reserved id 0, and an unknown pattern. The first element
    // spells out the pair type so that the plain braces after it can be converted to it.
    for (auto [patternId, eventId] : {std::pair<std::uint64_t, std::uint64_t>{id, plain}, {id, 0}, {99, kept}})
    {
        before = snapshot();
        EXPECT_FALSE (store.removeEvent (patternId, eventId));
        expectUntouched (before);
    }
}

TEST_F (SequencerPatternEngineTest, MoveEventCutsTheLengthResortsAndAlwaysNotifies)
{
    const auto id = store.createPattern (0, "");
    const auto a = store.addEvent (id, 0, 0, note (96));
    const auto b = store.addEvent (id, 0, 100, note (24));

    auto before = snapshot();
    // Event a starts at 0 and is 96 long. At 700 only 768 - 700 = 68 ticks remain, so it is
    // shortened instead of refused, and it now sorts behind b at 100.
    EXPECT_TRUE (store.moveEvent (id, a, 700));
    expectOneChange (before);

    const auto& events = store.findPadPhrase (id, 0)->events;
    EXPECT_EQ (events[0].eventId, b);
    EXPECT_EQ (events[1].eventId, a);
    EXPECT_EQ (events[1].startTick, 700);
    EXPECT_EQ (events[1].lengthTicks, 68);

    before = snapshot();
    // b already starts at 100. An accepted move counts as a change even when the position stays
    // the same.
    EXPECT_TRUE (store.moveEvent (id, b, 100));
    expectOneChange (before);

    // The nearest starts outside the pattern. A bad start is refused, unlike a length that is too
    // long, which is cut.
    for (Tick badStart : {Tick{-1}, Tick{768}})
    {
        before = snapshot();
        EXPECT_FALSE (store.moveEvent (id, b, badStart));
        expectUntouched (before);
    }

    before = snapshot();
    EXPECT_FALSE (store.moveEvent (id, 0, 0));
    EXPECT_FALSE (store.moveEvent (id, 999, 0));
    EXPECT_FALSE (store.moveEvent (99, a, 0));
    expectUntouched (before);
}

TEST_F (SequencerPatternEngineTest, SetEventLengthIsCutAtThePatternEnd)
{
    const auto id = store.createPattern (0, "");
    const auto eventId = store.addEvent (id, 0, 700, note());

    auto before = snapshot();
    // From start 700 there are 68 ticks left, so a request of 500 is accepted and stored as 68.
    EXPECT_TRUE (store.setEventLength (id, eventId, 500));
    expectOneChange (before);
    EXPECT_EQ (store.findPadPhrase (id, 0)->events.front().lengthTicks, 68);

    EXPECT_TRUE (store.setEventLength (id, eventId, 10));
    EXPECT_EQ (store.findPadPhrase (id, 0)->events.front().lengthTicks, 10);

    before = snapshot();
    // Zero is refused here, although addEvent takes a length of 0 as a request for one step.
    EXPECT_FALSE (store.setEventLength (id, eventId, 0));
    EXPECT_FALSE (store.setEventLength (id, eventId, -5));
    EXPECT_FALSE (store.setEventLength (id, 0, 10));
    EXPECT_FALSE (store.setEventLength (99, eventId, 10));
    expectUntouched (before);
}

TEST_F (SequencerPatternEngineTest, EventSettersStoreEvenAnUnchangedValueAndRefuseOutOfRange)
{
    using Setter = bool (SequencerPatternEngine::*) (std::uint64_t, std::uint64_t, std::int32_t);

    // One row per event setter: its inclusive limits and a reader for the field it writes, so a
    // single loop can hold all five setters to the same rules.
    struct Range
    {
        const char* what;
        // A pointer to member function. The shared signature takes a 32-bit value, so a bad input
        // such as 128 or -101 reaches the setter without being narrowed first.
        Setter setter;
        std::int32_t low, high;
        std::function<int (const PhraseEvent&)> read;
    };

    const Range ranges[] = {
        {"velocity", &SequencerPatternEngine::setEventVelocity, 1, 127,
         [] (const PhraseEvent& e) { return int (e.velocity); }},
        {"key", &SequencerPatternEngine::setEventKey, 0, 127, [] (const PhraseEvent& e) { return int (e.key); }},
        {"nudge", &SequencerPatternEngine::setEventNudge, -30, 30,
         [] (const PhraseEvent& e) { return int (e.nudgePercent); }},
        {"pan", &SequencerPatternEngine::setEventPan, -100, 100,
         [] (const PhraseEvent& e) { return int (e.panPercent); }},
        {"slice", &SequencerPatternEngine::setEventSlice, 0, 64,
         [] (const PhraseEvent& e) { return int (e.sliceNumber); }},
    };

    const auto id = store.createPattern (0, "");
    const auto eventId = store.addEvent (id, 0, 0, note());
    // Looks the event up again on each call and returns a copy, so no reference into the store is
    // kept across a setter call.
    const auto event = [&] { return store.findPadPhrase (id, 0)->events.front(); };

    for (const auto& r : ranges)
    {
        SCOPED_TRACE (r.what);

        for (auto value : {r.low, r.high})
        {
            auto before = snapshot();
            // The brackets around store.*r.setter are required, because a function call binds
            // tighter than the .* operator.
            EXPECT_TRUE ((store.*r.setter) (id, eventId, value));
            expectOneChange (before);
            EXPECT_EQ (r.read (event()), value);

            // The same value again is still a change.
            before = snapshot();
            EXPECT_TRUE ((store.*r.setter) (id, eventId, value));
            expectOneChange (before);
        }

        // The closest values on either side of the range, for example 0 and 128 for velocity or -1
        // and 65 for slice.
        for (auto bad : {r.low - 1, r.high + 1})
        {
            const auto before = snapshot();
            EXPECT_FALSE ((store.*r.setter) (id, eventId, bad));
            expectUntouched (before);
        }

        const auto before = snapshot();
        EXPECT_FALSE ((store.*r.setter) (id, 0, r.low));
        EXPECT_FALSE ((store.*r.setter) (id, 999, r.low));
        EXPECT_FALSE ((store.*r.setter) (99, eventId, r.low));
        expectUntouched (before);
    }
}

//==============================================================================
TEST_F (SequencerPatternEngineTest, PatternSettersSkipUnchangedValuesAndRefuseOutOfRange)
{
    using Setter = bool (SequencerPatternEngine::*) (std::uint64_t, int);

    // One row per pattern setter. current must equal the value a new pattern starts with, because
    // the loop first sets exactly that value and expects nothing to happen.
    struct Range
    {
        const char* what;
        Setter setter;
        int current, low, high;
        // A pointer to data member, which lets the loop read back the field belonging to the
        // setter under test.
        std::int32_t Pattern::*field;
    };

    const Range ranges[] = {
        {"timing", &SequencerPatternEngine::setPatternTiming, 4, 0, 8, &Pattern::timing},
        {"swing", &SequencerPatternEngine::setPatternSwing, 50, 50, 75, &Pattern::swingPercent},
        {"humanize", &SequencerPatternEngine::setPatternHumanize, 0, 0, 99, &Pattern::humanizePercent},
        {"probability", &SequencerPatternEngine::setPatternProbability, 0, 0, 99, &Pattern::probabilityPercent},
    };

    const auto id = store.createPattern (0, "");
    // Tick 100 is not a multiple of the 24, 48 or 96 tick steps, so an event snapped to such a
    // grid by a timing change would be noticed.
    const auto eventId = store.addEvent (id, 0, 100, note());

    for (const auto& r : ranges)
    {
        SCOPED_TRACE (r.what);

        auto before = snapshot();
        // True means the value was accepted, not that something changed. Unlike the event setters,
        // pattern setters stay silent when the value is already stored, so callers cannot use the
        // result to detect a change.
        EXPECT_TRUE ((store.*r.setter) (id, r.current));
        expectUntouched (before);

        before = snapshot();
        EXPECT_TRUE ((store.*r.setter) (id, r.high));
        expectOneChange (before);
        EXPECT_EQ (pattern (id).*r.field, r.high);

        // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit into an
        // int before the minus sign is applied.
        for (int bad : {r.low - 1, r.high + 1, -1, -2147483647 - 1})
        {
            before = snapshot();
            EXPECT_FALSE ((store.*r.setter) (id, bad));
            expectUntouched (before);
        }

        before = snapshot();
        EXPECT_FALSE ((store.*r.setter) (99, r.low));
        expectUntouched (before);
    }

    // A timing change leaves the events where they are.
    EXPECT_EQ (store.findPadPhrase (id, 0)->events.front().startTick, 100);
    EXPECT_EQ (store.findPadPhrase (id, 0)->events.front().eventId, eventId);
}

TEST_F (SequencerPatternEngineTest, RenameAlwaysNotifies)
{
    const auto id = store.createPattern (0, "A");

    auto before = snapshot();
    // Renaming to the same name counts as a change, in contrast to the numeric pattern setters,
    // which skip equal values.
    EXPECT_TRUE (store.renamePattern (id, "A"));
    expectOneChange (before);

    EXPECT_TRUE (store.renamePattern (id, ""));
    EXPECT_EQ (pattern (id).name, "");

    before = snapshot();
    EXPECT_FALSE (store.renamePattern (99, "B"));
    expectUntouched (before);
}

TEST_F (SequencerPatternEngineTest, SetPatternBarsClampsAndTrims)
{
    // changes tells whether the stored bar count differs from the 2 bars the pattern has once its
    // signature is set.
    struct Case
    {
        int numerator, denominator, requested, stored;
        bool changes;
    };

    // Requests above 64 are lowered to 64, and requests below the signature's minimum are raised
    // to it. The minimum is 1 bar for 4/4 but 2 for 7/8, so asking for 1 bar of 7/8 succeeds and
    // stores 2.
    const Case cases[] = {
        {4, 4, 100, 64, true}, {4, 4, 2, 2, false},
        {4, 4, 1, 1, true},    {7, 8, 1, 2, false}, // already 2 bars: the minimum of 7/8
        {5, 4, 3, 3, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.numerator << "/" << c.denominator << " bars " << c.requested);
        const auto id = store.createPattern (0, "");
        // The signature goes first because it decides the minimum bar count, and it stays outside
        // the snapshot so that only the bar change is counted.
        ASSERT_TRUE (store.setPatternSignature (id, c.numerator, c.denominator));

        const auto before = snapshot();
        EXPECT_TRUE (store.setPatternBars (id, c.requested));
        EXPECT_EQ (pattern (id).bars, c.stored);

        if (c.changes)
            expectOneChange (before);
        else
            expectUntouched (before);
    }

    const auto id = store.createPattern (0, "");
    const auto before = snapshot();
    // Zero and negative counts are refused rather than clamped to the minimum.
    EXPECT_FALSE (store.setPatternBars (id, 0));
    EXPECT_FALSE (store.setPatternBars (id, -4));
    EXPECT_FALSE (store.setPatternBars (99, 2));
    expectUntouched (before);
}

TEST_F (SequencerPatternEngineTest, ShorteningDropsEventsBeyondTheEndAndCutsThoseThatCrossIt)
{
    const auto id = store.createPattern (0, "");
    const auto inside = store.addEvent (id, 0, 0, note (24));
    const auto crossing = store.addEvent (id, 0, 300, note (200));
    store.addEvent (id, 0, 500, note (24));
    store.addEvent (id, 1, 400, note (24));

    // One 4/4 bar is 384 ticks. The event from 300 to 500 crosses that end and is cut to 384 - 300
    // = 84, while those starting at 400 and 500 lie beyond it and are dropped.
    ASSERT_TRUE (store.setPatternBars (id, 1));

    const auto& events = store.findPadPhrase (id, 0)->events;
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].eventId, inside);
    EXPECT_EQ (events[0].lengthTicks, 24);
    EXPECT_EQ (events[1].eventId, crossing);
    EXPECT_EQ (events[1].lengthTicks, 84);

    // Pad 1 lost its only event and carries nothing any more.
    EXPECT_EQ (store.findPadPhrase (id, 1), nullptr);
}

TEST_F (SequencerPatternEngineTest, SetPatternSignatureRaisesBarsToTheMinimum)
{
    const auto id = store.createPattern (0, "");
    // Starting from a single bar makes it visible that 5/4, whose minimum is 2 bars, has to raise
    // the count.
    ASSERT_TRUE (store.setPatternBars (id, 1));

    auto before = snapshot();
    EXPECT_TRUE (store.setPatternSignature (id, 4, 4));
    expectUntouched (before);

    before = snapshot();
    // Signature and bar count change together but are reported once. Five quarters make a bar of
    // 480 ticks, and two bars give 960.
    EXPECT_TRUE (store.setPatternSignature (id, 5, 4));
    expectOneChange (before);
    EXPECT_EQ (pattern (id).bars, 2);
    EXPECT_EQ (pattern (id).lengthTicks(), 960);

    // 3/4 shortens the pattern: an event past the new end goes.
    ASSERT_NE (store.addEvent (id, 0, 900, note()), 0u);
    // Two bars of 3/4 are 2 * 288 = 576 ticks, so the event at 900 is dropped, and its phrase goes
    // too because it carries nothing else.
    EXPECT_TRUE (store.setPatternSignature (id, 3, 4));
    EXPECT_EQ (pattern (id).bars, 2);
    EXPECT_EQ (store.findPadPhrase (id, 0), nullptr);

    before = snapshot();
    EXPECT_FALSE (store.setPatternSignature (id, 5, 8));
    EXPECT_FALSE (store.setPatternSignature (id, 2, 4));
    EXPECT_FALSE (store.setPatternSignature (99, 4, 4));
    expectUntouched (before);
}

TEST_F (SequencerPatternEngineTest, SetPatternGroupOnlyWhileThePatternHasNoPhrase)
{
    const auto id = store.createPattern (0, "");

    auto before = snapshot();
    EXPECT_TRUE (store.setPatternGroup (id, 0));
    expectUntouched (before);

    before = snapshot();
    EXPECT_TRUE (store.setPatternGroup (id, 3));
    expectOneChange (before);
    EXPECT_EQ (pattern (id).groupIndex, 3);

    // A phrase without events but with a probability still pins the group.
    ASSERT_TRUE (store.setPadPhraseProbability (id, 48, 40));

    before = snapshot();
    // Group 4 is a valid index, so the refusal comes from the phrase. Its pad 48 belongs to group
    // 3, and moving the pattern would leave the phrase on a pad outside the pattern's group.
    EXPECT_FALSE (store.setPatternGroup (id, 4));
    EXPECT_FALSE (store.setPatternGroup (id, 8));
    EXPECT_FALSE (store.setPatternGroup (id, -1));
    EXPECT_FALSE (store.setPatternGroup (99, 1));
    expectUntouched (before);
}

//==============================================================================
TEST_F (SequencerPatternEngineTest, DoublePatternRepeatsTheEventsOneLengthLater)
{
    const auto id = store.createPattern (0, "");
    const auto first = store.addEvent (id, 0, 0, note (24));
    // Ends exactly at 700 + 68 = 768, so neither the event nor its copy has to be cut.
    const auto second = store.addEvent (id, 0, 700, note (68));

    const auto before = snapshot();
    EXPECT_TRUE (store.doublePattern (id));
    expectOneChange (before);

    const auto& p = pattern (id);
    EXPECT_EQ (p.bars, 4);

    // Copies are placed 768 ticks, the old length, after their sources: 0 becomes 768 and 700
    // becomes 1468. The originals keep ids 1 and 2, and the copies receive 3 and 4.
    const auto& events = p.padPhrases.front().events;
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].eventId, first);
    EXPECT_EQ (events[1].eventId, second);
    EXPECT_EQ (events[2].startTick, 768);
    EXPECT_EQ (events[2].lengthTicks, 24);
    EXPECT_EQ (events[3].startTick, 1468);
    EXPECT_EQ (events[3].lengthTicks, 68);
    EXPECT_EQ (events[2].eventId, 3u);
    EXPECT_EQ (events[3].eventId, 4u);
}

TEST_F (SequencerPatternEngineTest, DoublePatternRefusesOtherBarCounts)
{
    struct Case
    {
        int bars;
        bool doubles;
    };

    // Only 1, 2, 4 and 8 bars can be doubled. 16 bars are refused although setPatternBars would
    // accept 32.
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {4, true}, {8, true}, {16, false}, {64, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bars << " bars");
        const auto id = store.createPattern (0, "");
        ASSERT_TRUE (store.setPatternBars (id, c.bars));
        store.addEvent (id, 0, 0, note());

        const auto before = snapshot();
        EXPECT_EQ (store.doublePattern (id), c.doubles);

        if (c.doubles)
            EXPECT_EQ (pattern (id).bars, 2 * c.bars);
        else
            expectUntouched (before);
    }

    const auto before = snapshot();
    EXPECT_FALSE (store.doublePattern (99));
    expectUntouched (before);
}

TEST_F (SequencerPatternEngineTest, DoublePatternRefusesWhenTheCopiesWouldPassTheEventLimit)
{
    const auto id = store.createPattern (0, "");

    // 4097 events would become 8194, two more than the limit of 8192. The refusal must come before
    // any copy is made, or the snapshot check would find extra events or used ids.
    for (int i = 0; i < 4097; ++i)
        ASSERT_NE (store.addEvent (id, i % 16, i / 16, note (1)), 0u);

    auto before = snapshot();
    EXPECT_FALSE (store.doublePattern (id));
    expectUntouched (before);

    // With 4096 events the doubled pattern holds exactly 8192, which is still allowed.
    ASSERT_TRUE (store.removeEvent (id, store.findPadPhrase (id, 0)->events.front().eventId));
    EXPECT_TRUE (store.doublePattern (id));
    EXPECT_EQ (pattern (id).eventCount(), 8192u);
}

TEST_F (SequencerPatternEngineTest, DuplicatePatternCopiesEverythingWithFreshIds)
{
    const auto id = store.createPattern (5, "VERSE");
    ASSERT_TRUE (store.setPatternSwing (id, 60));
    // Pad 81 is used before pad 80 on purpose: phrases stay in the order of their creation, not in
    // pad order. The copy must keep that order, which is why its first phrase has the two events
    // of pad 81.
    store.addEvent (id, 81, 0, note());
    store.addEvent (id, 80, 24, note());
    store.addEvent (id, 81, 48, note());
    ASSERT_TRUE (store.setPadPhraseProbability (id, 90, 30));
    // Takes pattern id 2 and index 1, so the checks below can tell a copy appended to the end from
    // one inserted next to its source.
    store.createPattern (0, "OTHER");

    std::uint64_t copyId = 0;
    const auto before = snapshot();
    EXPECT_TRUE (store.duplicatePattern (id, copyId));
    expectOneChange (before);

    EXPECT_EQ (copyId, 3u);
    EXPECT_EQ (store.patternIdAt (2), copyId);

    const auto& source = pattern (id);
    const auto& copy = pattern (copyId);
    EXPECT_EQ (copy.groupIndex, 5);
    EXPECT_EQ (copy.name, "VERSE");
    EXPECT_EQ (copy.swingPercent, 60);
    ASSERT_EQ (copy.padPhrases.size(), 3u);

    // Phrase ids 4, 5, 6 in phrase order; event ids 4, 5, 6 in phrase and event order.
    const std::uint64_t phraseIds[] = {4, 5, 6};
    // An empty inner list stands for pad 90, whose phrase has only a probability. It is copied
    // like the others and uses up a phrase id but no event id.
    const std::vector<std::vector<std::uint64_t>> eventIds = {{4, 5}, {6}, {}};

    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (copy.padPhrases[i].phraseId, phraseIds[i]);
        EXPECT_EQ (copy.padPhrases[i].globalPadIndex, source.padPhrases[i].globalPadIndex);
        EXPECT_EQ (copy.padPhrases[i].probabilityPercent, source.padPhrases[i].probabilityPercent);
        ASSERT_EQ (copy.padPhrases[i].events.size(), eventIds[i].size());

        for (std::size_t e = 0; e < eventIds[i].size(); ++e)
        {
            EXPECT_EQ (copy.padPhrases[i].events[e].eventId, eventIds[i][e]);
            EXPECT_EQ (copy.padPhrases[i].events[e].startTick, source.padPhrases[i].events[e].startTick);
        }
    }

    // A value that is neither 0 nor an existing id proves that a failed call overwrites the output
    // with 0 instead of leaving it as it was.
    copyId = 77;
    const auto untouched = snapshot();
    EXPECT_FALSE (store.duplicatePattern (99, copyId));
    EXPECT_EQ (copyId, 0u);
    expectUntouched (untouched);
}

TEST_F (SequencerPatternEngineTest, CopyPatternIntoKeepsTheTargetsIdAndPlace)
{
    const auto target = store.createPattern (0, "TARGET");
    const auto source = store.createPattern (3, "SOURCE");
    ASSERT_TRUE (store.setPatternBars (source, 4));
    ASSERT_TRUE (store.setPatternHumanize (source, 20));
    // Tick 1000 fits only because the source has 4 bars, or 1536 ticks. In the target's original
    // 768 ticks the event would be out of range, so the length has to be copied along with the
    // events.
    store.addEvent (source, 50, 1000, note());
    // Gives the target a phrase in group 0. setPatternGroup would refuse a new group in this
    // state, but copying replaces the phrases together with the group, so nothing is left on a
    // foreign pad.
    store.addEvent (target, 0, 0, note());

    auto before = snapshot();
    EXPECT_TRUE (store.copyPatternInto (source, target, ""));
    expectOneChange (before);

    const auto& copied = pattern (target);
    EXPECT_EQ (store.patternIdAt (0), target);
    EXPECT_EQ (copied.groupIndex, 3);
    EXPECT_EQ (copied.name, "SOURCE");
    EXPECT_EQ (copied.bars, 4);
    EXPECT_EQ (copied.humanizePercent, 20);
    ASSERT_EQ (copied.padPhrases.size(), 1u);
    EXPECT_EQ (copied.padPhrases[0].globalPadIndex, 50);
    // Phrases and events get fresh ids, so an id keeps pointing to one object even though source
    // and target now have equal content.
    EXPECT_NE (copied.padPhrases[0].phraseId, pattern (source).padPhrases[0].phraseId);
    EXPECT_NE (copied.padPhrases[0].events[0].eventId, pattern (source).padPhrases[0].events[0].eventId);
    EXPECT_EQ (copied.padPhrases[0].events[0].startTick, 1000);

    EXPECT_TRUE (store.copyPatternInto (source, target, "NEW NAME"));
    EXPECT_EQ (pattern (target).name, "NEW NAME");

    before = snapshot();
    // Copying a pattern onto itself is refused, as are unknown sources and targets.
    EXPECT_FALSE (store.copyPatternInto (source, source, "X"));
    EXPECT_FALSE (store.copyPatternInto (99, target, "X"));
    EXPECT_FALSE (store.copyPatternInto (source, 99, "X"));
    expectUntouched (before);
}

//==============================================================================
TEST_F (SequencerPatternEngineTest, PadPhraseProbabilityCreatesAndRemovesPhrases)
{
    const auto id = store.createPattern (1, "");

    auto before = snapshot();
    // A pad without a phrase already counts as probability 0, so the call succeeds without
    // creating an empty phrase.
    EXPECT_TRUE (store.setPadPhraseProbability (id, 20, 0));
    expectUntouched (before);

    before = snapshot();
    EXPECT_TRUE (store.setPadPhraseProbability (id, 20, 40));
    expectOneChange (before);
    ASSERT_NE (store.findPadPhrase (id, 20), nullptr);
    EXPECT_EQ (store.findPadPhrase (id, 20)->probabilityPercent, 40);
    EXPECT_TRUE (store.findPadPhrase (id, 20)->events.empty());

    before = snapshot();
    EXPECT_TRUE (store.setPadPhraseProbability (id, 20, 40));
    expectUntouched (before);

    before = snapshot();
    // Back at 0 with no events the phrase carries nothing, so it is removed in the same change.
    EXPECT_TRUE (store.setPadPhraseProbability (id, 20, 0));
    expectOneChange (before);
    EXPECT_EQ (store.findPadPhrase (id, 20), nullptr);

    // With events the phrase stays at probability 0.
    store.addEvent (id, 21, 0, note());
    ASSERT_TRUE (store.setPadPhraseProbability (id, 21, 10));
    ASSERT_TRUE (store.setPadPhraseProbability (id, 21, 0));
    EXPECT_NE (store.findPadPhrase (id, 21), nullptr);

    before = snapshot();
    EXPECT_FALSE (store.setPadPhraseProbability (id, 0, 10)); // another group
    EXPECT_FALSE (store.setPadPhraseProbability (id, 128, 10));
    EXPECT_FALSE (store.setPadPhraseProbability (id, -1, 10));
    // The accepted range is 0 to 99, so 100 is the first value refused at the top. The pads for
    // this group 1 pattern are 16 to 31.
    EXPECT_FALSE (store.setPadPhraseProbability (id, 20, 100));
    EXPECT_FALSE (store.setPadPhraseProbability (id, 20, -1));
    EXPECT_FALSE (store.setPadPhraseProbability (99, 20, 10));
    expectUntouched (before);
}

TEST_F (SequencerPatternEngineTest, RemovePadPhraseAndClearPatternEvents)
{
    const auto id = store.createPattern (0, "");
    store.addEvent (id, 2, 0, note());
    store.addEvent (id, 2, 24, note());
    store.addEvent (id, 3, 0, note());

    auto before = snapshot();
    // Removes the phrase with both of its events as a single change.
    EXPECT_TRUE (store.removePadPhrase (id, 2));
    expectOneChange (before);
    EXPECT_EQ (store.findPadPhrase (id, 2), nullptr);

    before = snapshot();
    // Unlike clearing, removing a phrase that is not there reports false. The same answer covers a
    // pad already emptied, a pad of another group, a pad outside 0 to 127 and an unknown pattern.
    EXPECT_FALSE (store.removePadPhrase (id, 2));
    EXPECT_FALSE (store.removePadPhrase (id, 16));
    EXPECT_FALSE (store.removePadPhrase (id, 128));
    EXPECT_FALSE (store.removePadPhrase (99, 3));
    expectUntouched (before);

    before = snapshot();
    EXPECT_TRUE (store.clearPatternEvents (id));
    expectOneChange (before);
    EXPECT_TRUE (pattern (id).padPhrases.empty());

    before = snapshot();
    // The pattern exists, so the call succeeds even though there is nothing to clear. False is
    // kept for an unknown pattern.
    EXPECT_TRUE (store.clearPatternEvents (id));
    expectUntouched (before);
    EXPECT_FALSE (store.clearPatternEvents (99));
    expectUntouched (before);
}

//==============================================================================
TEST_F (SequencerPatternEngineTest, ListQueries)
{
    // Two patterns share group 2 with one of group 0 between them, so the position in the whole
    // list and the position within the group differ for c: 2 against 1.
    const auto a = store.createPattern (2, "");
    const auto b = store.createPattern (0, "");
    const auto c = store.createPattern (2, "");

    EXPECT_EQ (store.patternCount(), 3);
    EXPECT_EQ (store.patternIdAt (0), a);
    EXPECT_EQ (store.patternIdAt (2), c);
    // Id lookups report a miss as 0, including for a negative index or an invalid group.
    EXPECT_EQ (store.patternIdAt (3), 0u);
    EXPECT_EQ (store.patternIdAt (-1), 0u);

    EXPECT_EQ (store.patternCountInGroup (2), 2);
    EXPECT_EQ (store.patternCountInGroup (0), 1);
    EXPECT_EQ (store.patternCountInGroup (1), 0);
    EXPECT_EQ (store.patternCountInGroup (8), 0);

    EXPECT_EQ (store.patternIdInGroupAt (2, 0), a);
    EXPECT_EQ (store.patternIdInGroupAt (2, 1), c);
    EXPECT_EQ (store.patternIdInGroupAt (2, 2), 0u);
    EXPECT_EQ (store.patternIdInGroupAt (2, -1), 0u);
    EXPECT_EQ (store.patternIdInGroupAt (0, 0), b);
    EXPECT_EQ (store.patternIdInGroupAt (-1, 0), 0u);

    EXPECT_EQ (store.indexWithinGroup (a), 0);
    EXPECT_EQ (store.indexWithinGroup (c), 1) << "b of another group lies between them";
    EXPECT_EQ (store.indexWithinGroup (b), 0);
    // A miss is -1 here, because 0 is the valid index of a group's first pattern.
    EXPECT_EQ (store.indexWithinGroup (42), -1);

    EXPECT_TRUE (store.containsPattern (b));
    EXPECT_FALSE (store.containsPattern (0));
    EXPECT_EQ (store.findPattern (42), nullptr);
}

TEST_F (SequencerPatternEngineTest, StepQueries)
{
    const auto id = store.createPattern (1, "");
    ASSERT_TRUE (store.setPatternTiming (id, 2)); // 1/8: 16 steps of 48 ticks
    const auto onStep = store.addEvent (id, 17, 96, note());
    store.addEvent (id, 18, 145, note()); // one tick after step 3

    EXPECT_EQ (store.patternLengthTicks (id), 768);
    EXPECT_EQ (store.patternStepCount (id), 16);
    EXPECT_EQ (store.patternLengthTicks (99), 0);
    EXPECT_EQ (store.patternStepCount (99), 0);

    EXPECT_EQ (store.stepStartTick (id, 15), 720);
    // A step out of range gives 0, which is also the true start of step 0. Callers that need to
    // tell them apart have to check the step against patternStepCount first.
    EXPECT_EQ (store.stepStartTick (id, 16), 0);
    EXPECT_EQ (store.stepStartTick (id, -1), 0);

    // Step 2 starts at 2 * 48 = 96, exactly where the event lies. The lookup needs an exact match:
    // step 3 starts at 144, so the event at 145 on pad 18 is not found there.
    EXPECT_EQ (store.eventIdAtStep (id, 17, 2), onStep);
    EXPECT_EQ (store.eventIdAtStep (id, 18, 3), 0u);
    EXPECT_EQ (store.eventIdAtStep (id, 17, 3), 0u);
    EXPECT_EQ (store.eventIdAtStep (id, 17, 16), 0u);
    EXPECT_EQ (store.eventIdAtStep (id, 1, 2), 0u);
    EXPECT_EQ (store.eventIdAtStep (99, 17, 2), 0u);

    const auto* phrase = store.findPadPhrase (id, 17);
    ASSERT_NE (phrase, nullptr);
    EXPECT_EQ (store.findPadPhraseById (id, phrase->phraseId), phrase);
    EXPECT_EQ (store.findPadPhraseById (id, 0), nullptr);
    EXPECT_EQ (store.findPadPhrase (id, 1), nullptr);
    EXPECT_EQ (store.findPadPhrase (id, 200), nullptr);
}

TEST_F (SequencerPatternEngineTest, WithoutAListenerChangesStillCountAndNothingIsCalled)
{
    // Undoes what the fixture's constructor set up. The two calls below must still raise the
    // revision to 2, since counting changes does not depend on a listener.
    store.setListener (nullptr);
    const auto id = store.createPattern (0, "");
    store.addEvent (id, 0, 0, note());

    EXPECT_EQ (store.revision(), 2u);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (store.getListener(), nullptr);
}

TEST_F (SequencerPatternEngineTest, BarsNeededBySequenceMeasuresPatternsInTheSequencesBars)
{
    const auto sevenEight = store.createPattern (0, "");
    ASSERT_TRUE (store.setPatternSignature (sevenEight, 7, 8));
    const auto fourBars = store.createPattern (1, "");
    ASSERT_TRUE (store.setPatternBars (fourBars, 4));

    Sequence sequence;
    // A sequence without any pattern still needs one bar.
    EXPECT_EQ (store.barsNeededBySequence (sequence), 1);

    // The pattern has 2 bars, and each is measured with the sequence's bar of 384 ticks instead of
    // its own 336, which gives 768 ticks or 2 bars.
    sequence.patternSlots = {{0, sevenEight, 0}};
    EXPECT_EQ (store.barsNeededBySequence (sequence), 2);

    // Starts at 768 and lasts 4 * 384 = 1536 ticks, so it ends at 2304, which is 6 bars. The slot
    // that ends last decides the result.
    sequence.patternSlots.push_back ({1, fourBars, 768});
    EXPECT_EQ (store.barsNeededBySequence (sequence), 6);

    // 3/4 bars: the 4-bar pattern lasts 1152 ticks and ends at 1920, 6.67 bars.
    sequence.signatureNumerator = 3;
    // A partly used bar counts as a whole one: 1920 / 288 is about 6.67 and is rounded up to 7.
    EXPECT_EQ (store.barsNeededBySequence (sequence), 7);

    // The id belongs to no pattern, so the slot is ignored along with its start. Tick 5000 alone
    // would lie beyond 17 bars of 288 ticks, yet the answer falls back to 1.
    sequence.patternSlots = {{0, 99, 5000}};
    EXPECT_EQ (store.barsNeededBySequence (sequence), 1);
}
