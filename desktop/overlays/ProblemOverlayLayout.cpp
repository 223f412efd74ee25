/*
 * Places the problem overlay's texts and its OK button as fixed offsets from one centred panel, so
 * the parts move together with it.
 */
#include "desktop/overlays/ProblemOverlayLayout.h"

#include "desktop/overlays/ProjectOverlayLayout.h"

#include <algorithm>

namespace qo::desktop
{

ProblemOverlayLayout computeProblemOverlayLayout (juce::Rectangle<int> bounds) noexcept
{
    ProblemOverlayLayout layout;
    layout.panel = centredOverlayPanel (bounds, 520, 236);

    const auto contentWidth = std::max (layout.panel.getWidth() - 56, 0);
    layout.content = {layout.panel.getX() + 28, layout.panel.getY(), contentWidth, layout.panel.getHeight()};

    const auto left = layout.content.getX();
    const auto top = layout.panel.getY();
    layout.title = {left, top + 24, contentWidth, 16};
    layout.heading = {left, top + 40, contentWidth, 34};
    layout.message = {left, top + 82, contentWidth, 74};

    const auto okWidth = std::min (contentWidth, 112);
    // Placed from the right edge: in 800 x 600 bounds the panel starts at (140, 182), the content
    // spans 168 to 632, and OK lands at (520, 356), 112 wide.
    layout.okButton = {layout.content.getRight() - okWidth, top + 174, okWidth, 38};
    return layout;
}

} // namespace qo::desktop
