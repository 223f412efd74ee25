/*
 * Holds the controller's short display operations, which mostly fit a component to the player's
 * current size and pass it fresh data from the session, engine or plug-in state. The settings
 * modal is reached through a plain pointer that may be null, so its operations check it first;
 * setting it also places it in the child order, and showing it later only refills and raises it.
 * Drags out of the window try an existing browser file first and a prepared export second.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopHeader.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "desktop/workspace/PadAutomationParameters.h"
#include "project/ProjectFolders.h"
#include "ui/pads/BrowserAudioFileDrag.h"

namespace qo::desktop
{

// Small controller operations that show things: the problem overlay, the settings modal's
// opening and closing, the floating windows' places, the header's title, the render setup,
// pad stem status, the automatable pad parameters and the files dragged out of the program.

void DesktopPlayerComponent::Impl::showProblemOverlay (const juce::String& title, const juce::String& heading,
                                                       const juce::String& message)
{
    // The size is taken at each showing, so the overlay covers the player as it is now.
    problemOverlay.setBounds (getLocalBounds());
    problemOverlay.showProblem (title, heading, message);
}

void DesktopPlayerComponent::Impl::showAudioImportFailed (const juce::String& message)
{
    showProblemOverlay (DesktopProjectFlows::problemTitle, "Audio import failed",
                        message.isNotEmpty() ? message : juce::String ("Selected file could not be imported."));
}

void DesktopPlayerComponent::Impl::updateProjectTitle()
{
    if (auto* headerView = findHeader())
        headerView->setProjectText (headerProjectText (juce::String::fromUTF8 (session.getProjectName().c_str()),
                                                       session.hasProjectLocation(), session.hasUnsavedChanges()));
}

//==============================================================================
void DesktopPlayerComponent::Impl::setSettingsModal (DesktopSettingsModalView* modal)
{
    // The old modal leaves the child list while the pointer still refers to it; after the
    // assignment below it could no longer be reached.
    if (settingsModal != nullptr)
        removeChildComponent (&settingsModal->getModalComponent());

    settingsModal = modal;

    if (settingsModal == nullptr)
        return;

    // Above the transport footer and below the pad context modal and the dropdown overlay.
    auto& component = settingsModal->getModalComponent();
    // Inserting at the pad context modal's own index puts this one directly beneath it: if that
    // modal is child 7, this becomes 7 and the other moves to 8. It is added hidden.
    addChildComponent (component, getIndexOfChildComponent (&padContextModal));
    component.setBounds (getLocalBounds());
    updateThemePresetButtons();
}

// Returns false when there is no modal to show. The render setup is a snapshot taken at each
// opening, so it follows project, arrangement and loop changes made since the last one.
bool DesktopPlayerComponent::Impl::showSettingsModal()
{
    if (settingsModal == nullptr)
        return false;

    auto& component = settingsModal->getModalComponent();
    settingsModal->setRenderSetup (buildRenderSetup());
    settingsModal->setActivePage (1);
    settingsModal->scrollAreasToTop();
    component.setBounds (getLocalBounds());
    component.setVisible (true);
    // Raised without taking focus; focus is requested separately below, because JUCE expects a
    // component to be showing when it grabs the keyboard.
    component.toFront (false);

    if (component.isShowing())
        component.grabKeyboardFocus();

    return true;
}

void DesktopPlayerComponent::Impl::closeSettingsModal()
{
    if (settingsModal == nullptr)
        return;

    // Menus and sub-panels are closed as well as the modal, so they are not left open for its next
    // showing. The modal itself is kept, just hidden.
    settingsModal->closeMenusAndSubPanels();
    settingsModal->getModalComponent().setVisible (false);
}

void DesktopPlayerComponent::Impl::updateThemePresetButtons()
{
    if (settingsModal != nullptr)
        settingsModal->showThemePresetSelection (themePresetButtonSelection (settingsModal->getThemePresetIndex()));
}

//==============================================================================
void DesktopPlayerComponent::Impl::addFloatingWindow (juce::Component& window, juce::Point<int> firstSize)
{
    floatingWindows->add (window, firstSize);
}

void DesktopPlayerComponent::Impl::removeFloatingWindow (juce::Component& window)
{
    floatingWindows->remove (window);
}

void DesktopPlayerComponent::Impl::keepFloatingWindowInside()
{
    floatingWindows->keepInside();
}

//==============================================================================
DesktopRenderSetup DesktopPlayerComponent::Impl::buildRenderSetup() const
{
    // The namespace is spelled out because the plain name would find this method instead of the
    // free function.
    return qo::desktop::buildRenderSetup (session.getProject(), engine.getArrangement(), engine.isSongLoopEnabled(),
                                          project::projectLibraryDirectory());
}

void DesktopPlayerComponent::Impl::updatePadStemSeparationStatus (const domain::PadTrackId& pad, int state,
                                                                  const juce::String& text)
{
    // A pads page can sit in the main window's host and in either host of a detached window, so
    // each one is given the status. The cast gives null for a host without a pads page, which is
    // then skipped.
    std::vector<DesktopLowerWorkspaceHost*> hosts{&lowerWorkspaceHost};

    if (auto* detached = workspaceWindow->getDetachedWorkspaceWindow())
    {
        hosts.push_back (&detached->getContent().getTopHost());
        hosts.push_back (&detached->getContent().getBottomHost());
    }

    for (auto* host : hosts)
        if (auto* padsPage = dynamic_cast<DesktopPadsPage*> (host->getPage (Page::pads)))
            padsPage->getPads().showStemSeparationStatus (pad, state, text);
}

bool DesktopPlayerComponent::Impl::isAutomatablePadParameter (const juce::String& parameterId)
{
    // Qualified for the same reason as the render setup: the plain name would find this method
    // again.
    return qo::desktop::isAutomatablePadParameter (parameterId.toStdString());
}

//==============================================================================
DesktopExternalAudioDrag DesktopPlayerComponent::Impl::prepareExternalAudioDrag (const juce::var& description)
{
    return dragExports->prepare (description);
}

bool DesktopPlayerComponent::Impl::shouldDropFilesWhenDraggedExternally (
    const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray& files, bool& canMoveFiles)
{
    // A browser file is offered as it stands on disk. If the description names a file that no
    // longer exists, control goes on to the prepared export below.
    if (const auto file = ui::browserAudioFileFromDragDescription (details.description); file && file->existsAsFile())
    {
        files.add (file->getFullPathName());
        // Tells the drop target that it may not move the file, so the user's original stays in
        // place.
        canMoveFiles = false;
        return true;
    }

    // Song audio clips, song bounces and pads leave the window as rendered WAV files.
    const auto drag = prepareExternalAudioDrag (details.description);

    // Returning false means there are no files to offer, so no external drag starts.
    if (! drag.succeeded)
        return false;

    files.addArray (drag.files);
    canMoveFiles = false;
    return true;
}

} // namespace qo::desktop
