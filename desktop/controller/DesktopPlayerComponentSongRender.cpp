/*
 * Connects song rendering to the rest of the controller. The render flow is built first, with
 * callbacks for problems, folders, the settings modal and diagnostics; the dialog is then
 * installed on top of it, and last comes the function that opens the dialog. That function is what
 * the render shortcut calls, and until it is set the shortcut does nothing.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/render/RenderDialogInstall.h"
#include "desktop/render/SongRenderFlow.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/settings/SettingsModal.h"
#include "project/ProjectFolders.h"

namespace qo::desktop
{

// The song render's wiring: the RENDER dialog and its progress card in the settings modal,
// the flow that renders what it asks for, and File > Render opening it. Message thread.

void DesktopPlayerComponent::Impl::createSongRender (SettingsModal& modal)
{
    // The context is filled by position, so these entries must keep the order of its members. The
    // library folder is a function, so it is looked up when the flow asks for it and not fixed
    // here.
    songRenderFlow = std::make_unique<SongRenderFlow> (
        SongRenderFlow::Context{session,
                                engine,
                                renderInProgress,
                                [] { return project::projectLibraryDirectory(); },
                                [this] (const juce::String& message)
                                { showProblemOverlay (DesktopProjectFlows::problemTitle, "Render failed", message); },
                                [this] (const juce::File& folder) { diagnosticsFlows->revealToUser (folder); },
                                [this] (bool enabled)
                                {
                                    if (auto* settings = getSettingsModal())
                                        settings->setProjectControlsEnabled (enabled);
                                },
                                [this] { dropdownOverlay.dismiss(); },
                                [this] { settingsModalFlow->close(); },
                                [this] { diagnosticsFlows->publishDiagnosticsSnapshot(); },
                                {}});

    // The dialog is given the flow itself, so songRenderFlow must already exist and must outlive
    // the dialog's use of it.
    installRenderDialog (modal, theme, dropdownOverlay, *songRenderFlow,
                         [this] (SettingsRenderModal::DestinationCallback chosen)
                         {
                             fileChoosers->chooseFolder ("Choose render destination",
                                                         project::projectLibraryDirectory(),
                                                         [chosen = std::move (chosen)] (juce::File folder)
                                                         {
                                                             // A cancelled chooser gives an empty file, which is
                                                             // not a directory, so the dialog hears nothing and
                                                             // its destination is left alone.
                                                             if (folder.isDirectory())
                                                                 chosen (folder, folder.getFullPathName(), {});
                                                         });
                         });

    openRenderSettings = [this]
    {
        // The render dialog sits inside the settings modal, so that is opened first and the dialog
        // is then shown within it.
        settingsModalFlow->openPreferences();

        if (auto* settings = getSettingsModal())
            settings->openRenderModal();
    };
}

} // namespace qo::desktop
