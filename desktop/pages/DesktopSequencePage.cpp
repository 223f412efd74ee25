/*
 * Wraps the sequence workspace as the page named SEQUENCE. Its requests go out through the host's
 * callbacks, while the engine, menu overlay and active state are passed in to it unchanged.
 */
#include "desktop/pages/DesktopSequencePage.h"

namespace qo::desktop
{

DesktopSequencePage::DesktopSequencePage (ui::ThemeSettings& theme, runtime::ProjectSession& session,
                                          ui::UiClockFactory clocks)
    : workspace (theme, session, std::move (clocks))
{
    setName ("SEQUENCE");
    addAndMakeVisible (workspace);
}

void DesktopSequencePage::connectToHost (const DesktopWorkspaceHostCallbacks& host)
{
    workspace.onPadContextRequest = host.onPadContextRequest;
    workspace.onPadAuditionRequest = host.onPadAuditionRequest;
    workspace.onPadChopSliceTrigger = host.onPadChopSliceTrigger;
    workspace.onLoadPadSampleRequest = host.onLoadPadSampleRequest;
    workspace.onAudioImportFailed = host.onAudioImportFailed;
    // The workspace's names for the edit brackets differ from the host's; begin and commit must
    // stay paired.
    workspace.onBeginSequencerEdit = host.beginSequencerEdit;
    workspace.onCommitSequencerEdit = host.commitSequencerEdit;
    // The drop renderer goes to the pads inside the workspace, not to the workspace itself.
    workspace.getPads().setTimelineDropRenderer (host.padTimelineDrops);
}

void DesktopSequencePage::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    workspace.setAuditionEngine (engine);
}

void DesktopSequencePage::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    workspace.setDropdownMenuOverlay (overlay);
}

void DesktopSequencePage::setPageActive (bool active)
{
    workspace.setPageActive (active);
}

void DesktopSequencePage::refreshOnReshow()
{
    // Syncs the sequence before refreshing the steppers and both item lists. The repaint only
    // queues a paint, so it draws the state left by all four calls.
    workspace.syncCurrentSequence();
    workspace.refreshValueSteppers();
    workspace.rebuildPaletteItems();
    workspace.rebuildSlotItems();
    workspace.repaint();
}

void DesktopSequencePage::resized()
{
    workspace.setBounds (getLocalBounds());
}

} // namespace qo::desktop
