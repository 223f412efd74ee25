#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/timeline/DesktopTimelineWorkspace.h"

namespace qo::desktop
{

// The song's MIDI clip editor: a hidden child right above the lower workspace host, shown on the
// lower pane in the host's place while a clip is open. Its gestures are the controller's
// sequencer undo steps; an undo or redo reloads it. Message thread.

void DesktopPlayerComponent::Impl::createMidiClipEditor()
{
    midiClipEditor = std::make_unique<DesktopMidiClipEditor> (theme, session);
    auto& editor = *midiClipEditor;
    editor.setAuditionEngine (&engine);
    editor.onCloseRequested = [this] { closeMidiClipEditor (true); };
    editor.onBeginEdit = [this] (const juce::String& stepName) { beginSequencerEdit (stepName); };
    editor.onEndEdit = [this] { commitSequencerEdit(); };
    editor.onClipEdited = [this]
    {
        if (auto* page = findTimelineWorkspace())
            page->getTrackArea().repaint();
    };
    addChildComponent (editor, getIndexOfChildComponent (&lowerWorkspaceHost) + 1);
}

bool DesktopPlayerComponent::Impl::openMidiClipEditor (std::uint64_t midiClipId)
{
    if (midiClipEditor == nullptr || midiClipId == 0 || engine.getArrangement().findMidiClip (midiClipId) == nullptr)
        return false;

    // The editor takes the main window's lower pane: a detached or hidden workspace gives it
    // back first, as a layout change of its own and not an undo step.
    if (workspaceWindow->isLowerWorkspaceHidden())
    {
        auto state = workspaceWindow->getWorkspaceWindowState();
        state.detached = false;
        state.collapsed = false;
        workspaceWindow->applyWorkspaceWindowState (state, true);
    }

    midiClipEditor->setMidiClip (midiClipId);
    midiClipEditor->setVisible (true);
    resized();
    midiClipEditor->toFront (false);

    if (midiClipEditor->isShowing())
        midiClipEditor->grabKeyboardFocus();

    return true;
}

void DesktopPlayerComponent::Impl::closeMidiClipEditor (bool giveFocus)
{
    if (! isMidiClipEditorOpen())
        return;

    midiClipEditor->closeMidiClip();
    midiClipEditor->setVisible (false);
    resized();
    lowerWorkspaceHost.repaint();

    if (auto* page = findTimelineWorkspace())
    {
        page->repaint();

        if (giveFocus && page->isShowing())
            page->getTrackArea().grabKeyboardFocus();
    }
}

bool DesktopPlayerComponent::Impl::isMidiClipEditorOpen() const noexcept
{
    return midiClipEditor != nullptr && midiClipEditor->hasMidiClip() && midiClipEditor->isVisible();
}

bool DesktopPlayerComponent::Impl::placeMidiClipEditor (juce::Rectangle<int> lowerPane, bool lowerPaneVisible)
{
    if (midiClipEditor == nullptr)
        return false;

    midiClipEditor->setBounds (lowerPane);
    const auto shown = lowerPaneVisible && midiClipEditor->hasMidiClip();
    midiClipEditor->setVisible (shown);
    return shown;
}

void DesktopPlayerComponent::Impl::refreshMidiClipEditorAfterUndoRedo()
{
    if (midiClipEditor != nullptr)
        midiClipEditor->refreshFromTimelineClip();
}

} // namespace qo::desktop
