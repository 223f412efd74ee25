#pragma once

#include "desktop/timeline/view/TimelineViewState.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** The bar and beat grid over the lanes: a line at every visible bar and, while the song grid
    is subdivided at this zoom, one per grid step (quarter notes stronger). Clipped to the
    lanes; only bars that can show are visited. Message thread (or any thread drawing into
    its own image). */
void paintTimelineGrid (juce::Graphics& g, juce::Rectangle<int> lanes, const TimelineViewState& view,
                        sequencer::Tick barTicks, int songGrid, const ui::ThemeSettings& theme);

} // namespace qo::desktop
