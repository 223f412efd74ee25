/*
 * Pins the arithmetic that divides a rectangle into a 4 by 4 pad grid (gap, cell size, centring
 * and cell order) and, separately, the width limits of the cell size classes.
 */
#include "ui/pads/PadGridLayout.h"

#include <gtest/gtest.h>

using namespace qo::ui;

TEST (PadGridLayout, GapsWidenFrom260PixelsAndCellsStaySquareAndCentred)
{
    struct Case
    {
        int width, height;
        bool stretch;
        int gap, cellWidth, cellHeight;
        juce::Point<int> firstCell;
    };

    // At 259 px, (259 - 3 * 6) / 4 rounds down to 60; at 260 the gap is 8 and (260 - 3 * 8) / 4
    // gives 59. In 500 x 260 the unstretched grid is 260 wide, so centring leaves (500 - 260) / 2
    // = 120. At 10 x 10 the cells stop at 0 and the gaps alone take 18 px, hence (10 - 18) / 2 =
    // -4.
    const Case cases[]{
        {259, 259, false, 6, 60, 60, {0, 0}},   {260, 260, false, 8, 59, 59, {0, 0}},
        {500, 260, false, 8, 59, 59, {120, 0}}, {500, 260, true, 8, 119, 59, {0, 0}},
        {259, 400, false, 6, 60, 60, {0, 71}},  {20, 20, false, 6, 0, 0, {1, 1}},
        {10, 10, true, 6, 0, 0, {-4, -4}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computePadGridLayout ({0, 0, c.width, c.height}, c.stretch);
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + (c.stretch ? " stretched" : ""));

        EXPECT_EQ (layout.gap, c.gap);
        EXPECT_EQ (layout.cellWidth, c.cellWidth);
        EXPECT_EQ (layout.cellHeight, c.cellHeight);
        EXPECT_EQ (layout.cells[0].getPosition(), c.firstCell);
        // Row-major from the top left, one gap apart.
        EXPECT_EQ (layout.cells[6], layout.cells[0].translated (2 * (c.cellWidth + c.gap), c.cellHeight + c.gap));
        EXPECT_EQ (layout.cells[15].withZeroOrigin(), juce::Rectangle<int> (c.cellWidth, c.cellHeight));
    }

    EXPECT_EQ (computePadGridLayout ({30, 40, 260, 260}, false).cells[0].getPosition(), juce::Point<int> (30, 40));
}

TEST (PadGridLayout, SizeClassesFollowTheCellWidth)
{
    // Both limits are inclusive: 50 already belongs to class 1 and 64 to class 0.
    const std::pair<int, int> cases[]{{45, 2}, {49, 2}, {50, 1}, {63, 1}, {64, 0}, {120, 0}};

    for (const auto& [width, sizeClass] : cases)
        EXPECT_EQ (padCellSizeClassForWidth (width), sizeClass) << width;
}
