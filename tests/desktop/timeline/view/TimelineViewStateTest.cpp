/*
 * Exercises the functions that change a view state in place, without any component. Zooming alters
 * the bar width and then the scroll that keeps the anchor still, while clamping first lets the
 * timeline grow and then limits the scroll. Most tests walk a table whose rows sit just below and
 * just above a limit, so a changed constant shows up as one named row. The wheel factor checked
 * last is of the kind the zoom takes.
 */
#include "desktop/timeline/view/TimelineViewState.h"

#include <gtest/gtest.h>

// The SONG page's shared view: the zoom about an anchor, the timeline's growth and scroll
// limits, and when the song grid's subdivisions are drawn.

using qo::desktop::TimelineViewState;

namespace
{
/** The content position (in bars) under an anchor x of the lanes. */
double barsUnder (const TimelineViewState& view, int anchor)
{
    return (anchor + view.scrollX) / static_cast<double> (view.pixelsPerBar);
}
} // namespace

TEST (TimelineViewState, ZoomKeepsTheAnchorsTickInPlaceAndStopsAtItsLimits)
{
    struct Case
    {
        int pixelsPerBar;
        float factor;
        bool changes;
        int expected;
    };
    // 88 x 1.32 = 116.16 becomes 116, 30 x 0.5 = 15 is raised to 24, and 30000 x 1.32 = 39600 is
    // cut to 32768. A row reports no change when the size ends where it began, whether through a
    // limit or a factor of 1.
    const Case cases[] = {
        {88, 1.32f, true, 116},       {30, 0.5f, true, 24},        {24, 0.78f, false, 24},
        {32768, 1.32f, false, 32768}, {30000, 1.32f, true, 32768}, {88, 1.0f, false, 88},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (std::to_string (test.pixelsPerBar) + " x " + std::to_string (test.factor));
        TimelineViewState view;
        view.pixelsPerBar = test.pixelsPerBar;
        view.scrollX = 500;
        const auto before = barsUnder (view, 300);
        const auto unchanged = view;

        EXPECT_EQ (qo::desktop::zoomTimelineViewAt (view, test.factor, 300, 1000), test.changes);
        EXPECT_EQ (view.pixelsPerBar, test.expected);

        // The scroll is a whole number of pixels, so the anchor may miss its place by up to one
        // pixel, which is 1 / pixelsPerBar of a bar.
        if (test.changes)
            EXPECT_NEAR (barsUnder (view, 300), before, 1.0 / view.pixelsPerBar) << "the anchor's tick stays";
        else
            EXPECT_EQ (view.scrollX, unchanged.scrollX);
    }
}

TEST (TimelineViewState, AnAnchorOutsideTheLanesIsHeldAtTheirEdge)
{
    TimelineViewState view;
    view.scrollX = 0;
    // The anchor 5000 is held at 1000. The content there moves from 1000 to 2000 px as the bars
    // double, so the scroll becomes 2000 - 1000. An anchor left at 5000 would give 5000.
    ASSERT_TRUE (qo::desktop::zoomTimelineViewAt (view, 2.0f, 5000, 1000));
    EXPECT_EQ (view.scrollX, 1000) << "the content under the right edge stays there";
}

TEST (TimelineViewState, ScrollingNearTheEndGrowsTheTimelineBy50BarsUntilSixBarsAreLeft)
{
    struct Case
    {
        int scrollX;
        int lanesWidth;
        int expectedBars;
    };
    // 88 px bars, 1000 px of lanes: the right edge reaches (1000 + scrollX) / 88 bars.
    const Case cases[] = {
        {0, 1000, 96},               // 11 bars reached
        {6800, 1000, 96},            // 88 reached: below 96 - 6
        {6920, 1000, 146},           // 90 reached
        {6920 + 50 * 88, 1000, 196}, // 140 reached: grows twice
        {1000000, 1000, 11396},      // 11375 reached: as often as needed
        {1000000, 0, 96},            // no lanes: never grows
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (std::to_string (test.scrollX) + " in " + std::to_string (test.lanesWidth));
        TimelineViewState view;
        view.scrollX = test.scrollX;
        // Growth has to come before the scroll limit. Limiting 1000000 to 96 bars first would
        // leave 7448, reach bar 96 and grow only once, to 146 instead of 11396.
        qo::desktop::clampTimelineView (view, test.lanesWidth, 300, 0);
        EXPECT_EQ (view.barCount, test.expectedBars);

        if (test.lanesWidth > 0)
        {
            EXPECT_GT (view.barCount - (test.lanesWidth + view.scrollX) / 88, 6);
        }

        EXPECT_LE (view.scrollX, std::max (view.barCount * 88 - test.lanesWidth, 0));
    }
}

TEST (TimelineViewState, ScrollOffsetsStayWithinTheContent)
{
    TimelineViewState view;
    view.scrollX = -40;
    view.scrollY = 900;
    // Rows of 700 px in lanes of 300 px can scroll by 400 at most.
    qo::desktop::clampTimelineView (view, 1000, 300, 700);
    EXPECT_EQ (view.scrollX, 0);
    EXPECT_EQ (view.scrollY, 400);

    view.scrollY = -3;
    qo::desktop::clampTimelineView (view, 1000, 300, 100);
    EXPECT_EQ (view.scrollY, 0) << "content lower than the lanes does not scroll";
}

TEST (TimelineViewState, SubdivisionsShowOnceABarIsWideEnoughForTheGrid)
{
    struct Case
    {
        int grid;
        int pixelsPerBar;
        qo::sequencer::Tick barTicks;
        bool drawn;
    };
    // The least width of one part shrinks as the grid gets finer: 48 / 4 = 12 px, 72 / 8 = 9, 112
    // / 16 = 7 and 176 / 32 = 5.5. The pairs of rows test one pixel of bar width below each limit
    // and the limit itself.
    const Case cases[] = {
        {5, 88, 384, false},    {5, 111, 384, false},   {5, 112, 384, true}, // 1/16: 16 parts
        {3, 47, 384, false},    {3, 48, 384, true},                          // 1/4: 4 parts
        {4, 71, 384, false},    {4, 72, 384, true},                          // 1/8: 8 parts
        {6, 175, 384, false},   {6, 176, 384, true},                         // 1/32: 32 parts
        {1, 32768, 384, false}, {0, 32768, 384, false},                      // BAR and NO never
        {2, 48, 0, true},                                                    // no bar: 384
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE ("grid " + std::to_string (test.grid) + " at " + std::to_string (test.pixelsPerBar));
        TimelineViewState view;
        view.pixelsPerBar = test.pixelsPerBar;
        EXPECT_EQ (view.shouldDrawGridSubdivisions (test.grid, test.barTicks), test.drawn);
    }
}

TEST (TimelineViewState, AWheelMovementZoomsByAFactorHeldWithinItsLimits)
{
    // The factor is 1 + 0.8 x deltaY, so 0.1 gives 1.08 and -0.2 gives 0.84. -0.5 would give 0.6
    // and is held at 0.78, while no movement gives 1, which the zoom treats as no change.
    for (const auto& [deltaY, factor] : {std::pair (0.0f, 1.0f), std::pair (0.1f, 1.08f), std::pair (-0.2f, 0.84f),
                                         std::pair (0.4f, 1.32f), std::pair (-0.5f, 0.78f)})
        EXPECT_FLOAT_EQ (qo::desktop::wheelZoomFactor (deltaY), factor) << deltaY;
}
