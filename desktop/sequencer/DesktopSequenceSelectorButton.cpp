/*
 * Paints the sequence number as a text button in theme colours, with a highlight while hovered or
 * pressed, and repaints when the theme changes.
 */
#include "desktop/sequencer/DesktopSequenceSelectorButton.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

namespace qo::desktop
{

DesktopSequenceSelectorButton::DesktopSequenceSelectorButton (ui::ThemeSettings& themeToUse)
    : juce::Button ("SEQUENCE SELECTOR")
    , theme (themeToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Paired with the removal in the destructor, so the theme keeps no pointer to a deleted
    // button.
    theme.addListener (this);
}

DesktopSequenceSelectorButton::~DesktopSequenceSelectorButton()
{
    theme.removeListener (this);
}

void DesktopSequenceSelectorButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (highlighted || down)
    {
        const auto base = theme.getColour (ui::ThemeColourRole::inactiveControlBackground);
        // The background moves 10 percent towards the accent on hover and 20 percent when pressed;
        // pressed wins if both hold.
        g.setColour (base.interpolatedWith (theme.getColour (ui::ThemeColourRole::accent), down ? 0.20f : 0.10f));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 5.0f);
    }

    g.setColour (theme.getColour (ui::ThemeColourRole::accent));
    ui::drawSpacedText (g, getButtonText(), getLocalBounds(), ui::makeUiFont (14.0f, juce::Font::bold), 1.0f);
}

} // namespace qo::desktop
