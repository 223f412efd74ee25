/*
 * Pins the lookup tables behind a 4 by 4 pad grid: chord shapes, level velocities, note offsets
 * and names, and slice numbers. The tests call the lookup functions directly with literal inputs
 * and results, so no project or component is needed. Cells count from 0 at the top left, row by
 * row. Cells, chord indices and banks outside their range are expected to clamp to the nearest
 * end, not to wrap or fail.
 */
#include "ui/pads/PadCellTables.h"

#include <gtest/gtest.h>

#include <set>

using namespace qo::ui;

TEST (PadCellTables, ChordTableEntriesAreCompleteAndZeroPastTheirCount)
{
    struct Case
    {
        int index;
        const char* name;
        const char* shortName;
        std::array<int, maxChordIntervals> intervals;
        std::uint64_t count;
    };

    // Index 20 must read as 15 and -4 as 0. The count separates real intervals from padding:
    // Octave is {0, 12} with count 2, and its three trailing zeros are not further root notes.
    const Case cases[]{
        {0, "Major", "MAJ", {0, 4, 7, 0, 0}, 3},          {7, "Minor 9", "MIN9", {0, 3, 7, 10, 14}, 5},
        {11, "Minor Add9", "MADD9", {0, 3, 7, 14, 0}, 4}, {15, "Octave", "OCT", {0, 12, 0, 0, 0}, 2},
        {20, "Octave", "OCT", {0, 12, 0, 0, 0}, 2},       {-4, "Major", "MAJ", {0, 4, 7, 0, 0}, 3},
    };

    for (const auto& testCase : cases)
    {
        const auto chord = chordTypeAt (testCase.index);
        EXPECT_EQ (chord.name, juce::String (testCase.name)) << testCase.index;
        EXPECT_EQ (chord.shortName, juce::String (testCase.shortName)) << testCase.index;
        EXPECT_EQ (chordTypeShortName (testCase.index), juce::String (testCase.shortName)) << testCase.index;
        EXPECT_EQ (chord.intervals, testCase.intervals) << testCase.index;
        EXPECT_EQ (chord.count, testCase.count) << testCase.index;
    }
}

TEST (PadCellTables, EveryChordStartsOnTheRootWithDistinctShortNames)
{
    std::set<juce::String> shortNames;

    for (const auto& chord : chordTypes)
    {
        EXPECT_GE (chord.count, 2u) << chord.name;
        EXPECT_LE (chord.count, static_cast<std::uint64_t> (maxChordIntervals)) << chord.name;
        EXPECT_EQ (chord.intervals[0], 0) << chord.name;

        for (auto slot = chord.count; slot < chord.intervals.size(); ++slot)
            EXPECT_EQ (chord.intervals[static_cast<size_t> (slot)], 0) << chord.name;

        shortNames.insert (chord.shortName);
    }

    // The set drops duplicates, so its size falls below the table's when two chords share a short
    // name.
    EXPECT_EQ (shortNames.size(), chordTypes.size());
}

TEST (PadCellTables, LevelVelocityRisesFromBottomLeftToTopRight)
{
    // The values spread evenly from 1 to 127, counted from the bottom-left cell. Cell 9 is five
    // places after it: 1 + 126 * 5 / 15 = 43.
    struct Case
    {
        int cell;
        int velocity;
    };

    // Rows from the top: 102 110 119 127 / 68 77 85 93 / 35 43 51 60 / 1 9 18 26.
    const Case cases[]{
        {0, 102}, {1, 110}, {2, 119}, {3, 127}, {4, 68}, {5, 77},  {6, 85},  {7, 93},  {8, 35},
        {9, 43},  {10, 51}, {11, 60}, {12, 1},  {13, 9}, {14, 18}, {15, 26}, {40, 26}, {-2, 102},
    };

    for (const auto& testCase : cases)
    {
        EXPECT_EQ (levelVelocityForCell (testCase.cell), testCase.velocity) << testCase.cell;
        EXPECT_EQ (levelLabelForCell (testCase.cell), "VEL " + juce::String (testCase.velocity)) << testCase.cell;
    }
}

TEST (PadCellTables, NoteOffsetsAndLabelsFollowTheGridAndOctave)
{
    struct Case
    {
        int cell;
        int octave;
        int offset;
        const char* label;
    };

    // The offset is 12 * (octave - 3) + column - 4 * row, so each row down drops four semitones.
    // Cell 6 at octave 5 gives 24 + 2 - 4 = 22. The label names MIDI note 48 + offset, here 70,
    // which is A#4.
    const Case cases[]{
        {0, 3, 0, "C3"},
        {3, 3, 3, "D#3"},
        {5, 3, -3, "A2"},
        {12, 3, -12, "C2"},
        {15, 3, -9, "D#2"},
        {0, 4, 12, "C4"},
        {6, 5, 22, "A#4"},
        {20, 3, -9, "D#2"},
        {12, 0, -48, "C-1"},
        // Below MIDI note 0 the name still comes from the note's place in its octave.
        {13, -1, -59, "C#-2"},
    };

    for (const auto& testCase : cases)
    {
        EXPECT_EQ (noteOffsetForCell (testCase.cell, testCase.octave), testCase.offset)
            << testCase.cell << " " << testCase.octave;
        EXPECT_EQ (noteLabelForCell (testCase.cell, testCase.octave), juce::String (testCase.label))
            << testCase.cell << " " << testCase.octave;
    }
}

TEST (PadCellTables, MidiNoteNames)
{
    struct Case
    {
        int note;
        const char* text;
    };

    // Octaves have to round down, not towards zero: -1 lies in the octave below note 0 and is B-2.
    const Case cases[]{
        {48, "C3"}, {60, "C4"}, {61, "C#4"}, {71, "B4"}, {0, "C-1"}, {127, "G9"}, {-1, "B-2"},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (noteNameForMidiNote (testCase.note), juce::String (testCase.text)) << testCase.note;
}

TEST (PadCellTables, SliceNumbersByBankAndRowOrder)
{
    struct Case
    {
        int cell;
        int bank;
        bool inverted;
        int slice;
    };

    // The slice is 16 * (bank - 1) plus the place in the bank, counted from 1. Inverting flips the
    // rows and keeps the columns: cell 7 (row 1, column 3) counts as row 2, place 12, so bank 3
    // gives 32 + 12 = 44.
    const Case cases[]{
        {0, 1, false, 1}, {15, 1, false, 16}, {0, 2, false, 17}, {15, 4, false, 64}, {0, 1, true, 13},
        {12, 1, true, 1}, {7, 3, true, 44},   {0, 0, false, 1},  {0, 9, false, 49},  {30, 1, false, 16},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (sliceNumberForCell (testCase.cell, testCase.bank, testCase.inverted), testCase.slice)
            << testCase.cell << " " << testCase.bank << " " << testCase.inverted;
}
