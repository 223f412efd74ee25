#include "runtime/ProjectSession.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

/*
    Recording of pad hits. While the transport records, the controller hands
    every pad press here; the hit is written into its group's pattern at the
    engine's playhead, quantized to the pattern's grid, and a held hit gets its
    length when its release arrives. Message thread only: the pattern store and
    the held-hit list live there.
*/
namespace qo::runtime
{

namespace
{
    constexpr int noRecordingQuantize = 8;
    constexpr sequencer::Tick maxEarlyWindowTicks = 12;

    sequencer::Tick positiveModulo (sequencer::Tick value, sequencer::Tick modulus) noexcept
    {
        return ((value % modulus) + modulus) % modulus;
    }

    /** Where a hit falls: the playhead while playing (as it was heard when the hit was played,
        when that moment is known: a busy message thread hands hits over late, never moved);
        during a count-in, the tick it would have in the bars before the start, so below the
        start tick; nothing with the transport at rest. */
    std::optional<sequencer::Tick> recordingTick (const audio::PadAuditionEngine& engine,
                                                  std::optional<double> playedAtSeconds)
    {
        const auto playhead = std::max<sequencer::Tick> (0, engine.getPlayheadTick());

        const auto snapshot = engine.readTransportSnapshot();

        // Below 0 only for a hit played in the count-in's bars and handed over once playing.
        if (engine.isPlaying())
            return playedAtSeconds.has_value() && snapshot.valid && snapshot.playing
                       ? static_cast<sequencer::Tick> (std::floor (engine.playheadTicksHeardAt (*playedAtSeconds)))
                       : playhead;

        if (! engine.isCountInActive())
            return std::nullopt;

        // The count-in's bars as the blocks heard then placed them, however late the hit came.
        if (playedAtSeconds.has_value())
            if (const auto heard = engine.ticksHeardInRunAt (*playedAtSeconds); heard.has_value())
                return static_cast<sequencer::Tick> (std::floor (*heard));

        // Before its first block was heard: the count-in as its last block left it, moved back
        // to the moment the hit was played.
        const auto countedIn = playhead - engine.getCountInLengthTicks();

        if (! playedAtSeconds.has_value() || ! snapshot.valid)
            return countedIn;

        const auto ticksPerSecond = engine.getTempoBpm() * static_cast<double> (sequencer::ticksPerQuarterNote) / 60.0;
        const auto ago = std::max (0.0, snapshot.blockTimeSeconds - *playedAtSeconds);
        return countedIn - static_cast<sequencer::Tick> (std::ceil (ago * ticksPerSecond));
    }

    /** A hit up to this many ticks before a grid line counts as played on it. */
    sequencer::Tick earlyWindowTicks (sequencer::Tick stepTicks) noexcept
    {
        return std::min ({std::max<sequencer::Tick> (1, stepTicks / 2),
                          std::max<sequencer::Tick> (1, (stepTicks + 2) / 3), maxEarlyWindowTicks});
    }

    /** The position 0.. of the pattern among its group's patterns in store order; 0 when it
        does not exist. */
    int placeWithinGroup (const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId)
    {
        const auto* pattern = patterns.findPattern (patternId);

        if (pattern == nullptr)
            return 0;

        int place = 0;

        for (const auto& candidate : patterns.patterns())
        {
            if (candidate.patternId == patternId)
                return place;

            if (candidate.groupIndex == pattern->groupIndex)
                ++place;
        }

        return 0;
    }
} // namespace

std::uint64_t ProjectSession::findOrCreateRecordPattern (audio::PadAuditionEngine& engine, int groupIndex,
                                                         bool& created)
{
    auto& patterns = engine.getPatternEngine();
    const auto activeId = engine.getActivePlaybackPatternId();

    if (const auto* active = patterns.findPattern (activeId);
        active != nullptr && static_cast<int> (active->groupIndex) == groupIndex)
        return activeId;

    // The pad's group follows the active pattern's place, so the second pattern of one group
    // records into the second pattern of another.
    const int place = placeWithinGroup (patterns, activeId);

    while (patterns.patternCountInGroup (groupIndex) <= place)
    {
        const auto newId = patterns.createPattern (
            groupIndex, sequencer::defaultPatternName (patterns.patternCountInGroup (groupIndex) + 1));

        if (newId == 0)
            return 0;

        created = true;
        patterns.setPatternSignature (newId, engine.getSignatureNumerator(), engine.getSignatureDenominator());
    }

    return patterns.patternIdInGroupAt (groupIndex, place);
}

bool ProjectSession::recordPadTrigger (audio::PadAuditionEngine& engine, const domain::PadTrackId& padTrackId, int key,
                                       int velocity, std::int32_t holdKey, int sliceNumber, bool held,
                                       std::optional<double> playedAtSeconds)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (transportState != TransportState::recording)
        return false;

    const int globalPadIndex = padTrackId.toGlobalPadIndex();

    if (! sequencer::isValidGlobalPadIndex (globalPadIndex))
        return false;

    const int groupIndex = sequencer::groupIndexForGlobalPad (globalPadIndex);
    bool created = false;
    const auto patternId = findOrCreateRecordPattern (engine, groupIndex, created);
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    // Patterns made for the hit stay even when the hit itself is refused.
    const auto refuse = [&]
    {
        if (created)
            commitSequencerEdit (engine, false);

        return false;
    };

    if (pattern == nullptr || static_cast<int> (pattern->groupIndex) != groupIndex)
        return refuse();

    const auto length = pattern->lengthTicks();
    const auto stepTicks = sequencer::ticksForQuantize (pattern->timing);

    // A hit during the count-in was played in the bars before the first pass: it lands where it
    // fell in them, wrapped into the pattern like any later hit. With the transport at rest a hit
    // has no place in a pass.
    const auto played = recordingTick (engine, playedAtSeconds);

    if (! played.has_value() || length <= 0)
        return refuse();

    const auto tick = *played;
    const auto position = positiveModulo (tick, length);
    const auto startTick = pattern->timing == noRecordingQuantize
                               ? position
                               : ((position + earlyWindowTicks (stepTicks)) / stepTicks * stepTicks) % length;

    sequencer::PhraseEventSettings settings;
    settings.velocity = static_cast<std::uint8_t> (std::clamp (velocity, 1, 127));
    settings.key = static_cast<std::uint8_t> (std::clamp (key, 0, 127));
    settings.lengthTicks = stepTicks;
    settings.nudgePercent = 0;
    settings.panPercent = 0;
    settings.sliceNumber = static_cast<std::uint8_t> (std::clamp (sliceNumber, 0, 64));

    // The hit was heard as it was played: its event stays silent until the pattern's next pass.
    const auto eventId =
        engine.recordPatternEvent (patternId, globalPadIndex, startTick, settings, tick - position + length);

    if (eventId == 0)
        return refuse();

    if (held)
    {
        const int recordedKey = settings.key;
        std::erase_if (heldRecordHits,
                       [&] (const HeldRecordHit& hit) {
                           return hit.padTrackId.text() == padTrackId.text() && hit.holdKey == holdKey &&
                                  hit.recordedKey == recordedKey;
                       });
        heldRecordHits.push_back ({padTrackId, holdKey, recordedKey, patternId, eventId, tick, startTick});
    }

    assignPatternToActiveSequence (engine, patternId);
    commitSequencerEdit (engine, true);
    return true;
}

bool ProjectSession::releaseHeldPadRecord (audio::PadAuditionEngine& engine, const domain::PadTrackId& padTrackId,
                                           std::int32_t holdKey, std::optional<double> releasedAtSeconds)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (heldRecordHits.empty())
        return false;

    const auto now =
        recordingTick (engine, releasedAtSeconds).value_or (std::max<sequencer::Tick> (0, engine.getPlayheadTick()));
    std::vector<HeldRecordHit> released;

    for (auto it = heldRecordHits.begin(); it != heldRecordHits.end();)
    {
        if (it->padTrackId.text() == padTrackId.text() && it->holdKey == holdKey)
        {
            released.push_back (*it);
            it = heldRecordHits.erase (it);
        }
        else
        {
            ++it;
        }
    }

    auto& patterns = engine.getPatternEngine();
    std::vector<std::uint64_t> changedPatterns;

    for (const auto& hit : released)
    {
        const auto* pattern = patterns.findPattern (hit.patternId);
        const auto length = pattern != nullptr ? pattern->lengthTicks() : 0;

        if (length <= 0)
            continue;

        // The hold may run over the pattern's end into the next pass.
        auto heldTicks = positiveModulo (now - hit.pressTick, length);

        if (heldTicks <= 0)
            heldTicks = sequencer::ticksForQuantize (pattern->timing);

        if (length - hit.startTick > 0 &&
            patterns.setEventLength (hit.patternId, hit.eventId, std::min (heldTicks, length - hit.startTick)) &&
            std::find (changedPatterns.begin(), changedPatterns.end(), hit.patternId) == changedPatterns.end())
            changedPatterns.push_back (hit.patternId);
    }

    if (changedPatterns.empty())
        return false;

    for (const auto patternId : changedPatterns)
        assignPatternToActiveSequence (engine, patternId);

    commitSequencerEdit (engine, true);
    return true;
}

} // namespace qo::runtime
