/*
 * Computes the ruler's rectangles and its loop and snap arithmetic from plain arguments. In an
 * edge drag, the step from timelineLoopEdgeStep serves twice: it snaps the pointer, then acts as
 * the minimum length in timelineLoopRangeAfterEdgeDrag.
 */
#include "desktop/timeline/ruler/TimelineRulerLayout.h"

#include "desktop/timeline/view/TimelineGeometry.h"

#include <algorithm>

namespace qo::desktop
{

TimelineRulerLayout computeTimelineRulerLayout (int width, int height, int trackHeaderWidth) noexcept
{
    width = std::max (0, width);
    height = std::max (0, height);
    trackHeaderWidth = std::max (0, trackHeaderWidth);

    const auto room = std::max (trackHeaderWidth - 24, 0);
    const auto buttonHeight = std::max (height - 8, 0);
    const auto button = [room, buttonHeight] (int offset)
    {
        // Offsets advance by a 30 px button and a 4 px gap, and a narrow header squeezes the last
        // buttons first. A header of 100 leaves room 76: "M" starts at 80 and is 8 px wide, and
        // "S" is empty.
        const auto start = std::min (room, offset);
        return juce::Rectangle<int> (12 + start, 4, std::min (room - start, 30), buttonHeight);
    };

    TimelineRulerLayout layout;
    layout.addButton = button (0);
    layout.automationButton = button (34);
    layout.muteButton = button (68);
    layout.soloButton = button (102);

    const auto timeX = std::min (trackHeaderWidth, width);
    layout.timeArea = {timeX, 0, std::max (0, width - timeX - timelineScrollStrip), height};
    return layout;
}

bool timelineRulerDrawsHeaderButtons (int height, int trackHeaderWidth) noexcept
{
    // These are the smallest sizes at which computeTimelineRulerLayout gives "+" a nonempty
    // rectangle: 25 - 24 and 9 - 8 each leave 1 px.
    return trackHeaderWidth >= 25 && height >= 9;
}

int timelineLoopHandleAt (int x, int startX, int endX) noexcept
{
    // For a loop drawn from 100 to 108, x 106 takes the start and x 107 the end.
    if (startX - 7 <= x && x < startX + 7)
        return 1;

    if (endX - 7 <= x && x < endX + 7)
        return 2;

    return 0;
}

sequencer::Tick timelineRulerSnappedTick (const TimelineViewState& view, sequencer::Tick barTicks, int timeAreaX, int x,
                                          sequencer::Tick gridStep) noexcept
{
    if (barTicks <= 0)
        barTicks = sequencer::ticksPerFourFourBar;

    const auto snapped = snapTickToGrid (tickAtX (view, barTicks, timeAreaX, x), gridStep);
    return std::clamp<sequencer::Tick> (snapped, 0, timelineSongLengthTicks (view, barTicks));
}

sequencer::Tick timelineLoopEdgeStep (int songGrid, sequencer::Tick barTicks, bool shift) noexcept
{
    if (barTicks <= 0)
        barTicks = sequencer::ticksPerFourFourBar;

    if (shift)
        return barTicks;

    const auto step = sequencer::songGridStepTicks (songGrid, barTicks);
    // A 384-tick bar gives 6 ticks; the floor of 1 keeps very short bars from yielding a zero
    // minimum length.
    return step > 0 ? step : std::max<sequencer::Tick> (barTicks / 64, 1);
}

std::pair<sequencer::Tick, sequencer::Tick> timelineLoopRangeAfterEdgeDrag (int handle, sequencer::Tick startTick,
                                                                            sequencer::Tick endTick, sequencer::Tick t,
                                                                            sequencer::Tick minimum,
                                                                            sequencer::Tick songLength) noexcept
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow:
    // end 96 with minimum 384 gives start 0.
    if (handle == 1)
        return {std::clamp<sequencer::Tick> (t, 0, std::max<sequencer::Tick> (endTick - minimum, 0)), endTick};

    if (handle == 2)
        return {startTick, t < startTick + minimum ? startTick + minimum : std::min (t, songLength)};

    return {startTick, endTick};
}

} // namespace qo::desktop
