/*
 * Turns pattern and sequence requests into changes of the engine's two stores and carries accepted
 * changes over to the project. A typical edit checks its input, asks a store to change, and only
 * on acceptance goes through finishPatternEdit or finishSequenceEdit, which settle the active
 * sequence or playback target before committing. Those two helpers commit with true; creating,
 * duplicating, renaming and selecting call commitSequencerEdit directly with false. Pointers and
 * references from a store are used up before the store is changed, because an edit can invalidate
 * them. Ids and sequence numbers of 0 mean "none" throughout.
 */
#include "runtime/ProjectSession.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

/*
    Pattern and sequence edits. Patterns and sequences live in the engine's
    stores; the project keeps only their serialized text, so every edit here
    changes a store first and then copies the engine's state into the project
    (`commitSequencerEdit`). All of it runs on the message thread, where the
    stores live.
*/
namespace qo::runtime
{

namespace
{
    // These defaults have two users that must agree: clearPattern writes them, and
    // duplicatePattern compares against them to recognise a blank pattern it may overwrite.
    constexpr int defaultPatternBars = 2;
    constexpr int defaultQuantize = 4;
    // A value of Pattern::timing, not a number of steps. It switches stepOfEvent from exact
    // matching to rounding.
    constexpr int noQuantize = 8;
    constexpr int defaultSwingPercent = 50;
    // Used by clearSequence only; duplicateSequence recognises a blank sequence through
    // sequencer::isDefaultSequence instead.
    constexpr int defaultSequenceBars = 2;
    constexpr double defaultSequenceTempoBpm = 120.0;

    // Trims through juce::String so the text is read as UTF-8. A name of nothing but spaces comes
    // back empty, which the callers test for to fall back on a default name.
    std::string trimmed (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str()).trim().toStdString();
    }

    // The number is narrowed to 8 bits, so it must lie within 0 to 255: 256 would turn into 0.
    // Callers pass numbers the sequence store has already accepted or handed out.
    domain::PlaybackTarget sequenceTarget (int sequenceNumber)
    {
        return domain::PlaybackTarget::sequence (static_cast<std::uint8_t> (sequenceNumber));
    }

    bool isFourFour (int numerator, int denominator) noexcept
    {
        return numerator == 4 && denominator == 4;
    }

    // Keeps duplicatePattern from overwriting a pattern that looks blank but is placed in a
    // sequence, where new content would suddenly be heard. The scan stops at the first slot that
    // matches.
    bool isSlotOfAnySequence (const sequencer::SequencerSequenceEngine& sequences, std::uint64_t patternId)
    {
        for (const auto& sequence : sequences.sequences())
            for (const auto& slot : sequence.patternSlots)
                if (slot.patternId == patternId)
                    return true;

        return false;
    }

    /** The step an event counts as being on: with quantize NO its start rounded to the nearest
        step (beyond the last step is step 0), otherwise only an exact step start; -1 for none. */
    int stepOfEvent (const sequencer::Pattern& pattern, sequencer::Tick startTick)
    {
        const auto geometry = pattern.geometry();

        // Both values are divisors below, so a pattern without a usable grid must leave here.
        if (geometry.stepTicks <= 0 || geometry.lengthTicks <= 0)
            return -1;

        if (pattern.timing == noQuantize)
        {
            // The remainder of a negative tick is negative in C++, hence the added length and
            // second remainder. With a length of 400, tick -10 gives -10, then 390, and stays 390.
            const auto position = ((startTick % geometry.lengthTicks) + geometry.lengthTicks) % geometry.lengthTicks;
            // Rounds to the nearest step in whole numbers, halves going up. With steps of 100
            // ticks, position 149 gives 398 / 200 = 1 and position 150 gives 400 / 200 = 2.
            const auto step = (2 * position + geometry.stepTicks) / (2 * geometry.stepTicks);
            // A position in the last half step rounds to one past the end and wraps to the start
            // of the pattern: with four steps of 100 ticks, 390 gives 880 / 200 = 4, which becomes
            // 0.
            return step >= geometry.stepCount ? 0 : static_cast<int> (step);
        }

        // No rounding or wrapping on this path. With four steps of 100 ticks, 200 is step 2, while
        // -100, 250 and 400 are on no step.
        if (startTick < 0 || startTick % geometry.stepTicks != 0 ||
            startTick / geometry.stepTicks >= geometry.stepCount)
            return -1;

        return static_cast<int> (startTick / geometry.stepTicks);
    }
} // namespace

//==============================================================================
void ProjectSession::notifySequencerStateChanged()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Only tells the listeners; no store is changed and nothing is committed here.
    callListeners ([] (Listener& l, ProjectSession& s) { l.sequencerStateChanged (s); });
}

// Turns the group id, which counts from 1, into an index from 0: id 3 gives 2. Id 0 shares index 0
// with id 1, and an id above the group count lands on the last group, so the result is a valid
// index.
int ProjectSession::selectedPatternGroupIndex() const noexcept
{
    return selectedGroupId == 0 ? 0 : std::min (static_cast<int> (selectedGroupId) - 1, sequencer::groupCount - 1);
}

// Call it only after the store has accepted the edit. The assignment comes before the commit so
// that the state copied into the project includes what it changed. The answer is always true,
// which lets callers chain it with && and report the store's own result.
bool ProjectSession::finishPatternEdit (audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    assignPatternToActiveSequence (engine, patternId);
    commitSequencerEdit (engine, true);
    return true;
}

// Editing a sequence also selects it: engine and project are both pointed at it before the commit,
// even if a song or a pattern was the playback target. Like finishPatternEdit it always returns
// true and belongs after an accepted store edit.
bool ProjectSession::finishSequenceEdit (audio::PadAuditionEngine& engine, int sequenceNumber)
{
    engine.selectSequencePlaybackTarget (sequenceNumber);
    setActivePlaybackTarget (sequenceTarget (sequenceNumber));
    commitSequencerEdit (engine, true);
    return true;
}

//==============================================================================
std::uint64_t ProjectSession::addPatternEvent (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                               int globalPadIndex, sequencer::Tick startTick,
                                               const sequencer::PhraseEventSettings& settings)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // An id of 0 means the store refused the event. It is passed on to the caller, and nothing is
    // committed for it.
    const auto eventId = engine.getPatternEngine().addEvent (patternId, globalPadIndex, startTick, settings);

    if (eventId != 0)
        finishPatternEdit (engine, patternId);

    return eventId;
}

// The && carries the rule: when the store refuses, finishPatternEdit is not reached, so nothing is
// assigned or committed. The single-value event setters below work the same way and add no range
// check of their own.
bool ProjectSession::updatePatternEvent (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                         std::uint64_t eventId, sequencer::Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getPatternEngine().moveEvent (patternId, eventId, startTick) && finishPatternEdit (engine, patternId);
}

bool ProjectSession::updatePatternEventStartAndLength (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                                       std::uint64_t eventId, sequencer::Tick startTick,
                                                       sequencer::Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& patterns = engine.getPatternEngine();

    // The length is tested before the move because the move is not taken back: a length of 0 or
    // less has to be turned down while the event is still where it was.
    if (lengthTicks <= 0 || ! patterns.moveEvent (patternId, eventId, startTick))
        return false;

    // The move already landed; a length the store refuses leaves the moved event as it is.
    patterns.setEventLength (patternId, eventId, lengthTicks);
    // The result speaks for the move alone, since the store's answer on the length is not looked
    // at.
    return finishPatternEdit (engine, patternId);
}

bool ProjectSession::removePatternEvent (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                         std::uint64_t eventId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getPatternEngine().removeEvent (patternId, eventId) && finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternEventKey (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                         std::uint64_t eventId, int key)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getPatternEngine().setEventKey (patternId, eventId, key) && finishPatternEdit (engine, patternId);
}

// Here a length the store refuses makes the call fail without a commit, unlike in
// updatePatternEventStartAndLength, where the move counts on its own.
bool ProjectSession::setPatternEventLength (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                            std::uint64_t eventId, sequencer::Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getPatternEngine().setEventLength (patternId, eventId, lengthTicks) &&
           finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternEventNudge (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                           std::uint64_t eventId, int nudgePercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getPatternEngine().setEventNudge (patternId, eventId, nudgePercent) &&
           finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternEventPan (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                         std::uint64_t eventId, int panPercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getPatternEngine().setEventPan (patternId, eventId, panPercent) &&
           finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternEventSlice (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                           std::uint64_t eventId, int sliceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getPatternEngine().setEventSlice (patternId, eventId, sliceNumber) &&
           finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternEventVelocity (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                              std::uint64_t eventId, int velocity)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getPatternEngine().setEventVelocity (patternId, eventId, velocity) &&
           finishPatternEdit (engine, patternId);
}

bool ProjectSession::setStepEvent (audio::PadAuditionEngine& engine, std::uint64_t patternId, int globalPadIndex,
                                   int step, bool on, const sequencer::PhraseEventSettings& settings)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& patterns = engine.getPatternEngine();

    // The store answers tick 0 and "no event" for a step outside the pattern; without this
    // check such a step would be written onto step 0.
    if (step < 0 || step >= patterns.patternStepCount (patternId))
        return false;

    // The lookup is per pad, so events of other pads on the same step neither block an insertion
    // nor get removed.
    const auto existing = patterns.eventIdAtStep (patternId, globalPadIndex, step);

    if (on)
    {
        // Switching on a step that is already on is refused, not treated as success: the existing
        // event keeps its settings and no commit follows. Switching off an empty step is refused
        // likewise below. The settings argument matters only for a new event.
        if (existing != 0 ||
            patterns.addEvent (patternId, globalPadIndex, patterns.stepStartTick (patternId, step), settings) == 0)
            return false;
    }
    else if (existing == 0 || ! patterns.removeEvent (patternId, existing))
    {
        return false;
    }

    return finishPatternEdit (engine, patternId);
}

// Moves an event within its own pad's phrase and clears the target step of that pad's other
// events. globalPadIndex must name the pad that holds the event; it does not carry the event to
// another pad, and a pad without that event gives false.
bool ProjectSession::moveEventToStep (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                      int globalPadIndex, int step)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& patterns = engine.getPatternEngine();
    const auto* pattern = patterns.findPattern (patternId);

    // The upper limit comes from the pattern's own geometry: with 16 steps, 15 is the last one
    // accepted.
    if (! sequencer::isValidGlobalPadIndex (globalPadIndex) || pattern == nullptr || step < 0 ||
        step >= pattern->geometry().stepCount)
        return false;

    const auto* phrase = patterns.findPadPhrase (patternId, globalPadIndex);

    if (phrase == nullptr)
        return false;

    const auto& events = phrase->events;
    const auto moved = std::find_if (events.begin(), events.end(),
                                     [eventId] (const sequencer::PhraseEvent& e) { return e.eventId == eventId; });

    if (moved == events.end())
        return false;

    // Copied now because the comparison after the removals can no longer read the event through
    // its iterator.
    const auto movedStart = moved->startTick;
    const auto targetStart = patterns.stepStartTick (patternId, step);
    // Ids are gathered first and removed afterwards, since removing inside the loop would
    // invalidate the list being walked.
    std::vector<std::uint64_t> displaced;

    // Matching goes through stepOfEvent, so the pattern's timing decides what gives way. With
    // quantize NO several events can round to the target step and are all displaced; otherwise an
    // event off the step's exact start stays.
    for (const auto& event : events)
        if (event.eventId != eventId && stepOfEvent (*pattern, event.startTick) == step)
            displaced.push_back (event.eventId);

    // The removals invalidate `pattern`, `phrase` and `events`.
    bool changed = false;

    // The removal stands left of the || so that it runs for each id. The other way round, the
    // first success would skip the remaining ones.
    for (const auto id : displaced)
        changed = patterns.removeEvent (patternId, id) || changed;

    // An event that merely rounds to the target step is still pulled onto its exact start. One
    // already there needs no move, and if nothing was displaced either, the call returns false and
    // commits nothing.
    if (movedStart != targetStart)
        changed = patterns.moveEvent (patternId, eventId, targetStart) || changed;

    return changed && finishPatternEdit (engine, patternId);
}

//==============================================================================
bool ProjectSession::setPatternBars (audio::PadAuditionEngine& engine, std::uint64_t patternId, int bars)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    if (pattern == nullptr)
        return false;

    // Asking for the value already set is a success without a commit. The other pattern setters
    // below follow the same rule, so false from them means an unknown pattern or a refused value.
    if (pattern->bars == bars)
        return true;

    return engine.getPatternEngine().setPatternBars (patternId, bars) && finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternSignature (audio::PadAuditionEngine& engine, std::uint64_t patternId, int numerator,
                                          int denominator)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    if (pattern == nullptr)
        return false;

    // An equal signature is not enough to stop here: a pattern with fewer bars than its signature
    // requires still goes to the store.
    if (pattern->signatureNumerator == numerator && pattern->signatureDenominator == denominator &&
        pattern->bars >= sequencer::minimumPatternBars (numerator, denominator))
        return true;

    return engine.getPatternEngine().setPatternSignature (patternId, numerator, denominator) &&
           finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternQuantize (audio::PadAuditionEngine& engine, std::uint64_t patternId, int quantize)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    if (pattern == nullptr)
        return false;

    if (pattern->timing == quantize)
        return true;

    // The timing also governs which step an event counts as being on, so changing to or from
    // quantize NO alters which events moveEventToStep displaces.
    return engine.getPatternEngine().setPatternTiming (patternId, quantize) && finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternSwing (audio::PadAuditionEngine& engine, std::uint64_t patternId, int swingPercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    if (pattern == nullptr)
        return false;

    if (pattern->swingPercent == swingPercent)
        return true;

    return engine.getPatternEngine().setPatternSwing (patternId, swingPercent) && finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternHumanize (audio::PadAuditionEngine& engine, std::uint64_t patternId, int humanizePercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    if (pattern == nullptr)
        return false;

    if (pattern->humanizePercent == humanizePercent)
        return true;

    return engine.getPatternEngine().setPatternHumanize (patternId, humanizePercent) &&
           finishPatternEdit (engine, patternId);
}

// The pattern's own value, kept apart from the one setPadPhraseProbability stores for a single pad
// in it.
bool ProjectSession::setPatternProbability (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                            int probabilityPercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    if (pattern == nullptr)
        return false;

    if (pattern->probabilityPercent == probabilityPercent)
        return true;

    return engine.getPatternEngine().setPatternProbability (patternId, probabilityPercent) &&
           finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPatternGroup (audio::PadAuditionEngine& engine, std::uint64_t patternId, int groupIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    if (pattern == nullptr)
        return false;

    // Leaving here matters beyond saving a commit: choosing the group the pattern is already in
    // must not reach the slot removal below.
    if (static_cast<int> (pattern->groupIndex) == groupIndex)
        return true;

    // The group is changed first, so a refusal leaves the pattern's slots in place.
    if (! engine.getPatternEngine().setPatternGroup (patternId, groupIndex))
        return false;

    // Its slots sit on the lane of the old group, where the pattern no longer belongs.
    engine.getSequenceEngine().removePatternSlotsForPattern (patternId);
    return finishPatternEdit (engine, patternId);
}

bool ProjectSession::setPadPhraseProbability (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                              int globalPadIndex, int probabilityPercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& patterns = engine.getPatternEngine();
    const auto* pattern = patterns.findPattern (patternId);

    // A pattern holds phrases only for pads of its own group, so a pad from another group is
    // turned down before the store is asked.
    if (pattern == nullptr || ! sequencer::isGlobalPadInGroup (globalPadIndex, static_cast<int> (pattern->groupIndex)))
        return false;

    const auto* phrase = patterns.findPadPhrase (patternId, globalPadIndex);
    // A pad without a phrase counts as 0. Asking for 0 there succeeds without touching the store,
    // while asking for 40 goes on to it.
    const int current = phrase != nullptr ? phrase->probabilityPercent : 0;

    if (current == probabilityPercent)
        return true;

    return patterns.setPadPhraseProbability (patternId, globalPadIndex, probabilityPercent) &&
           finishPatternEdit (engine, patternId);
}

//==============================================================================
bool ProjectSession::createPattern (audio::PadAuditionEngine& engine, const std::string& name, std::uint64_t& patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& patterns = engine.getPatternEngine();
    const int group = selectedPatternGroupIndex();
    auto patternName = trimmed (name);

    // The fallback number is one past the group's current count: with three patterns in the group,
    // the new one is named as number 4.
    if (patternName.empty())
        patternName = sequencer::defaultPatternName (patterns.patternCountInGroup (group) + 1);

    // Cleared before the first step that can fail, so a caller that gets false also finds 0 here.
    // The real id is written only after the commit.
    patternId = 0;
    const auto newId = patterns.createPattern (group, patternName);

    // A refused signature leaves the new pattern in the store uncommitted; the next commit
    // takes it along.
    if (newId == 0 ||
        ! patterns.setPatternSignature (newId, engine.getSignatureNumerator(), engine.getSignatureDenominator()))
        return false;

    assignPatternToActiveSequence (engine, newId);
    commitSequencerEdit (engine, false);
    patternId = newId;
    return true;
}

// Finds a pattern to work on in three steps: the current one if it belongs to the selected group,
// else the first of that group, else a new one. The first two change and commit nothing, and name,
// bars, quantize and swing count only for a new pattern.
std::uint64_t ProjectSession::ensurePatternForSelectedGroup (audio::PadAuditionEngine& engine,
                                                             std::uint64_t currentPatternId, const std::string& name,
                                                             int bars, int quantize, int swingPercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& patterns = engine.getPatternEngine();
    const int group = selectedPatternGroupIndex();

    if (const auto* current = patterns.findPattern (currentPatternId);
        current != nullptr && static_cast<int> (current->groupIndex) == group)
        return currentPatternId;

    // An empty group answers 0, which leads on to the creation below.
    if (const auto first = patterns.patternIdInGroupAt (group, 0); first != 0)
        return first;

    const auto newId = patterns.createPattern (group, name);

    if (newId == 0 ||
        ! patterns.setPatternSignature (newId, engine.getSignatureNumerator(), engine.getSignatureDenominator()))
        return 0;

    // Settings the store refuses keep the new pattern's defaults.
    patterns.setPatternBars (newId, bars);
    patterns.setPatternTiming (newId, quantize);
    patterns.setPatternSwing (newId, swingPercent);
    finishPatternEdit (engine, newId);
    return newId;
}

// Prefers to fill a blank pattern of the same group over adding another, so repeated duplication
// uses up the empty ones first.
bool ProjectSession::duplicatePattern (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                       std::uint64_t& newPatternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& patterns = engine.getPatternEngine();
    const auto* source = patterns.findPattern (patternId);
    newPatternId = 0;

    if (source == nullptr)
        return false;

    std::uint64_t blankId = 0;

    for (const auto& candidate : patterns.patterns())
    {
        const auto candidateName = trimmed (candidate.name);

        // Everything must still be at its default, so a pattern the user has touched is not
        // overwritten: one renamed, stretched to 4 bars, holding a pad phrase or placed in a
        // sequence is passed over. The first match in store order wins.
        if (candidate.patternId != patternId && candidate.groupIndex == source->groupIndex &&
            (candidateName.empty() || candidateName == defaultPatternName (engine, candidate.patternId)) &&
            candidate.bars == defaultPatternBars &&
            isFourFour (candidate.signatureNumerator, candidate.signatureDenominator) &&
            candidate.timing == defaultQuantize && candidate.swingPercent == defaultSwingPercent &&
            candidate.humanizePercent == 0 && candidate.probabilityPercent == 0 && candidate.padPhrases.empty() &&
            ! isSlotOfAnySequence (engine.getSequenceEngine(), candidate.patternId))
        {
            blankId = candidate.patternId;
            break;
        }
    }

    std::uint64_t resultId = 0;

    if (blankId != 0)
    {
        // The copy takes the default name for the blank's own place in the group, not the source's
        // name.
        if (! patterns.copyPatternInto (patternId, blankId, defaultPatternName (engine, blankId)))
            return false;

        resultId = blankId;
    }
    else
    {
        if (! patterns.duplicatePattern (patternId, resultId) || resultId == 0)
            return false;

        // Renamed only once it exists, because the default name comes from the pattern's index
        // within its group and that needs a stored pattern.
        patterns.renamePattern (resultId, defaultPatternName (engine, resultId));
    }

    assignPatternToActiveSequence (engine, resultId);
    commitSequencerEdit (engine, false);
    newPatternId = resultId;
    return true;
}

// Names by position: the third pattern of a group has index 2 and is named as number 3. A negative
// index, for a pattern with no place in a group, gives the bare word without a number.
std::string ProjectSession::defaultPatternName (const audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    const auto index = engine.getPatternEngine().indexWithinGroup (patternId);
    return index < 0 ? std::string ("PATTERN") : sequencer::defaultPatternName (index + 1);
}

bool ProjectSession::doublePattern (audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! engine.getPatternEngine().doublePattern (patternId))
        return false;

    // When a pattern is the playback target, the doubled one takes over that role. With a sequence
    // or song as the target only the active pattern changes, so playback does not leave the
    // sequence or song.
    if (project.activePlaybackTarget().isPattern())
        engine.selectPatternPlaybackTarget (patternId);
    else
        engine.setActivePlaybackPatternId (patternId);

    return finishPatternEdit (engine, patternId);
}

bool ProjectSession::clearPattern (audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& patterns = engine.getPatternEngine();

    // The resets run from left to right and stop at the first refusal, which also skips the
    // commit. The values are the ones duplicatePattern expects of a blank pattern, so change both
    // places together. The pattern's name is kept.
    if (! patterns.clearPatternEvents (patternId) || ! patterns.setPatternBars (patternId, defaultPatternBars) ||
        ! patterns.setPatternSignature (patternId, 4, 4) || ! patterns.setPatternTiming (patternId, defaultQuantize) ||
        ! patterns.setPatternSwing (patternId, defaultSwingPercent) || ! patterns.setPatternHumanize (patternId, 0) ||
        ! patterns.setPatternProbability (patternId, 0))
        return false;

    return finishPatternEdit (engine, patternId);
}

bool ProjectSession::renamePattern (audio::PadAuditionEngine& engine, std::uint64_t patternId, const std::string& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // Checked up front because defaultPatternName would supply a name even for an id the store
    // does not know.
    if (! engine.getPatternEngine().containsPattern (patternId))
        return false;

    auto patternName = trimmed (name);

    if (patternName.empty())
        patternName = defaultPatternName (engine, patternId);

    if (! engine.getPatternEngine().renamePattern (patternId, patternName))
        return false;

    // Committed directly, not through finishPatternEdit: a new name is no reason to put the
    // pattern into the active sequence.
    commitSequencerEdit (engine, false);
    return true;
}

bool ProjectSession::selectPattern (audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Has to be read before the call below, after which the ids would match in any case.
    const bool wasActive = patternId != 0 && engine.getActivePlaybackPatternId() == patternId;

    if (! engine.setActivePlaybackPatternId (patternId))
        return false;

    const bool sequenceChanged = assignPatternToActiveSequence (engine, patternId);

    // Selecting the active pattern again commits only if the assignment changed the sequence.
    if (wasActive && ! sequenceChanged)
        return true;

    commitSequencerEdit (engine, false);
    return true;
}

// Makes the pattern itself the playback target and leaves the active sequence alone, whereas
// selectPattern assigns the pattern to that sequence.
bool ProjectSession::setPlaybackPattern (audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const bool wasActive = patternId != 0 && engine.getActivePlaybackPatternId() == patternId;

    if (! engine.selectPatternPlaybackTarget (patternId))
        return false;

    if (! wasActive)
        commitSequencerEdit (engine, false);

    return true;
}

//==============================================================================
bool ProjectSession::createSequence (audio::PadAuditionEngine& engine, const std::string& name, int& sequenceNumber,
                                     bool keepSongTarget)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    sequenceNumber = engine.getSequenceEngine().createSequence (trimmed (name));

    if (sequenceNumber == 0)
        return false;

    // Both conditions are needed to leave the target alone: the caller asks for it and a song is
    // really running. The new sequence is still stored and committed; it just does not take over
    // playback.
    if (! (keepSongTarget && isSongPlaybackRunning (engine)))
    {
        engine.selectSequencePlaybackTarget (sequenceNumber);
        setActivePlaybackTarget (sequenceTarget (sequenceNumber));
    }

    commitSequencerEdit (engine, false);
    return true;
}

// With force the call commits even when the sequence was already selected. With keepSongTarget a
// running song stays the target, and the call reports success without selecting anything.
bool ProjectSession::selectSequence (audio::PadAuditionEngine& engine, int sequenceNumber, bool force,
                                     bool keepSongTarget)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! engine.getSequenceEngine().containsSequence (sequenceNumber))
        return false;

    if (keepSongTarget && isSongPlaybackRunning (engine))
    {
        if (force)
            commitSequencerEdit (engine, false);

        return true;
    }

    const auto target = sequenceTarget (sequenceNumber);
    // Taken before the selection below changes the engine. Engine and project must both already
    // point at this sequence; if only one does, the selection counts as a change and is committed.
    // isSequence is tested before the number is read from the target.
    const bool unchanged = engine.getActivePlaybackSequenceNumber() == sequenceNumber &&
                           project.activePlaybackTarget().isSequence() &&
                           project.activePlaybackTarget().sequenceNumber() == target.sequenceNumber();

    if (! engine.selectSequencePlaybackTarget (sequenceNumber))
        return false;

    setActivePlaybackTarget (target);

    if (! force && unchanged)
        return true;

    commitSequencerEdit (engine, false);
    return true;
}

// The target must be a song, and then either the session's transport state or the engine's own
// playing flag is enough.
bool ProjectSession::isSongPlaybackRunning (const audio::PadAuditionEngine& engine) const
{
    return project.activePlaybackTarget().isSong() &&
           (transportState == TransportState::playing || transportState == TransportState::recording ||
            engine.isPlaying());
}

bool ProjectSession::assignPatternToSequence (audio::PadAuditionEngine& engine, int sequenceNumber,
                                              std::uint64_t patternId, std::optional<sequencer::Tick> startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto& patterns = engine.getPatternEngine();
    const auto* pattern = patterns.findPattern (patternId);

    if (pattern == nullptr)
        return false;

    auto& sequences = engine.getSequenceEngine();
    // A given tick places one slot at that spot on the lane of the pattern's own group; without
    // one the store loops the pattern through the sequence. Tick 0 is a real position, which is
    // why absence is expressed by the optional.
    const bool assigned = startTick.has_value() ? sequences.addPatternSlot (patterns, sequenceNumber,
                                                                            pattern->groupIndex, patternId, *startTick)
                                                : sequences.loopPatternInSequence (patterns, sequenceNumber, patternId);

    return assigned && finishSequenceEdit (engine, sequenceNumber);
}

// Slots have no id here: sequence, group, pattern and current start tick together pick the one to
// move, so fromTick must be the slot's start in the store. removePatternClipFromSequence finds its
// slot the same way.
bool ProjectSession::movePatternClipInSequence (audio::PadAuditionEngine& engine, int sequenceNumber, int groupIndex,
                                                std::uint64_t patternId, sequencer::Tick fromTick,
                                                sequencer::Tick toTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getSequenceEngine().movePatternSlot (engine.getPatternEngine(), sequenceNumber, groupIndex, patternId,
                                                       fromTick, toTick) &&
           finishSequenceEdit (engine, sequenceNumber);
}

bool ProjectSession::removePatternClipFromSequence (audio::PadAuditionEngine& engine, int sequenceNumber,
                                                    int groupIndex, std::uint64_t patternId, sequencer::Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getSequenceEngine().removePatternSlot (sequenceNumber, groupIndex, patternId, startTick) &&
           finishSequenceEdit (engine, sequenceNumber);
}

bool ProjectSession::setSequenceBars (audio::PadAuditionEngine& engine, int sequenceNumber, int bars)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getSequenceEngine().setSequenceBars (engine.getPatternEngine(), sequenceNumber, bars) &&
           finishSequenceEdit (engine, sequenceNumber);
}

bool ProjectSession::clearSequence (audio::PadAuditionEngine& engine, int sequenceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& sequences = engine.getSequenceEngine();

    // Unlike clearPattern this resets the name too. A refusal anywhere in the chain ends it before
    // the sequence is selected or committed.
    if (! sequences.clearPatternSlots (sequenceNumber) ||
        ! sequences.renameSequence (sequenceNumber, sequencer::defaultSequenceName (sequenceNumber)) ||
        ! sequences.setSequenceBars (engine.getPatternEngine(), sequenceNumber, defaultSequenceBars) ||
        ! sequences.setSequenceTempo (sequenceNumber, defaultSequenceTempoBpm) ||
        ! sequences.setSequenceSignature (sequenceNumber, 4, 4))
        return false;

    return finishSequenceEdit (engine, sequenceNumber);
}

bool ProjectSession::doubleSequence (audio::PadAuditionEngine& engine, int sequenceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return engine.getSequenceEngine().doubleSequence (sequenceNumber) && finishSequenceEdit (engine, sequenceNumber);
}

// Works like duplicatePattern: a sequence still at its defaults is filled before a new one is
// added. If 1 is in use and 2 is untouched, duplicating 1 writes into 2.
bool ProjectSession::duplicateSequence (audio::PadAuditionEngine& engine, int sequenceNumber, int& newSequenceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& sequences = engine.getSequenceEngine();
    newSequenceNumber = 0;

    if (! sequences.containsSequence (sequenceNumber))
        return false;

    int blankNumber = 0;

    for (const auto& candidate : sequences.sequences())
    {
        if (candidate.sequenceNumber != sequenceNumber && sequencer::isDefaultSequence (candidate))
        {
            blankNumber = candidate.sequenceNumber;
            break;
        }
    }

    int resultNumber = 0;

    if (blankNumber != 0)
    {
        // The filled sequence keeps the default name that goes with its own number.
        if (! sequences.copySequenceInto (sequenceNumber, blankNumber, sequencer::defaultSequenceName (blankNumber)))
            return false;

        resultNumber = blankNumber;
    }
    else if (! sequences.duplicateSequence (sequenceNumber, resultNumber) || resultNumber == 0)
    {
        return false;
    }

    // The copy becomes the playback target at once. There is no keepSongTarget choice here, so
    // this also applies while a song is running.
    engine.selectSequencePlaybackTarget (resultNumber);
    setActivePlaybackTarget (sequenceTarget (resultNumber));
    commitSequencerEdit (engine, false);
    newSequenceNumber = resultNumber;
    return true;
}

bool ProjectSession::renameSequence (audio::PadAuditionEngine& engine, int sequenceNumber, const std::string& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto sequenceName = trimmed (name);

    // The default name needs only the number, so no lookup comes first; an unknown sequence shows
    // up when the store refuses the rename.
    if (sequenceName.empty())
        sequenceName = sequencer::defaultSequenceName (sequenceNumber);

    if (! engine.getSequenceEngine().renameSequence (sequenceNumber, sequenceName))
        return false;

    // Renaming leaves the playback target as it is, which finishSequenceEdit would not.
    commitSequencerEdit (engine, false);
    return true;
}

} // namespace qo::runtime
