/*
 * Wraps the step workspace as the page named STEPS, keeping no state besides it. The host's
 * callbacks are assigned to the workspace, and each later call from the host is forwarded to it
 * directly.
 */
#include "desktop/pages/DesktopStepsPage.h"

namespace qo::desktop
{

DesktopStepsPage::DesktopStepsPage (ui::ThemeSettings& theme, runtime::ProjectSession& session,
                                    ui::UiClockFactory clocks)
    : workspace (theme, session, std::move (clocks))
{
    setName ("STEPS");
    addAndMakeVisible (workspace);
}

// Connects pad requests, import failures and the edit brackets. Plain and named edits have
// separate begin callbacks but share one commit, so all three need wiring together.
void DesktopStepsPage::connectToHost (const DesktopWorkspaceHostCallbacks& host)
{
    workspace.onPadContextRequest = host.onPadContextRequest;
    workspace.onPadAuditionRequest = host.onPadAuditionRequest;
    workspace.onPadChopSliceTrigger = host.onPadChopSliceTrigger;
    workspace.onLoadPadSampleRequest = host.onLoadPadSampleRequest;
    workspace.onAudioImportFailed = host.onAudioImportFailed;
    workspace.beginSequencerEdit = host.beginSequencerEdit;
    workspace.beginNamedSequencerEdit = host.beginNamedSequencerEdit;
    workspace.commitSequencerEdit = host.commitSequencerEdit;
}

void DesktopStepsPage::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    workspace.setAuditionEngine (engine);
}

void DesktopStepsPage::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    workspace.setDropdownMenuOverlay (overlay);
}

void DesktopStepsPage::setPageActive (bool active)
{
    workspace.setPageActive (active);
}

void DesktopStepsPage::refreshOnReshow()
{
    // Brings the editor up to date with the project on a repeated show; being made active is a
    // separate call that does not refresh from here.
    workspace.refreshFromProject();
}

void DesktopStepsPage::resized()
{
    workspace.setBounds (getLocalBounds());
}

} // namespace qo::desktop
