/*
 * Paints the rows of the two VST lists and turns their clicks into callbacks. A row holds its own
 * copy of the folder or plug-in it shows and does not touch the modal's lists; it reports what was
 * asked and leaves the rest to the callback's owner. Colours are looked up at each paint, so the
 * theme listener just repaints, and both row types leave the theme's listeners in their
 * destructors.
 */
#include "desktop/settings/SettingsVstRows.h"

#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

using Role = ui::ThemeColourRole;

VstScanPathRow::VstScanPathRow (ui::ThemeSettings& themeToUse, juce::File folderToShow)
    : theme (themeToUse)
    , folder (std::move (folderToShow))
    , removeButton (themeToUse, "REMOVE")
{
    addAndMakeVisible (removeButton);
    // Looks up onRemove at the moment of the click, so it can be assigned after construction. The
    // folder is copied into the callback's argument and outlives the row if the callback destroys
    // it.
    removeButton.onClick = [this]
    {
        if (onRemove != nullptr)
            onRemove (folder);
    };
    theme.addListener (this);
}

VstScanPathRow::~VstScanPathRow()
{
    theme.removeListener (this);
}

void VstScanPathRow::resized()
{
    // In a 60 px row this leaves a button 32 high. In a 400 px wide one it spans x from 294 to
    // 390.
    auto area = getLocalBounds().reduced (0, 14);
    area.removeFromRight (10);
    removeButton.setBounds (area.removeFromRight (std::min (96, area.getWidth())));
}

void VstScanPathRow::paint (juce::Graphics& g)
{
    g.setColour (theme.getColour (Role::panelBorder).withMultipliedAlpha (0.72f));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    // The 140 is 12 px at the left, a 22 px gap and the 106 px taken by the button and its margin,
    // so long names end before the button. At full height the name takes y from 8 to 30 and the
    // path from 30 to 48.
    auto text = juce::Rectangle<int> (12, 8, std::max (0, getWidth() - 140), std::max (0, getHeight() - 8));
    // A root folder such as "/" has no file name, so its full path serves as the title.
    const auto name = folder.getFileName().isNotEmpty() ? folder.getFileName() : folder.getFullPathName();
    g.setColour (theme.getColour (Role::primaryText));
    drawSettingsTextLeft (g, name.toUpperCase(), text.removeFromTop (std::min (22, text.getHeight())),
                          ui::makeUiFont (12.0f, juce::Font::bold));
    g.setColour (theme.getColour (Role::secondaryText));
    drawSettingsTextLeft (g, folder.getFullPathName(), text.removeFromTop (std::min (18, text.getHeight())),
                          ui::makeUiFont (10.5f));
}

//==============================================================================
VstScannedPluginRow::VstScannedPluginRow (ui::ThemeSettings& themeToUse, ScannedPluginRow itemToShow)
    : juce::Button (itemToShow.displayName)
    , theme (themeToUse)
    , item (std::move (itemToShow))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Read from the member, because the parameter was moved from in the initialiser list. The base
    // class took the display name before that move, as bases are initialised first.
    setTooltip (item.details);
    theme.addListener (this);
}

VstScannedPluginRow::~VstScannedPluginRow()
{
    theme.removeListener (this);
}

// Flips the row's own copy first, so the new state shows without waiting for the owner. The
// callback comes last and takes its arguments by value, since it may destroy this row.
void VstScannedPluginRow::clicked()
{
    item.enabled = ! item.enabled;
    repaint();

    if (onToggle != nullptr)
        onToggle (item.identifier, item.enabled);
}

void VstScannedPluginRow::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto background = theme.getColour (Role::groupSelectorBackground);
    const auto selected = theme.getColour (Role::groupSelectorSelectedText);

    if (highlighted)
        background = background.interpolatedWith (selected, 0.08f);

    // Adds to the hover tint: pressed while hovered, the background is 1 - 0.92 x 0.86, about 21
    // percent, of the way to the selected colour.
    if (down)
        background = background.interpolatedWith (selected, 0.14f);

    const auto bounds = getLocalBounds();
    g.setColour (background);
    g.fillRect (bounds.reduced (3, 1));
    g.setColour (theme.getColour (Role::panelBorder).withMultipliedAlpha (0.72f));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    // The outer columns are cut first, so a narrow row shrinks the text before the check box. A
    // 400 px row gives the box column x from 10 to 28, the text 36 to 306 and the format 314 to
    // 390.
    auto area = bounds.reduced (10, 5);
    const auto checkColumn = area.removeFromLeft (std::min (18, area.getWidth()));
    area.removeFromLeft (std::min (8, area.getWidth()));
    const auto formatColumn = area.removeFromRight (std::min (76, area.getWidth()));
    area.removeFromRight (std::min (8, area.getWidth()));

    const auto box = juce::Rectangle<int> (14, 14).withCentre (checkColumn.getCentre()).toFloat();
    g.setColour (selected.withMultipliedAlpha (item.enabled ? 0.9f : 0.25f));
    g.drawRect (box, 1.0f);

    if (item.enabled)
        g.fillRect (box.reduced (3.0f));

    const auto textColour = theme.getColour (item.enabled ? Role::primaryText : Role::secondaryText);
    // The 40 px are a 22 px name and an 18 px detail line, kept together in the middle. In a 54 px
    // row they span y from 7 to 47.
    auto lines = area.withSizeKeepingCentre (area.getWidth(), std::min (area.getHeight(), 40));
    g.setColour (textColour);
    drawSettingsTextLeft (g, item.displayName.toUpperCase(), lines.removeFromTop (std::min (22, lines.getHeight())),
                          ui::makeUiFont (11.5f, juce::Font::bold));
    g.setColour (theme.getColour (Role::secondaryText));
    drawSettingsTextLeft (g, item.details, lines.removeFromTop (std::min (18, lines.getHeight())),
                          ui::makeUiFont (10.0f));
    g.setColour (textColour);
    drawSettingsTextRight (g, item.formatName.toUpperCase(), formatColumn, ui::makeUiFont (10.0f, juce::Font::bold));
}

} // namespace qo::desktop
