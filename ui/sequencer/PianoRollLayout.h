#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace qo::ui::sequencer
{

/*
    Where the parts of the piano roll sit inside its bounds. Pure arithmetic
    shared by painting and hit-testing; the velocity lane under the roll uses
    the same key column width and scroll-bar thickness as its insets so its
    stems line up with the grid. Any thread.
*/

inline constexpr int pianoRollKeyColumnWidth = 44;
inline constexpr int pianoRollRulerHeight = 20;
inline constexpr int pianoRollScrollBarThickness = 26;
inline constexpr int pianoRollRowHeight = 18;
/** A note is drawn this high, one pixel below its row's top. */
inline constexpr int pianoRollNoteHeight = 16;

struct PianoRollLayout
{
    juce::Rectangle<int> keyColumn;
    juce::Rectangle<int> ruler;
    juce::Rectangle<int> grid;
    juce::Rectangle<int> horizontalScrollBar;
    juce::Rectangle<int> verticalScrollBar;
    /** The square right of the horizontal bar and under the vertical one (the owner's lane toggle sits here). */
    juce::Rectangle<int> corner;
};

/** Key column (x, y + 20, min(w, 44), max(0, h - 46)), ruler (x + 44, y, max(0, w - 70), min(h, 20)),
    grid (x + 44, y + 20, max(0, w - 70), max(0, h - 46)), horizontal bar (x + 44, y + h - min(h, 26),
    max(0, w - 70), min(h, 26)), vertical bar (x + w - min(w, 26), y + 20, min(w, 26), max(0, h - 46)). */
PianoRollLayout computePianoRollLayout (juce::Rectangle<int> bounds) noexcept;

/** The key column's label of a key: the octave name of a C ("C-2" for 0, "C3" for 60, "C8" for 120),
    empty for every other key. */
juce::String pianoRollKeyLabel (int key);

/** Whole key rows the grid shows: max(1, gridHeight / 18). */
int pianoRollVisibleRows (int gridHeight) noexcept;

/**
    The thumb of a scroll bar: inset 2 px on all sides across the bar's
    thickness; along it (trackLength - 4) x visible / total long, at least
    24 px, placed at clamp(scroll, 0, range) x (trackLength - 4 - thumbLength)
    / range with range = max(1, total - visible).
*/
juce::Rectangle<int> pianoRollScrollThumb (juce::Rectangle<int> bar, bool horizontal, std::int64_t total,
                                           std::int64_t visible, std::int64_t scroll) noexcept;

} // namespace qo::ui::sequencer
