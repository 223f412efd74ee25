/*
 * Shows a shortcut text as a flat, clickable key that follows the theme. The text is kept as the
 * button's own text and read back when painting, and the drawing function is separate so that it
 * can be used without a button.
 */
#include "desktop/settings/ShortcutKeyButton.h"

#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

void drawShortcutKeyText (juce::Graphics& g, const ui::ThemeSettings& theme, const juce::String& text,
                          juce::Rectangle<int> area)
{
    g.setColour (theme.getColour (ui::ThemeColourRole::accent));
    drawSettingsText (g, text.isEmpty() ? juce::String ("NONE") : text, area.reduced (6, 0),
                      ui::makeUiFont (area.getWidth() > 115 ? 12.0f : 10.5f, juce::Font::bold));
}

ShortcutKeyButton::ShortcutKeyButton (ui::ThemeSettings& themeToUse)
    : juce::Button ({})
    , theme (themeToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

ShortcutKeyButton::~ShortcutKeyButton()
{
    theme.removeListener (this);
}

// An empty text stays empty in the name, title and description; "NONE" is substituted only while
// drawing.
void ShortcutKeyButton::setShortcutText (const juce::String& shortcutText)
{
    setName (shortcutText);
    setButtonText (shortcutText);
    setTitle (shortcutText);
    setDescription (shortcutText);
    repaint();
}

void ShortcutKeyButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Pressed wins over hovered: the background moves 20% towards the accent colour instead of
    // 10%. Otherwise no field is drawn and whatever lies behind shows through.
    if (highlighted || down)
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBackground)
                         .interpolatedWith (theme.getColour (ui::ThemeColourRole::accent), down ? 0.2f : 0.1f));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 5.0f);
    }

    drawShortcutKeyText (g, theme, getButtonText(), getLocalBounds());
}

} // namespace qo::desktop
