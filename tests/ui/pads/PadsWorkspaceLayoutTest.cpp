/*
 * Checks the pixel geometry of the pads workspace against hand-worked rectangles. Each test passes
 * plain sizes or bounds to a layout function and compares the rectangles it returns, so no
 * component or window is built. The tests share no state and can run in any order. The expected
 * numbers pin down margins, gaps, size limits and which buttons receive leftover pixels.
 */
#include "ui/pads/PadsWorkspaceLayout.h"

#include <gtest/gtest.h>

using namespace qo::ui;
using Rect = juce::Rectangle<int>;

TEST (PadsWorkspaceLayout, NavigationButtonsShareTheTopRowInFourPixelGaps)
{
    struct Case
    {
        int width, count;
        std::vector<Rect> expected;
    };

    // Four buttons in 300 px get (300 - 3 * 4) / 4 = 72 px each. In 6 px the gaps alone would need
    // 12, so the widths drop to 0 and the later positions stop at the right edge, x = 16.
    const Case cases[]{
        {300, 2, {{10, 5, 148, 26}, {162, 5, 148, 26}}},
        {300, 4, {{10, 5, 72, 26}, {86, 5, 72, 26}, {162, 5, 72, 26}, {238, 5, 72, 26}}},
        {6, 4, {{10, 5, 0, 26}, {14, 5, 0, 26}, {16, 5, 0, 26}, {16, 5, 0, 26}}},
        {300, 0, {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (computePadsNavButtonRow ({10, 5, c.width, 26}, c.count), c.expected) << c.width << " " << c.count;
}

TEST (PadsWorkspaceLayout, ModeButtonsSpreadTheRemainderFromTheLeft)
{
    struct Case
    {
        int width;
        std::vector<int> widths;
        int gap;
    };

    // After four 4 px gaps, 401 leaves 385 = 5 * 77. 403 leaves 387, and the 2 px over go one each
    // to the first two buttons.
    const Case cases[]{
        {401, {77, 77, 77, 77, 77}, 4},
        {403, {78, 78, 77, 77, 77}, 4},
    };

    for (const auto& c : cases)
    {
        const auto buttons = computePadsModeButtonRow ({0, 0, c.width, 26}, 5);
        ASSERT_EQ (buttons.size(), 5u);

        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ (buttons[i].getWidth(), c.widths[i]) << c.width << " #" << i;

            if (i > 0)
            {
                EXPECT_EQ (buttons[i].getX() - buttons[i - 1].getRight(), c.gap);
            }
        }

        EXPECT_EQ (buttons.back().getRight(), c.width);
    }

    // 100 px: gap 100 / 40 = 2, base (100 - 8) / 5 = 18, extra 100 - 90 - 8 = 2.
    const auto narrow = computePadsModeButtonRow ({0, 0, 100, 26}, 5);
    EXPECT_EQ (narrow[0], Rect (0, 0, 19, 26));
    EXPECT_EQ (narrow[1], Rect (21, 0, 19, 26));
    EXPECT_EQ (narrow[2], Rect (42, 0, 18, 26));
    EXPECT_EQ (narrow[4], Rect (82, 0, 18, 26));
}

TEST (PadsWorkspaceLayout, CompactPageStacksDetailsControlRowAndGrid)
{
    const auto narrow = computeCompactPadsWorkspaceLayout ({0, 0, 400, 700});
    // The grid is a 372 px square ending 6 px above the bottom, with the control row 6 px above
    // it.
    EXPECT_EQ (narrow.details, Rect (14, 6, 372, 224));
    EXPECT_EQ (narrow.controlRow, Rect (14, 282, 372, 34));
    EXPECT_EQ (narrow.grid, Rect (14, 322, 372, 372));
    EXPECT_EQ (narrow.navButtons[0], Rect (14, 282, 42, 34));
    EXPECT_EQ (narrow.navButtons[3], Rect (158, 282, 42, 34));
    EXPECT_EQ (narrow.modeSelector, Rect (206, 282, 86, 34));
    EXPECT_EQ (narrow.shiftButton, Rect (300, 282, 86, 34));
    EXPECT_FALSE (narrow.stretchCells);

    // Wide (w >= 500): details h - 364 within 190..320, then the row and the rest for the grid.
    const auto wide = computeCompactPadsWorkspaceLayout ({0, 0, 800, 600});
    // Inside the 6 px margins 588 px remain, so the details get 588 - 364 = 224. The 364 are a 4
    // px gap, the 34 px row, a 6 px gap and a 320 px grid.
    EXPECT_EQ (wide.details, Rect (14, 6, 772, 224));
    EXPECT_EQ (wide.controlRow, Rect (14, 234, 772, 34));
    EXPECT_EQ (wide.grid, Rect (14, 274, 772, 320));
    EXPECT_TRUE (wide.stretchCells);
}

TEST (PadsWorkspaceLayout, ContextModalPanelAndCloseButton)
{
    const auto layout = computePadContextModalLayout (300, 250);
    // The panel shrinks to keep 14 px free on each side: 300 - 28 = 272 by 250 - 28 = 222. With
    // more room it stops at 360 x 300, centred, as below.
    EXPECT_EQ (layout.panel, Rect (14, 14, 272, 222));
    EXPECT_EQ (layout.closeButton, Rect (160, 182, 110, 38));
    EXPECT_EQ (layout.closeButton.getRight(), layout.panel.getRight() - 16);
    EXPECT_EQ (layout.closeButton.getBottom(), layout.panel.getBottom() - 16);

    const auto big = computePadContextModalLayout (1000, 800);
    EXPECT_EQ (big.panel, Rect (320, 250, 360, 300));
}

TEST (PadsWorkspaceLayout, RenameAndResampleCards)
{
    const auto rename = computePadRenameOverlayLayout (400, 300);
    EXPECT_EQ (rename.card, Rect (30, 52, 340, 196));
    EXPECT_EQ (rename.editor, Rect (48, 128, 304, 36));
    EXPECT_EQ (rename.renameButton, Rect (240, 194, 112, 36));
    EXPECT_EQ (rename.cancelButton, Rect (136, 194, 96, 36));

    const auto resample = computePadResampleOverlayLayout (500, 300);
    EXPECT_EQ (resample.card, Rect (40, 61, 420, 178));
    // Both buttons are equally wide: 420 - 2 * 16 - 10 = 378, so 189 each.
    EXPECT_EQ (resample.cancelButton, Rect (56, 185, 189, 38));
    EXPECT_EQ (resample.resampleButton, Rect (255, 185, 189, 38));
    EXPECT_EQ (resample.title, Rect (58, 75, 384, 30));
}
