/*
 * Turns page, row, sidebar and card rectangles into the rectangles of the pattern editor's parts.
 * The page is split first; its function row, sidebar and grid area are then the natural inputs of
 * the row, sidebar and grid functions. Space is mostly handed out from a shrinking remainder, so
 * parts narrow or vanish in order when room runs out. Nothing is stored between calls, so the same
 * input gives the same places for painting and hit-testing.
 */
#include "desktop/sequencer/StepGridLayout.h"

#include "ui/layout/UiLayout.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    int nonNegativeGridSize (int value) noexcept
    {
        return std::max (0, value);
    }
} // namespace

PatternEditorRegions computePatternEditorRegions (juce::Rectangle<int> pageBounds)
{
    const juce::Rectangle<int> inset{pageBounds.getX() + 14, pageBounds.getY() + 12,
                                     nonNegativeGridSize (pageBounds.getWidth() - 28),
                                     nonNegativeGridSize (pageBounds.getHeight() - 24)};
    const auto pads = ui::computePadsWorkspaceLayout (inset, false);
    const auto editor = pads.middleColumn;

    PatternEditorRegions regions;
    regions.padColumn = pads.gridColumn;
    regions.editorPanel = editor;
    // Sideways the row follows the editor panel, but its top and height come from the pads layout,
    // which keeps it level with the pad column's top block.
    regions.functionRow = {editor.getX() + 2, pads.topRowArea.getY(), nonNegativeGridSize (editor.getWidth() - 4),
                           pads.topRowArea.getHeight()};
    const auto gridTop = regions.functionRow.getBottom() + 10;
    regions.gridArea = {regions.functionRow.getX(), gridTop, regions.functionRow.getWidth(),
                        nonNegativeGridSize (editor.getBottom() - 10 - gridTop)};
    regions.sidebar = pads.rightColumn;
    return regions;
}

std::vector<juce::Rectangle<int>> layoutFunctionButtonRow (juce::Rectangle<int> row, int count)
{
    std::vector<juce::Rectangle<int>> buttons;

    if (count <= 0)
        return buttons;

    const auto width = row.getWidth();
    // The n buttons have n - 1 gaps of 6 px between them: 100 px for 3 buttons give (100 - 18 + 6)
    // / 3 = 29, and the 1 px lost to truncation stays free at the right.
    const auto each = nonNegativeGridSize ((width - 6 * count + 6) / count);
    auto x = row.getX();
    auto left = width;

    for (int i = 0; i < count; ++i)
    {
        // Width and gap are both capped by what is left, so a row too narrow for its gaps still
        // returns `count` rectangles, some of them without width, and none passes the right edge.
        const auto w = std::min (nonNegativeGridSize (left), each);
        buttons.emplace_back (x, row.getY(), w, row.getHeight());
        x += w;
        left -= w;
        const auto gap = std::min (6, nonNegativeGridSize (left));
        x += gap;
        left -= gap;
    }

    return buttons;
}

PatternSidebarLayout layoutPatternSidebar (juce::Rectangle<int> sidebar)
{
    const auto x = sidebar.getX();
    const auto y = sidebar.getY();
    const auto w = sidebar.getWidth();
    const auto h = sidebar.getHeight();

    const auto belowGap = nonNegativeGridSize (h - 18);
    // For h = 400, belowGap is 382 and top is min(382, 191 + 34) = 225; the card then starts 18 px
    // lower and gets 157 px. Capping at belowGap makes the card vanish before its gap shrinks.
    const auto top = std::min (h, std::min (belowGap, belowGap / 2 + 34));
    const auto cardGap = std::min (18, h - top);

    PatternSidebarLayout layout;
    layout.card = {x, y + top + cardGap, w, nonNegativeGridSize (h - top - cardGap)};

    const auto inner = nonNegativeGridSize (w - 4);
    const auto titleHeight = std::min (nonNegativeGridSize (top - 8), 32);
    const auto optionsWidth = std::min (inner, 38);
    layout.optionsButton = {x + 2 + inner - optionsWidth, y + 6, optionsWidth, nonNegativeGridSize (titleHeight - 4)};

    const auto titleRoom = nonNegativeGridSize (inner - 38);
    layout.title = {x + 2, y + 4, titleRoom - std::min (8, titleRoom), titleHeight};

    // What is left of the top block under the title holds the two rows of steppers.
    auto rest = nonNegativeGridSize (top - 4 - titleHeight);
    // From here each gap or row is taken out of `rest` before the next is measured, so the order
    // decides what shrinks first: the lower parts lose their height before the upper ones.
    const auto titleGap = std::min (8, rest);
    rest -= titleGap;
    const auto extraGap = std::min (4, rest);
    rest -= extraGap;
    auto rowY = y + 4 + titleHeight + titleGap + extraGap;

    // The first row takes at least 44 px while that much is left, even at the second row's cost. A
    // rest of 177 gives 84 for both rows; a rest of 80 gives 44, then 8 px of gap and 28 for the
    // second.
    const auto rowHeight = std::min (rest, std::max (44, (rest - 8) / 2));
    const auto halfWidth = nonNegativeGridSize ((inner - 8) / 2);
    layout.steppers[0] = {x + 2, rowY, halfWidth, rowHeight};
    // Entries 1 and 3 are left untouched and so stay empty rectangles; the second visible stepper
    // of this row is entry 2.
    layout.steppers[2] = {x + 2 + halfWidth + 8, rowY, halfWidth, rowHeight};
    rest -= rowHeight;
    rowY += rowHeight;

    const auto rowGap = std::min (8, rest);
    rest -= rowGap;
    rowY += rowGap;

    // Four steppers with three 8 px gaps, hence the 24.
    const auto quarterWidth = nonNegativeGridSize ((inner - 24) / 4);
    const auto secondHeight = std::min (rest, rowHeight);

    for (int i = 0; i < 4; ++i)
        layout.steppers[static_cast<size_t> (4 + i)] = {x + 2 + i * (quarterWidth + 8), rowY, quarterWidth,
                                                        secondHeight};

    return layout;
}

juce::Rectangle<int> patternCardPreviewArea (juce::Rectangle<int> card)
{
    return {card.getX() + 2, card.getY() + 16, nonNegativeGridSize (card.getWidth() - 4),
            nonNegativeGridSize (card.getHeight() - 32)};
}

juce::Rectangle<int> patternCardDragImageArea (juce::Rectangle<int> card)
{
    const auto preview = patternCardPreviewArea (card);
    const auto w = std::min (preview.getWidth(), 168);
    const auto h = std::min (preview.getHeight(), 74);
    // Half the spare room goes on each side: a preview 200 px wide gives a 168 px image 16 px in.
    return {preview.getX() + (preview.getWidth() - w) / 2, preview.getY() + (preview.getHeight() - h) / 2, w, h};
}

juce::Rectangle<int> StepGridLayout::cell (int row, int column) const noexcept
{
    // An index outside the grid yields the nearest edge cell, not an empty one, and keeps the
    // columnX access in bounds.
    const auto r = std::clamp (row, 0, rows - 1);
    const auto c = std::clamp (column, 0, columns - 1);
    return {columnX[static_cast<size_t> (c)], top + r * (cellHeight + rowGap), cellWidth, cellHeight};
}

StepGridLayout layoutStepGrid (juce::Rectangle<int> area)
{
    StepGridLayout grid;
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    grid.compact = w < 540;
    const auto columnGap = grid.compact ? 3 : 4;
    const auto groupGap = grid.compact ? 12 : 13;
    // The sum of the gaps between 16 columns: 12 inside the groups and 3 between them, so 12 x 3 +
    // 3 x 12 = 72 or 12 x 4 + 3 x 13 = 87. It must change together with the two gaps above.
    const auto columnGaps = grid.compact ? 72 : 87;
    // A width of 600 gives (600 - 87) / 16 = 32. The minimum of 10 wins in narrow areas: at 200 px
    // the grid needs 232, and centring puts its left edge 16 px before the area's.
    grid.cellWidth = std::max (10, (w - columnGaps) / StepGridLayout::columns);

    grid.rowGap = h < 300 ? 4 : 5;
    const auto rowGaps = 7 * grid.rowGap;
    const auto below = nonNegativeGridSize (h - StepGridLayout::labelHeight);
    grid.cellHeight = std::max (8, (below - rowGaps) / StepGridLayout::rows);
    grid.gridHeight = StepGridLayout::rows * grid.cellHeight + rowGaps;

    grid.left = x + (w - StepGridLayout::columns * grid.cellWidth - columnGaps) / 2;
    grid.top = y + StepGridLayout::labelHeight + (below - grid.gridHeight) / 2;

    auto columnLeft = grid.left;

    for (int c = 0; c < StepGridLayout::columns; ++c)
    {
        const auto index = static_cast<size_t> (c);
        grid.columnX[index] = columnLeft;
        grid.columnLabels[index] = {columnLeft, y, grid.cellWidth, StepGridLayout::labelHeight};

        // The last column has no group after it, and its index c / 4 = 3 would lie past the three
        // separators. The 2 px line starts 6 px into the group gap, leaving 5 px after it, or 4
        // when compact.
        if (c % 4 == 3 && c < StepGridLayout::columns - 1)
            grid.separators[static_cast<size_t> (c / 4)] = {columnLeft + grid.cellWidth + 6, grid.top, 2,
                                                            grid.gridHeight};

        columnLeft += grid.cellWidth + (c % 4 == 3 ? groupGap : columnGap);
    }

    return grid;
}

} // namespace qo::desktop
