/*
 * Wraps the piano workspace as the page named PIANO and adds no behaviour of its own. Requests
 * travel from the workspace to the host through the callbacks wired here; the engine, menu
 * overlay, active state and refreshes travel the other way.
 */
#include "desktop/pages/DesktopPianoPage.h"

namespace qo::desktop
{

DesktopPianoPage::DesktopPianoPage (ui::ThemeSettings& theme, runtime::ProjectSession& session,
                                    ui::UiClockFactory clocks)
    : workspace (theme, session, std::move (clocks))
{
    setName ("PIANO");
    addAndMakeVisible (workspace);
}

// The constructor wires none of these, so the workspace's requests reach the host only after this
// call. The begin and commit callbacks bracket an edit and must come from the same host.
void DesktopPianoPage::connectToHost (const DesktopWorkspaceHostCallbacks& host)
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

void DesktopPianoPage::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    workspace.setAuditionEngine (engine);
}

void DesktopPianoPage::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    workspace.setDropdownMenuOverlay (overlay);
}

void DesktopPianoPage::setPageActive (bool active)
{
    workspace.setPageActive (active);
}

void DesktopPianoPage::refreshOnReshow()
{
    // Rereads the project when the page is asked to show again.
    workspace.refreshFromProject();
}

void DesktopPianoPage::resized()
{
    workspace.setBounds (getLocalBounds());
}

} // namespace qo::desktop
