/*
 * Turns a sequencer change that has already happened into an undo step by comparing the engine
 * with a remembered baseline. Each capture reads the state text and fresh copies of patterns and
 * sequences, records a step if shouldRecord() agrees, then makes what it read the new baseline.
 * Successive steps therefore join up: changes from A to B to C give the steps A-B and B-C, which
 * share the text B. The text and the two copies have to move together, since the copies decide and
 * name what the text restores.
 */
#include "desktop/undo/SequencerUndoBaseline.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/SequencerChangeNames.h"
#include "desktop/undo/SequencerStateSnapshotUndoAction.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

SequencerUndoBaseline::SequencerUndoBaseline (runtime::ProjectSession& sessionToUse,
                                              audio::PadAuditionEngine& engineToUse, DesktopUndoHistory& historyToUse,
                                              DesktopEditTransactions& transactionsToUse)
    : session (sessionToUse)
    , engine (engineToUse)
    , history (historyToUse)
    , transactions (transactionsToUse)
{
    // Takes the first baseline at once, so the engine and the transactions must already be able to
    // answer here.
    resetSequencerUndoBaseline();
}

// Returns a reference even without a baseline: the static empty string outlives the call, and
// shouldRecord() reads empty as no baseline.
const std::string& SequencerUndoBaseline::getBaselineState() const noexcept
{
    static const std::string none;
    return sequencerBaselineState != nullptr ? *sequencerBaselineState : none;
}

void SequencerUndoBaseline::resetSequencerUndoBaseline()
{
    sequencerBaselineState = transactions.currentSequencerState();
    patternSummaries = summarizePatterns (engine.getPatternEngine());
    sequenceSummaries = summarizeSequences (engine.getSequenceEngine());
}

// The state flags come first, so the comparison of whole patterns and sequences runs only when
// they all allow a step.
bool SequencerUndoBaseline::shouldRecord (const PatternSummaries& patterns, const SequenceSummaries& sequences) const
{
    return isSequencerEditorPage (transactions.currentPageNow()) && ! history.isPerformingUndoRedo() &&
           ! session.isProjectOperationInProgress() && ! transactions.isProjectEditOpen() &&
           ! getBaselineState().empty() &&
           (! samePatterns (patternSummaries, patterns) || ! sameSequences (sequenceSummaries, sequences));
}

void SequencerUndoBaseline::captureSequencerChange()
{
    if (transactions.isSequencerEditOpen())
        return;

    auto state = transactions.currentSequencerState();
    auto patterns = summarizePatterns (engine.getPatternEngine());
    auto sequences = summarizeSequences (engine.getSequenceEngine());

    if (shouldRecord (patterns, sequences))
    {
        const auto name = describeSequencerChange (patternSummaries, patterns, sequenceSummaries, sequences,
                                                   transactions.sequencerChangeContext ({}));
        // The step gets shared pointers to both texts, and its first perform() leaves the engine
        // alone. This has to come before the moves below, which overwrite the baseline the step
        // starts from.
        history.perform (
            std::make_unique<SequencerStateSnapshotUndoAction> (session, engine, sequencerBaselineState, state), name,
            true);
    }

    // Runs for unrecorded changes too. A change of the song alone thus becomes part of the next
    // step's before state, and undoing that step keeps it.
    sequencerBaselineState = std::move (state);
    patternSummaries = std::move (patterns);
    sequenceSummaries = std::move (sequences);
}

} // namespace qo::desktop
