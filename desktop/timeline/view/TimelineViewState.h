#pragma once

#include "sequencer/TickRules.h"

namespace qo::desktop
{

/** The SONG page's edit tools, as its toolbar buttons SELECT .. DRAW list them. */
enum class TimelineEditTool : int
{
    select = 0,
    cut = 1,
    erase = 2,
    listen = 3,
    bend = 4,
    draw = 5,
};

/**
    The SONG page's shared view: horizontal zoom, how far the timeline reaches,
    both scroll offsets, the edit tool and the automation mode. One instance
    lives in the page; the toolbar strip, the ruler and the track area keep a
    reference to it, so a zoom or scroll made in one shows in all three.

    A plain record: the rules that keep it in range are the free functions
    below, called by whoever changed it. Message thread.
*/
struct TimelineViewState
{
    static constexpr int defaultPixelsPerBar = 88;
    static constexpr int minPixelsPerBar = 24;
    static constexpr int maxPixelsPerBar = 32768;
    static constexpr int defaultBarCount = 96;
    /** The timeline grows by this many bars while the view's right edge is within
        `growthMarginBars` of its end. */
    static constexpr int barCountGrowth = 50;
    static constexpr int growthMarginBars = 6;

    /** Width of one bar in pixels, 24..32768; 88 is the toolbar's 1x. */
    int pixelsPerBar = defaultPixelsPerBar;
    /** Bars the timeline reaches over; it only grows. */
    int barCount = defaultBarCount;
    /** Pixels scrolled; 0 shows tick 0 at the lanes' left edge and the first row at their top. */
    int scrollX = 0;
    int scrollY = 0;
    TimelineEditTool editTool = TimelineEditTool::select;
    bool showAutomation = false;

    /** Whether the lines between bars are drawn for the song grid: only for a step below a
        bar that cuts it in n > 1 parts, and only once a bar is wider than 47 px for n <= 4,
        71 for n <= 8, 111 for n <= 16 and 175 beyond. Bar ticks of 0 or less count as 384. */
    bool shouldDrawGridSubdivisions (int songGrid, sequencer::Tick barTicks) const noexcept;
};

/** The zoom rule: pixelsPerBar becomes round(pixelsPerBar x factor) within 24..32768 and the
    content under `anchorX` (pixels from the lanes' left edge, held within 0..lanesWidth)
    stays under it. False, with the view untouched, when the width does not change. */
bool zoomTimelineViewAt (TimelineViewState& view, float factor, int anchorX, int lanesWidth) noexcept;

/** The zoom factor of a vertical wheel movement: 1 + 0.8 x deltaY, held within 0.78..1.32. */
float wheelZoomFactor (float deltaY) noexcept;

/** The view clamping after every row rebuild and view change: with a lanes viewport that is
    not empty, the timeline grows by 50 bars while (lanesWidth + scrollX) / pixelsPerBar is
    within 6 bars of its end; then scrollX is held within 0..barCount x pixelsPerBar -
    lanesWidth and scrollY within 0..contentHeight - lanesHeight (each at least 0). */
void clampTimelineView (TimelineViewState& view, int lanesWidth, int lanesHeight, int contentHeight) noexcept;

} // namespace qo::desktop
