/*
 * Checks the editing calls of SequencerSequenceEngine: creating, copying, renaming and resizing
 * sequences, and placing, moving, removing, doubling and looping their pattern slots. Many tests
 * take a snapshot, make a call and then compare both the sequences and the revision counter, so
 * they pin down whether a call counts as a change as well as what it does. A return of true does
 * not imply a change, as some calls accept a request that is already met. Slot calls also take the
 * pattern engine, which supplies the pattern's group and bars, so patterns are made before they
 * are placed. Bar arithmetic uses 384 ticks for 4/4.
 */
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qo::sequencer
{
/** Builds states that only a stored file can produce, such as gaps in the numbering. */
struct SequencerSequenceEngineTestAccess
{
    // Appends straight to the list, so neither the choice of a free number nor the revision
    // counter is involved. The caller has to pick a number that is not in use and fits in 8 bits.
    static void addSequence (SequencerSequenceEngine& store, int number, const std::string& name)
    {
        Sequence sequence;
        sequence.sequenceNumber = static_cast<std::uint8_t> (number);
        sequence.name = name;
        store.sequences_.push_back (sequence);
    }
};
} // namespace qo::sequencer

using namespace qo::sequencer;

namespace sequencer_sequence_engine_test
{
using Slots = std::vector<SequencePatternSlot>;

// gtest builds a new fixture for each test, so numbering starts at 1 and the pattern engine starts
// without patterns from earlier tests.
class SequencerSequenceEngineTest : public ::testing::Test
{
protected:
    struct Snapshot
    {
        // Held by value, so later edits to the store cannot alter the state being compared
        // against.
        std::vector<Sequence> sequences;
        std::uint64_t revision;
    };

    Snapshot snapshot() const { return {store.sequences(), store.revision()}; }

    // Comparing the revision too catches a call that leaves the data equal but still reports a
    // change.
    void expectUntouched (const Snapshot& before) const
    {
        EXPECT_EQ (store.sequences(), before.sequences);
        EXPECT_EQ (store.revision(), before.revision);
    }

    // The number must exist, as the pointer is dereferenced after the check. Fetch the sequence
    // again after a call that changes the list, since the reference may no longer be valid.
    const Sequence& sequence (int number) const
    {
        const auto* s = store.findSequence (number);
        EXPECT_NE (s, nullptr);
        return *s;
    }

    /** A pattern of the group with the given bars (and signature). */
    std::uint64_t makePattern (int group, int bars, int numerator = 4, int denominator = 4)
    {
        // The empty name is of no interest here; the tests tell patterns apart by the returned id.
        const auto id = patterns.createPattern (group, "");
        EXPECT_TRUE (patterns.setPatternSignature (id, numerator, denominator));
        EXPECT_TRUE (patterns.setPatternBars (id, bars));
        return id;
    }

    SequencerPatternEngine patterns;
    SequencerSequenceEngine store;
};
} // namespace sequencer_sequence_engine_test

using namespace sequencer_sequence_engine_test;

//==============================================================================
TEST_F (SequencerSequenceEngineTest, CreateSequenceTakesTheLowestFreeNumber)
{
    const auto before = snapshot();
    EXPECT_EQ (store.createSequence (""), 1);
    EXPECT_EQ (store.revision(), before.revision + 1);

    // Read fully before the next createSequence, which may move the stored sequences.
    const auto& first = sequence (1);
    EXPECT_EQ (first.name, "SEQUENCE 1");
    // A new sequence starts with 2 bars, and later tests rely on this when they expect 768 ticks
    // or a count that has not grown.
    EXPECT_EQ (first.bars, 2);
    EXPECT_EQ (first.tempoBpm, 120.0);
    EXPECT_EQ (first.signatureNumerator, 4);
    EXPECT_EQ (first.signatureDenominator, 4);
    EXPECT_TRUE (first.patternSlots.empty());

    EXPECT_EQ (store.createSequence ("VERSE"), 2);
    EXPECT_EQ (sequence (2).name, "VERSE");
}

TEST_F (SequencerSequenceEngineTest, CreateSequenceFillsAGapAndGoesToTheEnd)
{
    // The numbers 4, 1, 2 are out of order and leave 3 free, which separates the number chosen
    // from the place in the list: the new sequence is number 3 at index 3.
    SequencerSequenceEngineTestAccess::addSequence (store, 4, "D");
    SequencerSequenceEngineTestAccess::addSequence (store, 1, "A");
    SequencerSequenceEngineTestAccess::addSequence (store, 2, "B");

    EXPECT_EQ (store.createSequence (""), 3);
    EXPECT_EQ (store.sequenceNumberAt (3), 3);
    EXPECT_EQ (sequence (3).name, "SEQUENCE 3");
    // With 1 to 4 now taken, the next free number is 5.
    EXPECT_EQ (store.createSequence (""), 5);
}

TEST_F (SequencerSequenceEngineTest, NoNumberIsLeftAfterNinetyNine)
{
    for (int n = 1; n <= 99; ++n)
        ASSERT_EQ (store.createSequence (""), n);

    auto before = snapshot();
    EXPECT_EQ (store.createSequence (""), 0);
    expectUntouched (before);

    // Starts at 55 so that the 0 below proves the failing call writes the output argument.
    int newNumber = 55;
    EXPECT_FALSE (store.duplicateSequence (1, newNumber));
    EXPECT_EQ (newNumber, 0);
    expectUntouched (before);

    EXPECT_EQ (sequence (99).name, "SEQUENCE 99");
}

TEST_F (SequencerSequenceEngineTest, DuplicateSequenceDoesNotCopyTheName)
{
    store.createSequence ("VERSE");
    const auto pattern = makePattern (0, 1);
    ASSERT_TRUE (store.setSequenceTempo (1, 98.5));
    // The slot covers 384 to 768 and so fits in the default 2 bars.
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, pattern, 384));

    int newNumber = 0;
    const auto before = snapshot();
    EXPECT_TRUE (store.duplicateSequence (1, newNumber));
    EXPECT_EQ (store.revision(), before.revision + 1);
    EXPECT_EQ (newNumber, 2);

    const auto& copy = sequence (2);
    // The copy is named after its own new number, so "VERSE" does not appear twice.
    EXPECT_EQ (copy.name, "SEQUENCE 2");
    EXPECT_EQ (copy.tempoBpm, 98.5);
    EXPECT_EQ (copy.bars, sequence (1).bars);
    EXPECT_EQ (copy.patternSlots, sequence (1).patternSlots);

    // A missing source also resets the output argument, here from 9 to 0.
    newNumber = 9;
    const auto untouched = snapshot();
    EXPECT_FALSE (store.duplicateSequence (7, newNumber));
    EXPECT_EQ (newNumber, 0);
    expectUntouched (untouched);
}

TEST_F (SequencerSequenceEngineTest, CopySequenceIntoKeepsTheTargetsNumberAndPlace)
{
    store.createSequence ("TARGET");
    store.createSequence ("SOURCE");
    const auto pattern = makePattern (2, 1);
    // Has to precede the slot: 288 is a bar line in 3/4 but not in 4/4, where the slot would be
    // refused.
    ASSERT_TRUE (store.setSequenceSignature (2, 3, 4));
    ASSERT_TRUE (store.setSequenceTempo (2, 140));
    ASSERT_TRUE (store.addPatternSlot (patterns, 2, 2, pattern, 288));

    auto before = snapshot();
    // An empty name means the source's name is taken over, not that a default such as "SEQUENCE 1"
    // is made.
    EXPECT_TRUE (store.copySequenceInto (2, 1, ""));
    EXPECT_EQ (store.revision(), before.revision + 1);

    const auto& target = sequence (1);
    EXPECT_EQ (store.sequenceNumberAt (0), 1);
    EXPECT_EQ (target.name, "SOURCE");
    EXPECT_EQ (target.tempoBpm, 140.0);
    EXPECT_EQ (target.signatureNumerator, 3);
    EXPECT_EQ (target.patternSlots, sequence (2).patternSlots);

    EXPECT_TRUE (store.copySequenceInto (2, 1, "CHORUS"));
    EXPECT_EQ (sequence (1).name, "CHORUS");

    before = snapshot();
    // Copying a sequence onto itself is refused, and so is a missing source or a missing target.
    EXPECT_FALSE (store.copySequenceInto (1, 1, "X"));
    EXPECT_FALSE (store.copySequenceInto (3, 1, "X"));
    EXPECT_FALSE (store.copySequenceInto (1, 3, "X"));
    expectUntouched (before);
}

TEST_F (SequencerSequenceEngineTest, ClearSequencesChangesOnlyWhenThereWereAny)
{
    // Clearing an empty store must not move the revision on.
    auto before = snapshot();
    store.clearSequences();
    expectUntouched (before);

    store.createSequence ("");
    store.createSequence ("");
    before = snapshot();
    store.clearSequences();
    EXPECT_EQ (store.sequenceCount(), 0);
    EXPECT_EQ (store.revision(), before.revision + 1);
    // Numbers are not remembered across a clear, which lets the table tests below reuse sequence 1
    // for each case.
    EXPECT_EQ (store.createSequence (""), 1);
}

TEST_F (SequencerSequenceEngineTest, RenameSequenceAlwaysChanges)
{
    store.createSequence ("INTRO");

    auto before = snapshot();
    // Giving the same name again still counts as a change, unlike setSequenceBars with an
    // unchanged count.
    EXPECT_TRUE (store.renameSequence (1, "INTRO"));
    EXPECT_EQ (store.revision(), before.revision + 1);

    EXPECT_TRUE (store.renameSequence (1, ""));
    EXPECT_EQ (sequence (1).name, "SEQUENCE 1");

    before = snapshot();
    EXPECT_FALSE (store.renameSequence (2, "X"));
    EXPECT_FALSE (store.renameSequence (0, "X"));
    expectUntouched (before);
}

TEST_F (SequencerSequenceEngineTest, TempoAndSignatureSettersAlwaysChange)
{
    store.createSequence ("");
    const auto pattern = makePattern (0, 1);
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, pattern, 384));

    struct Case
    {
        double bpm;
        bool accepted;
    };

    // Both limits, 20 and 300, are accepted. 120 appears twice so that the second call sets an
    // unchanged value and must still raise the revision.
    const Case tempos[] = {{300.0, true},  {20.0, true},  {120.0, true}, {120.0, true},
                           {301.0, false}, {19.5, false}, {300.5, false}};

    for (const auto& c : tempos)
    {
        SCOPED_TRACE (c.bpm);
        const auto before = snapshot();
        EXPECT_EQ (store.setSequenceTempo (1, c.bpm), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (store.revision(), before.revision + 1);
            EXPECT_EQ (sequence (1).tempoBpm, c.bpm);
        }
        else
        {
            expectUntouched (before);
        }
    }

    auto before = snapshot();
    // 4/4 is already set, yet the call counts as a change.
    EXPECT_TRUE (store.setSequenceSignature (1, 4, 4));
    EXPECT_EQ (store.revision(), before.revision + 1);

    // Slots and bars stay, although 384 is no longer on a 7/8 bar line.
    EXPECT_TRUE (store.setSequenceSignature (1, 7, 8));
    EXPECT_EQ (sequence (1).bars, 2);
    EXPECT_EQ (sequence (1).patternSlots, (Slots{{0, pattern, 384}}));

    before = snapshot();
    // 5/8 is not an accepted signature, and the two calls after it name a sequence that does not
    // exist.
    EXPECT_FALSE (store.setSequenceSignature (1, 5, 8));
    EXPECT_FALSE (store.setSequenceSignature (2, 4, 4));
    EXPECT_FALSE (store.setSequenceTempo (2, 120));
    expectUntouched (before);
}

TEST_F (SequencerSequenceEngineTest, SetSequenceBarsNeverCutsBelowTheSlots)
{
    struct Case
    {
        int slotBarsNeeded; // 0: no slot
        int requested, stored;
    };

    // The request is clamped to 1..64 and then raised to what the slots need: 1 becomes 6 when a
    // slot ends at bar 6, and 200 becomes 64 when there is no slot.
    const Case cases[] = {
        {6, 1, 6}, {6, 8, 8}, {0, 200, 64}, {0, 0, 1}, {0, -5, 1}, {0, 64, 64},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "needs " << c.slotBarsNeeded << " asks " << c.requested);
        store.clearSequences();
        const int number = store.createSequence ("");

        if (c.slotBarsNeeded > 0)
        {
            // The pattern lasts 2 bars, so it starts 2 bars before the wanted end: for 6 bars at 4
            // * 384 = 1536, ending at 2304.
            ASSERT_TRUE (store.addPatternSlot (patterns, number, 0, makePattern (0, 2), (c.slotBarsNeeded - 2) * 384));
        }

        EXPECT_TRUE (store.setSequenceBars (patterns, number, c.requested));
        EXPECT_EQ (sequence (number).bars, c.stored);
    }

    auto before = snapshot();
    // An unchanged count returns true but leaves the revision alone.
    EXPECT_TRUE (store.setSequenceBars (patterns, 1, sequence (1).bars));
    expectUntouched (before);
    EXPECT_FALSE (store.setSequenceBars (patterns, 2, 4));
    expectUntouched (before);
}

TEST_F (SequencerSequenceEngineTest, SetSequenceBarsKeepsSlotsThatReachPastSixtyFourBars)
{
    store.createSequence ("");
    // The slot starts after 66 bars and lasts 4, so adding it takes the count to 70, beyond the
    // limit for requested counts.
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, makePattern (0, 4), 66 * 384));
    ASSERT_EQ (sequence (1).bars, 70);

    // The request of 100 is limited to 64, which is less than the 70 bars the slot needs, so the
    // result is 70 and not 100.
    EXPECT_TRUE (store.setSequenceBars (patterns, 1, 100));
    EXPECT_EQ (sequence (1).bars, 70);
}

//==============================================================================
TEST_F (SequencerSequenceEngineTest, AddPatternSlotPlacesOnBarLinesWithoutOverlap)
{
    store.createSequence ("");
    const auto a = makePattern (0, 2);
    const auto b = makePattern (0, 2);
    const auto c = makePattern (0, 2);

    struct Case
    {
        const char* what;
        int number, group;
        std::uint64_t patternId;
        Tick start;
        bool added;
    };

    // The rows build on one another, so their order matters. Once a covers 384 to 1152, b at 0
    // would run to 768 and overlap, while b at 1152 only touches a's end. Then c at 768 would run
    // to 1536 and hit both. Pattern a belongs to group 0 and is refused on group 1, even though
    // that lane is empty.
    const Case cases[] = {
        {"off a bar line", 1, 0, a, 200, false},
        {"at bar 1", 1, 0, a, 384, true},
        {"at 0 where it would touch the first", 1, 0, b, 0, false},
        {"after the first", 1, 0, b, 1152, true},
        {"between the two", 1, 0, c, 768, false},
        {"same pattern on another group's lane", 1, 1, a, 0, false},
        {"negative start", 1, 0, c, -384, false},
        {"group 8", 1, 8, c, 3072, false},
        {"missing sequence", 2, 0, c, 3072, false},
        {"missing pattern", 1, 0, 99, 3072, false},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        // Taken anew for each row, because an added slot changes the state the next row starts
        // from.
        const auto before = snapshot();
        EXPECT_EQ (store.addPatternSlot (patterns, k.number, k.group, k.patternId, k.start), k.added);

        if (k.added)
            EXPECT_EQ (store.revision(), before.revision + 1);
        else
            expectUntouched (before);
    }

    EXPECT_EQ (sequence (1).patternSlots, (Slots{{0, a, 384}, {0, b, 1152}}));
    // The last slot ends at 1152 + 768 = 1920 ticks, or 5 bars.
    EXPECT_EQ (sequence (1).bars, 5);
}

TEST_F (SequencerSequenceEngineTest, TwoPatternsBackToBackInOneGroup)
{
    store.createSequence ("");
    const auto a = makePattern (3, 2);
    const auto b = makePattern (3, 2);
    const auto c = makePattern (3, 2);

    // The later slot goes in first to show that the list is kept in order of start and not of
    // insertion.
    EXPECT_TRUE (store.addPatternSlot (patterns, 1, 3, b, 768));
    EXPECT_TRUE (store.addPatternSlot (patterns, 1, 3, a, 0));
    // From 384 to 1152 it would overlap the end of a and the start of b.
    EXPECT_FALSE (store.addPatternSlot (patterns, 1, 3, c, 384));
    EXPECT_EQ (sequence (1).patternSlots, (Slots{{3, a, 0}, {3, b, 768}}));
}

TEST_F (SequencerSequenceEngineTest, SlotsRaiseTheBarCount)
{
    store.createSequence ("");
    EXPECT_TRUE (store.addPatternSlot (patterns, 1, 0, makePattern (0, 4), 768));
    EXPECT_EQ (sequence (1).bars, 6);
    // The length follows the raised bar count: 768 + 1536 = 2304 ticks.
    EXPECT_EQ (store.sequenceLengthTicks (patterns, 1), 6 * 384);
}

TEST_F (SequencerSequenceEngineTest, APatternIsMeasuredInTheSequencesBars)
{
    store.createSequence ("");
    // Two bars of 7/8 would be 672 ticks, but a slot takes the pattern's bar count and the
    // sequence's 4/4 bars, so it lasts 768.
    const auto sevenEight = makePattern (0, 2, 7, 8);
    const auto other = makePattern (0, 1);

    EXPECT_TRUE (store.addPatternSlot (patterns, 1, 0, sevenEight, 0));
    EXPECT_EQ (store.sequenceLengthTicks (patterns, 1), 768);
    EXPECT_FALSE (store.addPatternSlot (patterns, 1, 0, other, 384));
    // The first free bar line is 768, where the first slot ends.
    EXPECT_TRUE (store.addPatternSlot (patterns, 1, 0, other, 768));
    EXPECT_EQ (sequence (1).bars, 3);
}

TEST_F (SequencerSequenceEngineTest, ASlotOfARemovedPatternTakesNoTime)
{
    store.createSequence ("");
    const auto gone = makePattern (0, 2);
    const auto other = makePattern (0, 2);
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, gone, 0));
    // Removing the pattern does not tell the sequence store, so the slot stays there with an id
    // that no longer resolves.
    ASSERT_TRUE (patterns.removePattern (gone));

    // Both slots start at 0, yet they do not collide, because the one without a pattern has no
    // length.
    EXPECT_TRUE (store.addPatternSlot (patterns, 1, 0, other, 0));
    EXPECT_EQ (store.sequenceLengthTicks (patterns, 1), 768);

    // It makes every move in its group fail.
    const auto before = snapshot();
    // The target 768 is a bar line and free, so the leftover slot is what makes the move fail.
    EXPECT_FALSE (store.movePatternSlot (patterns, 1, 0, other, 0, 768));
    expectUntouched (before);

    // A missing sequence has length 0.
    EXPECT_EQ (store.sequenceLengthTicks (patterns, 5), 0);
}

//==============================================================================
TEST_F (SequencerSequenceEngineTest, MovePatternSlot)
{
    const auto a = makePattern (0, 1);
    const auto b = makePattern (0, 1);
    const auto c = makePattern (0, 1);
    const auto wide = makePattern (0, 2);
    const auto longB = makePattern (0, 4);

    struct Case
    {
        const char* what;
        Slots slots;
        std::uint64_t patternId;
        Tick from, to;
        bool moved;
        Slots expected;
    };

    // A move onto one slot swaps the two if both then fit. In the third-slot case, wide would go
    // back to 0 and run to 768, over c at 384. In the covering case, longB would go to 0 and run
    // to 1536, over a at 1152. Moving wide to 768 meets a and b at once, which no swap can
    // resolve. Rows that fail leave expected empty, as it is not compared.
    const Case cases[] = {
        {"to a free place", {{0, a, 0}}, a, 0, 768, true, {{0, a, 768}}},
        {"onto an equal slot: swap", {{0, a, 0}, {0, b, 384}}, a, 0, 384, true, {{0, b, 0}, {0, a, 384}}},
        {"onto two slots", {{0, wide, 0}, {0, a, 768}, {0, b, 1152}}, wide, 0, 768, false, {}},
        {"swapped slot would hit a third", {{0, a, 0}, {0, wide, 768}, {0, c, 384}}, a, 0, 768, false, {}},
        {"swapped slot would cover the moved one", {{0, a, 0}, {0, longB, 768}}, a, 0, 1152, false, {}},
        {"same start", {{0, a, 0}}, a, 0, 0, true, {{0, a, 0}}},
        {"off a bar line", {{0, a, 0}}, a, 0, 100, false, {}},
        {"no such slot", {{0, a, 0}}, a, 384, 768, false, {}},
        {"negative target", {{0, a, 384}}, a, 384, -384, false, {}},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        store.clearSequences();
        store.createSequence ("");
        // Sixteen bars leave room for each of these moves, so bar growth plays no part; the next
        // test covers it.
        ASSERT_TRUE (store.setSequenceBars (patterns, 1, 16));

        for (const auto& slot : k.slots)
            ASSERT_TRUE (store.addPatternSlot (patterns, 1, slot.groupIndex, slot.patternId, slot.startTick));

        const auto before = snapshot();
        EXPECT_EQ (store.movePatternSlot (patterns, 1, 0, k.patternId, k.from, k.to), k.moved);

        // A move to the same start succeeds without a change, so it is checked together with the
        // refused moves.
        if (k.moved && k.from != k.to)
        {
            EXPECT_EQ (sequence (1).patternSlots, k.expected);
            EXPECT_EQ (store.revision(), before.revision + 1);
        }
        else
        {
            expectUntouched (before);
        }
    }
}

TEST_F (SequencerSequenceEngineTest, MovingASlotRaisesTheBarCount)
{
    store.createSequence ("");
    const auto a = makePattern (0, 2);
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, a, 0));

    // The new end is 1536 + 768 = 2304 ticks, so the count rises from 2 to 6.
    EXPECT_TRUE (store.movePatternSlot (patterns, 1, 0, a, 0, 384 * 4));
    EXPECT_EQ (sequence (1).bars, 6);
}

//==============================================================================
TEST_F (SequencerSequenceEngineTest, RemovingSlots)
{
    store.createSequence ("");
    store.createSequence ("");
    const auto a = makePattern (0, 1);
    const auto b = makePattern (1, 1);
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, a, 0));
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, a, 1536));
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 1, b, 0));
    ASSERT_TRUE (store.addPatternSlot (patterns, 2, 0, a, 384));

    auto before = snapshot();
    EXPECT_TRUE (store.removePatternSlot (1, 0, a, 1536));
    EXPECT_EQ (store.revision(), before.revision + 1);
    // The removed slot ended at 1920 ticks and had raised the count to 5; taking it out does not
    // shrink the sequence.
    EXPECT_EQ (sequence (1).bars, 5);

    before = snapshot();
    // In order: a slot already removed, a group out of range, pattern id 0, a negative start and a
    // missing sequence.
    EXPECT_FALSE (store.removePatternSlot (1, 0, a, 1536));
    EXPECT_FALSE (store.removePatternSlot (1, 8, a, 0));
    EXPECT_FALSE (store.removePatternSlot (1, 0, 0, 0));
    EXPECT_FALSE (store.removePatternSlot (1, 0, a, -1));
    EXPECT_FALSE (store.removePatternSlot (3, 0, a, 0));
    EXPECT_FALSE (store.removePatternSlotsForPattern (0));
    EXPECT_FALSE (store.removePatternSlotsForPattern (99));
    expectUntouched (before);

    // The pattern has slots in both sequences, and removing them all is one revision step.
    EXPECT_TRUE (store.removePatternSlotsForPattern (a));
    EXPECT_EQ (store.revision(), before.revision + 1);
    EXPECT_EQ (sequence (1).patternSlots, (Slots{{1, b, 0}}));
    EXPECT_TRUE (sequence (2).patternSlots.empty());

    before = snapshot();
    EXPECT_TRUE (store.clearPatternSlots (1));
    EXPECT_EQ (store.revision(), before.revision + 1);
    EXPECT_TRUE (sequence (1).patternSlots.empty());
    EXPECT_EQ (sequence (1).bars, 5);

    before = snapshot();
    // Clearing a sequence without slots succeeds but is not a change, while a missing sequence
    // fails.
    EXPECT_TRUE (store.clearPatternSlots (1));
    EXPECT_FALSE (store.clearPatternSlots (3));
    expectUntouched (before);

    SequencerSequenceEngine empty;
    EXPECT_FALSE (empty.removePatternSlotsForPattern (a));
}

TEST_F (SequencerSequenceEngineTest, SetGroupStartPattern)
{
    store.createSequence ("");
    const auto a = makePattern (2, 4);
    const auto b = makePattern (2, 1);
    const auto other = makePattern (3, 1);

    auto before = snapshot();
    // The pattern lasts 4 bars in a 2-bar sequence. Unlike addPatternSlot, this call leaves the
    // bar count as it is.
    EXPECT_TRUE (store.setGroupStartPattern (patterns, 1, 2, a));
    EXPECT_EQ (store.revision(), before.revision + 1);
    EXPECT_EQ (sequence (1).patternSlots, (Slots{{2, a, 0}}));
    EXPECT_EQ (sequence (1).bars, 2); // no growth here

    before = snapshot();
    // Choosing the pattern that already starts the group is accepted without a revision step.
    EXPECT_TRUE (store.setGroupStartPattern (patterns, 1, 2, a));
    expectUntouched (before);

    // Takes the place of the slot at 0; addPatternSlot would refuse b there because it overlaps a.
    EXPECT_TRUE (store.setGroupStartPattern (patterns, 1, 2, b));
    EXPECT_EQ (sequence (1).patternSlots, (Slots{{2, b, 0}}));

    before = snapshot();
    // In order: a pattern of another group, a group out of range, an unknown pattern and a missing
    // sequence.
    EXPECT_FALSE (store.setGroupStartPattern (patterns, 1, 2, other));
    EXPECT_FALSE (store.setGroupStartPattern (patterns, 1, 8, b));
    EXPECT_FALSE (store.setGroupStartPattern (patterns, 1, 2, 99));
    EXPECT_FALSE (store.setGroupStartPattern (patterns, 2, 2, b));
    expectUntouched (before);
}

//==============================================================================
TEST_F (SequencerSequenceEngineTest, DoubleSequence)
{
    struct Case
    {
        int bars;
        bool doubles;
    };

    // Of these counts just 2, 4 and 8 double; 1, 3 and 16 are refused and leave the sequence as it
    // was.
    const Case cases[] = {{1, false}, {2, true}, {3, false}, {4, true}, {8, true}, {16, false}};
    const auto pattern = makePattern (0, 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bars << " bars");
        store.clearSequences();
        store.createSequence ("");
        ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, pattern, 0));
        // The one-bar slot at 0 lets the count go down to 1, so the first row really tests a
        // single bar.
        ASSERT_TRUE (store.setSequenceBars (patterns, 1, c.bars));

        const auto before = snapshot();
        EXPECT_EQ (store.doubleSequence (1), c.doubles);

        if (c.doubles)
        {
            EXPECT_EQ (sequence (1).bars, 2 * c.bars);
            // The copied slot is shifted by the old length: for 2 bars from 0 to 768.
            EXPECT_EQ (sequence (1).patternSlots, (Slots{{0, pattern, 0}, {0, pattern, c.bars * 384}}));
            EXPECT_EQ (store.revision(), before.revision + 1);
        }
        else
        {
            expectUntouched (before);
        }
    }

    EXPECT_FALSE (store.doubleSequence (2));
}

TEST_F (SequencerSequenceEngineTest, LoopPatternFillsItsLaneAndRetilesLoopedLanes)
{
    store.createSequence ("");
    ASSERT_TRUE (store.setSequenceBars (patterns, 1, 4));

    const auto threeBars = makePattern (0, 3);
    const auto oneBar = makePattern (1, 1);
    const auto late = makePattern (2, 1);
    const auto replaced = makePattern (0, 1);
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 0, replaced, 0));
    // These two slots follow each other from 0, which makes group 1 a looped lane. The one in
    // group 2 starts at 384, so that lane does not count as looped.
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 1, oneBar, 0));
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 1, oneBar, 384));
    ASSERT_TRUE (store.addPatternSlot (patterns, 1, 2, late, 384));

    const auto before = snapshot();
    // The looped pattern replaces what was in its own lane, so the slot of replaced disappears.
    EXPECT_TRUE (store.loopPatternInSequence (patterns, 1, threeBars));
    EXPECT_EQ (store.revision(), before.revision + 1);

    // Lanes are filled up to the old length of 4 bars, 1536 ticks. Group 0 needs a second slot at
    // 1152 to reach that, and group 1 gains 768 and 1152 but is not extended into the new bars.
    // Group 2 keeps its slot.
    const Slots expected = {
        {0, threeBars, 0}, {0, threeBars, 1152}, {1, oneBar, 0}, {1, oneBar, 384},
        {1, oneBar, 768},  {1, oneBar, 1152},    {2, late, 384},
    };
    EXPECT_EQ (sequence (1).patternSlots, expected);
    // The second three-bar slot ends at 1152 + 1152 = 2304 ticks, which raises the count from 4 to
    // 6.
    EXPECT_EQ (sequence (1).bars, 6);
}

TEST_F (SequencerSequenceEngineTest, LoopPatternThatChangesNothingIsNoChange)
{
    store.createSequence ("");
    const auto pattern = makePattern (4, 1);
    ASSERT_TRUE (store.loopPatternInSequence (patterns, 1, pattern));
    // The default 2 bars hold exactly two one-bar slots.
    EXPECT_EQ (sequence (1).patternSlots, (Slots{{4, pattern, 0}, {4, pattern, 384}}));

    auto before = snapshot();
    // Filling the lane again gives the same slots, so the call succeeds without a revision step.
    EXPECT_TRUE (store.loopPatternInSequence (patterns, 1, pattern));
    expectUntouched (before);

    EXPECT_FALSE (store.loopPatternInSequence (patterns, 1, 99));
    EXPECT_FALSE (store.loopPatternInSequence (patterns, 2, pattern));
    expectUntouched (before);
}

TEST_F (SequencerSequenceEngineTest, LoopPatternLongerThanTheSequence)
{
    store.createSequence ("");
    ASSERT_TRUE (store.setSequenceBars (patterns, 1, 1));
    const auto pattern = makePattern (0, 3);

    // A pattern longer than the sequence is placed once, and the sequence grows from 1 to 3 bars
    // to hold it.
    EXPECT_TRUE (store.loopPatternInSequence (patterns, 1, pattern));
    EXPECT_EQ (sequence (1).patternSlots, (Slots{{0, pattern, 0}}));
    EXPECT_EQ (sequence (1).bars, 3);
}

//==============================================================================
TEST_F (SequencerSequenceEngineTest, ListQueries)
{
    store.createSequence ("");
    store.createSequence ("");

    EXPECT_EQ (store.sequenceCount(), 2);
    EXPECT_EQ (store.sequenceNumberAt (1), 2);
    // An index outside the list gives 0, which is no valid sequence number.
    EXPECT_EQ (store.sequenceNumberAt (2), 0);
    EXPECT_EQ (store.sequenceNumberAt (-1), 0);
    EXPECT_TRUE (store.containsSequence (2));
    EXPECT_FALSE (store.containsSequence (3));
    EXPECT_FALSE (store.containsSequence (0));
    EXPECT_FALSE (store.containsSequence (257)); // would wrap to 1 in 8 bits
    EXPECT_EQ (store.sequenceLengthTicks (patterns, 1), 768);
}

TEST_F (SequencerSequenceEngineTest, AStartWhoseEndNoBarCountCanReachIsRefused)
{
    store.createSequence ("");
    const auto pattern = makePattern (0, 1);
    // The count is the index of the last bar plus one, so a one-bar slot at index 2147483646 gives
    // 2147483647, the largest 32-bit int.
    const Tick lastRepresentableBar = Tick{2147483647} - 1;

    // Both starts are exact multiples of 384, the first by integer division that rounds down. They
    // are thus refused for where they end and not for being off a bar line.
    const Tick starts[] = {
        (std::numeric_limits<Tick>::max() / 384) * 384, // the end would overflow
        (lastRepresentableBar + 1) * 384,               // the bar count would overflow
    };

    for (const auto start : starts)
    {
        SCOPED_TRACE (start);
        const auto before = snapshot();
        EXPECT_FALSE (store.addPatternSlot (patterns, 1, 0, pattern, start));
        expectUntouched (before);
    }

    // One bar earlier than the second refused start, this is the last place where a one-bar
    // pattern fits.
    EXPECT_TRUE (store.addPatternSlot (patterns, 1, 0, pattern, lastRepresentableBar * 384));
    EXPECT_EQ (sequence (1).bars, 2147483647);
}
