/*
 * Turns the controller's bounds into pane areas, visibility flags, a split ratio or a window
 * position, keeping nothing between calls. The pane split comes from ui::computeMainWindowLayout.
 * The drag function asks that same layout for its limits, so the ratio it returns can be fed back
 * in as splitRatio. Floating windows are fitted separately against the controller's bounds.
 */
#include "desktop/controller/DesktopPlayerLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

DesktopPlayerLayout computeDesktopPlayerLayout (juce::Rectangle<int> bounds, float splitRatio, bool detached,
                                                bool midiMonitorShown)
{
    DesktopPlayerLayout layout;
    layout.window = ui::computeMainWindowLayout (bounds, splitRatio, detached);
    layout.lowerPaneVisible = ! detached;
    layout.splitterVisible = ! detached;
    layout.midiMonitorVisible = midiMonitorShown && layout.window.midiMonitorArea.getWidth() >= 120;

    if (! detached)
    {
        const auto lower = layout.window.lowerPaneArea;
        // The origin is relative to the host, not the window. A 1000 x 300 pane gives 952 x 264; a
        // pane under 48 wide gives width 0, not a negative one.
        layout.hostContentArea = {24, 18, std::max (0, lower.getWidth() - 48), std::max (0, lower.getHeight() - 36)};
    }

    return layout;
}

float splitRatioForSplitterDrag (juce::Rectangle<int> bounds, int y)
{
    // The 0.5 is only a probe: the limits, header and footer heights and the upper pane's top are
    // read, not the split.
    const auto window = ui::computeMainWindowLayout (bounds, 0.5f, false);
    const auto minimumUpper = window.minimumUpperPaneHeight;
    const auto minimumLower = window.minimumLowerPaneHeight;
    const auto middle = bounds.getHeight() - window.headerArea.getHeight() - window.footerArea.getHeight();
    const auto shared = middle - 8;
    const auto span = std::max (shared, minimumUpper + minimumLower);

    // The layout's own limits; a window too short for both minimums then keeps the upper
    // pane where the layout puts it whatever the ratio.
    const auto lowest = std::max (minimumUpper, static_cast<int> (std::ceil (0.36 * span)));
    // Rounding goes inwards so whole pixels stay within the ratios: a span of 501 allows 181 (from
    // 180.36) to 320 (from 320.64).
    const auto highest = std::min (span - minimumLower, static_cast<int> (std::floor (0.64 * span)));

    // std::clamp needs its upper limit at or above the lower one; when the limits cross, lowest
    // wins.
    const auto upper = std::clamp (y - window.upperPaneArea.getY(), lowest, std::max (lowest, highest));
    return static_cast<float> (upper) / static_cast<float> (span);
}

juce::Rectangle<int> placeFloatingWindow (juce::Rectangle<int> controllerBounds, juce::Rectangle<int> current,
                                          juce::Point<int> size)
{
    auto bounds = current.getWidth() > 0 && current.getHeight() > 0
                      ? current
                      : juce::Rectangle<int> (size.x, size.y).withCentre (controllerBounds.getCentre());

    // Capping the size first guarantees that the window can fit, so moving the left edge in cannot
    // push the right edge out.
    bounds.setSize (std::min (bounds.getWidth(), controllerBounds.getWidth()),
                    std::min (bounds.getHeight(), controllerBounds.getHeight()));

    // In a controller spanning 0 to 800, a 300 wide window at 700 moves to 500.
    auto x = std::min (bounds.getX(), controllerBounds.getRight() - bounds.getWidth());
    auto y = std::min (bounds.getY(), controllerBounds.getBottom() - bounds.getHeight());
    x = std::max (x, controllerBounds.getX());
    y = std::max (y, controllerBounds.getY());
    return bounds.withPosition (x, y);
}

} // namespace qo::desktop
