/*
 * Turns a start and length in ticks into a pixel box: x and width follow the view's zoom and
 * scroll, while y and height come from the row or band alone.
 */
#include "desktop/timeline/painting/TimelineClipBodyPainter.h"

#include "desktop/timeline/view/TimelineGeometry.h"

#include <algorithm>

namespace qo::desktop
{

juce::Rectangle<int> rowClipBounds (const TimelineViewState& view, sequencer::Tick barTicks, juce::Rectangle<int> lanes,
                                    juce::Rectangle<int> row, sequencer::Tick start, sequencer::Tick length) noexcept
{
    // The minimum width extends the right edge, so x stays on the start tick: a clip 3 px wide at
    // x 100 gets a box from 100 to 108.
    return {tickToX (view, barTicks, lanes.getX(), start), row.getY() + 3,
            std::max (8, ticksToWidth (view, barTicks, length)), row.getHeight() - 6};
}

juce::Rectangle<int> sequenceBlockBounds (const TimelineViewState& view, sequencer::Tick barTicks,
                                          juce::Rectangle<int> band, sequencer::Tick start,
                                          sequencer::Tick length) noexcept
{
    return {tickToX (view, barTicks, band.getX(), start), band.getY() + 6,
            std::max (28, ticksToWidth (view, barTicks, length)), band.getHeight() - 12};
}

} // namespace qo::desktop
