/*
 * Converts between ticks, keys and pixels for one component size and one view. The constructor
 * raises two divisors in its copy of the view to at least 1, then derives pixels per tick and from
 * that the visible ticks, and the conversions read these stored values. clampedView and
 * centredView return a changed view, so converting with the new scroll takes a new geometry.
 */
#include "ui/sequencer/PianoRollGeometry.h"

#include <algorithm>
#include <cmath>

namespace qo::ui::sequencer
{

std::int64_t pianoRollUnitTicks (std::int64_t snapTicks) noexcept
{
    return snapTicks > 0 ? snapTicks : 24;
}

std::int64_t snapTickDown (std::int64_t tick, std::int64_t snap) noexcept
{
    if (snap <= 0)
        return tick;

    // Division truncates toward zero, so a negative tick off the grid needs one step less: -5 with
    // snap 24 gives 0, then -1, so -24.
    const auto quotient = tick / snap;
    return (tick % snap != 0 && tick < 0 ? quotient - 1 : quotient) * snap;
}

std::int64_t snapTickTowardZero (std::int64_t tick, std::int64_t snap) noexcept
{
    return snap > 0 ? tick / snap * snap : tick;
}

std::int64_t pianoRollEndLength (std::int64_t start, std::int64_t pointerTick, std::int64_t rangeTicks,
                                 std::int64_t snapTicks) noexcept
{
    auto length = std::min (rangeTicks, pointerTick) - start;

    if (snapTicks > 0)
        length = snapTicks * std::max<std::int64_t> (1, (length + snapTicks / 2) / snapTicks);

    if (length <= 0)
        return 1;

    // The range cap comes after the snap and wins over it: start 90, range 100 and snap 24 give
    // 10, not 24.
    return std::min (length, std::max<std::int64_t> (1, rangeTicks - start));
}

PianoRollGeometry::PianoRollGeometry (juce::Rectangle<int> localBounds, const PianoRollView& viewToUse) noexcept
    : bounds (localBounds)
    , layout (computePianoRollLayout (localBounds))
    , view (viewToUse)
{
    view.lengthTicks = std::max<std::int64_t> (1, view.lengthTicks);
    view.ticksPerBar = std::max<std::int64_t> (1, view.ticksPerBar);

    const auto gridWidth = layout.grid.getWidth();
    const auto width = static_cast<double> (gridWidth > 0 ? gridWidth : 1);
    pixelsPerTick = view.zoom <= 0.0 ? width / static_cast<double> (view.lengthTicks)
                                     : width * view.zoom / static_cast<double> (view.ticksPerBar);
    // A grid 768 px wide at zoom 1 with 384 ticks per bar has 2 px per tick and shows 384 ticks.
    visibleTicks = std::max<std::int64_t> (1, std::llround (gridWidth / pixelsPerTick));
    visibleRows = pianoRollVisibleRows (layout.grid.getHeight());
}

double PianoRollGeometry::exactXForTick (double tick) const noexcept
{
    return layout.grid.getX() + (tick - static_cast<double> (view.scrollTick)) * pixelsPerTick;
}

int PianoRollGeometry::xForTick (std::int64_t tick) const noexcept
{
    return static_cast<int> (std::lround (exactXForTick (static_cast<double> (tick))));
}

std::int64_t PianoRollGeometry::tickAtX (int x) const noexcept
{
    return view.scrollTick + std::llround ((x - layout.grid.getX()) / pixelsPerTick);
}

int PianoRollGeometry::keyAtY (int y) const noexcept
{
    // Truncation lets a y up to 17 px above the grid still hit the top row.
    const auto key = view.highKey - (y - layout.grid.getY()) / pianoRollRowHeight - view.scrollRows;
    return std::clamp (key, view.lowKey, view.highKey);
}

int PianoRollGeometry::rowTopForKey (int key) const noexcept
{
    return layout.grid.getY() + (getTopKey() - key) * pianoRollRowHeight;
}

juce::Rectangle<int> PianoRollGeometry::noteRectangle (const PianoRollNote& note) const noexcept
{
    const auto start = std::clamp<std::int64_t> (note.startTick, 0, std::max<std::int64_t> (0, view.lengthTicks - 1));
    // The end is kept past the clamped start, so the width never comes from a reversed span.
    const auto end = std::max (std::min (note.startTick + note.lengthTicks, view.lengthTicks), start + 1);
    const auto left = xForTick (start);
    const auto width = std::max (4, xForTick (end) - left);
    return {left, rowTopForKey (note.key) + 1, width, pianoRollNoteHeight};
}

PianoRollView PianoRollGeometry::clampedView() const noexcept
{
    auto clamped = view;
    clamped.scrollTick =
        std::clamp<std::int64_t> (view.scrollTick, 0, std::max<std::int64_t> (0, view.lengthTicks - visibleTicks));
    clamped.scrollRows = std::clamp (view.scrollRows, 0, std::max (0, (view.highKey - view.lowKey + 1) - visibleRows));
    return clamped;
}

PianoRollView PianoRollGeometry::centredView() const noexcept
{
    auto centred = view;
    // 128 keys with 20 rows visible leave 108 hidden, so 54 are scrolled off the top.
    centred.scrollRows = std::max (0, ((view.highKey - view.lowKey + 1) - visibleRows) / 2);
    return PianoRollGeometry (bounds, centred).clampedView();
}

} // namespace qo::ui::sequencer
