/*
 * Draws the parts around and above the lanes from geometry worked out elsewhere: scroll bars,
 * borders and the playhead. The three functions share no state, and each sets its own colours, so
 * the caller decides the stacking by the order of its calls.
 */
#include "desktop/timeline/painting/TimelineFramePainter.h"

#include "desktop/timeline/painting/TimelineColours.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qo::desktop
{

void paintTimelineScrollBars (juce::Graphics& g, const TimelineScrollBarLayout& layout, const ui::ThemeSettings& theme)
{
    const auto track = theme.getColour (ui::ThemeColourRole::timelineTrackListBackground).withAlpha (0.82f);
    const auto thumb = theme.getColour (ui::ThemeColourRole::timelineGridMajor).withAlpha (0.72f);

    for (const auto& [trackArea, thumbArea] : {std::pair (layout.horizontalTrack, layout.horizontalThumb),
                                               std::pair (layout.verticalTrack, layout.verticalThumb)})
    {
        g.setColour (track);
        g.fillRoundedRectangle (trackArea.toFloat(), 2.0f);

        // A bar without a thumb still shows its track.
        if (thumbArea.getWidth() > 0 && thumbArea.getHeight() > 0)
        {
            g.setColour (thumb);
            g.fillRoundedRectangle (thumbArea.toFloat(), 3.0f);
        }
    }
}

void paintTimelineFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const TimelineAreaRegions& regions,
                         const ui::ThemeSettings& theme)
{
    if (regions.trackList.getWidth() > 0)
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::timelineTrackListBorder));
        // The line ends above the bottom scroll strip; max keeps its height at 0 when the area is
        // shorter than band and strip together.
        g.fillRect (regions.trackList.getRight() - 1, timelineBandHeight, 1,
                    std::max (0, bounds.getHeight() - timelineBandHeight - timelineScrollStrip));
    }

    g.setColour (theme.getColour (ui::ThemeColourRole::timelineBorder));
    g.drawRect (bounds, 1);
}

void paintSongPlayheadLine (juce::Graphics& g, int width, int height, double x, const ui::ThemeSettings& theme)
{
    // The finite test is needed for NaN, which would pass both comparisons after it.
    if (! std::isfinite (x) || x < 0.0 || x > width)
        return;

    const auto text = theme.getColour (ui::ThemeColourRole::primaryText);
    const auto lineX = static_cast<float> (x);
    // The wide line goes first so that 1 px of it shows on either side of the text-coloured one:
    // at x 100 it covers 98 to 102, the other 99 to 101.
    g.setColour (contrastingColourFor (text).withAlpha (0.72f));
    g.drawLine (lineX, 0.0f, lineX, static_cast<float> (height), 4.0f);
    g.setColour (text.withAlpha (0.98f));
    g.drawLine (lineX, 0.0f, lineX, static_cast<float> (height), 2.0f);
}

} // namespace qo::desktop
