#pragma once

#include "desktop/timeline/view/TimelineViewState.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    The boxes of the timeline's pattern clips, pad clips, MIDI clips and
    sequence blocks at their displayed ranges, which the clip drawers fill
    and the hit tests use: items at least 8 px wide on their rows, 3 px
    inside them; blocks at least 28 px wide, 6 px inside the band. Pure
    functions; message thread.
*/

/** The box of a clip on a row (pattern, pad and MIDI clips). */
juce::Rectangle<int> rowClipBounds (const TimelineViewState& view, sequencer::Tick barTicks, juce::Rectangle<int> lanes,
                                    juce::Rectangle<int> row, sequencer::Tick start, sequencer::Tick length) noexcept;

/** The box of a sequence block in the band. */
juce::Rectangle<int> sequenceBlockBounds (const TimelineViewState& view, sequencer::Tick barTicks,
                                          juce::Rectangle<int> band, sequencer::Tick start,
                                          sequencer::Tick length) noexcept;

} // namespace qo::desktop
