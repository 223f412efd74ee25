/*
 * Pins the browser's geometry to exact pixels, computed by functions that need no component on
 * screen. A page is split into pads, a middle column and a right column. The row functions share
 * one 42 px pitch for placing rows, sizing the content, scrolling and finding the visible range,
 * so a change to that pitch must reach them all. Pills, chips and the tag panel each have width
 * rules of their own.
 */
#include "desktop/browser/BrowserWorkspaceLayout.h"

#include <gtest/gtest.h>

using juce::Rectangle;

TEST (BrowserWorkspaceLayout, APageWithA654PixelMiddleColumnAnd250PixelRightColumn)
{
    // 1240 x 274: the pads layout gives a 654 px middle column and a 344 x 250 right column.
    const auto layout = qo::desktop::computeBrowserWorkspaceLayout ({0, 0, 1240, 274});

    // Across the page: 14 + 186 + 14 + 654 + 14 + 344 + 14 = 1240. The parts of the middle and
    // right columns sit 2 px inside their column, which leaves 650 and 340 px.
    EXPECT_EQ (layout.padsColumn, Rectangle<int> (14, 12, 186, 250));
    EXPECT_EQ (layout.padsPage, Rectangle<int> (-14, -12, 1240, 274)) << "laid out as if it filled the page";

    ASSERT_EQ (layout.tabs.size(), 10u);

    // Nine gaps of 6 px leave 596 of the 650 px, and a tenth of that is cut to 59; the pitch is
    // thus 65.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (layout.tabs[static_cast<std::size_t> (i)], Rectangle<int> (216 + 65 * i, 12, 59, 26)) << i;

    // The search box ends at 866, the right edge of the list. The header gets what is left after a
    // 10 px gap: 650 - 188 - 10 = 452.
    EXPECT_EQ (layout.searchBox, Rectangle<int> (678, 50, 188, 28));
    EXPECT_EQ (layout.header, Rectangle<int> (216, 50, 452, 28));
    EXPECT_EQ (layout.list, Rectangle<int> (216, 86, 650, 176));

    // The parts below the preview are fixed: 14 gap + 16 label + 10 gap + 46 tags = 86, so 250 -
    // 86 = 164 px remain for it.
    EXPECT_EQ (layout.previewPanel, Rectangle<int> (884, 12, 340, 164));
    EXPECT_EQ (layout.tagsLabel, Rectangle<int> (884, 190, 340, 16));
    EXPECT_EQ (layout.tagViewport, Rectangle<int> (884, 216, 340, 46));
}

TEST (BrowserWorkspaceLayout, NarrowPlacesKeepEveryPartInsideAndNoSizeNegative)
{
    struct Case
    {
        Rectangle<int> bounds;
        // The margins take 24 px, so a page of 110 leaves 86 and no preview, and 111 leaves one
        // pixel. At 600 there would be 490 px to spare, but the preview stops at 198.
        int previewHeight;
    };

    // 86 px or less of right column: no preview.
    const Case cases[]{{{0, 0, 1240, 110}, 0}, {{0, 0, 1240, 111}, 1}, {{0, 0, 1240, 600}, 198}, {{0, 0, 40, 20}, 0}};

    for (const auto& c : cases)
    {
        const auto layout = qo::desktop::computeBrowserWorkspaceLayout (c.bounds);
        EXPECT_EQ (layout.previewPanel.getHeight(), c.previewHeight) << c.bounds.toString();

        for (const auto& part : {layout.header, layout.searchBox, layout.list, layout.tagViewport, layout.tagsLabel})
        {
            EXPECT_GE (part.getWidth(), 0) << c.bounds.toString();
            EXPECT_GE (part.getHeight(), 0) << c.bounds.toString();
        }
    }

    // A narrow row: the search box takes what there is, the header none.
    const auto tabs = qo::desktop::computeBrowserTabRow ({0, 0, 20, 26}, 10);
    // The nine gaps alone want 54 px, more than the 20 there are, so the width stops at zero.
    EXPECT_EQ (tabs[0].getWidth(), 0);
    EXPECT_EQ (qo::desktop::computeBrowserTabRow ({10, 0, 100, 20}, 3),
               (std::vector<Rectangle<int>>{{10, 0, 29, 20}, {45, 0, 29, 20}, {80, 0, 29, 20}}));
}

TEST (BrowserWorkspaceLayout, RowsSitOnA42PixelPitchAndTheListScrollsOneIntoViewWithItsMargin)
{
    // A row's top is 8 + 42 * index and its height 34. In a content of 110 px rows are cut at 106,
    // so row 2, starting at 92, keeps 14 px and row 3, starting at 134, keeps none.
    EXPECT_EQ (qo::desktop::browserRowBounds (0, 650, 400), Rectangle<int> (4, 8, 642, 34));
    EXPECT_EQ (qo::desktop::browserRowBounds (3, 650, 400), Rectangle<int> (4, 134, 642, 34));
    EXPECT_EQ (qo::desktop::browserRowBounds (2, 650, 110), Rectangle<int> (4, 92, 642, 14))
        << "a content too short cuts the bottom rows";
    EXPECT_EQ (qo::desktop::browserRowBounds (3, 650, 110).getHeight(), 0);

    // Ten rows need 10 * 42 + 8 = 428 px; two need just 92 and are stretched to the view's 176.
    EXPECT_EQ (qo::desktop::browserListContentHeight (10, 176), 428);
    EXPECT_EQ (qo::desktop::browserListContentHeight (2, 176), 176);

    // A row counts as shown with 4 px around it, from 42 * index + 4 to 42 * index + 46. Scrolling
    // up puts that top at the view's top, 46 for row 1; no value means the list stays put.
    struct Scroll
    {
        int index, top, height;
        std::optional<int> expected;
    };

    const Scroll scrolls[]{
        {0, 0, 176, std::nullopt}, {3, 0, 176, std::nullopt}, {4, 0, 176, 38}, // 168 + 46 - 176
        {1, 100, 176, 46},         {2, 100, 176, 88},         {3, 100, 176, std::nullopt},
        {5, 0, 0, std::nullopt},
    };

    for (const auto& s : scrolls)
        EXPECT_EQ (qo::desktop::browserScrollTopToShowRow (s.index, s.top, s.height), s.expected) << s.index;

    using Range = std::pair<int, int>;
    // The range's end is exclusive. Row 0 ends at 42, so it shows with the top at 41 but not at
    // 42.
    EXPECT_EQ (qo::desktop::browserVisibleRowRange (0, 0, 176, 0), Range (0, 0));
    EXPECT_EQ (qo::desktop::browserVisibleRowRange (10000, 0, 176, 0), Range (0, 4)) << "row 4 starts at 176";
    EXPECT_EQ (qo::desktop::browserVisibleRowRange (10000, 41, 10, 0), Range (0, 2));
    EXPECT_EQ (qo::desktop::browserVisibleRowRange (10000, 42, 10, 0), Range (1, 2));
    // The last argument widens the view on both sides: from 419732 on, row 9993 is the first still
    // touched, and the end is held to the row count.
    EXPECT_EQ (qo::desktop::browserVisibleRowRange (10000, 420000 - 100, 176, 168), Range (9993, 10000));
    EXPECT_EQ (qo::desktop::browserVisibleRowRange (10000, 4200, 176, 168), Range (96, 108));
}

TEST (BrowserWorkspaceLayout, TagPillsAreRightAlignedAndSixPixelsApart)
{
    // Widths are held between 46 and 76, which is why K is as wide as KICK.
    EXPECT_EQ (qo::desktop::browserRowPillWidth ("KICK"), 46);
    EXPECT_EQ (qo::desktop::browserRowPillWidth ("SNARE"), 53);
    EXPECT_EQ (qo::desktop::browserRowPillWidth ("K"), 46);
    EXPECT_EQ (qo::desktop::browserRowPillWidth ("PERCUSSIONLOOPS"), 76);

    // 46 + 53 plus 6 px for each pill make 111, cut to the width offered.
    EXPECT_EQ (qo::desktop::browserRowTagAreaWidth ({"KICK", "SNARE"}, 600), 111);
    EXPECT_EQ (qo::desktop::browserRowTagAreaWidth ({"KICK", "SNARE"}, 80), 80);

    const auto pills = qo::desktop::browserRowPillRects ({400, 0, 111, 34}, {"KICK", "SNARE"});
    ASSERT_EQ (pills.size(), 2u);
    // Each pill is drawn half a pixel inside its place: SNARE owns 458 to 511 and shows 52 px of
    // its 53.
    EXPECT_EQ (pills[0], juce::Rectangle<float> (458.5f, 7.5f, 52.0f, 19.0f)) << "the last tag rightmost";
    EXPECT_EQ (pills[1], juce::Rectangle<float> (406.5f, 7.5f, 45.0f, 19.0f));

    // Only what fits from the right shows.
    const auto cut = qo::desktop::browserRowPillRects ({0, 0, 70, 34}, {"KICK", "SNARE"});
    ASSERT_EQ (cut.size(), 2u);
    // SNARE takes 17 to 70 and the gap ends at 11, leaving 11 px for KICK, 10 of them drawn.
    EXPECT_EQ (cut[1].getWidth(), 10.0f);
    EXPECT_TRUE (qo::desktop::browserRowPillRects ({0, 0, 53, 34}, {"KICK", "SNARE"}).size() == 1u);
}

TEST (BrowserWorkspaceLayout, TagChipsFlowInRowsWithTheAddChipLast)
{
    EXPECT_EQ (qo::desktop::browserTagChipWidth ("KICK"), 68);
    EXPECT_EQ (qo::desktop::browserTagChipWidth ("SNARE"), 68);
    EXPECT_EQ (qo::desktop::browserTagChipWidth ("PERCUSSION"), 108);
    EXPECT_EQ (qo::desktop::browserTagChipWidth ("PERCUSSIONS"), 112);

    const juce::StringArray defaults{"KICK", "SNARE", "HIHAT", "BASS", "PIANO"};
    // Four chips end at 296; a fifth would reach 372, past 340, and starts a row 32 px lower. The
    // flag widens the add chip from 34 to 98.
    const auto bar = qo::desktop::layoutBrowserTagBar (defaults, false, 340, 46);
    EXPECT_EQ (bar.chips, (std::vector<Rectangle<int>>{
                              {0, 0, 68, 24}, {76, 0, 68, 24}, {152, 0, 68, 24}, {228, 0, 68, 24}, {0, 32, 68, 24}}));
    EXPECT_EQ (bar.addChip, Rectangle<int> (76, 32, 34, 24));
    EXPECT_EQ (bar.height, 56);
    EXPECT_EQ (qo::desktop::layoutBrowserTagBar (defaults, true, 340, 46).addChip, Rectangle<int> (76, 32, 98, 24));

    const auto onlyAdd = qo::desktop::layoutBrowserTagBar ({}, false, 0, 46);
    EXPECT_EQ (onlyAdd.addChip, Rectangle<int> (0, 0, 34, 24)) << "the first of a row stays even when too wide";
    // The content is at least 1 px wide and as high as the viewport.
    EXPECT_EQ (onlyAdd.width, 1);
    EXPECT_EQ (onlyAdd.height, 46);
}

TEST (BrowserWorkspaceLayout, TheTagPanelIs230WideAnd32PixelsARowOfChipsInto214)
{
    EXPECT_EQ (qo::desktop::browserTagPanelChipWidth ("KICK"), 62);
    EXPECT_EQ (qo::desktop::browserTagPanelChipWidth ("SNARE"), 70);
    EXPECT_EQ (qo::desktop::browserTagPanelChipWidth ("PERCUSSIONS"), 108);

    // KICK and SNARE leave 214 - 148 = 66 px, too little for HIHAT (70); HIHAT and BASS leave 66
    // again, too little for PIANO: three rows.
    EXPECT_EQ (qo::desktop::browserTagPanelSize ({"KICK", "SNARE", "HIHAT", "BASS", "PIANO"}),
               Rectangle<int> (0, 0, 230, 104));
    // Height is 32 px a row plus 8; without tags one row is still reserved.
    EXPECT_EQ (qo::desktop::browserTagPanelSize ({"KICK", "SNARE"}), Rectangle<int> (0, 0, 230, 40));
    EXPECT_EQ (qo::desktop::browserTagPanelSize ({}), Rectangle<int> (0, 0, 230, 40));
}
