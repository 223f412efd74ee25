/*
 * Draws the gear as one stroked outline with a ring in the middle, and the header button that
 * shows it. The button listens to the theme from construction to destruction, and a theme change
 * repaints it. It stores no colours: each paint asks the theme again, which is why a repaint is
 * enough.
 */
#include "desktop/settings/GearSettingsButton.h"

#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace qo::desktop
{

void drawGearIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto side = std::min (area.getWidth(), area.getHeight());

    // A button 21 px wide or less has nothing left after the 10.5 px inset on both sides, so no
    // gear is drawn.
    if (side <= 0.0f)
        return;

    const auto centre = area.getCentre();
    const auto inner = 0.3f * side;
    const auto outer = 0.46f * side;
    const auto halfTooth = juce::degreesToRadians (10.0f);
    const auto pointAt = [centre] (float radius, float angle)
    { return centre + juce::Point<float> (radius * std::cos (angle), radius * std::sin (angle)); };

    juce::Path outline;
    auto first = true;

    for (int tooth = 0; tooth < 8; ++tooth)
    {
        // The teeth are 45 degrees apart, and taking off 90 degrees turns the first one up because
        // y grows downwards. Tooth 2 lies at 90 - 90 = 0 degrees, to the right.
        const auto t =
            static_cast<float> (tooth) * juce::MathConstants<float>::twoPi / 8.0f - juce::MathConstants<float>::halfPi;
        // The order matters: up one flank, across the tip, down the other. The line on to the next
        // tooth's first point spans the 45 - 20 = 25 degrees between them.
        const juce::Point<float> points[] = {pointAt (inner, t - halfTooth), pointAt (outer, t - halfTooth),
                                             pointAt (outer, t + halfTooth), pointAt (inner, t + halfTooth)};

        for (const auto& point : points)
        {
            if (first)
                outline.startNewSubPath (point);
            else
                outline.lineTo (point);

            first = false;
        }
    }

    outline.closeSubPath();
    const juce::PathStrokeType stroke (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (colour);
    g.strokePath (outline, stroke);
    g.drawEllipse (juce::Rectangle<float> (0.26f * side, 0.26f * side).withCentre (centre), 1.4f);
}

GearSettingsButton::GearSettingsButton (ui::ThemeSettings& themeToUse)
    : juce::Button ("Settings")
    , theme (themeToUse)
{
    setTooltip ("Settings");
    setTitle ("Settings");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

GearSettingsButton::~GearSettingsButton()
{
    theme.removeListener (this);
}

void GearSettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);
    auto colour = theme.getColour (ui::ThemeColourRole::navigationInactiveIcon);

    if (down)
        colour = accent;
    else if (highlighted)
        colour = colour.interpolatedWith (accent, 0.5f);

    drawGearIcon (g, getLocalBounds().toFloat().reduced (10.5f), colour);
}

} // namespace qo::desktop
