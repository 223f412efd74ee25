/*
 * Checks the ruler's pure functions with plain numbers, without a component or an engine. They
 * cover the path of a loop drag in pieces: the layout gives the time area, a press is matched to a
 * handle, its x becomes a snapped tick, and that tick with a smallest step gives the new range.
 * Each piece takes the result of the earlier ones as arguments, so the limits can be tested one by
 * one.
 */
#include "desktop/timeline/ruler/TimelineRulerLayout.h"

#include <gtest/gtest.h>

// The ruler's arithmetic against the worked numbers: its buttons, the handle a press takes, the
// snapped tick and the range a loop edge drag leaves.

using qo::desktop::computeTimelineRulerLayout;
using R = juce::Rectangle<int>;

TEST (TimelineRulerLayout, ButtonsAndTimeAreaFollowTheTrackListWidth)
{
    struct Case
    {
        // header is the width of the track list; drawn tells whether the buttons are painted at
        // all, which depends on the height as well.
        int width, height, header;
        R add, automation, mute, solo, time;
        bool drawn;
    };

    // Buttons are 30 px wide with 4 px between them, starting at x 12, and lose 4 px of height
    // above and below. The time area begins at the list's edge and leaves 14 px free on the right:
    // 1000 - 220 - 14 = 766.
    const Case cases[] = {
        {1000, 26, 220, {12, 4, 30, 18}, {46, 4, 30, 18}, {80, 4, 30, 18}, {114, 4, 30, 18}, {220, 0, 766, 26}, true},
        // U = 56: "A" keeps 22 px, "M" and "S" none.
        {1000, 26, 80, {12, 4, 30, 18}, {46, 4, 22, 18}, {68, 4, 0, 18}, {68, 4, 0, 18}, {80, 0, 906, 26}, true},
        // Below 25 px nothing is drawn and "+" has no width to hit.
        {1000, 26, 20, {12, 4, 0, 18}, {12, 4, 0, 18}, {12, 4, 0, 18}, {12, 4, 0, 18}, {20, 0, 966, 26}, false},
        {200, 8, 220, {12, 4, 30, 0}, {46, 4, 30, 0}, {80, 4, 30, 0}, {114, 4, 30, 0}, {200, 0, 0, 8}, false},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeTimelineRulerLayout (c.width, c.height, c.header);
        EXPECT_EQ (layout.addButton, c.add) << c.header;
        EXPECT_EQ (layout.automationButton, c.automation) << c.header;
        EXPECT_EQ (layout.muteButton, c.mute) << c.header;
        EXPECT_EQ (layout.soloButton, c.solo) << c.header;
        EXPECT_EQ (layout.timeArea, c.time) << c.header;
        EXPECT_EQ (qo::desktop::timelineRulerDrawsHeaderButtons (c.height, c.header), c.drawn) << c.header;
    }
}

TEST (TimelineRulerLayout, APressWithinSevenPixelsTakesAHandleTheStartFirst)
{
    struct Case
    {
        int x, startX, endX, handle;
    };

    // The reach is uneven: 7 px to the left still hits, but to the right only 6, so 93 takes the
    // start at 100 and 107 does not.
    const Case cases[] = {
        {106, 100, 300, 1},
        {107, 100, 300, 0},
        {93, 100, 300, 1},
        {92, 100, 300, 0},
        {294, 100, 300, 2},
        {306, 100, 300, 2},
        {307, 100, 300, 0},
        // Handles 5 px apart: every press between them takes the start.
        {102, 100, 105, 1},
        {106, 100, 105, 1},
        {107, 100, 105, 2},
        {111, 100, 105, 2},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::timelineLoopHandleAt (c.x, c.startX, c.endX), c.handle) << c.x << " " << c.endX;
}

TEST (TimelineRulerLayout, TheSnappedTickRoundsToTheGridWithinTheSong)
{
    qo::desktop::TimelineViewState view; // 88 px a bar, 96 bars
    // The arguments after the view are the bar's ticks, the left edge of the time area, the
    // pointer's x and the grid, where 0 means no snapping.
    EXPECT_EQ (qo::desktop::timelineRulerSnappedTick (view, 384, 220, 220, 24), 0);
    EXPECT_EQ (qo::desktop::timelineRulerSnappedTick (view, 384, 220, 200, 24), 0) << "left of the time area";
    EXPECT_EQ (qo::desktop::timelineRulerSnappedTick (view, 384, 220, 308, 24), 384);
    // x 315: 95 px are tick 414, nearest sixteenth 408; grid NO leaves it.
    EXPECT_EQ (qo::desktop::timelineRulerSnappedTick (view, 384, 220, 315, 24), 408);
    // 95 * 384 / 88 is 414.5, and the fraction is dropped before any snapping. With the grid on,
    // 414 / 24 = 17.25 rounds to 17 steps, so 408.
    EXPECT_EQ (qo::desktop::timelineRulerSnappedTick (view, 384, 220, 315, 0), 414);
    EXPECT_EQ (qo::desktop::timelineRulerSnappedTick (view, 384, 220, 1 << 20, 24), 96 * 384) << "the song's end";
}

TEST (TimelineRulerLayout, ALoopEdgeKeepsOneStepAndStaysInTheSong)
{
    using qo::desktop::timelineLoopEdgeStep;
    // SHIFT overrides the grid, and without either the step is 384 / 64 = 6, so a dragged edge
    // always has a smallest loop length to respect.
    EXPECT_EQ (timelineLoopEdgeStep (5, 384, false), 24);
    EXPECT_EQ (timelineLoopEdgeStep (0, 384, false), 6) << "grid NO: a 64th of the bar";
    EXPECT_EQ (timelineLoopEdgeStep (5, 288, true), 288) << "SHIFT: one bar of the signature";

    using qo::desktop::timelineLoopRangeAfterEdgeDrag;
    using Range = std::pair<qo::sequencer::Tick, qo::sequencer::Tick>;
    // Only the dragged edge moves. The arguments are the handle, the old start and end, the tick
    // under the pointer, the smallest length and the song's end.
    EXPECT_EQ (timelineLoopRangeAfterEdgeDrag (1, 384, 768, 96, 24, 36864), Range (96, 768));
    EXPECT_EQ (timelineLoopRangeAfterEdgeDrag (1, 384, 768, 1000, 24, 36864), Range (744, 768)) << "one step left";
    // The end at 12 leaves no room for a step of 24, so 12 - 24 is raised to 0 and the loop stays
    // shorter than one step.
    EXPECT_EQ (timelineLoopRangeAfterEdgeDrag (1, 0, 12, 0, 24, 36864), Range (0, 12)) << "never below 0";
    EXPECT_EQ (timelineLoopRangeAfterEdgeDrag (2, 384, 768, 0, 24, 36864), Range (384, 408));
    EXPECT_EQ (timelineLoopRangeAfterEdgeDrag (2, 384, 768, 0, 384, 36864), Range (384, 768)) << "a bar with SHIFT";
    EXPECT_EQ (timelineLoopRangeAfterEdgeDrag (2, 384, 768, 99999, 24, 36864), Range (384, 36864));
    // Handle 0 means that none is held, and the range comes back unchanged.
    EXPECT_EQ (timelineLoopRangeAfterEdgeDrag (0, 384, 768, 0, 24, 36864), Range (384, 768));
}
