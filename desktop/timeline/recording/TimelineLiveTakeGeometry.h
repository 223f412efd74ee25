#pragma once

#include "desktop/timeline/recording/TimelineLiveTakes.h"
#include "sequencer/TickRules.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/*
    Where the takes being recorded are drawn on the song's lanes: the span
    recorded so far, each take's box on its row, and the extremes of its live
    peaks under each pixel column. Pure functions; message thread callers.
*/
namespace qo::desktop
{

/** The song span a recording covers so far. */
struct TimelineRecordingRange
{
    sequencer::Tick startTick = 0;
    sequencer::Tick lengthTicks = 0;
};

/** From the recording's start tick, recorded frames x tempo x 96 / (rate x 60) ticks,
    truncated; none while nothing records, or when the rate, the tempo or the length is not
    positive. */
std::optional<TimelineRecordingRange> timelineRecordingRange (const TimelineLiveTakes& takes, double tempoBpm);

/** A take's box on its row: from `startX` to `endX` but at least 2 px wide, 2 px below the
    row's top and max(row height - 5, 4) tall, clipped to the lanes. */
juce::Rectangle<int> liveTakeBox (int startX, int endX, juce::Rectangle<int> row, juce::Rectangle<int> lanes);

/** The smallest and largest of the 1024-frame pairs that column `column` of a take drawn
    `innerWidth` px wide covers (recorded frames / inner width frames a column); none when
    the column covers no finished pair yet. */
std::optional<TimelineLivePeak> liveTakeColumnPeak (const std::vector<TimelineLivePeak>& peaks,
                                                    std::int64_t recordedFrames, int innerWidth, int column);

/** The vertical line of a column's extremes inside `inner`: from centre - 0.46 x height x max
    to centre - 0.46 x height x min, values limited to -1..1, at least 1 px long. */
juce::Line<float> liveTakePeakLine (const TimelineLivePeak& peak, juce::Rectangle<int> inner, int x);

} // namespace qo::desktop
