/*
 * Puts project snapshots back through the session and wraps a before and after pair as one step of
 * the undo history. Construction fixes the step's size by claiming the bytes not yet counted for
 * either snapshot. Later performs and each undo go through the same restore function, and undo may
 * first swap in a fresher after snapshot for redo.
 */
#include "desktop/undo/ProjectSnapshotUndoAction.h"

#include "desktop/undo/UndoSnapshotSize.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

bool restoreProjectSnapshot (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                             const ProjectSnapshot& snapshot)
{
    // The three results are stored before they are combined, because calling inside the || would
    // skip the send returns once the project reported a change.
    const auto restored = session.restoreProjectSnapshot (snapshot.getProject(), snapshot.getSequencerState(), engine);
    const auto sendA = session.setSendReturnMix (0, snapshot.getSendAReturn());
    const auto sendB = session.setSendReturnMix (1, snapshot.getSendBReturn());
    return restored || sendA || sendB;
}

ProjectSnapshotUndoAction::ProjectSnapshotUndoAction (runtime::ProjectSession& sessionToUse,
                                                      audio::PadAuditionEngine& engineToUse,
                                                      SharedProjectSnapshot beforeSnapshot,
                                                      SharedProjectSnapshot afterSnapshot)
    : session (sessionToUse)
    , engine (engineToUse)
    , before (std::move (beforeSnapshot))
    , after (std::move (afterSnapshot))
{
    std::size_t bytes = 0;

    if (before != nullptr)
        bytes += before->takeUncountedBytes();

    if (after != nullptr && after != before)
        bytes += after->takeUncountedBytes();

    sizeInUnits = undoUnitsForBytes (bytes, 64);
}

bool ProjectSnapshotUndoAction::perform()
{
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    return after != nullptr && restoreProjectSnapshot (session, engine, *after);
}

bool ProjectSnapshotUndoAction::undo()
{
    // Asked before the restore below, which overwrites the live state the source describes.
    if (liveProjectSource != nullptr)
        if (auto live = liveProjectSource())
            after = std::move (live);

    return before != nullptr && restoreProjectSnapshot (session, engine, *before);
}

} // namespace qo::desktop
