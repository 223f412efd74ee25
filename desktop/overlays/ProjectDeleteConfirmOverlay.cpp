/*
 * Asks before a project is deleted. Showing the overlay stores the folder and the name; either
 * button hides it and clears the folder, and DELETE then passes the folder on. Layout is computed
 * afresh from the local bounds for both placing the buttons and painting, so the two agree without
 * stored rectangles.
 */
#include "desktop/overlays/ProjectDeleteConfirmOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

ProjectDeleteConfirmOverlay::ProjectDeleteConfirmOverlay (ui::ThemeSettings& themeToUse,
                                                          std::function<void (juce::File)> deleteCallback)
    : theme (themeToUse)
    , cancelButton (themeToUse, "CANCEL")
    , deleteButton (themeToUse, "DELETE")
    , onDelete (std::move (deleteCallback))
{
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (deleteButton);

    cancelButton.onClick = [this]
    {
        setVisible (false);
        folder = juce::File();
    };
    deleteButton.onClick = [this]
    {
        // Copied first because the member is cleared before the callback runs. By then the overlay
        // is hidden and reset, so a callback that shows it again does not have its new folder
        // wiped.
        const auto chosen = folder;
        setVisible (false);
        folder = juce::File();

        // With no folder stored, as before the first question or after an answer, a click reports
        // nothing.
        if (onDelete != nullptr && chosen != juce::File())
            onDelete (chosen);
    };

    setVisible (false);
    theme.addListener (this);
}

ProjectDeleteConfirmOverlay::~ProjectDeleteConfirmOverlay()
{
    // The theme outlives the overlay, so it must not keep a pointer to it.
    theme.removeListener (this);
}

void ProjectDeleteConfirmOverlay::showForProject (const juce::File& folderToDelete, const juce::String& name)
{
    folder = folderToDelete;
    projectName = name;
    showOverlayInFront (*this);
}

void ProjectDeleteConfirmOverlay::resized()
{
    const auto layout = computeDeleteConfirmLayout (getLocalBounds());
    cancelButton.setBounds (layout.cancel);
    deleteButton.setBounds (layout.deleteButton);
}

void ProjectDeleteConfirmOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto layout = computeDeleteConfirmLayout (getLocalBounds());
    paintOverlayBackdrop (g, theme, getLocalBounds(), layout.panel, 0.86f);

    g.setColour (theme.getColour (Role::primaryText));
    ui::drawSpacedText (g, "DELETE PROJECT?", layout.title, ui::makeUiFont (14.0f, juce::Font::bold),
                        overlayTextTracking);
    g.setColour (theme.getColour (Role::secondaryText));
    g.setFont (ui::makeUiFont (11.0f).withHorizontalScale (1.06f));
    g.drawFittedText ("Delete " + projectName + " from the project library?", layout.message,
                      juce::Justification::centred, 4);
}

} // namespace qo::desktop
