#pragma once

#include "desktop/undo/ProjectSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/** Puts a snapshot back whole: the project through the session (which also restores the
    engine's sequencer state and keeps the project's location) and the two send-return mixes.
    True when anything changed. Message thread. */
bool restoreProjectSnapshot (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                             const ProjectSnapshot& snapshot);

/**
    One project edit as an undo step: the project before and after, put back
    whole through the session (which also restores the engine's sequencer
    state) together with the two send-return mixes.

    The change was already made when the step is recorded, so its first
    perform does nothing. Its size counts the snapshots it is the first to
    hold, one unit per KiB, plus 64, so the history's budget follows memory;
    a snapshot shared with the step before costs nothing again. Never merged.

    Built, performed and undone on the message thread; the session and the
    engine must outlive it.
*/
class ProjectSnapshotUndoAction final : public juce::UndoableAction
{
public:
    ProjectSnapshotUndoAction (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                               SharedProjectSnapshot before, SharedProjectSnapshot after);

    /** Asked before each undo for the project as it stands once what lives outside it was
        written in; when it answers a snapshot, that is what a later redo puts back. Null
        answers mean nothing outside the project changed. */
    void setLiveProjectSource (std::function<SharedProjectSnapshot()> source)
    {
        liveProjectSource = std::move (source);
    }

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return sizeInUnits; }

    const SharedProjectSnapshot& getBefore() const noexcept { return before; }
    const SharedProjectSnapshot& getAfter() const noexcept { return after; }

private:
    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    SharedProjectSnapshot before;
    SharedProjectSnapshot after;
    std::function<SharedProjectSnapshot()> liveProjectSource;
    int sizeInUnits = 64;
    bool skipFirstPerform = true;
};

} // namespace qo::desktop
