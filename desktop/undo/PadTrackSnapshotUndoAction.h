#pragma once

#include "desktop/undo/PadTrackSnapshot.h"
#include "desktop/undo/UndoSnapshotRegistry.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    One pad's edit as an undo step: the pad's source, mix and insert chain
    before and after, put back through the session's pad setters.

    The first perform does nothing (the change was made already). Performed
    into the same transaction, a following step of the same pad merges into
    this one (earlier before, later after), so one gesture on one pad is one
    step. Its size is 8 units plus one per KiB the two snapshots hold (a pad's
    plug-in state can be large). Message thread; the session outlives it.
*/
class PadTrackSnapshotUndoAction final : public juce::UndoableAction
{
public:
    PadTrackSnapshotUndoAction (runtime::ProjectSession& session, domain::PadTrackId pad, PadTrackSnapshot before,
                                PadTrackSnapshot after, std::shared_ptr<UndoSnapshotRegistry> registry);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return sizeInUnits; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* nextAction) override;

    const domain::PadTrackId& getPad() const noexcept { return pad; }
    const PadTrackSnapshot& getBefore() const noexcept { return before; }
    const PadTrackSnapshot& getAfter() const noexcept { return after; }

private:
    bool apply (const PadTrackSnapshot& snapshot);

    runtime::ProjectSession& session;
    const domain::PadTrackId pad;
    const PadTrackSnapshot before;
    const PadTrackSnapshot after;
    std::shared_ptr<UndoSnapshotRegistry> registry;
    const UndoSnapshotRegistry::Registration beforeRegistration;
    const UndoSnapshotRegistry::Registration afterRegistration;
    int sizeInUnits = 8;
    bool skipFirstPerform = true;
};

} // namespace qo::desktop
