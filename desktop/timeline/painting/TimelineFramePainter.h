#pragma once

#include "desktop/timeline/view/TimelineGeometry.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    The frame of the track area and the song playhead line: the scroll bars
    in their strips, the track list's right border, the outline around
    everything, and the playhead's two stacked lines. Callable without a
    window; message thread.
*/

/** Tracks, then thumbs that have a size, horizontal before vertical. */
void paintTimelineScrollBars (juce::Graphics& g, const TimelineScrollBarLayout& layout, const ui::ThemeSettings& theme);

/** The track list's 1 px right border below the band, then the 1 px outline of `bounds`. */
void paintTimelineFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const TimelineAreaRegions& regions,
                         const ui::ThemeSettings& theme);

/** The playhead at `x` over an overlay of the given height: a 4 px line in the colour that
    stands out against primaryText (alpha 0.72), then a 2 px line in primaryText (alpha 0.98).
    Nothing for an x outside 0..width. */
void paintSongPlayheadLine (juce::Graphics& g, int width, int height, double x, const ui::ThemeSettings& theme);

} // namespace qo::desktop
