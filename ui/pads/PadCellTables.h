#pragma once

#include "ui/pads/PadRequests.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace qo::ui
{

/*
    The rules that give each of the pads page's sixteen cells its chord, note
    offset, velocity, slice number and label in the performance modes. The
    grid, the pads page and the steps and piano pages (when they record from
    the pads page) all use these, so a cell means the same everywhere.

    Cells are numbered 0..15 in reading order from the top-left: row i / 4
    (0 at the top), column i % 4. An index above 15 is treated as 15 and a
    negative index as 0. Message thread; nothing here allocates except the
    returned texts.
*/

/** The number of cells of the pad grid, and of entries in the chord table. */
inline constexpr int padCellCount = 16;

/** One chord of the CHORDS mode; slots of `intervals` past `count` hold 0. */
struct ChordType
{
    juce::String name;
    juce::String shortName;
    std::array<int, maxChordIntervals> intervals{};
    std::uint64_t count = 0;
};

/** The sixteen chords; CHORDS cell i plays entry i. Built once at program start. */
extern const std::array<ChordType, padCellCount> chordTypes;

/** A copy of the chord table entry for the cell. */
ChordType chordTypeAt (int index);

/** The entry's `shortName`, e.g. "MAJ" for cell 0. */
juce::String chordTypeShortName (int index);

/** The LEVELS velocity of the cell, 1 (bottom-left) .. 127 (top-right). */
int levelVelocityForCell (int index);

/** "VEL " followed by the cell's LEVELS velocity. */
juce::String levelLabelForCell (int index);

/**
    The NOTES transposition of the cell in semitones: 12 x (octave - 3) plus
    the column, minus 4 per row down. At octave 3 the top-left cell is 0.
*/
int noteOffsetForCell (int index, int octave);

/** The note text ("C3", "F#2") of MIDI note 48 plus the cell's note offset. */
juce::String noteLabelForCell (int index, int octave);

/** The name of the semitone's pitch class, "C", "C#" .. "B" (any integer, taken modulo 12). */
juce::String pitchClassName (int semitone);

/** The text of a MIDI note: its name followed by note / 12 - 1, so 48 reads "C3". */
juce::String noteNameForMidiNote (int midiNote);

/**
    The 1-based SLICES number of the cell in a bank of sixteen (bank limited
    to 1..4, so 1..64). With `padsInverted` the rows are flipped first, so the
    bottom-left cell plays the bank's first slice.
*/
int sliceNumberForCell (int index, int bank, bool padsInverted);

} // namespace qo::ui
