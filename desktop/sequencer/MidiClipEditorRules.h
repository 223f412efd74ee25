#pragma once

#include "sequencer/ArrangementMidiRecords.h"
#include "sequencer/TickRules.h"
#include "ui/sequencer/PianoRollNote.h"
#include "ui/sequencer/PianoRollVelocityEditor.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace qo::desktop
{

/**
    The arithmetic of the song's MIDI clip editor, free of components: the
    clip's window on its notes, where notes land in it, the editor's grid and
    its layout. The editor works in local ticks, 0 at the clip's left edge:
    local = content position - sourceStartTick. Pure; any thread.
*/

/** The grid the editor opens with: "1/16". */
inline constexpr int midiClipEditorDefaultGrid = 5;

/** Whether the grid index can move by `delta` and stay within NO (0) .. 1/32 (6). */
bool canStepMidiClipGrid (int grid, int delta) noexcept;

/** A new note's length: the grid's step, or a sixteenth of the bar (at least 1) with "NO". */
sequencer::Tick midiClipNewNoteLength (int grid, sequencer::Tick barTicks) noexcept;

/** The window's length: the clip's timeline length, at least 1 (1 without a clip). */
sequencer::Tick midiClipWindowLength (const sequencer::MidiClip* clip) noexcept;

/** A note start held within [0, max(0, window - max(1, length))]: a note never starts before
    the window nor runs past its end when it can help it. */
sequencer::Tick clampMidiClipNoteStart (sequencer::Tick localStart, sequencer::Tick length,
                                        sequencer::Tick windowLength) noexcept;

/** A resized note's new length: the part lying before the window stays, the rest is the asked
    length held within 1 .. the room left to the window's end. */
sequencer::Tick midiClipResizedNoteLength (sequencer::Tick contentStart, const sequencer::MidiClip& clip,
                                           sequencer::Tick requestedLength) noexcept;

/** The clip's notes that meet its window, as the roll shows them: cut at both window edges,
    at least 1 tick long, in the clip's order. */
std::vector<ui::sequencer::PianoRollNote> midiClipRollNotes (const sequencer::MidiClip& clip);

/** The lane's stems for those notes (id, local start, velocity). */
std::vector<ui::sequencer::PianoRollVelocityItem>
midiClipVelocityItems (const std::vector<ui::sequencer::PianoRollNote>& notes);

/** The roll's playhead for a song position: the position less the clip's start, while that is
    finite and within 0 .. the clip's length; none otherwise. */
std::optional<double> midiClipPlayhead (double songPositionTicks, const sequencer::MidiClip& clip) noexcept;

/** The editor's children inside its bounds. */
struct MidiClipEditorLayout
{
    juce::Rectangle<int> toolbar;
    juce::Rectangle<int> roll;
    /** Empty while the lane is hidden. */
    juce::Rectangle<int> lane;
    juce::Rectangle<int> toggle;
};

/** Inset 8 px; the toolbar min(42, h) on top; a gap of up to 8 px; a shown lane min(132, rest)
    at the bottom with up to 8 px above it; the roll the rest; the toggle a square of
    min(22, min(26, roll w), min(26, roll h)) centred in the roll's bottom-right corner square. */
MidiClipEditorLayout computeMidiClipEditorLayout (juce::Rectangle<int> bounds, bool laneVisible);

} // namespace qo::desktop
