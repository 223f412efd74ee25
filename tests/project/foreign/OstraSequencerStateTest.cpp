/*
 * Checks how buildOstraSequencerStateJson turns pattern slots of step masks and a song list into
 * the sequencer's JSON text. slotWith makes the input slots, and two small readers flatten a list
 * in the parsed document into a vector, so one expectation covers its values, length and order.
 * The expected numbers rest on 24 ticks a step, which makes a bar of 16 steps 384 ticks long. One
 * test also loads the text into a PadAuditionEngine and reads it back.
 */
#include "project/foreign/OstraSequencerState.h"

#include "audio/engine/PadAuditionEngine.h"
#include "tests/project/foreign/ForeignImportTestSupport.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{
    /** A slot of `steps` steps with the mask on at `onSteps` in each given row. */
    OstraPatternSlot slotWith (int steps, const std::map<int, std::vector<int>>& onStepsByRow)
    {
        OstraPatternSlot slot;
        slot.stepCount = steps;

        for (const auto& [row, onSteps] : onStepsByRow)
        {
            // The row gets its full length before any step is set, and every on-step must be below
            // `steps`, as the index is not checked.
            slot.rowMask[(size_t)row].assign ((size_t)steps, 0);

            for (const auto step : onSteps)
                slot.rowMask[(size_t)row][(size_t)step] = 1;
        }

        return slot;
    }

    std::vector<double> ostraNumbersOf (const juce::var& list, const char* key)
    {
        std::vector<double> numbers;

        // `list` must hold an array: getArray() gives null for anything else. A missing property
        // converts to 0.
        for (const auto& item : *list.getArray())
            numbers.push_back (static_cast<double> (item[key]));

        return numbers;
    }

    std::vector<juce::String> ostraNamesOf (const juce::var& list)
    {
        std::vector<juce::String> names;

        for (const auto& item : *list.getArray())
            names.push_back (item["name"].toString());

        return names;
    }

    TEST (OstraSequencerState, OneSlotWithStepsInTwoBanksMakesTwoPatternsOneSequenceAndOneBlock)
    {
        OstraProjectState state;
        // Rows form banks of eight, and each bank with steps gets its own pattern. Row 9 is the
        // second row of bank B, whose pads start at 16, so it becomes pad 16 + 1 = 17.
        state.patternSlots = {slotWith (16, {{0, {0, 8}}, {9, {4}}})};

        const auto text = buildOstraSequencerStateJson (state);
        const auto document = test::parseState (text);
        const auto& patterns = document["PatternEngine"]["patterns"];
        const auto& arrangement = document["Arrangement"];

        EXPECT_EQ (ostraNamesOf (patterns), (std::vector<juce::String>{"OSTRA 1 A", "OSTRA 1 B"}));
        EXPECT_EQ (ostraNumbersOf (patterns, "bars"), (std::vector<double>{1, 1}));
        EXPECT_EQ (ostraNumbersOf (patterns[1]["padPhrases"], "globalPadIndex"), (std::vector<double>{17}));
        EXPECT_EQ (ostraNamesOf (document["SequenceEngine"]["sequences"]),
                   (std::vector<juce::String>{"OSTRA SEQUENCE 1"}));
        EXPECT_EQ (document["SequenceEngine"]["sequences"][0]["patternSlots"].size(), 2);
        // Without song entries the sequence still gets one block, at tick 0 and 16 * 24 = 384
        // ticks long.
        EXPECT_EQ (ostraNumbersOf (arrangement["SequenceBlocks"], "timelineStartTick"), (std::vector<double>{0}));
        EXPECT_EQ (ostraNumbersOf (arrangement["SequenceBlocks"], "timelineLengthTicks"), (std::vector<double>{384}));
        EXPECT_EQ (ostraNumbersOf (arrangement["PadLanes"], "globalPadIndex"), (std::vector<double>{0, 17}));

        audio::PadAuditionEngine engine;
        // Stops the test on a refusal, since the counts below only mean something for a state the
        // engine took.
        ASSERT_TRUE (engine.restoreSequencerState (text));
        const auto restored = test::parseState (engine.serializeSequencerState());
        EXPECT_EQ (restored["PatternEngine"]["patterns"].size(), 2);
        EXPECT_EQ (restored["Arrangement"]["SequenceBlocks"].size(), 1);
    }

    TEST (OstraSequencerState, StepBytesBecomeEventValues)
    {
        OstraProjectState state;
        auto slot = slotWith (20, {{3, {0, 1, 2, 3}}});
        // Velocities are held to 1..127, so 0 becomes 1 and 200 becomes 127. The list is shorter
        // than the four steps in use: step 3 has no byte and gets 100.
        slot.rowVelocities[3] = {0, 200, 64};
        // Gate lengths count steps of 24 ticks with a minimum of one: 0 and 1 both give 24, 4
        // gives 96, and the missing fourth gives 24.
        slot.rowGateLengths[3] = {0, 1, 4};
        // Nudge and pan bytes are signed. 0xE0 is -32, which is limited to -30, while 0x10 stays
        // 16; steps without a byte get 0.
        slot.rowNudges[3] = {0xE0, 0x10};
        // 0x9C is -100, 0x7F is 127 and limited to 100, and 0x20 is 32.
        slot.rowPans[3] = {0x9C, 0x7F, 0x20};
        slot.swingPercent = 62;
        state.patternSlots = {slot};

        const auto document = test::parseState (buildOstraSequencerStateJson (state));
        const auto& pattern = document["PatternEngine"]["patterns"][0];
        const auto& events = pattern["padPhrases"][0]["events"];

        // 20 steps don't fit one bar of 16, so the length rounds up to 2.
        EXPECT_EQ (static_cast<int> (pattern["bars"]), 2);
        EXPECT_EQ (static_cast<int> (pattern["swingPercent"]), 62);
        EXPECT_EQ (ostraNumbersOf (events, "startTick"), (std::vector<double>{0, 24, 48, 72}));
        EXPECT_EQ (ostraNumbersOf (events, "velocity"), (std::vector<double>{1, 127, 64, 100}));
        EXPECT_EQ (ostraNumbersOf (events, "lengthTicks"), (std::vector<double>{24, 24, 96, 24}));
        EXPECT_EQ (ostraNumbersOf (events, "nudgePercent"), (std::vector<double>{-30, 16, 0, 0}));
        EXPECT_EQ (ostraNumbersOf (events, "panPercent"), (std::vector<double>{-100, 100, 32, 0}));
        EXPECT_EQ (static_cast<double> (document["SequenceEngine"]["sequences"][0]["bars"]), 2.0);
    }

    TEST (OstraSequencerState, TheSongPlacesBlocksAndOnlySlotsWithSequencesPlaceAnything)
    {
        OstraProjectState state;
        state.patternSlots = {slotWith (16, {{0, {0}}}), slotWith (16, {}), slotWith (64, {{8, {0}}, {16, {0}}})};
        // Each entry is a 0-based slot and a repeat count. Slot 1 has no steps, and 7 and -1 name
        // no slot, so these three add no blocks and take up no time: slot 2 follows the three
        // repeats of slot 0 directly, at 3 * 384 = 1152.
        state.songEntries = {{0, 3}, {1, 2}, {7, 1}, {-1, 4}, {2, 1}};

        const auto document = test::parseState (buildOstraSequencerStateJson (state));
        const auto& arrangement = document["Arrangement"];

        // The name keeps the slot's place, but sequences are numbered without gaps, so "OSTRA
        // SEQUENCE 3" is source number 2 in the blocks below.
        EXPECT_EQ (ostraNamesOf (document["SequenceEngine"]["sequences"]),
                   (std::vector<juce::String>{"OSTRA SEQUENCE 1", "OSTRA SEQUENCE 3"}));
        EXPECT_EQ (ostraNumbersOf (arrangement["SequenceBlocks"], "timelineStartTick"),
                   (std::vector<double>{0, 384, 768, 1152}));
        EXPECT_EQ (ostraNumbersOf (arrangement["SequenceBlocks"], "sourceSequenceNumber"),
                   (std::vector<double>{1, 1, 1, 2}));

        std::vector<double> localEventIds;

        for (const auto& phrase : *arrangement["LocalPadPhrases"].getArray())
            for (const auto id : ostraNumbersOf (phrase["events"], "eventId"))
                localEventIds.push_back (id);

        // Event ids run on across all phrases instead of restarting in each: one event for each of
        // the three repeats, then two for the last block, whose slot has steps in two rows.
        EXPECT_EQ (localEventIds, (std::vector<double>{1, 2, 3, 4, 5}));
        EXPECT_EQ (static_cast<int> (arrangement["IdCounters"]["nextSequenceBlockId"]), 5);
    }

    TEST (OstraSequencerState, OnlyTheFirstNinetyNineSlotsWithStepsBecomeSequences)
    {
        OstraProjectState state;

        // Each slot has a single step in a single row, so it makes exactly one pattern, and the
        // pattern count shows that the limit of 99 applies to sequences and blocks only.
        for (int slot = 0; slot < 120; ++slot)
            state.patternSlots.push_back (slotWith (16, {{slot % 32, {slot % 16}}}));

        const auto document = test::parseState (buildOstraSequencerStateJson (state));

        EXPECT_EQ (document["PatternEngine"]["patterns"].size(), 120);
        EXPECT_EQ (document["SequenceEngine"]["sequences"].size(), 99);
        EXPECT_EQ (document["Arrangement"]["SequenceBlocks"].size(), 99);

        OstraProjectState empty;
        const auto nothing = test::parseState (buildOstraSequencerStateJson (empty));
        // An empty project still has to give a patterns array, not leave it out, and its id
        // counters start at 1.
        EXPECT_TRUE (nothing["PatternEngine"]["patterns"].getArray()->isEmpty());
        EXPECT_EQ (static_cast<int> (nothing["Arrangement"]["IdCounters"]["nextPadClipId"]), 1);
    }

} // namespace
} // namespace qo::project
