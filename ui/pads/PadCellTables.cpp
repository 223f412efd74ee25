/*
 * Turns a pad cell index into the chord, velocity, note offset, slice number or text that the cell
 * stands for. The index is first limited to 0..15 and then split into row (cell / 4) and column
 * (cell % 4), from which the formulas work without any stored state. The label functions call the
 * numeric ones, so a cell's text and its value come from the same formula. The chord table is
 * filled during dynamic initialization, so static initializers in other source files must not read
 * it.
 */
#include "ui/pads/PadCellTables.h"

namespace qo::ui
{
namespace
{
    int limitedCell (int index) noexcept
    {
        return juce::jlimit (0, padCellCount - 1, index);
    }

    ChordType makeChord (const char* name, const char* shortName, std::initializer_list<int> intervals)
    {
        ChordType chord;
        chord.name = name;
        chord.shortName = shortName;

        for (const auto interval : intervals)
        {
            // Intervals beyond the array's size are dropped, so `count` stays a valid upper bound
            // for reading `intervals`.
            if (chord.count == chord.intervals.size())
                break;

            chord.intervals[static_cast<size_t> (chord.count++)] = interval;
        }

        return chord;
    }

    // Floored division and remainder, so notes below 0 (a low octave setting)
    // still pick a valid name instead of indexing before the table.
    int floorDiv (int value, int divisor) noexcept
    {
        // C++ division truncates towards zero: -1 / 12 gives 0, and the step down makes it -1,
        // while -12 / 12 is exact and stays -1.
        const auto quotient = value / divisor;
        return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
    }

    int floorMod (int value, int divisor) noexcept
    {
        // For a positive divisor the result lies in 0..divisor - 1: -1 with 12 gives -1 - 12 * -1
        // = 11.
        return value - divisor * floorDiv (value, divisor);
    }
} // namespace

// The position in this list is the cell number, so inserting or reordering entries changes which
// chord a cell shows. Intervals are semitones above the root.
const std::array<ChordType, padCellCount> chordTypes{makeChord ("Major", "MAJ", {0, 4, 7}),
                                                     makeChord ("Minor", "MIN", {0, 3, 7}),
                                                     makeChord ("Sus2", "SUS2", {0, 2, 7}),
                                                     makeChord ("Sus4", "SUS4", {0, 5, 7}),
                                                     makeChord ("Major 7", "MAJ7", {0, 4, 7, 11}),
                                                     makeChord ("Minor 7", "MIN7", {0, 3, 7, 10}),
                                                     makeChord ("Dominant 7", "DOM7", {0, 4, 7, 10}),
                                                     makeChord ("Minor 9", "MIN9", {0, 3, 7, 10, 14}),
                                                     makeChord ("Major 9", "MAJ9", {0, 4, 7, 11, 14}),
                                                     makeChord ("Minor 6", "MIN6", {0, 3, 7, 9}),
                                                     makeChord ("Add9", "ADD9", {0, 4, 7, 14}),
                                                     makeChord ("Minor Add9", "MADD9", {0, 3, 7, 14}),
                                                     makeChord ("Diminished", "DIM", {0, 3, 6}),
                                                     makeChord ("Augmented", "AUG", {0, 4, 8}),
                                                     makeChord ("Power", "PWR", {0, 7, 12}),
                                                     makeChord ("Octave", "OCT", {0, 12})};

ChordType chordTypeAt (int index)
{
    return chordTypes[static_cast<size_t> (limitedCell (index))];
}

juce::String chordTypeShortName (int index)
{
    return chordTypes[static_cast<size_t> (limitedCell (index))].shortName;
}

int levelVelocityForCell (int index)
{
    const auto cell = limitedCell (index);
    // Ranks the cells from the bottom row up: cell 12 gives 0, cell 13 gives 1 and cell 3 gives
    // 15.
    const auto level = 12 - 4 * (cell / 4) + cell % 4;
    // Spreads ranks 0..15 over 1..127; the + 7 rounds to the nearest step. Rank 1 gives 1 + 133 /
    // 15 = 9, rank 15 gives 1 + 1897 / 15 = 127.
    return 1 + (126 * level + 7) / 15;
}

juce::String levelLabelForCell (int index)
{
    return "VEL " + juce::String (levelVelocityForCell (index));
}

int noteOffsetForCell (int index, int octave)
{
    const auto cell = limitedCell (index);
    // Cell 5 at octave 3 gives 0 + 1 - 4 = -3, which noteLabelForCell turns into note 45, "A2".
    return 12 * (octave - 3) + cell % 4 - 4 * (cell / 4);
}

juce::String noteLabelForCell (int index, int octave)
{
    return noteNameForMidiNote (48 + noteOffsetForCell (index, octave));
}

juce::String pitchClassName (int semitone)
{
    static const char* const names[]{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[floorMod (semitone, 12)];
}

juce::String noteNameForMidiNote (int midiNote)
{
    // Floored division keeps the octave right below zero: note -1 reads "B-2".
    return pitchClassName (midiNote) + juce::String (floorDiv (midiNote, 12) - 1);
}

int sliceNumberForCell (int index, int bank, bool padsInverted)
{
    auto cell = limitedCell (index);

    // Flips the row and keeps the column: cell 12 becomes 0, so in bank 2 it plays 16 + 0 + 1 =
    // 17.
    if (padsInverted)
        cell = 12 - 4 * (cell / 4) + cell % 4;

    return 16 * (juce::jlimit (1, 4, bank) - 1) + cell + 1;
}

} // namespace qo::ui
