/*
 * Computes the mixer page's rectangles from bounds and strip count alone, returning a default
 * layout when no usable area is left.
 */
#include "desktop/mixer/MixerPageLayout.h"

#include <algorithm>

namespace qo::desktop
{

MixerPageLayout layoutMixerPage (juce::Rectangle<int> pageBounds, int stripCount)
{
    MixerPageLayout layout;
    const auto w = std::max (0, pageBounds.getWidth() - 12);
    const auto h = std::max (0, pageBounds.getHeight() - 12);

    if (w == 0 || h == 0)
        return layout;

    const juce::Rectangle<int> working (pageBounds.getX() + 6, pageBounds.getY() + 6, w, h);
    layout.viewport = working;

    // The final min wins over the lower limit: a width of 1000 gives 250, 2000 gives 296, and 200
    // gives 200 instead of 218.
    const auto sectionWidth = std::min (std::clamp (w / 4, 218, 296), w);
    layout.outputSection = working.withTrimmedLeft (w - sectionWidth);

    const auto rowWidth = std::max (0, stripCount) * mixerStripWidth;
    const auto stripArea = std::max (0, w - sectionWidth - 8);
    // At width 1000 the strip area is 742: eight strips (704) fit, nine (792) lose 10 px of height
    // and widen the content to 1054.
    layout.contentHeight = rowWidth > stripArea ? std::max (0, h - 10) : h;
    layout.contentWidth = std::max (w, rowWidth + 12 + sectionWidth);
    return layout;
}

MixerOutputSectionLayout layoutMixerOutputSection (juce::Rectangle<int> sectionBounds)
{
    MixerOutputSectionLayout layout;
    const auto innerWidth = sectionBounds.getWidth() - 20;
    const auto innerHeight = sectionBounds.getHeight() - 18;

    if (innerWidth <= 0 || innerHeight <= 0)
        return layout;

    const auto stripWidth = std::max (54, innerWidth / 3);
    const auto total = std::min (3 * stripWidth, innerWidth);
    auto x = sectionBounds.getX() + 10 + (innerWidth - total) / 2;
    auto left = total;
    const auto y = sectionBounds.getY() + 9;

    for (auto* strip : {&layout.sendA, &layout.sendB, &layout.master})
    {
        // With an inner width of 100 the strips get 54, 46 and 0, so the master keeps its empty
        // rectangle.
        const auto width = std::min (stripWidth, left);

        if (width > 0)
            *strip = {x, y, width, innerHeight};

        x += width;
        left -= width;
    }

    return layout;
}

} // namespace qo::desktop
