/*
 * Pins the pixel results of the layout functions for the pads workspace, the settings modal and
 * the main window. Each test passes bounds to a function and compares the returned rectangles with
 * literal numbers, so no component or window is needed. The numbers depend on each other:
 * neighbouring areas share edges, and changing one bar or gap moves those after it. Small bounds,
 * extreme ratios and non-finite ratios cover the limits.
 */
#include "ui/layout/UiLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qo::ui;
using Rect = juce::Rectangle<int>;

namespace
{

// Compares whole rectangles, so a wrong position fails as well as a wrong size; the text names the
// area and spells out both values.
void expectRect (const Rect& actual, const Rect& expected, const char* what)
{
    EXPECT_EQ (actual, expected) << what << ": " << actual.toString() << " instead of " << expected.toString();
}

} // namespace

TEST (PadsWorkspaceLayout, SizesPadsAndColumnsFromTheArea)
{
    struct Case
    {
        int width, height;
        bool compact;
        // A grid is four pads and three gaps: 4 * 58 + 3 * 8 = 256. With two column gaps, the
        // three columns fill the width: 256 + 14 + 653 + 14 + 343 = 1280. A middle width of 0
        // marks a row whose two other columns are not compared.
        int columnGap, padGap, padSize, gridSize, middleWidth, rightWidth;
    };

    // Height can limit the pads: at 300, the two rows of 26 and the gaps of 4 and 6 leave 238 for
    // the grid, so a pad is (238 - 3 * 6) / 4 = 55. Compact mode keeps the grid and moves width
    // from the right column to the middle one.
    const Case cases[]{
        {1280, 400, false, 14, 8, 58, 256, 653, 343}, {1100, 300, false, 10, 6, 55, 238, 552, 290},
        {1280, 400, true, 14, 8, 58, 256, 820, 176},  {700, 400, false, 10, 6, 58, 250, 284, 146},
        {850, 400, false, 10, 6, 58, 250, 360, 220},  {1900, 800, false, 14, 8, 72, 312, 1025, 535},
        {1280, 200, false, 14, 6, 42, 186, 0, 0},
    };

    for (const auto& c : cases)
    {
        // The origin is not zero, so a layout that ignored the position of its area would fail.
        const auto layout = computePadsWorkspaceLayout ({10, 20, c.width, c.height}, c.compact);
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + (c.compact ? " compact" : ""));

        EXPECT_EQ (layout.columnGap, c.columnGap);
        EXPECT_EQ (layout.padGap, c.padGap);
        EXPECT_EQ (layout.padSize, c.padSize);
        EXPECT_EQ (layout.gridSize, c.gridSize);
        expectRect (layout.gridColumn, {10, 20, c.gridSize, c.height}, "grid column");

        if (c.middleWidth == 0)
            continue;

        // In the first row the middle column starts at 10 + 256 + 14 = 280 and ends at 933; after
        // another gap of 14, the right column starts at 947, which is 10 + 1280 - 343.
        expectRect (layout.middleColumn, {10 + c.gridSize + c.columnGap, 20, c.middleWidth, c.height}, "middle");
        expectRect (layout.rightColumn, {10 + c.width - c.rightWidth, 20, c.rightWidth, c.height}, "right");
    }
}

TEST (PadsWorkspaceLayout, StacksTheGridColumnAndSplitsTheRightColumn)
{
    // The grid column stacks downwards: the top row ends at 26, the grid runs from 30 to 286, and
    // the bottom row starts at 292. The right column splits into two equal parts around a gap: 183
    // + 34 + 183 = 400.
    const auto layout = computePadsWorkspaceLayout ({0, 0, 1280, 400}, false);

    expectRect (layout.topRowArea, {0, 0, 256, 26}, "top row");
    expectRect (layout.padGridArea, {0, 30, 256, 256}, "pad grid");
    expectRect (layout.bottomRowArea, {0, 292, 256, 26}, "bottom row");
    expectRect (layout.rightUpperArea, {937, 0, 343, 183}, "right upper");
    expectRect (layout.rightLowerArea, {937, 217, 343, 183}, "right lower");
}

TEST (PadsWorkspaceLayout, KeepsMinimumPadsWhenTheyDoNotFit)
{
    // A height of 200 leaves 138 for the grid after rows and gaps, which would give pads of 30, so
    // the minimum of 42 applies. The grid size stays 186 but its area is cut to the 170 left below
    // y 30, and nothing remains for the bottom row.
    const auto layout = computePadsWorkspaceLayout ({0, 0, 1280, 200}, false);

    EXPECT_EQ (layout.padSize, 42);
    EXPECT_EQ (layout.gridSize, 186);
    expectRect (layout.topRowArea, {0, 0, 186, 26}, "top row");
    expectRect (layout.padGridArea, {0, 30, 186, 170}, "pad grid");
    EXPECT_EQ (layout.bottomRowArea.getHeight(), 0);
    // The x is cleared and the width is read from the layout, so the fixed numbers here are only
    // the top and the height.
    expectRect (layout.rightUpperArea.withX (0), {0, 0, layout.rightColumn.getWidth(), 90}, "right upper");
}

TEST (SettingsModalLayout, PlacesHeaderPagesFooterAndPanel)
{
    const auto layout = computeSettingsModalLayout ({0, 0, 1280, 720});

    // The bars take their heights first and the content gets the rest: 720 - 51 - 52 - 60 = 557.
    // The inner content is inset by 27 at the sides and 24 above and below, and the panel is
    // centred: (1280 - 760) / 2 = 260.
    expectRect (layout.headerArea, {0, 0, 1280, 51}, "header");
    expectRect (layout.pageBarArea, {0, 660, 1280, 60}, "page bar");
    expectRect (layout.footerArea, {0, 608, 1280, 52}, "footer");
    expectRect (layout.contentArea, {0, 51, 1280, 557}, "content");
    expectRect (layout.innerContentArea, {27, 75, 1226, 509}, "inner content");
    expectRect (layout.panelArea, {260, 18, 760, 684}, "panel");

    // Margins of 12 leave 1256 for seven buttons, which is 7 * 179 + 3, so the first three are one
    // pixel wider and the last ends at 1268. The loop runs over the layout's buttons, so this list
    // needs an entry for each of them.
    const int expectedX[]{12, 192, 372, 552, 731, 910, 1089};

    for (size_t i = 0; i < layout.pageButtonAreas.size(); ++i)
        expectRect (layout.pageButtonAreas[i], {expectedX[i], 666, i < 3 ? 180 : 179, 48}, "page button");
}

TEST (SettingsModalLayout, TinyBoundsGiveNoNegativeSizes)
{
    // These bounds are smaller than the header height and side margins of the full-size case, so
    // unchecked subtraction would go below zero.
    const auto layout = computeSettingsModalLayout ({0, 0, 20, 30});

    for (const auto& area : {layout.headerArea, layout.contentArea, layout.footerArea, layout.pageBarArea,
                             layout.innerContentArea, layout.panelArea})
    {
        EXPECT_GE (area.getWidth(), 0);
        EXPECT_GE (area.getHeight(), 0);
    }
}

TEST (MainWindowLayout, SplitsTheMiddleAtTheRatio)
{
    // Header and footer leave 618; without the splitter's 8, 610 remain to share, so a ratio of
    // 0.5 gives each pane 305.
    const auto layout = computeMainWindowLayout ({0, 0, 1280, 720}, 0.5f, false);

    expectRect (layout.headerArea, {0, 0, 1280, 51}, "header");
    expectRect (layout.footerArea, {0, 669, 1280, 51}, "footer");
    expectRect (layout.upperPaneArea, {0, 51, 1280, 305}, "upper pane");
    expectRect (layout.splitterArea, {0, 356, 1280, 8}, "splitter");
    expectRect (layout.lowerPaneArea, {0, 364, 1280, 305}, "lower pane");
    EXPECT_FLOAT_EQ (layout.effectiveSplitRatio, 0.5f);

    // The upper pane is cut from the top: 42 for the bar and 26 for the strip leave 305 - 68 = 237
    // for the body.
    expectRect (layout.upperBarArea, {0, 51, 1280, 42}, "upper bar");
    expectRect (layout.upperStripArea, {0, 93, 1280, 26}, "upper strip");
    expectRect (layout.upperBodyArea, {0, 119, 1280, 237}, "upper body");
    expectRect (layout.upperLeftColumnArea, {0, 119, 256, 237}, "left column");
    expectRect (layout.upperRightArea, {256, 119, 1024, 237}, "upper right");
    expectRect (layout.panelArea, {260, 18, 760, 684}, "panel");
}

TEST (MainWindowLayout, PlacesTheFooterButtons)
{
    const auto layout = computeMainWindowLayout ({0, 0, 1280, 720}, 0.5f, false);

    expectRect (layout.footerSquareButtonArea, {1230, 677, 34, 34}, "square button");
    expectRect (layout.transportArea, {429, 669, 372, 51}, "transport");

    for (size_t i = 0; i < layout.footerButtonAreas.size(); ++i)
        expectRect (layout.footerButtonAreas[i], {850 + 46 * static_cast<int> (i), 669, 46, 51}, "footer button");

    // Buttons 68 wide at a step of 76 leave gaps of 8; a height of 37 in the footer's 51 leaves 7
    // above and below.
    for (size_t i = 0; i < layout.transportButtonAreas.size(); ++i)
        expectRect (layout.transportButtonAreas[i], {429 + 76 * static_cast<int> (i), 676, 68, 37}, "transport button");
}

TEST (MainWindowLayout, PlacesTheUtilityTogglesAndTheMidiMonitorBeforeTheTransport)
{
    struct Case
    {
        int width;
        int utilityWidth;
        Rect monitor;
    };

    // The transport starts at 429 (1280 wide), 239 (900, the smallest window) and 744 (2000).
    const Case cases[]{
        {1280, 46, {206, 669, 213, 51}},
        {900, 46, {206, 669, 23, 51}},
        {2000, 69, {298, 669, 436, 51}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeMainWindowLayout ({0, 0, c.width, 720}, 0.5f, false);
        SCOPED_TRACE (c.width);
        const auto footer = layout.footerArea;

        // The monitor's left edge leaves room for four toggles and a gap of 10: 12 + 4 * 46 + 10 =
        // 206, and 12 + 4 * 69 + 10 = 298 in the widest case.
        for (size_t i = 0; i < layout.footerUtilityButtonAreas.size(); ++i)
            expectRect (layout.footerUtilityButtonAreas[i],
                        {12 + c.utilityWidth * static_cast<int> (i), footer.getY(), c.utilityWidth, footer.getHeight()},
                        "utility toggle");

        expectRect (layout.midiMonitorArea, c.monitor, "MIDI monitor");
        // The monitor takes what is left before the transport, so at a width of 900 it shrinks to
        // 23 instead of overlapping.
        EXPECT_EQ (layout.midiMonitorArea.getRight(), layout.transportArea.getX() - 10);
    }
}

TEST (MainWindowLayout, RatiosAreLimitedAndShortWindowsKeepTheLowerMinimum)
{
    const auto atLimit = computeMainWindowLayout ({0, 0, 1280, 720}, 0.64f, false);
    const auto tooHigh = computeMainWindowLayout ({0, 0, 1280, 720}, 0.9f, false);
    const auto notANumber = computeMainWindowLayout ({0, 0, 1280, 720}, std::numeric_limits<float>::quiet_NaN(), false);

    // A ratio of 0.64 would give the upper pane about 390 of the 610, but the lower pane keeps
    // 278, so both requests end at 332. Not-a-number falls back to an even split.
    EXPECT_EQ (tooHigh.upperPaneArea, atLimit.upperPaneArea);
    EXPECT_EQ (tooHigh.upperPaneArea.getHeight(), 332);
    EXPECT_EQ (tooHigh.lowerPaneArea.getHeight(), 278);
    EXPECT_EQ (notANumber.upperPaneArea.getHeight(), 305);

    // An even split of this window would put the lower pane under its minimum, so the upper pane
    // gives up height.
    const auto shortWindow = computeMainWindowLayout ({0, 0, 900, 600}, 0.5f, false);
    EXPECT_EQ (shortWindow.headerArea.getHeight(), 48);
    EXPECT_EQ (shortWindow.footerArea.getHeight(), 50);
    EXPECT_EQ (shortWindow.upperPaneArea.getHeight(), 216);
    EXPECT_EQ (shortWindow.splitterArea.getHeight(), 8);
    EXPECT_EQ (shortWindow.lowerPaneArea.getHeight(), minimumLowerPaneHeight());
    EXPECT_FLOAT_EQ (shortWindow.effectiveSplitRatio, 216.0f / 496.0f);
}

TEST (MainWindowLayout, OnePaneGivesTheWholeMiddleToTheUpperPane)
{
    const auto layout = computeMainWindowLayout ({0, 0, 1280, 720}, 0.4f, true);

    // With one pane the requested 0.4 has no effect: the ratio reads 1, the splitter and lower
    // pane are empty, and the upper pane takes all 618.
    EXPECT_FLOAT_EQ (layout.effectiveSplitRatio, 1.0f);
    expectRect (layout.upperPaneArea, {0, 51, 1280, 618}, "upper pane");
    EXPECT_EQ (layout.splitterArea, Rect());
    EXPECT_EQ (layout.lowerPaneArea, Rect());
}

TEST (MainWindowLayout, SanitizesSplitRatios)
{
    struct Case
    {
        float ratio;
        float expected;
    };

    // Finite ratios are clamped to 0.36 and 0.64. Non-finite ones become 0.5, even the infinities,
    // which a plain clamp would send to a limit.
    const Case cases[]{
        {0.5f, 0.5f},
        {0.4f, 0.4f},
        {0.1f, 0.36f},
        {0.9f, 0.64f},
        {std::numeric_limits<float>::quiet_NaN(), 0.5f},
        {std::numeric_limits<float>::infinity(), 0.5f},
        {-std::numeric_limits<float>::infinity(), 0.5f},
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (sanitizeSplitRatio (c.ratio), c.expected) << c.ratio;
}
