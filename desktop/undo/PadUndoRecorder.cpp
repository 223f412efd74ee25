/*
 * Turns pad changes into undo steps by comparing the session's present pad with the last state
 * remembered for it. The remembered state becomes the step's before, the present one its after,
 * and then the present one is remembered for the next comparison. The map has to be filled before
 * edits arrive, which the constructor does.
 */
#include "desktop/undo/PadUndoRecorder.h"

#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/PadStepNames.h"
#include "desktop/undo/PadTrackSnapshotUndoAction.h"
#include "desktop/undo/UndoStepNames.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

PadUndoRecorder::PadUndoRecorder (runtime::ProjectSession& sessionToUse, DesktopUndoHistory& historyToUse,
                                  DesktopEditTransactions& transactionsToUse,
                                  std::shared_ptr<UndoSnapshotRegistry> registryToUse)
    : session (sessionToUse)
    , history (historyToUse)
    , transactions (transactionsToUse)
    , registry (std::move (registryToUse))
{
    rebuildPadBaselines();
}

void PadUndoRecorder::rebuildPadBaselines()
{
    // Clearing first drops entries of pads that are no longer in the project.
    padBaselines.clear();

    for (const auto& group : session.getProject().groups())
        for (const auto& pad : group.padTracks())
            if (auto snapshot = PadTrackSnapshot::capture (session, pad.id()))
                padBaselines.emplace (pad.id().text(), std::move (*snapshot));
}

void PadUndoRecorder::recordPadTrackUndo (const domain::PadTrackId& pad)
{
    const auto current = PadTrackSnapshot::capture (session, pad);

    if (! current.has_value())
    {
        // The pad is gone, so its entry goes too; a later pad with the same id text starts without
        // a before state.
        padBaselines.erase (pad.text());
        return;
    }

    const auto entry = padBaselines.find (pad.text());
    const auto editOpen = transactions.isProjectEditOpen() || transactions.isSequencerEditOpen();

    // A pad without an entry records nothing: there is no state to go back to, and it only gets
    // its baseline below.
    if (entry != padBaselines.end() && padSnapshotsDiffer (entry->second, *current) &&
        ! history.isPerformingUndoRedo() && ! editOpen)
    {
        const auto name = describePadChange (entry->second, *current, describePad (session, pad));
        history.perform (std::make_unique<PadTrackSnapshotUndoAction> (session, pad, entry->second, *current, registry),
                         name, ! transactions.isWaveformGestureActive());
    }

    // This must follow the recording, which reads the old entry as its before state.
    padBaselines.insert_or_assign (pad.text(), *current);
}

} // namespace qo::desktop
