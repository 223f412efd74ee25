/*
 * Puts the engine's whole sequencer state back from one of two stored texts: undo applies the one
 * before the edit, redo the one after, both through apply(). A new step describes an edit the
 * engine already holds, so its first perform() just clears a flag. Merging two steps builds a
 * third from the first one's before and the second one's after.
 */
#include "desktop/undo/SequencerStateSnapshotUndoAction.h"

#include "desktop/undo/UndoSnapshotSize.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

// Null texts become empty strings, so the members can be dereferenced without a check. The size
// reads the members because the parameters may be moved from by then: two texts of 3000 bytes give
// 6000 / 1024 = 5, plus 16, so 21 units.
SequencerStateSnapshotUndoAction::SequencerStateSnapshotUndoAction (runtime::ProjectSession& sessionToUse,
                                                                    audio::PadAuditionEngine& engineToUse,
                                                                    std::shared_ptr<const std::string> beforeState,
                                                                    std::shared_ptr<const std::string> afterState)
    : session (sessionToUse)
    , engine (engineToUse)
    , before (beforeState != nullptr ? std::move (beforeState) : std::make_shared<const std::string>())
    , after (afterState != nullptr ? std::move (afterState) : std::make_shared<const std::string>())
    , sizeInUnits (undoUnitsForBytes (before->size() + after->size(), 16))
{
}

bool SequencerStateSnapshotUndoAction::perform()
{
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    return apply (*after);
}

bool SequencerStateSnapshotUndoAction::undo()
{
    return apply (*before);
}

juce::UndoableAction* SequencerStateSnapshotUndoAction::createCoalescedAction (juce::UndoableAction* nextAction)
{
    auto* next = dynamic_cast<SequencerStateSnapshotUndoAction*> (nextAction);

    if (next == nullptr || &next->session != &session || &next->engine != &engine)
        return nullptr;

    auto* merged = new SequencerStateSnapshotUndoAction (session, engine, before, next->after);
    // The undo manager does not perform a merged step when it takes it over, so the next perform()
    // is a redo and has to apply the state.
    merged->skipFirstPerform = false;
    return merged;
}

bool SequencerStateSnapshotUndoAction::apply (const std::string& state)
{
    // Both are read before the restore, so they describe the transport as it was and not what the
    // restored state brings.
    const auto wasPlaying = engine.isPlaying();
    const auto tick = engine.getPlayheadTick();

    if (! engine.restoreSequencerState (state))
        return false;

    engine.locateToTick (tick);

    if (wasPlaying)
        engine.playFromTick (tick);

    // A refused state has returned above, so the session commits nothing the engine did not take.
    session.commitSequencerEdit (engine, false);
    return true;
}

} // namespace qo::desktop
