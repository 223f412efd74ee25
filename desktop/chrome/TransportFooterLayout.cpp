/*
 * Splits the footer's width into five side-by-side control areas, handing out whole pixels from
 * left to right.
 */
#include "desktop/chrome/TransportFooterLayout.h"

#include <algorithm>

namespace qo::desktop
{

int transportFooterGap (int width) noexcept
{
    return width < 390 ? 6 : 8;
}

std::array<juce::Rectangle<int>, 5> computeTransportFooterLayout (juce::Rectangle<int> bounds) noexcept
{
    const auto gap = transportFooterGap (bounds.getWidth());
    const auto full = std::max (bounds.getWidth(), 0);
    const auto shared = std::max (full - 4 * gap, 0);
    const auto height = bounds.getHeight() < 13 ? 0 : bounds.getHeight() - 12;

    std::array<juce::Rectangle<int>, 5> areas;
    auto x = bounds.getX();
    auto remaining = full;

    for (int index = 0; index < 5; ++index)
    {
        // At 400 px the gaps take 32 and the shares are 74, 74, 74, 73 and 73, ending exactly at
        // 400. Capping widths and gaps by what remains keeps narrow footers within their right
        // edge.
        const auto width = std::min (shared / 5 + (index < shared % 5 ? 1 : 0), remaining);
        areas[static_cast<size_t> (index)] = {x, bounds.getY() + 6, width, height};
        remaining -= width;
        const auto step = std::min (gap, remaining);
        remaining -= step;
        x += width + step;
    }

    return areas;
}

} // namespace qo::desktop
