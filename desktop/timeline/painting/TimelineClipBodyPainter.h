#pragma once

#include "desktop/timeline/view/TimelineViewState.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    The plain bodies of the timeline's pattern clips, pad clips, MIDI clips and
    sequence blocks: each item's box filled in its colour at its displayed
    range, without outline, label or note preview (those come with the clip
    drawers). The boxes are the ones the hit tests use: items at least 8 px
    wide on their rows, 3 px inside them; blocks at least 28 px wide, 6 px
    inside the band. Callable without a window; message thread.
*/

/** The box of a clip on a row (pattern, pad and MIDI clips). */
juce::Rectangle<int> rowClipBounds (const TimelineViewState& view, sequencer::Tick barTicks, juce::Rectangle<int> lanes,
                                    juce::Rectangle<int> row, sequencer::Tick start, sequencer::Tick length) noexcept;

/** The box of a sequence block in the band. */
juce::Rectangle<int> sequenceBlockBounds (const TimelineViewState& view, sequencer::Tick barTicks,
                                          juce::Rectangle<int> band, sequencer::Tick start,
                                          sequencer::Tick length) noexcept;

/** Fills a box with the colour at the alpha, corner 2 (2.5 for blocks); nothing for a box
    that is not more than 5 px high or lies outside the area and the graphics clip. */
void fillTimelineItemBody (juce::Graphics& g, juce::Rectangle<int> box, juce::Rectangle<int> area, juce::Colour colour,
                           float alpha, float corner);

} // namespace qo::desktop
