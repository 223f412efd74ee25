#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::ui
{

/*
    Where the pad grid puts its sixteen cells, and the size class each cell
    paints in. Pure arithmetic (divisions truncate toward zero); message
    thread (no state).
*/

/** The 4 x 4 cells, row-major from the top left, and the gap between them. */
struct PadGridLayout
{
    int gap = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    std::array<juce::Rectangle<int>, 16> cells;
};

/**
    Gaps of 6 px below a width of 260, else 8; cells (size - 3 gaps) / 4,
    square (the smaller side) unless stretched, the block centred in the
    bounds.
*/
PadGridLayout computePadGridLayout (juce::Rectangle<int> bounds, bool stretchCells) noexcept;

/** 0 (large) from 64 px, 2 (small) below 50 px, 1 between. */
int padCellSizeClassForWidth (int width) noexcept;

} // namespace qo::ui
