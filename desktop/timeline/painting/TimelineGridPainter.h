#pragma once

#include "desktop/timeline/view/TimelineViewState.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** The alphas of the grid's bar lines, quarter-note lines (both `timelineGridMajor`) and other
    step lines (`timelineGridMinor`): the lanes' by default, the sequence band's fainter. */
struct TimelineGridShades
{
    float bar = 0.66f;
    float beat = 0.36f;
    float step = 0.22f;
};

/** The bar and beat grid over the lanes: a line at every visible bar and, while the song grid
    is subdivided at this zoom, one per grid step (quarter notes stronger). Clipped to the
    lanes; only bars that can show are visited. Message thread (or any thread drawing into
    its own image). */
void paintTimelineGrid (juce::Graphics& g, juce::Rectangle<int> lanes, const TimelineViewState& view,
                        sequencer::Tick barTicks, int songGrid, const ui::ThemeSettings& theme,
                        TimelineGridShades shades = {});

} // namespace qo::desktop
