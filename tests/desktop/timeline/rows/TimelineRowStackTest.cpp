/*
 * Maps points to rows from nothing but row heights, a lane rectangle and a scroll offset. The
 * lanes and the track list have separate lookups, and each point is put to both so that they
 * cannot disagree about the row under the same y. The total content height is checked as well.
 */
#include "desktop/timeline/rows/TimelineRowStack.h"

#include <gtest/gtest.h>

// Rows stacked below the band and scrolled: which row a point of the lanes or of the track
// list falls on.

using qo::desktop::TimelineRow;

namespace
{
// Sets only the height, the one field that stacking needs, and leaves the rest of each row at its
// defaults.
std::vector<TimelineRow> rowsOfHeights (std::initializer_list<int> heights)
{
    std::vector<TimelineRow> rows;

    for (const auto height : heights)
    {
        TimelineRow row;
        row.height = height;
        rows.push_back (row);
    }

    return rows;
}
} // namespace

TEST (TimelineRowStack, PointsFallOnTheRowWhoseBandHoldsThem)
{
    const auto rows = rowsOfHeights ({32, 26, 44});
    const juce::Rectangle<int> lanes (220, 42, 700, 300);

    struct Case
    {
        int y, scrollY, row;
    };
    // The lanes start at y 42, so the rows cover 42 to 73, 74 to 99 and 100 to 143, and 144 is
    // already below the last. Scrolling by 32 moves the first row fully out, so y 42 then falls on
    // row 1.
    const Case cases[] = {{42, 0, 0},  {73, 0, 0},   {74, 0, 1},  {99, 0, 1},  {100, 0, 2},
                          {143, 0, 2}, {144, 0, -1}, {42, 32, 1}, {42, 33, 1}, {111, 0, 2}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE ("y " + std::to_string (test.y) + " scrolled " + std::to_string (test.scrollY));
        const auto lane = qo::desktop::findRowAt (rows, lanes, test.scrollY, {400, test.y});
        const auto header = qo::desktop::findHeaderRowAt (rows, 220, test.scrollY, {10, test.y});
        EXPECT_EQ (lane.has_value() ? lane->index : -1, test.row);
        EXPECT_EQ (header.has_value() ? header->index : -1, test.row);

        if (lane.has_value())
        {
            EXPECT_EQ (lane->bounds.getX(), 220);
            EXPECT_EQ (lane->bounds.getWidth(), 700);
            EXPECT_EQ (header->bounds.withX (220).withWidth (700), lane->bounds);
        }
    }

    // Scrolled by 10, row 0 would reach from y 32 to 63, yet a press at 41 belongs to the band
    // above and must not hit it.
    EXPECT_FALSE (qo::desktop::findHeaderRowAt (rows, 220, 10, {10, 41}).has_value()) << "above the band's bottom";
    EXPECT_FALSE (qo::desktop::findHeaderRowAt (rows, 220, 0, {220, 50}).has_value()) << "right of the list";
    EXPECT_FALSE (qo::desktop::findRowAt (rows, lanes, 0, {219, 50}).has_value()) << "left of the lanes";
    // Row 2 starts 32 + 26 = 58 px into the content: 42 + 58 - 10 = 90.
    EXPECT_EQ (qo::desktop::rowBoundsInLanes (rows, 2, lanes, 10), juce::Rectangle<int> (220, 90, 700, 44));
    EXPECT_FALSE (qo::desktop::rowBoundsInLanes (rows, 3, lanes, 0).has_value());
}

TEST (TimelineRowStack, ContentLeavesTwoTrackRowsOfSpaceBelowTheLastRow)
{
    EXPECT_EQ (qo::desktop::timelineContentHeight (rowsOfHeights ({32, 26, 44}), 1.0f), 102 + 88);
    // Two rows of 44 * 0.2 = 8.8 px would be too small, so each counts 16, not the 26 px minimum
    // of a real track row.
    EXPECT_EQ (qo::desktop::timelineContentHeight ({}, 0.2f), 32) << "at least 16 px each";
}
