#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::desktop
{

/**
    Where the SONG page's toolbar strip puts its six tool buttons and its two
    painted controls (song grid and zoom, each a label between "-" and "+"),
    and the zoom factor it shows. Pure functions; any thread.
*/
struct TimelineToolbarLayout
{
    /** SELECT, CUT, ERASE, LISTEN, BEND, DRAW. */
    std::array<juce::Rectangle<int>, 6> tools;
    juce::Rectangle<int> zoomOut;
    juce::Rectangle<int> zoomIn;
    juce::Rectangle<int> zoomLabel;
    juce::Rectangle<int> gridDown;
    juce::Rectangle<int> gridUp;
    juce::Rectangle<int> gridLabel;
};

/** The inner area is the bounds less 12 px left and right and 6 px top and bottom. From the
    left the tools 70, 48, 64, 70, 58, 58 px with 6 px gaps; from the right zoom "+" 38, zoom "-"
    38, zoom label 52, a 12 px gap, grid "+" 38, grid "-" 38, grid label 64. Every width and gap
    is cut to what is left, the right-hand group after a 12 px gap past DRAW. */
TimelineToolbarLayout computeTimelineToolbarLayout (juce::Rectangle<int> bounds) noexcept;

/** The zoom factor shown for a width of a bar: 0.5 at 24 px, 1 at 88 px and 20 at 32768 px,
    logarithmic between them, to a tenth, written without decimals within 0.05 of a whole
    number ("0.9", "1", "3.2", "20"). */
juce::String timelineZoomFactorText (int pixelsPerBar);

} // namespace qo::desktop
