/*
 * Draws two small widgets of the settings modal, a section title and a close button, in the
 * colours of the theme. Both read the colours when they paint and listen to the theme, so a theme
 * change needs no more than a repaint.
 */
#include "desktop/settings/SettingsSectionHeader.h"

#include "desktop/settings/SettingsText.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

SettingsSectionHeader::SettingsSectionHeader (ui::ThemeSettings& themeToUse, const juce::String& sectionTitle)
    : theme (themeToUse)
    , title (sectionTitle)
{
    // Clicks pass through the title to whatever lies beneath it.
    setInterceptsMouseClicks (false, false);
    theme.addListener (this);
}

SettingsSectionHeader::~SettingsSectionHeader()
{
    // The theme outlives the header, so a registration left behind would point at a destroyed
    // component.
    theme.removeListener (this);
}

void SettingsSectionHeader::paint (juce::Graphics& g)
{
    drawSettingsSectionTitle (g, theme, title, getLocalBounds(), 0);
}

//==============================================================================
SettingsCloseButton::SettingsCloseButton (ui::ThemeSettings& themeToUse)
    : juce::Button ("Close settings")
    , theme (themeToUse)
{
    setTitle ("Close settings");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

SettingsCloseButton::~SettingsCloseButton()
{
    theme.removeListener (this);
}

void SettingsCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);
    auto colour = theme.getColour (ui::ThemeColourRole::primaryText);

    // JUCE reports a pressed button as highlighted too, so the pressed state is tested first.
    if (down)
        colour = accent;
    else if (highlighted)
        colour = colour.interpolatedWith (accent, 0.45f);

    g.setColour (colour);
    g.setFont (ui::makeUiFont (18.0f, juce::Font::bold));
    ui::drawTextLine (g, "X", getLocalBounds(), juce::Justification::centred, false);
}

} // namespace qo::desktop
