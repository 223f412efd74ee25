/*
 * Keeps a whole project, the sequencer text and both send mixes as one shared value, and reports
 * how many bytes it adds to the undo history. Capturing hands back an earlier snapshot when it
 * still matches the session, and copies the project otherwise. Equal sequencer texts are folded
 * into one object, which both the memory and the byte count rely on.
 */
#include "desktop/undo/ProjectSnapshot.h"

#include "desktop/undo/UndoSnapshotSize.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

namespace
{
    /** The engine's text when it says something else than the project's own, else the
        project's: one object for both when they agree. */
    std::shared_ptr<const std::string> shareWithProject (const domain::Project& project,
                                                         std::shared_ptr<const std::string> text)
    {
        const auto& own = project.sharedSequencerStateJson();

        // The texts are compared by content, so an equal copy is dropped for the project's object.
        // A missing text also falls back to the project's, or to an empty string, so the result is
        // not null in either case.
        if (text == nullptr || (own != nullptr && *own == *text))
            return own != nullptr ? own : std::make_shared<const std::string>();

        return text;
    }
} // namespace

// Members are initialised in the order of their declaration: `project` has to come before
// `sequencerState`, `approximateBytes` and `registration`, which read it. `registry` takes its
// copy of the pointer before `registration` moves the parameter away.
ProjectSnapshot::ProjectSnapshot (domain::Project projectToKeep,
                                  std::shared_ptr<const std::string> sequencerStateToKeep, domain::MixState sendA,
                                  domain::MixState sendB, std::int32_t generation,
                                  std::shared_ptr<UndoSnapshotRegistry> registryToUse)
    : project (std::move (projectToKeep))
    , sequencerState (shareWithProject (project, std::move (sequencerStateToKeep)))
    , sendAReturn (sendA)
    , sendBReturn (sendB)
    , modelGeneration (generation)
    , approximateBytes (sizeof (ProjectSnapshot) + estimateProjectBytes (project))
    , registry (registryToUse)
    , registration (std::move (registryToUse), &project, sequencerState.get(), nullptr)
{
}

// The snapshot's own bytes are given out on the first call only. Without a registry, 1000 own
// bytes and 200 of texts give 1200, then 0 on later calls.
std::size_t ProjectSnapshot::takeUncountedBytes() const
{
    std::size_t bytes = 0;

    if (! counted)
    {
        counted = true;
        bytes += approximateBytes;

        // Without a registry to tell shared texts apart, the snapshot counts them as its own.
        if (registry == nullptr)
        {
            // The sequencer text is added separately only when it is another object than the
            // project's; otherwise it would count twice.
            bytes += project.sequencerStateJson().capacity() +
                     (sequencerState != project.sharedSequencerStateJson() ? sequencerState->capacity() : 0);
            visitPluginStates (project,
                               [&bytes] (const domain::SharedText& state) { bytes += state.str().capacity(); });
        }
    }

    // With a registry this part runs on every call, not just the first, so what a later call
    // returns is whatever the registry still charges for the texts.
    if (registry != nullptr)
    {
        bytes += registry->chargeText (project.sharedSequencerStateJson());
        bytes += registry->chargeText (sequencerState);
        visitPluginStates (project, [this, &bytes] (const domain::SharedText& state)
                           { bytes += registry->chargeText (state.shared()); });
    }

    return bytes;
}

bool ProjectSnapshot::holdsSameStateAs (const runtime::ProjectSession& session,
                                        const std::string& currentSequencerState) const
{
    // The whole-project comparison stands last, so a different generation, send mix or text
    // settles the answer without it.
    return modelGeneration == session.getModelGeneration() && sendAReturn == session.getSendReturnMix (0) &&
           sendBReturn == session.getSendReturnMix (1) && *sequencerState == currentSequencerState &&
           project == session.getProject();
}

SharedProjectSnapshot captureProjectSnapshot (const runtime::ProjectSession& session,
                                              std::shared_ptr<const std::string> sequencerState,
                                              const std::shared_ptr<UndoSnapshotRegistry>& registry,
                                              const SharedProjectSnapshot& reusable)
{
    // A null sequencer text rules out reuse, as there is nothing to compare. On a match the caller
    // shares the same object, whose own bytes are not counted again.
    if (reusable != nullptr && sequencerState != nullptr && reusable->holdsSameStateAs (session, *sequencerState))
        return reusable;

    return std::make_shared<const ProjectSnapshot> (session.getProject(), std::move (sequencerState),
                                                    session.getSendReturnMix (0), session.getSendReturnMix (1),
                                                    session.getModelGeneration(), registry);
}

} // namespace qo::desktop
