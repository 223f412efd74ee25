/*
 * Splits a rectangle into four rows of four cells and grades cell widths into size classes.
 */
#include "ui/pads/PadGridLayout.h"

#include <algorithm>

namespace qo::ui
{

PadGridLayout computePadGridLayout (juce::Rectangle<int> bounds, bool stretchCells) noexcept
{
    PadGridLayout layout;
    layout.gap = bounds.getWidth() < 260 ? 6 : 8;

    const auto gaps = 3 * layout.gap;
    // Bounds of 300 x 200 have gaps of 8, giving (300 - 24) / 4 = 69 by (200 - 24) / 4 = 44;
    // unstretched cells become 44 square.
    auto width = (bounds.getWidth() - gaps) / 4;
    auto height = (bounds.getHeight() - gaps) / 4;

    if (stretchCells)
    {
        width = std::max (width, 0);
        height = std::max (height, 0);
    }
    else
    {
        width = height = std::max (std::min (width, height), 0);
    }

    layout.cellWidth = width;
    layout.cellHeight = height;

    // In that square case left is 50 px in. Bounds smaller than the gaps give empty cells and a
    // negative offset.
    const auto left = bounds.getX() + (bounds.getWidth() - gaps - 4 * width) / 2;
    const auto top = bounds.getY() + (bounds.getHeight() - gaps - 4 * height) / 2;

    for (int index = 0; index < 16; ++index)
    {
        const auto row = index / 4;
        const auto column = index % 4;
        layout.cells[static_cast<size_t> (index)] = {left + column * (width + layout.gap),
                                                     top + row * (height + layout.gap), width, height};
    }

    return layout;
}

int padCellSizeClassForWidth (int width) noexcept
{
    if (width >= 64)
        return 0;

    return width < 50 ? 2 : 1;
}

} // namespace qo::ui
