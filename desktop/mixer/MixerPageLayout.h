#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    Layout arithmetic of the mixer page and its output section. Pure
    functions; any thread.
*/

/** Every dynamic strip is this wide, side by side without gaps. */
inline constexpr int mixerStripWidth = 88;

/** The page: a working area 6 px inside its bounds; the viewport over all of it; the output
    section at its right, a quarter of the width within 218..296 px (at most the width); the
    content as wide as the viewport or the row plus 12 px plus the section (so the last strip
    scrolls out from under it), and 10 px lower than the view while the row is wider than the
    strip area (room for the scroll bar). Nothing for a working area of no size. */
struct MixerPageLayout
{
    juce::Rectangle<int> viewport;
    juce::Rectangle<int> outputSection;
    int contentWidth = 0;
    int contentHeight = 0;

    /** Strip `index` in content coordinates. */
    juce::Rectangle<int> strip (int index) const
    {
        return {mixerStripWidth * index, 0, mixerStripWidth, contentHeight};
    }
};

MixerPageLayout layoutMixerPage (juce::Rectangle<int> pageBounds, int stripCount);

/** The output section's strips: send A, send B and master side by side, a third of the inner
    width (the section less 10 px left and right, 9 px top and bottom) each but at least 54,
    the row centred; a strip gets what is left when the row is wider than the inner area. */
struct MixerOutputSectionLayout
{
    juce::Rectangle<int> sendA;
    juce::Rectangle<int> sendB;
    juce::Rectangle<int> master;
};

MixerOutputSectionLayout layoutMixerOutputSection (juce::Rectangle<int> sectionBounds);

} // namespace qo::desktop
