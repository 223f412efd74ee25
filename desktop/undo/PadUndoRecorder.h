#pragma once

#include "desktop/undo/PadTrackSnapshot.h"
#include "desktop/undo/UndoSnapshotRegistry.h"

#include <map>
#include <memory>
#include <string>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEditTransactions;
class DesktopUndoHistory;

/**
    Makes pad edits undoable after the fact. The pads page edits pads straight
    through the session; this keeps a baseline of every pad and, for each pad
    the session announces, records the difference as a named
    `PadTrackSnapshotUndoAction`: a step of its own, or inside an open
    waveform gesture a join of the gesture's transaction, which then carries
    the newest name. Nothing is recorded while the history undoes or redoes,
    nor while a project or sequencer edit is open (that edit records the
    whole change); the baseline follows in every case.

    Message thread only; the session, the history and the transactions
    outlive it.
*/
class PadUndoRecorder final
{
public:
    PadUndoRecorder (runtime::ProjectSession& session, DesktopUndoHistory& history,
                     DesktopEditTransactions& transactions, std::shared_ptr<UndoSnapshotRegistry> registry);

    /** Every pad of every group, as the session holds it now. */
    void rebuildPadBaselines();
    /** The body of the controller's pad-changed reaction. */
    void recordPadTrackUndo (const domain::PadTrackId& pad);

    std::size_t getBaselineCount() const noexcept { return padBaselines.size(); }

private:
    runtime::ProjectSession& session;
    DesktopUndoHistory& history;
    DesktopEditTransactions& transactions;
    std::shared_ptr<UndoSnapshotRegistry> registry;
    /** Keyed by the pad id's text (pads are found by their text everywhere). */
    std::map<std::string, PadTrackSnapshot> padBaselines;
};

} // namespace qo::desktop
