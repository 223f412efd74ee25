/*
 * Checks the rectangles of the workspace's mode bar and footer, and the text keys of its pages.
 * The layout functions take plain bounds and return rectangles, so no component is created. The
 * footer tests go from the whole footer to layoutButtonRow, which shares a row's width among its
 * buttons.
 */
#include "desktop/chrome/WorkspaceFooterLayout.h"
#include "desktop/chrome/WorkspaceModeBarLayout.h"
#include "desktop/chrome/WorkspacePageKey.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

TEST (WorkspaceModeBarLayout, A1000By48BarPlacesTogglesPagesAndTheToggle)
{
    const auto layout = computeWorkspaceModeBarLayout ({0, 0, 1000, 48}, true);
    const struct
    {
        // Each button is 81 wide with 4 pixels to the next: 12 + 81 = 93, and 93 + 4 = 97.
        int left, right;
    } utilities[] = {{12, 93}, {97, 178}, {182, 263}, {267, 348}};

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (layout.utilityButtons[i].getX(), utilities[i].left) << i;
        EXPECT_EQ (layout.utilityButtons[i].getRight(), utilities[i].right) << i;
        EXPECT_EQ (layout.utilityButtons[i].getY(), 6);
        EXPECT_EQ (layout.utilityButtons[i].getHeight(), 36);
    }

    // The toggle is centred in the height: (48 - 34) / 2 = 7.
    EXPECT_EQ (layout.toggleButton, Rect (953, 7, 34, 34));

    // The pages start where the last utility button ends, at 348, and touch each other. Eight of
    // 74 end at 940, 13 pixels before the toggle.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (layout.pageButtons[i], Rect (348 + 74 * static_cast<int> (i), 6, 74, 36)) << i;
}

TEST (WorkspaceModeBarLayout, HiddenPageButtonsLeaveTheRestWhereItWas)
{
    // The visible layout is the reference, so this test holds even if the sizes change.
    const auto shown = computeWorkspaceModeBarLayout ({0, 0, 1000, 48}, true);
    const auto hidden = computeWorkspaceModeBarLayout ({0, 0, 1000, 48}, false);
    EXPECT_EQ (hidden.utilityButtons, shown.utilityButtons);
    EXPECT_EQ (hidden.toggleButton, shown.toggleButton);

    for (const auto& page : hidden.pageButtons)
        EXPECT_TRUE (page.isEmpty());
}

TEST (WorkspaceFooterLayout, A1200PixelFooterWithoutAGapCentresOneAndSplitsTheRows)
{
    // An empty gap rectangle asks for the default one, the middle third of the footer: 400 to 800.
    const auto layout = computeWorkspaceFooterLayout ({0, 0, 1200, 60}, {});
    EXPECT_EQ (layout.gap, Rect (400, 0, 400, 60));
    // The row runs from the 12 pixel margin to 10 pixels before the gap: 390 - 12 = 378.
    EXPECT_EQ (layout.leftRow, Rect (12, 0, 378, 60));
    EXPECT_EQ (layout.rightRow, Rect (810, 0, 378, 60));

    // 378 less seven gaps of 2 is 364, or 8 x 45 + 4, so the first four buttons are one pixel
    // wider.
    const int widths[] = {46, 46, 46, 46, 45, 45, 45, 45};
    auto x = 12;

    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (layout.leftButtons[i], Rect (x, 5, widths[i], 50)) << i;
        EXPECT_EQ (layout.rightButtons[i].getWidth(), widths[i]) << i;
        x += widths[i] + 2;
    }

    EXPECT_EQ (layout.leftButtons[7].getRight(), 390);
    EXPECT_EQ (layout.rightButtons[7].getRight(), 1188);
}

TEST (WorkspaceFooterLayout, TheOwnersTransportGapIsUsedWhenItHasASize)
{
    const auto layout = computeWorkspaceFooterLayout ({0, 0, 1200, 60}, {300, 0, 500, 60});
    // The given gap starts at 300, so the row ends at 290 and is 278 wide.
    EXPECT_EQ (layout.leftRow, Rect (12, 0, 278, 60));
    EXPECT_EQ (layout.rightRow.getX(), 810);
}

TEST (WorkspaceFooterLayout, RowsShareTheirWidthWithGapsBySize)
{
    const struct
    {
        int width;
        int gap;
        // The gap grows from 2 to 4 at a row width of 420. For 419, 419 - 14 = 405 = 8 x 50 + 5,
        // so five buttons get 51; for 420, 420 - 28 = 392 = 8 x 49 with nothing over.
        std::vector<int> widths;
    } cases[] = {
        {301, 2, {36, 36, 36, 36, 36, 36, 36, 35}},
        {700, 4, {84, 84, 84, 84, 84, 84, 84, 84}},
        {419, 2, {51, 51, 51, 51, 51, 50, 50, 50}},
        {420, 4, {49, 49, 49, 49, 49, 49, 49, 49}},
    };

    for (const auto& c : cases)
    {
        const auto row = layoutButtonRow ({0, 0, c.width, 40}, 8);
        ASSERT_EQ (row.size(), 8u);

        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ (row[i].getWidth(), c.widths[i]) << c.width << " button " << i;

            if (i > 0)
            {
                EXPECT_EQ (row[i].getX() - row[i - 1].getRight(), c.gap) << c.width;
            }
        }

        EXPECT_EQ (row.back().getRight(), c.width);
    }

    // A row too narrow for its buttons keeps them inside it.
    const auto tight = layoutButtonRow ({0, 0, 10, 40}, 8);
    // Seven gaps of 2 alone would need 14 pixels, more than the whole row has.
    EXPECT_LE (tight.back().getRight(), 10);
}

TEST (WorkspacePageKey, PoolIsSongAndKeysReadCaseBlind)
{
    const struct
    {
        const char* text;
        // std::nullopt marks text that names no page. Spaces around a key are ignored, but one
        // inside it makes the key unknown.
        std::optional<Page> page;
    } cases[] = {
        {" song ", Page::pool}, {"POOL", Page::pool},    {"pool", Page::pool},       {"Song", Page::pool},
        {"Mixer", Page::mixer}, {"pads", Page::pads},    {"browser", Page::browser}, {"timeline", std::nullopt},
        {"", std::nullopt},     {"p ads", std::nullopt},
    };

    for (const auto& c : cases)
        EXPECT_EQ (parsePageKey (c.text), c.page) << c.text;

    EXPECT_EQ (pageKey (Page::pool), "song");
    EXPECT_EQ (pageKey (Page::sequence), "sequence");
    EXPECT_EQ (pageKey (static_cast<Page> (12)), "pads");

    // Each page must survive being written and read back. The pool does so too, although it is
    // written as "song".
    for (int value = 0; value < pageCount; ++value)
        EXPECT_EQ (parsePageKey (pageKey (static_cast<Page> (value))), static_cast<Page> (value));
}
