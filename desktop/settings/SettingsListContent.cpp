/*
 * Paints the backgrounds and texts that the settings lists show inside their viewports. The base
 * class fills the background and, while flagged empty, centres its empty text; the shortcut list
 * replaces that painting with its own loop over the commands. Both repaint on theme changes
 * through the listener that the base registers and removes.
 */
#include "desktop/settings/SettingsListContent.h"

#include "desktop/settings/SettingsText.h"
#include "desktop/settings/ShortcutKeyButton.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

SettingsListContent::SettingsListContent (ui::ThemeSettings& themeToUse, const juce::String& emptyListText)
    : theme (themeToUse)
    , emptyText (emptyListText)
{
    theme.addListener (this);
}

SettingsListContent::~SettingsListContent()
{
    theme.removeListener (this);
}

void SettingsListContent::setEmpty (bool isNowEmpty)
{
    if (empty != isNowEmpty)
    {
        empty = isNowEmpty;
        repaint();
    }
}

void SettingsListContent::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::modalBackground));

    if (! empty || emptyText.isEmpty())
        return;

    const auto area = getLocalBounds().reduced (10);
    // The clip keeps a long text out of the 10 px margin; the saved state lifts it again when the
    // method returns.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    g.setFont (ui::makeUiFont (12.0f, juce::Font::bold).withHorizontalScale (1.06f));
    ui::drawTextLine (g, emptyText, area, juce::Justification::centred, false);
}

//==============================================================================
SettingsShortcutListContent::SettingsShortcutListContent (ui::ThemeSettings& themeToUse,
                                                          const ShortcutTexts& keyTextsToShow)
    : SettingsListContent (themeToUse, {})
    , keyTexts (keyTextsToShow)
{
    // The base starts out flagged empty, but this list has a fixed set of commands, so `isEmpty`
    // must answer false from the start.
    setEmpty (false);
}

void SettingsShortcutListContent::paint (juce::Graphics& g)
{
    // The base `paint` is not called, so the background has to be filled here as well.
    g.fillAll (theme.getColour (ui::ThemeColourRole::modalBackground));
    const auto font = ui::makeUiFont (12.0f, juce::Font::bold);

    for (int i = 0; i < settingsShortcutActionCount; ++i)
    {
        const auto index = static_cast<size_t> (i);
        const auto& area = labelAreas[index];

        // An empty label area skips the whole row, key text included. The test reaches to the
        // right edge because a repaint of the key area alone would miss the label and leave the
        // key text undrawn.
        if (area.isEmpty() || ! g.clipRegionIntersects (area.withRight (getWidth())))
            continue;

        g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
        drawSettingsTextLeft (g, settingsShortcutCommands()[index].label, area, font);

        if (showKeyTexts)
            drawShortcutKeyText (g, theme, keyTexts[index], keyAreas[index]);
    }
}

} // namespace qo::desktop
