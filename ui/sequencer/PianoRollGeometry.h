#pragma once

#include "ui/sequencer/PianoRollLayout.h"
#include "ui/sequencer/PianoRollNote.h"

#include <cstdint>

namespace qo::ui::sequencer
{

/*
    The piano roll's time and key axes: the view values the roll keeps and
    the pure conversions between ticks, keys and pixels. The rounding is mixed
    on purpose and exact: x to tick rounds halves away from zero, y to key
    truncates, a new note's start snaps down, a moved note's start snaps
    toward zero and a dragged end snaps to the nearest unit (at least one).
    Any thread.
*/

/** The view of a roll with the values after construction. */
struct PianoRollView
{
    /** 0 or less is FIT (the whole range fills the grid); otherwise how many times one bar is
        stretched beyond the grid width. */
    double zoom = 1.0;
    std::int64_t lengthTicks = 768;
    /** 0 or less: no snapping. */
    std::int64_t snapTicks = 24;
    std::int64_t ticksPerBar = 384;
    int lowKey = 0;
    int highKey = 127;
    std::int64_t scrollTick = 0;
    /** Key rows scrolled below the top: the top row shows highKey - scrollRows. */
    int scrollRows = 0;

    bool operator== (const PianoRollView&) const noexcept = default;
};

/** The step a new note's start keeps from the range end and auto-scroll moves by: the snap, or 24 without. */
std::int64_t pianoRollUnitTicks (std::int64_t snapTicks) noexcept;

/** The multiple of `snap` at or below `tick`; `tick` itself when `snap` is 0 or less. */
std::int64_t snapTickDown (std::int64_t tick, std::int64_t snap) noexcept;

/** The multiple of `snap` between `tick` and 0 nearest to `tick`; `tick` itself when `snap` is 0 or less. */
std::int64_t snapTickTowardZero (std::int64_t tick, std::int64_t snap) noexcept;

/**
    The length of a note starting at `start` whose end is dragged to
    `pointerTick`: end = min(range, pointerTick), l = end - start; with a snap,
    the nearest multiple of it, at least one; 1 when l is 0 or less, else at
    most max(1, range - start).
*/
std::int64_t pianoRollEndLength (std::int64_t start, std::int64_t pointerTick, std::int64_t rangeTicks,
                                 std::int64_t snapTicks) noexcept;

/** The conversions of one roll size and view. */
class PianoRollGeometry
{
public:
    PianoRollGeometry (juce::Rectangle<int> localBounds, const PianoRollView& view) noexcept;

    const PianoRollLayout& getLayout() const noexcept { return layout; }
    const juce::Rectangle<int>& getGrid() const noexcept { return layout.grid; }
    const PianoRollView& getView() const noexcept { return view; }

    /** FIT: gridWidth / lengthTicks, else gridWidth x zoom / ticksPerBar (a grid width of 0 or less counts as 1). */
    double getPixelsPerTick() const noexcept { return pixelsPerTick; }
    /** max(1, round(gridWidth / pixelsPerTick)). */
    std::int64_t getVisibleTicks() const noexcept { return visibleTicks; }
    int getVisibleRows() const noexcept { return visibleRows; }
    /** The key of the top row: highKey - scrollRows. */
    int getTopKey() const noexcept { return view.highKey - view.scrollRows; }

    /** Unrounded x of a tick (the playhead's). */
    double exactXForTick (double tick) const noexcept;
    /** x of a tick rounded to the nearest pixel, as notes, lines and hits use it. */
    int xForTick (std::int64_t tick) const noexcept;
    /** scrollTick + round((x - gridX) / pixelsPerTick), halves away from zero. */
    std::int64_t tickAtX (int x) const noexcept;
    /** highKey - (y - gridY) / 18 - scrollRows, the division truncating toward zero, clamped to the key range. */
    int keyAtY (int y) const noexcept;
    /** The top of the row showing `key` (a note is drawn one pixel below it). */
    int rowTopForKey (int key) const noexcept;
    /** A note's rectangle in the roll, at least 4 px wide (see the note drawing). */
    juce::Rectangle<int> noteRectangle (const PianoRollNote& note) const noexcept;

    /** The view with scrollTick in 0..max(0, length - visibleTicks) and scrollRows in
        0..max(0, keys - visibleRows). */
    PianoRollView clampedView() const noexcept;
    /** The view with the key rows centred, then clamped. */
    PianoRollView centredView() const noexcept;

private:
    juce::Rectangle<int> bounds;
    PianoRollLayout layout;
    PianoRollView view;
    double pixelsPerTick = 1.0;
    std::int64_t visibleTicks = 1;
    int visibleRows = 1;
};

} // namespace qo::ui::sequencer
