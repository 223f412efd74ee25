#include "desktop/undo/ProjectSnapshot.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/undo/UndoSnapshotSize.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

ProjectSnapshot::ProjectSnapshot (domain::Project projectToKeep, std::string sequencerStateToKeep,
                                  domain::MixState sendA, domain::MixState sendB, std::int32_t generation,
                                  std::shared_ptr<UndoSnapshotRegistry> registry)
    : project (std::move (projectToKeep))
    , sequencerState (std::move (sequencerStateToKeep))
    , sendAReturn (sendA)
    , sendBReturn (sendB)
    , modelGeneration (generation)
    , approximateBytes (sizeof (ProjectSnapshot) + estimateProjectBytes (project) + sequencerState.capacity())
    , registration (std::move (registry), &project, &sequencerState, nullptr)
{
}

std::size_t ProjectSnapshot::takeUncountedBytes() const noexcept
{
    if (counted)
        return 0;

    counted = true;
    return approximateBytes;
}

bool ProjectSnapshot::holdsSameStateAs (const runtime::ProjectSession& session,
                                        const std::string& currentSequencerState) const
{
    return modelGeneration == session.getModelGeneration() && sendAReturn == session.getSendReturnMix (0) &&
           sendBReturn == session.getSendReturnMix (1) && sequencerState == currentSequencerState &&
           project == session.getProject();
}

SharedProjectSnapshot captureProjectSnapshot (const runtime::ProjectSession& session,
                                              const audio::PadAuditionEngine& engine,
                                              const std::shared_ptr<UndoSnapshotRegistry>& registry,
                                              const SharedProjectSnapshot& reusable)
{
    auto sequencerState = engine.serializeSequencerState();

    if (reusable != nullptr && reusable->holdsSameStateAs (session, sequencerState))
        return reusable;

    return std::make_shared<const ProjectSnapshot> (session.getProject(), std::move (sequencerState),
                                                    session.getSendReturnMix (0), session.getSendReturnMix (1),
                                                    session.getModelGeneration(), registry);
}

} // namespace qo::desktop
