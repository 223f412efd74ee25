#pragma once

#include "desktop/undo/UndoSnapshotRegistry.h"
#include "domain/MixState.h"
#include "domain/Project.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    The whole project as one undo step puts it back: a copy of the session's
    project, the engine's serialized sequencer state and the two send-return
    mixes (which the session keeps outside the project).

    Immutable once built and shared: two neighbouring steps (one step's after,
    the next one's before) hold the same snapshot when nothing changed in
    between, so a large project is kept once, not twice. Built and read on the
    message thread.
*/
class ProjectSnapshot
{
public:
    ProjectSnapshot (domain::Project project, std::shared_ptr<const std::string> sequencerState,
                     domain::MixState sendAReturn, domain::MixState sendBReturn, std::int32_t modelGeneration,
                     std::shared_ptr<UndoSnapshotRegistry> registry);

    ProjectSnapshot (const ProjectSnapshot&) = delete;
    ProjectSnapshot& operator= (const ProjectSnapshot&) = delete;

    const domain::Project& getProject() const noexcept { return project; }
    const std::string& getSequencerState() const noexcept { return *sequencerState; }
    const domain::MixState& getSendAReturn() const noexcept { return sendAReturn; }
    const domain::MixState& getSendBReturn() const noexcept { return sendBReturn; }

    /** The session's model generation when the snapshot was taken. */
    std::int32_t getModelGeneration() const noexcept { return modelGeneration; }

    /** The bytes the snapshot keeps beyond the sequencer texts, which snapshots share. */
    std::size_t getApproximateBytes() const noexcept { return approximateBytes; }

    /** What the first undo step holding the snapshot adds to memory: the snapshot's own bytes
        once, and each sequencer text the first time any step holds it; 0 afterwards, so steps
        sharing a snapshot or a text do not count it twice. */
    std::size_t takeUncountedBytes() const;

    /** Same project, sequencer state and send returns. */
    bool holdsSameStateAs (const runtime::ProjectSession& session, const std::string& currentSequencerState) const;

private:
    const domain::Project project;
    const std::shared_ptr<const std::string> sequencerState;
    const domain::MixState sendAReturn;
    const domain::MixState sendBReturn;
    const std::int32_t modelGeneration;
    const std::size_t approximateBytes;
    mutable bool counted = false;
    const std::shared_ptr<UndoSnapshotRegistry> registry;
    const UndoSnapshotRegistry::Registration registration;
};

using SharedProjectSnapshot = std::shared_ptr<const ProjectSnapshot>;

/**
    Message thread. A snapshot of the session now with the engine's serialized sequencer
    state. When `reusable` was taken at the same model generation and holds exactly the same
    state, it is returned instead of a new copy.
*/
SharedProjectSnapshot captureProjectSnapshot (const runtime::ProjectSession& session,
                                              std::shared_ptr<const std::string> sequencerState,
                                              const std::shared_ptr<UndoSnapshotRegistry>& registry,
                                              const SharedProjectSnapshot& reusable = {});

} // namespace qo::desktop
