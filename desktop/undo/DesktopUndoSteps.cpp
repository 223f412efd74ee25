/*
 * Connects the undo history with the modal, the two baselines and the views. A history change runs
 * through onChanged to an open modal and then to the command state; an undo, redo or jump that
 * succeeds goes on to refreshAfterUndoRedo. Until createBaselines has run, the methods that
 * forward to the baselines do nothing.
 */
#include "desktop/undo/DesktopUndoSteps.h"

#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopHistoryMarkerUndoAction.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/DesktopUndoHistoryModal.h"
#include "desktop/undo/PadUndoRecorder.h"
#include "desktop/undo/SequencerUndoBaseline.h"

namespace qo::desktop
{

DesktopUndoSteps::DesktopUndoSteps (Context contextToUse)
    : context (std::move (contextToUse))
{
    context.undoHistory.onChanged = [this]
    {
        // A hidden modal is skipped because showUndoHistory hands it fresh names when it opens.
        if (context.historyModal.isVisible())
            context.historyModal.setSteps (context.undoHistory.getUndoStepNamesNewestFirst());

        context.commandStateChanged();
    };
    context.historyModal.onGoToStep = [this] (int index) { goToHistoryStep (index); };
}

// Defined here, where both recorder types are complete; the header only forward-declares them, and
// unique_ptr needs the full type to delete.
DesktopUndoSteps::~DesktopUndoSteps() = default;

void DesktopUndoSteps::createBaselines()
{
    padUndoRecorder = std::make_unique<PadUndoRecorder> (context.session, context.undoHistory, context.editTransactions,
                                                         context.snapshotRegistry);
    sequencerUndoBaseline = std::make_unique<SequencerUndoBaseline> (context.session, context.engine,
                                                                     context.undoHistory, context.editTransactions);
}

bool DesktopUndoSteps::undo()
{
    if (context.undoHistory.undo())
        refreshAfterUndoRedo();

    return true;
}

bool DesktopUndoSteps::redo()
{
    if (context.undoHistory.redo())
        refreshAfterUndoRedo();

    return true;
}

void DesktopUndoSteps::addHistoryMarker (const juce::String& name)
{
    // Passing true gives the marker its own transaction, so later edits don't join it.
    if (name.isNotEmpty())
        context.undoHistory.perform (std::make_unique<DesktopHistoryMarkerUndoAction>(), name, true);
}

void DesktopUndoSteps::goToHistoryStep (int index)
{
    if (context.undoHistory.undoToStep (index))
        refreshAfterUndoRedo();
}

// The baselines must follow the restored project, or the next change outside an edit would be
// compared with the state from before the undo.
void DesktopUndoSteps::refreshAfterUndoRedo()
{
    // The session's announcements already brought the engine in line; the views repaint.
    rebuildPadBaselines();
    resetSequencerUndoBaseline();
    context.refreshViews();
}

void DesktopUndoSteps::showUndoHistory()
{
    // Set before showSteps, which lays out the buttons from the current size.
    context.historyModal.setBounds (context.playerBounds());
    context.historyModal.showSteps (context.undoHistory.getUndoStepNamesNewestFirst());
}

void DesktopUndoSteps::rebuildPadBaselines()
{
    if (padUndoRecorder != nullptr)
        padUndoRecorder->rebuildPadBaselines();
}

void DesktopUndoSteps::resetSequencerUndoBaseline()
{
    if (sequencerUndoBaseline != nullptr)
        sequencerUndoBaseline->resetSequencerUndoBaseline();
}

void DesktopUndoSteps::recordPadTrackUndo (const domain::PadTrackId& pad)
{
    if (padUndoRecorder != nullptr)
        padUndoRecorder->recordPadTrackUndo (pad);
}

void DesktopUndoSteps::captureSequencerChange()
{
    if (sequencerUndoBaseline != nullptr)
        sequencerUndoBaseline->captureSequencerChange();
}

} // namespace qo::desktop
