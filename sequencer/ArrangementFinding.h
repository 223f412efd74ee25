#pragma once

#include "sequencer/ArrangementPadRecords.h"
#include "sequencer/SequencerPatternEngine.h"

#include <cstdint>
#include <vector>

/*
    The checks that look items up by id, written once for any finder with
    `findPadClip`, `findSequenceBlock` and `findLocalPadPhrase`: the
    arrangement itself (one walk per look-up, for single edits) and
    `ArrangementLookup` (log n, for passes over the whole song). Message
    thread, like the arrangement.
*/
namespace qo::sequencer::finding
{

/** The events a clip plays: its local phrase's, or the linked pad phrase's of the store; null when none. */
template <typename Finder>
const std::vector<PhraseEvent>* eventsPlayedBy (const Finder& finder, const SequencerPatternEngine& patterns,
                                                std::uint64_t clipId) noexcept
{
    const auto* clip = finder.findPadClip (clipId);

    if (clip == nullptr)
        return nullptr;

    if (clip->isLocal())
    {
        const auto* local = finder.findLocalPadPhrase (clip->localPhraseId);
        return local != nullptr ? &local->events : nullptr;
    }

    const auto* phrase = patterns.findPadPhraseById (clip->sourcePatternId, clip->sourcePhraseId);
    return phrase != nullptr ? &phrase->events : nullptr;
}

template <typename Finder>
bool padClipIsValid (const Finder& finder, const SequencerPatternEngine& patterns, const PadClip& clip)
{
    if (clip.timelineLengthTicks <= 0 || clip.sourceStartTick < 0)
        return false;

    if (clip.isLocal())
    {
        const auto* local = finder.findLocalPadPhrase (clip.localPhraseId);

        // Subtracting keeps huge loaded values from overflowing the sum.
        return local != nullptr && local->globalPadIndex == clip.globalPadIndex &&
               clip.timelineLengthTicks <= local->coordinateLengthTicks - clip.sourceStartTick;
    }

    const auto* phrase = patterns.findPadPhraseById (clip.sourcePatternId, clip.sourcePhraseId);

    if (phrase == nullptr || phrase->globalPadIndex != clip.globalPadIndex || clip.localPhraseId != 0)
        return false;

    const auto patternLength = patterns.patternLengthTicks (clip.sourcePatternId);
    return patternLength > 0 && clip.sourceStartTick < patternLength;
}

template <typename Finder>
bool sequenceBlockIsValid (const Finder& finder, const SequencerPatternEngine& patterns, std::uint64_t blockId)
{
    const auto* block = finder.findSequenceBlock (blockId);

    if (block == nullptr || block->timelineStartTick < 0 || block->timelineLengthTicks <= 0)
        return false;

    for (auto id : block->padClipIds)
    {
        const auto* clip = finder.findPadClip (id);

        if (clip == nullptr || clip->sequenceBlockId != blockId || ! padClipIsValid (finder, patterns, *clip))
            return false;
    }

    return true;
}

} // namespace qo::sequencer::finding
