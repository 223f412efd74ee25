/*
 * Draws a phone outline as a header button, with the geometry kept in a pure function apart from
 * the painting. Colours are read from the theme at each paint, so a theme change needs only the
 * repaint that the listener triggers.
 */
#include "desktop/chrome/PhoneHeaderButton.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

PhoneIconShape computePhoneIconShape (juce::Rectangle<float> bounds) noexcept
{
    // The margins are 10.5 px at each side and 8 px above and below. The tighter limit sets the
    // body's width: a 40 x 40 button leaves 19 x 24, and min (13.44, 11.78) gives 11.78.
    const auto availableWidth = std::max (0.0f, bounds.getWidth() - 21.0f);
    const auto height = std::max (0.0f, bounds.getHeight() - 16.0f);
    const auto bodyWidth = std::min (height * 0.56f, availableWidth * 0.62f);

    PhoneIconShape shape;
    shape.body = {bounds.getX() + 10.5f + (availableWidth - bodyWidth) / 2.0f, bounds.getY() + 8.0f, bodyWidth, height};
    shape.speaker = juce::Rectangle<float> (bodyWidth * 0.34f, 1.2f)
                        .withCentre ({shape.body.getCentreX(), shape.body.getY() + 3.0f + 0.6f});
    // The 0.6 is half the bar's thickness, which leaves 3 px clear beneath it, as above the
    // speaker.
    shape.homeBar = juce::Rectangle<float> (bodyWidth * 0.2f, 1.2f)
                        .withCentre ({shape.body.getCentreX(), shape.body.getBottom() - 4.2f + 0.6f});
    return shape;
}

PhoneHeaderButton::PhoneHeaderButton (ui::ThemeSettings& themeToUse)
    : juce::Button (buttonName)
    , theme (themeToUse)
{
    setTooltip (buttonName);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

PhoneHeaderButton::~PhoneHeaderButton()
{
    theme.removeListener (this);
}

void PhoneHeaderButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);
    const auto idle = theme.getColour (ui::ThemeColourRole::navigationInactiveIcon);
    g.setColour (isButtonDown ? accent : (isMouseOver ? idle.interpolatedWith (accent, 0.5f) : idle));

    const auto shape = computePhoneIconShape (getLocalBounds().toFloat());

    // Buttons up to 21 px wide or 16 px high have no room for a body.
    if (shape.body.isEmpty())
        return;

    g.drawRoundedRectangle (shape.body, 3.0f, 1.45f);
    g.fillRoundedRectangle (shape.speaker, 0.7f);
    g.fillRoundedRectangle (shape.homeBar, 0.7f);
}

} // namespace qo::desktop
