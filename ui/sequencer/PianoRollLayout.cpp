/*
 * Divides the roll's bounds into fixed-size edge strips and a grid that takes the rest, and works
 * out key labels, whole rows and scroll thumbs. The grid shares its width with the ruler and its
 * height with the key column, so ticks and rows line up across them.
 */
#include "ui/sequencer/PianoRollLayout.h"

#include <algorithm>

namespace qo::ui::sequencer
{

PianoRollLayout computePianoRollLayout (juce::Rectangle<int> bounds) noexcept
{
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    // Bounds of 800 x 400 leave 730 x 354 for the grid; bounds too small for the strips give 0
    // rather than a negative size.
    const auto innerWidth = std::max (0, w - pianoRollKeyColumnWidth - pianoRollScrollBarThickness);
    const auto innerHeight = std::max (0, h - pianoRollRulerHeight - pianoRollScrollBarThickness);
    const auto barHeight = std::min (h, pianoRollScrollBarThickness);
    const auto barWidth = std::min (w, pianoRollScrollBarThickness);

    PianoRollLayout layout;
    layout.keyColumn = {x, y + pianoRollRulerHeight, std::min (w, pianoRollKeyColumnWidth), innerHeight};
    layout.ruler = {x + pianoRollKeyColumnWidth, y, innerWidth, std::min (h, pianoRollRulerHeight)};
    layout.grid = {x + pianoRollKeyColumnWidth, y + pianoRollRulerHeight, innerWidth, innerHeight};
    layout.horizontalScrollBar = {x + pianoRollKeyColumnWidth, y + h - barHeight, innerWidth, barHeight};
    layout.verticalScrollBar = {x + w - barWidth, y + pianoRollRulerHeight, barWidth, innerHeight};
    layout.corner = {x + w - barWidth, y + h - barHeight, barWidth, barHeight};
    return layout;
}

juce::String pianoRollKeyLabel (int key)
{
    if (key < 0 || key > 127 || key % 12 != 0)
        return {};

    // Key 60 gives 60 / 12 - 2 = 3, so "C3".
    return "C" + juce::String (key / 12 - 2);
}

int pianoRollVisibleRows (int gridHeight) noexcept
{
    return std::max (1, gridHeight / pianoRollRowHeight);
}

juce::Rectangle<int> pianoRollScrollThumb (juce::Rectangle<int> bar, bool horizontal, std::int64_t total,
                                           std::int64_t visible, std::int64_t scroll) noexcept
{
    const auto trackLength = static_cast<std::int64_t> (horizontal ? bar.getWidth() : bar.getHeight());
    const auto thickness = (horizontal ? bar.getHeight() : bar.getWidth()) - 4;
    const auto usable = trackLength - 4;
    const auto safeTotal = std::max<std::int64_t> (1, total);
    // Multiplying before dividing keeps the fraction: 200 usable px with 200 of 800 visible give a
    // 50 px thumb.
    const auto thumbLength = std::max<std::int64_t> (24, usable * visible / safeTotal);
    const auto range = std::max<std::int64_t> (1, total - visible);
    // Continuing that case, range is 600 and scroll 300 gives 300 * 150 / 600 = 75 px, the middle
    // of the free track.
    const auto offset = std::clamp<std::int64_t> (scroll, 0, range) * (usable - thumbLength) / range;

    if (horizontal)
        return {bar.getX() + 2 + static_cast<int> (offset), bar.getY() + 2, static_cast<int> (thumbLength), thickness};

    return {bar.getX() + 2, bar.getY() + 2 + static_cast<int> (offset), thickness, static_cast<int> (thumbLength)};
}

} // namespace qo::ui::sequencer
