#pragma once

#include "desktop/timeline/view/TimelineViewState.h"
#include "sequencer/TickRules.h"

#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace qo::desktop
{

/**
    The arithmetic of the SONG page's ruler as pure functions: where its four
    header buttons and its time area lie, which loop handle a point takes, the
    snapped tick under a point and the range a loop edge drag leaves. The
    ruler draws and hits with these, so what shows is what is hit. No state;
    message thread (or any thread).
*/

/** The ruler's parts for its size and the track list width W: with U = max(W - 24, 0), "+" at
    x 12, "A" at 12 + min(U, 34), "M" at 12 + min(U, 68), "S" at 12 + min(U, 102), each 30 px
    wide unless U runs out, from y 4 with height max(H - 8, 0); the time area from min(W, width)
    across what is left less the 14 px scroll bar column. */
struct TimelineRulerLayout
{
    juce::Rectangle<int> addButton;
    juce::Rectangle<int> automationButton;
    juce::Rectangle<int> muteButton;
    juce::Rectangle<int> soloButton;
    juce::Rectangle<int> timeArea;
};

TimelineRulerLayout computeTimelineRulerLayout (int width, int height, int trackHeaderWidth) noexcept;

/** Whether the header buttons are drawn: not for a header below 25 px or a ruler below 9 px. */
bool timelineRulerDrawsHeaderButtons (int height, int trackHeaderWidth) noexcept;

/** The loop handle under x with the range's start at `startX` and its end at `endX`: 1 when
    startX - 7 <= x < startX + 7 (the start wins when both are close), else 2 within 7 px of the
    end, else 0. */
int timelineLoopHandleAt (int x, int startX, int endX) noexcept;

/** The ruler's tick under x: the unsnapped tick against the time area rounded to the nearest
    grid step (halves up; none for a step of 0) and held within 0..barCount x bar ticks. */
sequencer::Tick timelineRulerSnappedTick (const TimelineViewState& view, sequencer::Tick barTicks, int timeAreaX, int x,
                                          sequencer::Tick gridStep) noexcept;

/** The snap and the minimum loop length of an edge drag: a bar with SHIFT, else the grid step,
    a 64th of the bar for grid NO. */
sequencer::Tick timelineLoopEdgeStep (int songGrid, sequencer::Tick barTicks, bool shift) noexcept;

/** The range {start, end} a drag of the start (1) or the end (2) leaves with the pointer's
    snapped tick `t`, from the range the drag began with: the start stays within
    0..max(end - minimum, 0); the end at least start + minimum and at most the song length.
    Any other handle leaves the range as it began. */
std::pair<sequencer::Tick, sequencer::Tick> timelineLoopRangeAfterEdgeDrag (int handle, sequencer::Tick startTick,
                                                                            sequencer::Tick endTick, sequencer::Tick t,
                                                                            sequencer::Tick minimum,
                                                                            sequencer::Tick songLength) noexcept;

} // namespace qo::desktop
