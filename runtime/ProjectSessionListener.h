#pragma once

#include "domain/PadTrackId.h"
#include "runtime/MixerInsertTarget.h"

#include <string>

/*
    Observer of the project session: pages, the controller and the AI tool
    service derive from it, register with `ProjectSession::addListener` in their
    constructor and remove themselves in their destructor.

    Every callback runs synchronously on the message thread, after the change
    landed, and receives the session first. Listeners are called in the order
    they registered. The three mixer-side callbacks fall through to coarser
    ones, so a listener that only cares that "the mixer changed" overrides
    `mixerChanged` alone and still sees mix-state and insert-parameter changes,
    and one that overrides `projectChanged` alone also sees chain and
    automation changes.
*/
namespace qo::runtime
{

class ProjectSession;

class ProjectSessionListener
{
public:
    virtual ~ProjectSessionListener() = default;

    virtual void selectionChanged (ProjectSession&) {}
    virtual void padTrackChanged (ProjectSession&, domain::PadTrackId) {}
    virtual void playbackTargetChanged (ProjectSession&) {}
    virtual void transportStateChanged (ProjectSession&) {}
    virtual void projectChanged (ProjectSession&) {}
    virtual void sequencerStateChanged (ProjectSession&) {}
    virtual void mixerChanged (ProjectSession&) {}

    /** By default a mixer change. */
    virtual void mixStateChanged (ProjectSession& session) { mixerChanged (session); }

    /** By default a mix-state change. */
    virtual void insertParameterChanged (ProjectSession& session, MixerInsertTarget, const std::string&, int)
    {
        mixStateChanged (session);
    }

    /** By default a project change. */
    virtual void insertChainChanged (ProjectSession& session) { projectChanged (session); }

    virtual void projectOperationStateChanged (ProjectSession&) {}
    virtual void transportHardStopped (ProjectSession&) {}
};

} // namespace qo::runtime
