/*
 * Turns vertical drags and double clicks into a value from 0 to 1 and paints it as an arc and a
 * pointer on a round dial. A press stores the pointer height and the value, and each drag event
 * computes from that stored pair, so steps do not add up errors. Mouse changes run through
 * changeTo, which stores and repaints before it calls the listener.
 */
#include "desktop/live/MixKnob.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

using ui::ThemeColourRole;

namespace
{
    // The arc is symmetrical about twelve o'clock: 0 lies 129.6 degrees to the left, 1 the same to
    // the right, and 0.5 gives angle 0, straight up.
    constexpr float arcStart = -2.2619469f; // radians clockwise from twelve o'clock
    constexpr float arcSweep = 4.5238938f;  // 259.2 degrees
} // namespace

DesktopLiveWorkspace::MixKnob::MixKnob (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setName ("MIX");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DesktopLiveWorkspace::MixKnob::setValue (float newValue)
{
    value = std::clamp (newValue, 0.0f, 1.0f);
    repaint();
}

void DesktopLiveWorkspace::MixKnob::changeTo (float newValue)
{
    setValue (newValue);

    // Passes the stored value, not newValue, so the listener receives the clamped number.
    if (onValueChange)
        onValueChange (value);
}

void DesktopLiveWorkspace::MixKnob::mouseDown (const juce::MouseEvent& event)
{
    pressY = event.position.y;
    valueAtPress = value;
}

void DesktopLiveWorkspace::MixKnob::mouseDrag (const juce::MouseEvent& event)
{
    changeTo (mixKnobValueAfterDrag (valueAtPress, pressY, event.position.y));
}

void DesktopLiveWorkspace::MixKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    changeTo (1.0f);
}

void DesktopLiveWorkspace::MixKnob::paint (juce::Graphics& g)
{
    // Fits the largest centred circle: 60 by 80 px gives size 52 and a 50 px dial at x 5, y 15.
    const auto innerWidth = std::max (0, getWidth() - 8);
    const auto innerHeight = std::max (0, getHeight() - 8);
    const auto size = std::min (innerWidth, innerHeight);
    const auto dialSize = static_cast<float> (std::max (0, size - 2));
    const juce::Rectangle<float> dial (5.0f + static_cast<float> ((innerWidth - size) / 2),
                                       5.0f + static_cast<float> ((innerHeight - size) / 2), dialSize, dialSize);
    const auto radius = dial.getWidth() / 2.0f;
    const auto centre = dial.getCentre();
    const auto accent = theme.getColour (ThemeColourRole::accent);

    g.setColour (theme.getColour (ThemeColourRole::elevatedPanelBackground));
    g.fillEllipse (dial);
    g.setColour (theme.getColour (ThemeColourRole::border).interpolatedWith (accent, 0.22f));
    g.drawEllipse (dial, 1.4f);

    const auto end = arcStart + value * arcSweep;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, 0.85f * radius, 0.85f * radius, 0.0f, arcStart, end, true);
    g.setColour (accent);
    g.strokePath (arc, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Angles run clockwise from the top and y grows downward, hence sine for x and a subtracted
    // cosine for y.
    const juce::Point<float> tip (centre.x + std::sin (end) * 0.58f * radius,
                                  centre.y - std::cos (end) * 0.58f * radius);
    g.drawLine ({centre, tip}, std::max (1.8f, 0.07f * radius));

    const auto dot = 0.18f * radius;
    g.setColour (theme.getColour (ThemeColourRole::panelBorder));
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (centre));
}

} // namespace qo::desktop
