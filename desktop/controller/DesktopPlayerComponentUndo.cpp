#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/undo/DesktopHistoryMarkerUndoAction.h"

namespace qo::desktop
{

// The controller's side of the undo history: the menu's Undo and Redo, history markers, the
// history modal and the refresh after a step was undone or redone.

void DesktopPlayerComponent::Impl::wireUndoHistory()
{
    undoHistory.onChanged = [this]
    {
        if (undoHistoryModal.isVisible())
            undoHistoryModal.setSteps (undoHistory.getUndoStepNamesNewestFirst());

        notifyCommandStateChanged();
    };
}

bool DesktopPlayerComponent::Impl::undo()
{
    if (undoHistory.undo())
        refreshAfterUndoRedo();

    return true;
}

bool DesktopPlayerComponent::Impl::redo()
{
    if (undoHistory.redo())
        refreshAfterUndoRedo();

    return true;
}

void DesktopPlayerComponent::Impl::addHistoryMarker (const juce::String& name)
{
    if (name.isNotEmpty())
        undoHistory.perform (std::make_unique<DesktopHistoryMarkerUndoAction>(), name, true);
}

void DesktopPlayerComponent::Impl::goToHistoryStep (int index)
{
    if (undoHistory.undoToStep (index))
        refreshAfterUndoRedo();
}

void DesktopPlayerComponent::Impl::refreshAfterUndoRedo()
{
    // The session's announcements already brought the engine in line; the views repaint.
    rebuildPadBaselines();
    resetSequencerUndoBaseline();
    lowerWorkspaceHost.repaint();
    refreshTimelineAfterUndoRedo();
    refreshMidiClipEditorAfterUndoRedo();
    refreshEffectEditorsAfterUndoRedo();
    repaint();
}

void DesktopPlayerComponent::Impl::showUndoHistory()
{
    undoHistoryModal.setBounds (getLocalBounds());
    undoHistoryModal.showSteps (undoHistory.getUndoStepNamesNewestFirst());
}

} // namespace qo::desktop
