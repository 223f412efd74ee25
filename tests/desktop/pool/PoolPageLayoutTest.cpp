/*
 * Feeds plain rectangles and numbers to the layout functions; no window or engine is set up.
 * computePoolPageLayout turns a page rectangle into the two pools and the group columns, and the
 * card, row, list and scroll functions work from those rectangles, so a changed margin there also
 * moves the later expectations. The scroll functions keep no state: the caller passes the current
 * offset in and gets the new one back.
 */
#include "desktop/pool/PoolPageLayout.h"

#include <gtest/gtest.h>

// The POOL page's arithmetic against worked numbers: where the pools, columns, cards and rows
// go, how far the lists scroll and where their indicators sit.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

TEST (PoolPageLayout, APageOf1000By600)
{
    const auto layout = computePoolPageLayout ({0, 0, 1000, 600});

    // Margins of 14 px leave 972: (972 - 28) / 3 gives 314, and 314 x 2 + 14 is 642. The sequence
    // pool takes what is left, 316, with the remainder of the division.
    EXPECT_EQ (layout.patternPool, Rect (14, 12, 642, 576));
    EXPECT_EQ (layout.sequencePool, Rect (670, 12, 316, 576));
    EXPECT_EQ (layout.groupColumns[0], Rect (24, 46, 70, 532));
    // (622 - 56) / 8 gives columns of 70 px; with gaps of 8 px the last one starts at 24 + 7 x 78.
    EXPECT_EQ (layout.groupColumns[7].getX(), 570);
    EXPECT_EQ (poolCardBounds (layout.groupColumns[0], 0, 0), Rect (32, 76, 44, 74));
    EXPECT_EQ (poolCardBounds (layout.groupColumns[0], 0, 2), Rect (32, 240, 44, 74));
    // Cards repeat every 82 px (74 and a gap of 8) and the scroll offset is subtracted: 76 + 2 x
    // 82 - 100 = 140. Rows repeat every 85 px.
    EXPECT_EQ (poolCardBounds (layout.groupColumns[0], 100, 2), Rect (32, 140, 44, 74));
    EXPECT_EQ (poolRowBounds (layout.sequencePool, 0, 0), Rect (680, 46, 286, 76));
    EXPECT_EQ (poolRowBounds (layout.sequencePool, 20, 1), Rect (680, 111, 286, 76));
    EXPECT_EQ (poolSequenceListArea (layout.sequencePool), Rect (680, 46, 296, 532));
    EXPECT_EQ (poolColumnListArea (layout.groupColumns[0]), Rect (32, 76, 54, 494));
}

TEST (PoolPageLayout, TheOffsetOfThePageMovesEverything)
{
    const auto layout = computePoolPageLayout ({100, 50, 1000, 600});

    EXPECT_EQ (layout.patternPool, Rect (114, 62, 642, 576));
    EXPECT_EQ (layout.groupColumns[0], Rect (124, 96, 70, 532));
    EXPECT_EQ (layout.sequencePool, Rect (770, 62, 316, 576));
}

TEST (PoolPageLayout, NarrowPoolsLoseTheirColumnsWithoutNegativeLists)
{
    // Negative widths are expected results here. In the last case the pool's inner width is held
    // at 0 before the gaps come off, so the columns get (0 - 56) / 8 = -7.
    const struct
    {
        int pageWidth;
        int poolWidth;
        int columnWidth;
    } cases[] = {
        {200, 110, 4}, // W 172: pool (172 - 28) / 3 x 2 + 14, columns (90 - 56) / 8
        {160, 82, 0},  // a pool of 82 px, under 84: columns of 0 px
        {128, 62, -1}, // (42 - 56) / 8 truncates toward zero
        {28, -4, -7},  // no width at all
    };

    for (const auto& c : cases)
    {
        const auto layout = computePoolPageLayout ({0, 0, c.pageWidth, 400});
        EXPECT_EQ (layout.patternPool.getWidth(), c.poolWidth) << c.pageWidth;

        for (const auto& column : layout.groupColumns)
        {
            EXPECT_EQ (column.getWidth(), c.columnWidth) << c.pageWidth;
            EXPECT_GE (poolCardArea (column).getWidth(), 0);

            if (c.columnWidth <= 0)
            {
                EXPECT_FALSE (column.contains (column.getPosition())) << "a column without width takes no clicks";
            }
        }
    }
}

TEST (PoolPageLayout, ListsScrollUpToTheirContent)
{
    const auto layout = computePoolPageLayout ({0, 0, 1000, 600});
    const auto column = layout.groupColumns[0];

    EXPECT_EQ (poolColumnContentHeight (0), 0);
    // No gap is counted after the last item: 10 x 82 - 8 = 812 for cards, 7 x 85 - 9 = 586 for
    // rows.
    EXPECT_EQ (poolColumnContentHeight (10), 812);
    EXPECT_EQ (poolColumnMaxScroll (column, 10), 812 - 494);
    EXPECT_EQ (poolColumnMaxScroll (column, 6), 0) << "six cards (484 px) fit in 494";
    EXPECT_EQ (poolSequenceContentHeight (0), 0);
    EXPECT_EQ (poolSequenceContentHeight (7), 586);
    EXPECT_EQ (poolSequenceMaxScroll (layout.sequencePool, 7), 586 - 532);

    // A whole wheel step is 92 px and a negative delta scrolls down. The result is held between 0
    // and the maximum, so 300 + 92 stops at 318.
    const struct
    {
        int offset;
        float deltaY;
        int expected;
    } wheels[] = {
        {0, -1.0f, 92}, {92, 1.0f, 0}, {0, 1.0f, 0}, {300, -1.0f, 318}, {0, -0.5f, 46}, {10, -0.25f, 33},
    };

    for (const auto& w : wheels)
        EXPECT_EQ (poolScrollAfterWheel (w.offset, w.deltaY, 318), w.expected) << w.offset << " " << w.deltaY;
}

TEST (PoolPageLayout, TheScrollIndicatorOnlyForContentThatDoesNotFit)
{
    const Rect list (32, 76, 54, 494);

    EXPECT_FALSE (poolScrollIndicator (list, 484, 494, 0, 0));
    EXPECT_FALSE (poolScrollIndicator (list, 812, 494, 0, 0)) << "no maximum, no indicator";

    const auto top = poolScrollIndicator (list, 812, 494, 0, 318);
    ASSERT_TRUE (top);
    EXPECT_EQ (top->track, juce::Rectangle<float> (81.0f, 76.0f, 5.0f, 494.0f));
    EXPECT_FLOAT_EQ (top->thumb.getHeight(), 494.0f * 494.0f / 812.0f);
    EXPECT_FLOAT_EQ (top->thumb.getY(), 76.0f);

    const auto bottom = poolScrollIndicator (list, 812, 494, 318, 318);
    ASSERT_TRUE (bottom);
    EXPECT_FLOAT_EQ (bottom->thumb.getBottom(), 570.0f);

    // In proportion the thumb would be 494 x 494 / 100000, about 2.4 px high; 18 px is the least
    // it gets.
    const auto tiny = poolScrollIndicator (list, 100000, 494, 0, 99506);
    ASSERT_TRUE (tiny);
    EXPECT_FLOAT_EQ (tiny->thumb.getHeight(), 18.0f);
}
