/*
 * Draws one library project and turns clicks on its two buttons into callbacks carrying the item's
 * folder. The item is fixed at construction, while hover and press are not stored: painting reads
 * them from the mouse, and the mouse handlers only ask for a repaint.
 */
#include "desktop/overlays/ProjectListRow.h"

#include "desktop/overlays/OverlayPanel.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

ProjectListRow::ProjectListRow (ui::ThemeSettings& themeToUse, SettingsProjectListItem itemToShow)
    : theme (themeToUse)
    , item (std::move (itemToShow))
    , loadButton (themeToUse, "LOAD")
    , removeButton (themeToUse, "REMOVE")
{
    addAndMakeVisible (loadButton);
    addAndMakeVisible (removeButton);

    loadButton.onClick = [this]
    {
        // The callbacks are public members assigned after construction; until one is set, its
        // button does nothing.
        if (onLoad != nullptr)
            onLoad (item.folder);
    };
    removeButton.onClick = [this]
    {
        if (onRemove != nullptr)
            onRemove (item.folder);
    };

    theme.addListener (this);
}

ProjectListRow::~ProjectListRow()
{
    theme.removeListener (this);
}

juce::String ProjectListRow::formatModificationTime (juce::Time time)
{
    return time.toString (true, true, false, true);
}

void ProjectListRow::resized()
{
    const auto layout = computeProjectListRowLayout (getWidth(), getHeight());
    loadButton.setBounds (layout.load);
    removeButton.setBounds (layout.remove);
}

void ProjectListRow::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    // Passing true counts the child buttons too, so the row stays lit while the pointer is over
    // LOAD or REMOVE.
    const auto hovered = isMouseOverOrDragging (true);
    const auto band = getLocalBounds().reduced (3, 0);

    if (hovered)
    {
        // The blends apply in turn, so the second also thins the first: for opaque colours the
        // result is about 53% modal background, 39% selector background and 8% accent.
        auto fill = theme.getColour (Role::modalBackground)
                        .interpolatedWith (theme.getColour (Role::groupSelectorBackground), 0.42f)
                        .interpolatedWith (theme.getColour (Role::accent), 0.08f);

        // Pressing moves the fill another 14% towards the accent, bringing its share to about 21%.
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            fill = fill.interpolatedWith (theme.getColour (Role::accent), 0.14f);

        g.setColour (fill);
        g.fillRect (band);
    }

    g.setColour (theme.getColour (Role::panelBorder).withAlpha (hovered ? 0.9f : 0.54f));
    g.fillRect (band.getX(), getHeight() - 1, band.getWidth(), 1);

    // Still uses the colour set for the bottom line, here at alpha 0.9.
    if (hovered)
        g.fillRect (band.getX(), 0, band.getWidth(), 1);

    const auto layout = computeProjectListRowLayout (getWidth(), getHeight());
    g.setColour (theme.getColour (Role::primaryText));
    ui::drawSpacedTextLeft (g, item.name, layout.name, ui::makeUiFont (12.0f, juce::Font::bold), overlayTextTracking);
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextLeft (g, formatModificationTime (item.lastModified), layout.time, ui::makeUiFont (10.5f),
                            overlayTextTracking);
}

} // namespace qo::desktop
