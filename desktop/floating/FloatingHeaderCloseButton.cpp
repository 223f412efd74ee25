/*
 * Paints a close cross that follows the theme, registered as a listener from construction to
 * destruction so that no theme change reaches a dead button.
 */
#include "desktop/floating/FloatingHeaderCloseButton.h"

#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

FloatingHeaderCloseButton::FloatingHeaderCloseButton (ui::ThemeSettings& themeToUse)
    : juce::Button ("Close")
    , theme (themeToUse)
{
    setTooltip ("Close");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

FloatingHeaderCloseButton::~FloatingHeaderCloseButton()
{
    theme.removeListener (this);
}

void FloatingHeaderCloseButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    auto colour = theme.getColour (ui::ThemeColourRole::primaryText);
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    if (isMouseOver)
        colour = colour.interpolatedWith (accent, 0.18f);

    // The mixes stack: a press under the pointer starts from the 0.18 mix and leaves 0.82 x 0.72 =
    // 0.59 of the text colour, so about 0.41 of accent.
    if (isButtonDown)
        colour = colour.interpolatedWith (accent, 0.28f);

    const auto cross = getLocalBounds().toFloat().withSizeKeepingCentre (11.0f, 11.0f);
    g.setColour (colour);
    g.drawLine ({cross.getTopLeft(), cross.getBottomRight()}, 1.55f);
    g.drawLine ({cross.getTopRight(), cross.getBottomLeft()}, 1.55f);
}

} // namespace qo::desktop
