/*
 * Paints a flat button from its stored state and the theme's current colours, and separates right
 * clicks from the normal JUCE click path. The setters store a value and request a repaint;
 * paintButton reads it later, so a theme change needs nothing but a repaint as well. The button is
 * registered with the theme from its constructor to its destructor.
 */
#include "desktop/settings/SettingsUnderlineButton.h"

#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/GroupSelectorButtonFill.h"

#include <algorithm>

namespace qo::desktop
{

SettingsUnderlineButton::SettingsUnderlineButton (ui::ThemeSettings& themeToUse, const juce::String& buttonText)
    : juce::Button (buttonText)
    , theme (themeToUse)
{
    setButtonText (buttonText);
    // Accessibility clients read the title and description, so a button that paints an icon in
    // place of its text still has a readable name.
    setTitle (buttonText);
    setDescription (buttonText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

SettingsUnderlineButton::~SettingsUnderlineButton()
{
    // Without this the theme would keep a pointer to a destroyed listener.
    theme.removeListener (this);
}

void SettingsUnderlineButton::setActive (bool shouldBeActive)
{
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        repaint();
    }
}

// Takes a plain int: a value outside the Icon enum paints neither text nor icon, just the field
// and its bar.
void SettingsUnderlineButton::setIcon (int iconKind)
{
    if (icon != iconKind)
    {
        icon = iconKind;
        repaint();
    }
}

void SettingsUnderlineButton::setUnderlineColourRole (ui::ThemeColourRole role)
{
    underlineRole = role;
    repaint();
}

void SettingsUnderlineButton::setTracking (float trackingToUse)
{
    tracking = trackingToUse;
    repaint();
}

float SettingsUnderlineButton::textHeightForWidth (int width) noexcept
{
    return width > 95 ? 11.0f : 10.0f;
}

void SettingsUnderlineButton::mouseDown (const juce::MouseEvent& event)
{
    // The base class must not see the right press, or it would enter its pressed state; mouseUp
    // holds back the matching release. On macOS a ctrl-click counts as a left click here, since
    // this tests the button itself and not isPopupMenu.
    if (event.mods.isRightButtonDown())
        return;

    juce::Button::mouseDown (event);
}

void SettingsUnderlineButton::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        // JUCE still delivers mouse events to a disabled button; only its own clicks check.
        if (onRightClick != nullptr && isEnabled())
            onRightClick (event);

        return;
    }

    juce::Button::mouseUp (event);
}

void SettingsUnderlineButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using Role = ui::ThemeColourRole;
    const auto bounds = getLocalBounds();
    g.setColour (ui::groupSelectorButtonFill (theme, highlighted, down));
    g.fillRect (bounds.toFloat());

    // Limited to the button's height, so the thick bar of a very low button does not reach above
    // its top.
    const auto underlineHeight = std::min (active ? 3 : 1, bounds.getHeight());
    g.setColour (theme.getColour (underlineRole.value_or (Role::groupSelectorSelectedText))
                     .withMultipliedAlpha (active ? 1.0f : 0.16f));
    g.fillRect (bounds.withTop (bounds.getBottom() - underlineHeight));

    const auto textColour = theme.getColour (active ? Role::groupSelectorSelectedText : Role::groupSelectorText);
    g.setColour (textColour);
    const auto inner = bounds.reduced (4, 0);

    if (icon == noIcon)
    {
        // A caption longer than the button ("LEAVE WITHOUT SAVING") gets smaller type, then an
        // ellipsis, never a cut.
        ui::drawSpacedLabelFitted (g, getButtonText(), inner,
                                   ui::makeUiFont (textHeightForWidth (getWidth()), juce::Font::bold),
                                   tracking.value_or (1.0f), 0.82f, juce::Justification::centred);
        return;
    }

    // The icon keeps 4 px free at the sides and 8 px above and below, and stops growing at 18. A
    // 30 by 30 button gets min (22, 14, 18) = 14; a height of 16 or less leaves no room and draws
    // none.
    const auto side = static_cast<float> (std::min ({getWidth() - 8, getHeight() - 16, 18}));

    if (side <= 0.0f)
        return;

    const auto box = juce::Rectangle<float> (side, side).withCentre (bounds.reduced (4, 8).toFloat().getCentre());

    if (icon == stopIcon)
    {
        g.fillRect (box.reduced (0.22f * side));
    }
    else if (icon == playIcon)
    {
        juce::Path triangle;
        // The left edge stands at 0.3 of the side and the tip at 0.8, a little right of the
        // middle. For a side of 18 that is x from 5.4 to 14.4 and y from 3.24 to 14.76.
        triangle.addTriangle (box.getX() + 0.3f * side, box.getY() + 0.18f * side, box.getX() + 0.3f * side,
                              box.getY() + side - 0.18f * side, box.getX() + side - 0.2f * side,
                              box.getY() + 0.5f * side);
        g.fillPath (triangle);
    }
    else if (icon == recordIcon)
    {
        g.fillEllipse (box.reduced (0.2f * side));
    }
}

} // namespace qo::desktop
