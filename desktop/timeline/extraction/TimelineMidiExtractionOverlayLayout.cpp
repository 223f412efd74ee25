/*
 * Computes the overlay's rectangles from the outside in: panel, inner area, button row, then the
 * text column above it. Each size is clamped, so small bounds shrink parts to nothing instead of
 * giving negative sizes. In bounds of 600 x 400 the panel is 520 x 176 at (40, 112) and the button
 * lies at (424, 240).
 */
#include "desktop/timeline/extraction/TimelineMidiExtractionOverlayLayout.h"

#include <algorithm>

namespace qo::desktop
{

TimelineMidiExtractionOverlayLayout computeTimelineMidiExtractionOverlayLayout (juce::Rectangle<int> bounds) noexcept
{
    TimelineMidiExtractionOverlayLayout layout;
    const auto panelWidth = std::clamp (bounds.getWidth() - 36, 1, 520);
    const auto panelHeight = std::clamp (bounds.getHeight(), 1, 176);
    layout.panel = {bounds.getX() + (bounds.getWidth() - panelWidth) / 2,
                    bounds.getY() + (bounds.getHeight() - panelHeight) / 2, panelWidth, panelHeight};

    layout.inner = {layout.panel.getX() + 18, layout.panel.getY() + 14, std::max (panelWidth - 36, 0),
                    std::max (panelHeight - 28, 0)};
    const auto& inner = layout.inner;

    const auto buttonWidth = std::min (inner.getWidth(), 118);
    const auto buttonHeight = std::min (inner.getHeight(), 34);
    layout.button = {inner.getRight() - buttonWidth, inner.getBottom() - buttonHeight, buttonWidth, buttonHeight};
    layout.cancelNote = {inner.getX(), layout.button.getY(), std::min (inner.getWidth(), 180), buttonHeight};

    auto column = inner.withHeight (std::max (inner.getHeight() - 48, 0));
    // Each call shortens column from the top, so the order of calls is the order on screen. With
    // an inner height of 72 the column is 24: the title takes it all, and the message and bar get
    // height 0.
    const auto take = [&column] (int wanted) { return column.removeFromTop (std::min (column.getHeight(), wanted)); };
    layout.title = take (24);
    take (8);
    layout.message = take (42);
    layout.progressBar = take (10);
    return layout;
}

} // namespace qo::desktop
