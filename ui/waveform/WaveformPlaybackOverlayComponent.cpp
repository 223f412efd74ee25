/*
 * Draws the playhead line and works out which narrow part of the component has to be redrawn when
 * it moves. `setPlayhead` stores the new state and marks strips around the old and new x, and
 * `paint` asks `getPlayheadX` again, so painting and invalidating share one mapping.
 */
#include "ui/waveform/WaveformPlaybackOverlayComponent.h"

#include <algorithm>
#include <cmath>

namespace qo::ui
{
namespace
{
    // The line's own 2 px plus 5 px on each side.
    constexpr int stripHalfWidth = 1 + 5;
} // namespace

WaveformPlaybackOverlayComponent::WaveformPlaybackOverlayComponent (ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setInterceptsMouseClicks (false, false);
}

void WaveformPlaybackOverlayComponent::setPlayhead (bool visible, double newPosition, double newWindowStart,
                                                    double newWindowEnd)
{
    // The start is clamped before the end because it is the lower bound for the end, which keeps
    // start <= end.
    newPosition = std::clamp (newPosition, 0.0, 1.0);
    newWindowStart = std::clamp (newWindowStart, 0.0, 1.0);
    newWindowEnd = std::clamp (newWindowEnd, newWindowStart, 1.0);

    if (visible == playheadVisible && newPosition == position && newWindowStart == windowStart &&
        newWindowEnd == windowEnd)
        return;

    // The old x must be read before the fields change, or the old line would stay on screen.
    const auto oldX = getPlayheadX();
    playheadVisible = visible;
    position = newPosition;
    windowStart = newWindowStart;
    windowEnd = newWindowEnd;

    repaintStripAround (oldX);
    repaintStripAround (getPlayheadX());
}

std::optional<float> WaveformPlaybackOverlayComponent::getPlayheadX() const noexcept
{
    // An empty window stops here, which also keeps the division below from dividing by zero.
    if (! playheadVisible || getWidth() <= 0 || windowStart >= windowEnd || position < windowStart ||
        position > windowEnd)
        return std::nullopt;

    // Position 0.5 in the window 0.25..0.75 at width 400 gives 0.25 / 0.5 * 400 = 200.
    return static_cast<float> ((position - windowStart) / (windowEnd - windowStart) * getWidth());
}

void WaveformPlaybackOverlayComponent::repaintStripAround (std::optional<float> x)
{
    if (! x.has_value())
        return;

    // An x of 200.7 gives centre 200 and a strip of 13 px, from 194 to 206.
    const auto centre = static_cast<int> (std::floor (*x));
    const auto strip = juce::Rectangle<int> (centre - stripHalfWidth, 0, 2 * stripHalfWidth + 1, getHeight())
                           .getIntersection (getLocalBounds());

    if (! strip.isEmpty())
        repaint (strip);
}

void WaveformPlaybackOverlayComponent::paint (juce::Graphics& g)
{
    const auto x = getPlayheadX();

    if (! x.has_value())
        return;

    const auto height = static_cast<float> (getHeight());
    g.setColour (theme.getColour (ThemeColourRole::timelineBackground).withMultipliedAlpha (0.85f));
    g.drawLine (*x, 0.0f, *x, height, 3.2f);
    g.setColour (theme.getColour (ThemeColourRole::primaryText));
    g.drawLine (*x, 0.0f, *x, height, 1.75f);
}

} // namespace qo::ui
