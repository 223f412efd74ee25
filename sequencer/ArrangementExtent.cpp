/*
 * Measures the song from the arrangement's blocks and clips and collects the issues that limit
 * editing or playing it. The blocks, sorted by start, give the first range and are compared with
 * their neighbours; the pad clips then widen that range and are searched for their last sounding
 * event; the audio clips come last and can push out both the song end and the content end. Each
 * pass builds on the values the one before it left, so their order matters. Nothing is kept
 * between calls, and the arrangement must stay unedited while one runs, since the work is done
 * through pointers into its lists.
 */
#include "sequencer/ArrangementExtent.h"

#include "sequencer/ArrangementLookup.h"
#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"

#include <algorithm>
#include <limits>

namespace qo::sequencer
{

namespace
{
    /** Where the last event of a local clip stops sounding; 0 when none sounds. */
    Tick lastSoundOfLocalClip (const SequencerPatternEngine& patterns, const ArrangementLookup& lookup,
                               const PadClip& clip)
    {
        const Tick clipStart = clip.timelineStartTick;
        const Tick clipLength = clip.timelineLengthTicks;
        const Tick sourceStart = clip.sourceStartTick;
        Tick lastEnd = 0;

        // Looked up by id, as the clip list's first clip of that id plays.
        const auto* events = lookup.eventsPlayedBy (patterns, clip.clipId);

        // Null when the id finds no clip or the clip's phrase is missing; the clip then adds
        // nothing to the content end.
        if (events == nullptr)
            return 0;

        for (const auto& event : *events)
        {
            // An event that begins before the source start is dropped whole, even if its tail
            // would reach into the clip.
            if (event.eventId == 0 || event.lengthTicks <= 0 || event.startTick < sourceStart)
                continue;

            // The event starts at or after sourceStart here; only a source
            // start far below zero could push the difference past 64 bits.
            if (sourceStart < 0 && event.startTick > std::numeric_limits<Tick>::max() + sourceStart)
                continue;

            // Example: a clip at 960, 480 long, with source start 240, and an event at 600, 200
            // long. The offset is 360, only 120 ticks are left in the clip, so the sound ends at
            // 960 + 360 + 120 = 1440.
            const Tick offset = event.startTick - sourceStart;

            // Cut at the clip end.
            if (offset < clipLength)
                lastEnd = std::max (lastEnd, saturatingAddTicks (clipStart, offset + std::min (clipLength - offset,
                                                                                               event.lengthTicks)));
        }

        return lastEnd;
    }

    /** Where the last repetition of a linked clip's events stops sounding; 0 when none sounds. */
    Tick lastSoundOfLinkedClip (const SequencerPatternEngine& patterns, const PadClip& clip)
    {
        const auto* pattern = patterns.findPattern (clip.sourcePatternId);

        if (pattern == nullptr)
            return 0;

        const auto* phrase = patterns.findPadPhraseById (clip.sourcePatternId, clip.sourcePhraseId);

        // The phrase must still belong to the clip's pad; one found under the same id but on
        // another pad counts as silent.
        if (phrase == nullptr || phrase->globalPadIndex != clip.globalPadIndex)
            return 0;

        const Tick patternLength = pattern->geometry().lengthTicks;
        const Tick clipStart = clip.timelineStartTick;
        const Tick clipLength = clip.timelineLengthTicks;
        const Tick sourceStart = clip.sourceStartTick;

        // The repetition arithmetic below needs a positive pattern length, as it divides by it,
        // and a source start inside the first pass of the pattern.
        if (patternLength <= 0 || sourceStart < 0 || sourceStart >= patternLength)
            return 0;

        Tick lastEnd = 0;

        for (const auto& event : phrase->events)
        {
            if (event.eventId == 0 || event.lengthTicks <= 0 || event.startTick < 0 || event.startTick >= patternLength)
                continue;

            // Both lie in 0..patternLength-1, so the difference is in -P+1..P-1.
            Tick firstOffset = (event.startTick - sourceStart) % patternLength;

            // The remainder keeps the sign of the difference, so an event before the source start
            // is first heard on the next pass. With a pattern of 1920, a source start of 1440 and
            // an event at 480, -960 becomes 960 ticks into the clip.
            if (firstOffset < 0)
                firstOffset += patternLength;

            // The clip ends before the event's first turn. Past this check clipLength -
            // firstOffset - 1 is at least 0, which keeps f in 0..patternLength-1.
            if (firstOffset >= clipLength)
                continue;

            // f: ticks from the last repetition's start to the clip's last tick.
            const Tick f = (clipLength - firstOffset - 1) % patternLength;
            // Finds the last repetition without looping over them all. With clip length 5000,
            // first offset 960 and pattern 1920, f is 4039 % 1920 = 199 and the last start is
            // 4800, which is 960 + 2 * 1920. An event of 300 ticks is cut to the 200 that remain,
            // one of 100 ends at 4900.
            const Tick lastStart = clipLength - 1 - f;
            lastEnd =
                std::max (lastEnd, saturatingAddTicks (clipStart, lastStart + std::min (f + 1, event.lengthTicks)));
        }

        return lastEnd;
    }

    // For a local clip only the phrase's existence is asked here; the match of its pad is checked
    // by the block validation. A linked clip must match its pad here too.
    bool padPhraseOfClipIsPresent (const SequencerPatternEngine& patterns, const ArrangementLookup& lookup,
                                   const PadClip& clip)
    {
        if (clip.isLocal())
            return lookup.findLocalPadPhrase (clip.localPhraseId) != nullptr;

        const auto* phrase = patterns.findPadPhraseById (clip.sourcePatternId, clip.sourcePhraseId);
        return phrase != nullptr && phrase->globalPadIndex == clip.globalPadIndex;
    }
} // namespace

//==============================================================================
std::vector<const SequenceBlock*> sequenceBlocksInSongOrder (const SequencerArrangement& arrangement)
{
    std::vector<const SequenceBlock*> blocks;
    blocks.reserve (arrangement.sequenceBlocks().size());

    for (const auto& block : arrangement.sequenceBlocks())
        blocks.push_back (&block);

    // Equal starts are ordered by id, because std::sort does not keep the list order of equal
    // items. Only the pointers move; the arrangement's own list stays as it is.
    std::sort (blocks.begin(), blocks.end(),
               [] (const SequenceBlock* a, const SequenceBlock* b)
               {
                   return a->timelineStartTick != b->timelineStartTick ? a->timelineStartTick < b->timelineStartTick
                                                                       : a->blockId < b->blockId;
               });
    return blocks;
}

ArrangementExtent computeArrangementExtent (const SequencerPatternEngine& patterns,
                                            const SequencerArrangement& arrangement)
{
    ArrangementExtent extent;
    std::uint32_t mask = 0;
    // Indexed once for the whole computation, so the searches made for each block and clip need no
    // walk through the lists.
    const ArrangementLookup lookup (arrangement);

    const auto flag = [&mask] (ArrangementIssue issue) { mask |= arrangementIssueBit (issue); };

    const auto blocks = sequenceBlocksInSongOrder (arrangement);
    extent.entryCount = static_cast<std::int32_t> (blocks.size());

    if (blocks.empty())
    {
        flag (ArrangementIssue::noSequenceBlocks);
    }
    else
    {
        // The last block in song order, not the furthest end: a long block
        // overlapped by a later one counts only through its clips below.
        extent.songStartTick = blocks.front()->timelineStartTick;
        extent.songEndTickExclusive =
            saturatingAddTicks (blocks.back()->timelineStartTick, blocks.back()->timelineLengthTicks);
    }

    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const auto& block = *blocks[i];

        if (block.timelineStartTick < 0 || block.timelineLengthTicks < 1)
            flag (ArrangementIssue::invalidItems);

        if (i > 0)
        {
            const auto& previous = *blocks[i - 1];
            // Example: after a block at 0 of length 1920, a start of 1920 raises nothing, 2000 is
            // a gap and 1900 an overlap. Only direct neighbours in song order are compared.
            const Tick previousEnd = saturatingAddTicks (previous.timelineStartTick, previous.timelineLengthTicks);

            if (previousEnd < block.timelineStartTick)
                flag (ArrangementIssue::gapBetweenBlocks);
            else if (block.timelineStartTick < previousEnd)
                flag (ArrangementIssue::overlappingBlocks);
        }

        // Validation also rejects bad ranges and missing or foreign clips, so such a block gets
        // this bit along with invalidItems.
        if (! lookup.validateSequenceBlock (patterns, block.blockId))
            flag (ArrangementIssue::danglingContent);

        for (const auto clipId : block.padClipIds)
        {
            const auto* clip = lookup.findPadClip (clipId);

            // Membership is stored on both sides: the block lists the clip and the clip names the
            // block. Both must agree.
            if (clip == nullptr || clip->sequenceBlockId != block.blockId)
                flag (ArrangementIssue::invalidItems);
            else if (! padPhraseOfClipIsPresent (patterns, lookup, *clip))
                flag (ArrangementIssue::danglingContent);
        }
    }

    for (const auto& clip : arrangement.padClips())
    {
        if (clip.timelineLengthTicks > 0)
        {
            const Tick lastSound =
                clip.isLocal() ? lastSoundOfLocalClip (patterns, lookup, clip) : lastSoundOfLinkedClip (patterns, clip);
            extent.contentEndTickExclusive = std::max (extent.contentEndTickExclusive, lastSound);
        }

        const Tick clipEnd = saturatingAddTicks (clip.timelineStartTick, clip.timelineLengthTicks);

        if (clip.sequenceBlockId != 0)
        {
            if (lookup.findSequenceBlock (clip.sequenceBlockId) == nullptr)
                flag (ArrangementIssue::invalidItems);

            // A clip inside a block may push the song end out past the blocks, but it leaves the
            // song start alone.
            extent.songEndTickExclusive = std::max (extent.songEndTickExclusive, clipEnd);
        }
        else
        {
            flag (ArrangementIssue::freePadClips);

            // An end of 0 is taken to mean that nothing has been measured yet, so the clip's own
            // start replaces the initial 0. Without blocks, a first free clip at 3840 gives start
            // 3840, and a later one at 1920 lowers it to 1920. The end must therefore be read here
            // before the next statement raises it.
            extent.songStartTick = extent.songEndTickExclusive == 0
                                       ? clip.timelineStartTick
                                       : std::min (extent.songStartTick, clip.timelineStartTick);
            extent.songEndTickExclusive = std::max (extent.songEndTickExclusive, clipEnd);
        }
    }

    // Muted audio clips count too: muting must not change the song's length.
    for (const auto& clip : arrangement.audioClips())
    {
        // An audio clip with a bad range is left out without raising an issue. The others count up
        // to their full end and do not move the song start.
        if (clip.timelineStartTick < 0 || clip.timelineLengthTicks <= 0)
            continue;

        const Tick clipEnd = saturatingAddTicks (clip.timelineStartTick, clip.timelineLengthTicks);
        extent.songEndTickExclusive = std::max (extent.songEndTickExclusive, clipEnd);
        extent.contentEndTickExclusive = std::max (extent.contentEndTickExclusive, clipEnd);
    }

    extent.issueMask = mask;
    extent.canEditAsLinearSong = mask == 0;
    return extent;
}

// Sorts the blocks again on every call, so a caller walking the whole song by index pays for one
// sort per entry.
bool arrangementSongEntryAt (const SequencerArrangement& arrangement, int index, ArrangementSongEntry& entry)
{
    const auto blocks = sequenceBlocksInSongOrder (arrangement);

    // Checked before the first write, which is what leaves the entry untouched on failure.
    if (index < 0 || index >= static_cast<int> (blocks.size()))
        return false;

    const auto& block = *blocks[static_cast<std::size_t> (index)];

    entry.index = index;
    entry.sequenceBlockId = block.blockId;
    entry.sourceSequenceNumber = block.sourceSequenceNumber;
    entry.sourcePatternId = block.sourcePatternId;
    entry.timelineStartTick = block.timelineStartTick;
    entry.timelineLengthTicks = block.timelineLengthTicks;
    entry.timelineEndTickExclusive = saturatingAddTicks (block.timelineStartTick, block.timelineLengthTicks);
    entry.padClipCount = static_cast<std::int32_t> (block.padClipIds.size());
    // Asks the arrangement directly, since an index of the whole song would cost more than it
    // saves for one block. Listed ids that find no clip are passed over.
    entry.containsLocalPadClip = std::any_of (block.padClipIds.begin(), block.padClipIds.end(),
                                              [&arrangement] (std::uint64_t clipId)
                                              {
                                                  const auto* clip = arrangement.findPadClip (clipId);
                                                  return clip != nullptr && clip->isLocal();
                                              });
    return true;
}

} // namespace qo::sequencer
