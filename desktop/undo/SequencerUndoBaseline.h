#pragma once

#include "desktop/undo/SequencerSummaries.h"

#include <memory>
#include <string>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEditTransactions;
class DesktopUndoHistory;

/**
    Makes sequencer changes that no edit bracket encloses undoable after the
    fact (clicks in the STEPS, PIANO and SEQUENCE pages, tool calls,
    recording): it keeps the last known sequencer state (its text and copies
    of its patterns and sequences) and turns each change the session announces
    into one named `SequencerStateSnapshotUndoAction`, a transaction of its
    own, from the baseline to the state now.

    A change is recorded only on STEPS, PIANO or SEQUENCE, with a baseline,
    not during an undo or redo, not while a project operation or an open
    project edit replaces or records the state, and only when patterns or
    sequences differ (a change of the transport or the song alone records
    nothing). While a sequencer edit is open the capture does nothing at all:
    the edit records the change and moves the baseline when it closes. In
    every other case the baseline moves to the state now, so a change made
    while the MIXER page shows is never undone later from STEPS.

    Message thread only; the session, the engine, the history and the
    transactions outlive it.
*/
class SequencerUndoBaseline final
{
public:
    SequencerUndoBaseline (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                           DesktopUndoHistory& history, DesktopEditTransactions& transactions);

    /** The state text and both copies taken from the engine now. */
    void resetSequencerUndoBaseline();
    /** The body of the controller's sequencer-state-changed reaction. */
    void captureSequencerChange();

    const std::string& getBaselineState() const noexcept;
    const PatternSummaries& getPatternSummaries() const noexcept { return patternSummaries; }
    const SequenceSummaries& getSequenceSummaries() const noexcept { return sequenceSummaries; }

private:
    bool shouldRecord (const PatternSummaries& patterns, const SequenceSummaries& sequences) const;

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    DesktopUndoHistory& history;
    DesktopEditTransactions& transactions;

    std::shared_ptr<const std::string> sequencerBaselineState;
    PatternSummaries patternSummaries;
    SequenceSummaries sequenceSummaries;
};

} // namespace qo::desktop
