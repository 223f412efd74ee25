/*
 * Checks the pixel geometry of the pattern editor: the step grid, the function button row, the
 * sidebar with its card, and the regions that hold them. Each layout function turns a rectangle
 * into smaller ones, and most expected values are worked out by hand from cell sizes, gaps and
 * margins. Areas too small for their content are tried as well, since they must not give negative
 * sizes.
 */
#include "desktop/sequencer/StepGridLayout.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

namespace
{
// Expected results for one area. The fifth column is the first one after a wide gap, so its x
// shows both gap widths at once.
struct GridCase
{
    Rect area;
    bool compact;
    Rect firstCell;
    int fifthColumnX;
    Rect secondRowFirstCell;
    Rect firstSeparator;
};
} // namespace

TEST (StepGridLayout, CellsGapsAndSeparatorsOnBothSidesOfTheCompactWidth)
{
    // For 540 px: 16 x 28 + 12 x 4 + 3 x 13 = 535, and half of the 5 px left over puts the first
    // cell at x 2. The fifth column is then at 2 + 4 x 28 + 3 x 4 + 13 = 139. The separator starts
    // half a wide gap after the fourth column: 126 + 13 / 2 = 132.
    const std::vector<GridCase> cases{
        // 4 px and 13 px column gaps, 5 px row gaps: 28 x 30 cells centred under the labels.
        {{0, 0, 540, 300}, false, {2, 21, 28, 30}, 139, {2, 56, 28, 30}, {132, 21, 2, 275}},
        // One pixel less each way: 3 and 12 px, rows 4 px apart.
        {{0, 0, 539, 299}, true, {1, 20, 29, 31}, 138, {1, 55, 29, 31}, {132, 20, 2, 276}},
        // Moved areas move the grid.
        {{100, 50, 540, 300}, false, {102, 71, 28, 30}, 239, {102, 106, 28, 30}, {232, 71, 2, 275}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto grid = layoutStepGrid (c.area);
        EXPECT_EQ (grid.compact, c.compact);
        EXPECT_EQ (grid.cell (0, 0), c.firstCell);
        EXPECT_EQ (grid.cell (0, 4).getX(), c.fifthColumnX);
        EXPECT_EQ (grid.cell (1, 0), c.secondRowFirstCell);
        EXPECT_EQ (grid.separators[0], c.firstSeparator);
        EXPECT_EQ (grid.columnLabels[4], Rect (c.fifthColumnX, c.area.getY(), c.firstCell.getWidth(), 18));
    }
}

TEST (StepGridLayout, TheLastCellEndsInsideTheAreaAndTinyAreasKeepMinimumCells)
{
    const auto grid = layoutStepGrid ({0, 0, 540, 300});
    // 87 is the sum of the column gaps, 12 x 4 + 3 x 13; 275 below is 8 rows of 30 plus 7 gaps of
    // 5.
    EXPECT_EQ (grid.cell (7, 15).getRight(), 2 + 16 * 28 + 87);
    EXPECT_EQ (grid.cell (7, 15).getBottom(), 21 + 275);
    EXPECT_EQ (grid.cell (9, -3), grid.cell (7, 0)) << "rows and columns are clamped";

    // The minimum cell size wins over the area: 16 columns of 10 px run far past the 40 px given.
    const auto tiny = layoutStepGrid ({0, 0, 40, 10});
    EXPECT_EQ (tiny.cellWidth, 10);
    EXPECT_EQ (tiny.cellHeight, 8);
}

TEST (StepGridLayout, FunctionButtonsShareTheRowWithSixPixelGaps)
{
    const auto buttons = layoutFunctionButtonRow ({10, 5, 500, 26}, 8);
    ASSERT_EQ (buttons.size(), 8u);
    // (500 - 7 x 6) / 8 truncates to 57, so buttons repeat every 63 px and the last one ends 2 px
    // short of the row's right edge.
    EXPECT_EQ (buttons[0], Rect (10, 5, 57, 26));
    EXPECT_EQ (buttons[1], Rect (73, 5, 57, 26));
    EXPECT_EQ (buttons[7], Rect (451, 5, 57, 26));

    const auto narrow = layoutFunctionButtonRow ({0, 0, 20, 26}, 8);
    for (const auto& button : narrow)
        EXPECT_GE (button.getWidth(), 0);
    EXPECT_TRUE (layoutFunctionButtonRow ({0, 0, 100, 26}, 0).empty());
}

TEST (StepGridLayout, SidebarTopBlockStepperRowsAndCard)
{
    const auto layout = layoutPatternSidebar ({0, 0, 220, 300});

    EXPECT_EQ (layout.title, Rect (2, 4, 170, 32));
    EXPECT_EQ (layout.optionsButton, Rect (180, 6, 38, 28));
    EXPECT_EQ (layout.steppers[0], Rect (2, 48, 104, 59)) << "PATTERN";
    EXPECT_EQ (layout.steppers[2], Rect (114, 48, 104, 59)) << "BARS";
    EXPECT_TRUE (layout.steppers[1].isEmpty()) << "TEMPO is hidden";
    EXPECT_TRUE (layout.steppers[3].isEmpty()) << "SIG is hidden";
    // The lower row has four columns in the same 216 px: (216 - 3 x 8) / 4 = 48. It starts 8 px
    // below the upper row, which ends at 107.
    EXPECT_EQ (layout.steppers[4], Rect (2, 115, 48, 59)) << "TIMING";
    EXPECT_EQ (layout.steppers[7], Rect (170, 115, 48, 59)) << "PAD PROP";
    EXPECT_EQ (layout.card, Rect (0, 193, 220, 107)) << "18 px below the 175 px top block";

    EXPECT_EQ (patternCardPreviewArea (layout.card), Rect (2, 209, 216, 75));
    EXPECT_EQ (patternCardDragImageArea (layout.card), Rect (26, 209, 168, 74));

    const auto squashed = layoutPatternSidebar ({0, 0, 30, 10});
    for (const auto& stepper : squashed.steppers)
        EXPECT_GE (stepper.getHeight(), 0);
    EXPECT_GE (squashed.card.getHeight(), 0);
}

TEST (StepGridLayout, RegionsPutTheFunctionRowOnTheTopBlockAndTheGridBelowIt)
{
    const auto regions = computePatternEditorRegions ({0, 0, 1200, 420});

    EXPECT_EQ (regions.functionRow.getY(), 12) << "the pad column's top block";
    EXPECT_EQ (regions.functionRow.getHeight(), 26);
    // Most checks compare regions with each other, so widths may change as long as the order from
    // left to right and the gaps hold.
    EXPECT_EQ (regions.gridArea.getY(), regions.functionRow.getBottom() + 10);
    EXPECT_EQ (regions.gridArea.getBottom(), 420 - 12 - 10);
    EXPECT_EQ (regions.gridArea.getX(), regions.functionRow.getX());
    EXPECT_LT (regions.padColumn.getRight(), regions.functionRow.getX());
    EXPECT_LT (regions.functionRow.getRight(), regions.sidebar.getX());
}
