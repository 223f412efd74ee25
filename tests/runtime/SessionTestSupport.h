#pragma once

#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <functional>
#include <string>
#include <vector>

/*
    Helpers of the session tests: a listener that writes down every callback
    it receives, by name and in order, and a listener that overrides only
    `mixerChanged` (or only `projectChanged`) to check the fall-through of the
    finer mixer callbacks.
*/
namespace qo::runtime::test
{

class RecordingListener : public ProjectSessionListener
{
public:
    std::vector<std::string> calls;
    /** Runs inside every callback, after the name was recorded. */
    std::function<void (const std::string&, ProjectSession&)> onCall;

    void selectionChanged (ProjectSession& s) override { record ("selectionChanged", s); }
    void padTrackChanged (ProjectSession& s, domain::PadTrackId) override { record ("padTrackChanged", s); }
    void playbackTargetChanged (ProjectSession& s) override { record ("playbackTargetChanged", s); }
    void transportStateChanged (ProjectSession& s) override { record ("transportStateChanged", s); }
    void projectChanged (ProjectSession& s) override { record ("projectChanged", s); }
    void sequencerStateChanged (ProjectSession& s) override { record ("sequencerStateChanged", s); }
    void mixerChanged (ProjectSession& s) override { record ("mixerChanged", s); }
    void mixStateChanged (ProjectSession& s) override { record ("mixStateChanged", s); }
    void insertParameterChanged (ProjectSession& s, MixerInsertTarget, const std::string&, int) override
    {
        record ("insertParameterChanged", s);
    }
    void insertChainChanged (ProjectSession& s) override { record ("insertChainChanged", s); }
    void projectOperationStateChanged (ProjectSession& s) override { record ("projectOperationStateChanged", s); }
    void transportHardStopped (ProjectSession& s) override { record ("transportHardStopped", s); }

private:
    void record (const std::string& name, ProjectSession& session)
    {
        calls.push_back (name);

        if (onCall)
            onCall (name, session);
    }
};

/** Counts what reaches `mixerChanged` and `projectChanged` through the base class defaults. */
class CoarseListener : public ProjectSessionListener
{
public:
    int mixerCalls = 0;
    int projectCalls = 0;

    void mixerChanged (ProjectSession&) override { ++mixerCalls; }
    void projectChanged (ProjectSession&) override { ++projectCalls; }
};

/** What a refused operation must leave alone. */
struct SessionCounters
{
    std::int32_t modelGeneration = 0;
    std::int32_t sampleGeneration = 0;
    bool dirty = false;

    static SessionCounters of (const ProjectSession& session)
    {
        return {session.getModelGeneration(), session.getSampleGeneration(), session.hasUnsavedChanges()};
    }

    bool operator== (const SessionCounters&) const = default;
};

} // namespace qo::runtime::test
