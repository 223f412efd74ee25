/*
 * Cuts the strip's bounds into button and label rectangles, and turns a bar's pixel width into the
 * zoom text. The rectangles are sliced off one shrinking area, so the order of the cuts decides
 * the order on screen and who gets the space first.
 */
#include "desktop/timeline/toolbar/TimelineToolbarLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

TimelineToolbarLayout computeTimelineToolbarLayout (juce::Rectangle<int> bounds) noexcept
{
    TimelineToolbarLayout layout;
    auto inner = juce::Rectangle<int> (bounds.getX() + 12, bounds.getY() + 6, std::max (bounds.getWidth() - 24, 0),
                                       std::max (bounds.getHeight() - 12, 0));
    const int toolWidths[] = {70, 48, 64, 70, 58, 58};

    for (std::size_t i = 0; i < layout.tools.size(); ++i)
    {
        if (i > 0)
            inner.removeFromLeft (std::min (6, inner.getWidth()));

        layout.tools[i] = inner.removeFromLeft (std::min (toolWidths[i], inner.getWidth()));
    }

    inner.removeFromLeft (std::min (12, inner.getWidth()));
    // On a narrow strip the zoom buttons, cut first, keep their width longest, and the grid label
    // is the first of this group to shrink to nothing.
    const auto fromRight = [&inner] (int width) { return inner.removeFromRight (std::min (width, inner.getWidth())); };
    layout.zoomIn = fromRight (38);
    layout.zoomOut = fromRight (38);
    layout.zoomLabel = fromRight (52);
    fromRight (12);
    layout.gridUp = fromRight (38);
    layout.gridDown = fromRight (38);
    layout.gridLabel = fromRight (64);
    return layout;
}

juce::String timelineZoomFactorText (int pixelsPerBar)
{
    const auto m = static_cast<double> (std::clamp (pixelsPerBar, 24, 32768));
    double factor = 1.0;

    // Example for 44 px: log(2) / log(3.667) is about 0.53, so the factor is 1 - 0.27 = 0.73,
    // shown as "0.7".
    if (m < 88.0)
        factor = 1.0 - 0.5 * std::clamp (std::log (88.0 / m) / std::log (88.0 / 24.0), 0.0, 1.0);
    else
        factor = 1.0 + 19.0 * std::clamp (std::log (m / 88.0) / std::log (32768.0 / 88.0), 0.0, 1.0);

    const auto tenth = std::round (factor * 10.0) / 10.0;
    const auto whole = std::round (tenth);

    if (std::abs (tenth - whole) < 0.05)
        return juce::String (static_cast<int> (whole));

    return juce::String (tenth, 1);
}

} // namespace qo::desktop
