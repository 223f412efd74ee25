/*
 * Turns the playhead's old and new positions into at most two repaint requests, passing both
 * through the same strip calculation.
 */
#include "ui/sequencer/PlayheadOverlayRepaint.h"

#include <algorithm>
#include <cmath>

namespace qo::ui::sequencer
{

std::optional<juce::Rectangle<int>> playheadStrip (int overlayWidth, int overlayHeight, std::optional<double> x,
                                                   int lineWidth, int margin)
{
    // The finite test comes before lround, which has no defined result for NaN or infinity.
    if (! x.has_value() || ! std::isfinite (*x) || *x < -lineWidth || *x > overlayWidth + lineWidth)
        return std::nullopt;

    const auto rounded = std::clamp (static_cast<int> (std::lround (*x)), 0, std::max (0, overlayWidth));
    // With a line width of 2 and a margin of 1, x = 10.4 gives 9..11, widened to 8..12; x = 0
    // gives -2..2, clipped to 0..2.
    const auto strip = juce::Rectangle<int>{rounded - lineWidth / 2, 0, lineWidth, overlayHeight}
                           .expanded (margin, 0)
                           .getIntersection ({0, 0, overlayWidth, overlayHeight});

    if (strip.isEmpty())
        return std::nullopt;

    return strip;
}

void repaintPlayheadOverlay (juce::Component& overlay, std::optional<double> oldX, std::optional<double> newX,
                             int lineWidth, int margin)
{
    const auto oldStrip = playheadStrip (overlay.getWidth(), overlay.getHeight(), oldX, lineWidth, margin);
    const auto newStrip = playheadStrip (overlay.getWidth(), overlay.getHeight(), newX, lineWidth, margin);

    if (oldStrip.has_value())
        overlay.repaint (*oldStrip);

    // An empty old strip compares unequal to a filled one, so a line that has just appeared is
    // painted.
    if (newStrip.has_value() && newStrip != oldStrip)
        overlay.repaint (*newStrip);
}

} // namespace qo::ui::sequencer
