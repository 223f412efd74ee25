/*
 * Applies pattern and sequence edits to the engine, then records them in the project. The clear
 * and delete methods change the engine first and, only when that succeeds, end in
 * commitSequencerEdit, which stores the engine's state, marks the model changed and tells the
 * listeners. A refused edit returns false before the commit.
 */
#include "runtime/ProjectSession.h"

#include <juce_events/juce_events.h>

namespace qo::runtime
{

void ProjectSession::commitSequencerEdit (audio::PadAuditionEngine& engine, bool refreshArrangement)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (refreshArrangement &&
        engine.getArrangement().refreshSequenceBlocks (engine.getPatternEngine(), engine.getSequenceEngine()) &&
        project.activePlaybackTarget().isSong())
        engine.selectSongPlaybackTarget();

    // Must come after the engine edits, because it takes the engine's state as it is now.
    // Listeners are called last, so they find the project already updated.
    project.setSequencerStateJson (engineStateText.of (engine));
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.sequencerStateChanged (s); });
}

// Marks the model changed but leaves the stored sequencer JSON as it was and calls no sequencer
// listener.
void ProjectSession::recordDeferredSequencerEdit()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    recordModelChange();
}

// Does not commit; clearPadPhrase and clearPatternEvents do so afterwards. False means no active
// sequence, an unknown one, or a lane left unchanged.
bool ProjectSession::assignPatternToActiveSequence (audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto target = project.activePlaybackTarget();
    auto& sequences = engine.getSequenceEngine();

    if (! target.isSequence() || ! target.sequenceNumber().has_value())
        return false;

    const int sequenceNumber = *target.sequenceNumber();

    if (! sequences.containsSequence (sequenceNumber))
        return false;

    // The store's revision tells whether the lane really changed; a pattern already looped
    // over the sequence leaves it as it was.
    const auto revisionBefore = sequences.revision();
    sequences.loopPatternInSequence (engine.getPatternEngine(), sequenceNumber, patternId);

    if (sequences.revision() == revisionBefore)
        return false;

    engine.selectSequencePlaybackTarget (sequenceNumber);
    engine.getArrangement().refreshSequenceBlocks (engine.getPatternEngine(), sequences);
    return true;
}

bool ProjectSession::clearPadPhrase (audio::PadAuditionEngine& engine, std::uint64_t patternId, int globalPadIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    // The removal stands last in the condition, so a pad outside the pattern's group changes
    // nothing.
    if (pattern == nullptr || ! sequencer::isValidGlobalPadIndex (globalPadIndex) ||
        sequencer::groupIndexForGlobalPad (globalPadIndex) != static_cast<int> (pattern->groupIndex) ||
        ! engine.getPatternEngine().removePadPhrase (patternId, globalPadIndex))
        return false;

    // The result is ignored: the removed phrase has to be committed either way.
    assignPatternToActiveSequence (engine, patternId);
    commitSequencerEdit (engine, true);
    return true;
}

bool ProjectSession::clearPatternEvents (audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! engine.getPatternEngine().clearPatternEvents (patternId))
        return false;

    assignPatternToActiveSequence (engine, patternId);
    commitSequencerEdit (engine, true);
    return true;
}

bool ProjectSession::deletePattern (audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! engine.deletePattern (patternId))
        return false;

    commitSequencerEdit (engine, true);
    return true;
}

} // namespace qo::runtime
