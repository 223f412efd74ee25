/*
 * Splits pad clips and sequence blocks, and manages the local phrases that pad clips play. A pad
 * clip either reads a pattern's phrase or, once local, a phrase in LocalPadPhrases that several
 * clips may share; changing one clip's phrase therefore means separating it from the other users
 * first. refreshSequenceBlocks compares each block tied to a sequence with what that sequence's
 * slots now produce, then updates, adds or erases pad clips to match. The vectors may reallocate
 * or be sorted along the way, so items are looked up again by id after such steps.
 */
#include "sequencer/SequencerArrangement.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>

/*
    Splitting pad clips and sequence blocks, giving a clip a local phrase of
    its own, and bringing placed sequences back in line with the stores.
    Message thread only, like the rest of the arrangement.
*/
namespace qo::sequencer
{

namespace
{
    /** Strictly inside the clip or block, written so that no sum can overflow. */
    bool isStrictlyInside (Tick tick, Tick start, Tick length) noexcept
    {
        // For start 100 and length 40, ticks 101 to 139 pass. Both edges fail, so neither half of
        // a split can be empty.
        return tick > start && tick - start < length;
    }

    // Compares what an event plays and leaves out eventId, so that resyncLocalPhrase can recognise
    // a pattern's event among local ones that carry different ids.
    bool sameEventValue (const PhraseEvent& a, const PhraseEvent& b) noexcept
    {
        return a.startTick == b.startTick && a.lengthTicks == b.lengthTicks && a.velocity == b.velocity &&
               a.nudgePercent == b.nudgePercent && a.key == b.key && a.panPercent == b.panPercent &&
               a.sliceNumber == b.sliceNumber;
    }
} // namespace

//==============================================================================
bool SequencerArrangement::splitPadClip (const SequencerPatternEngine& patterns, std::uint64_t clipId, Tick splitTick,
                                         std::uint64_t& newClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    newClipId = 0;
    auto* clip = padClipById (clipId);

    if (clip == nullptr)
        return false;

    // Local clips branch off before the pattern is consulted, so they can still be split after
    // their source pattern has gone.
    if (clip->isLocal())
        return splitLocalPadClip (clipId, splitTick, newClipId);

    if (! isStrictlyInside (splitTick, clip->timelineStartTick, clip->timelineLengthTicks))
        return false;

    const auto patternLength = patterns.patternLengthTicks (clip->sourcePatternId);

    if (patternLength <= 0)
        return false;

    const auto offset = splitTick - clip->timelineStartTick;
    const auto oldLength = clip->timelineLengthTicks;

    // The id is taken before validation and stays used when it refuses.
    auto right = *clip;
    right.clipId = nextPadClipId++;
    right.timelineStartTick = splitTick;
    right.timelineLengthTicks = oldLength - offset;
    // A pattern clip repeats its pattern, so the right half starts at the wrapped position: with
    // pattern length 96, sourceStartTick 80 and offset 40 it is 120 % 96 = 24. Taking each
    // remainder first keeps the sum from overflowing.
    right.sourceStartTick = (clip->sourceStartTick % patternLength + offset % patternLength) % patternLength;

    // In C++ the remainder of a negative value is negative, so it is lifted back into the range
    // from 0 to patternLength - 1.
    if (right.sourceStartTick < 0)
        right.sourceStartTick += patternLength;

    // The stored clip is shortened in place so that both halves can be validated as they will be
    // kept. oldLength undoes this if either half is refused.
    clip->timelineLengthTicks = offset;

    if (! validatePadClip (patterns, *clip) || ! validatePadClip (patterns, right))
    {
        clip->timelineLengthTicks = oldLength;
        return false;
    }

    // May reallocate and leave clip dangling, so the rest works from right.
    PadClips.push_back (right);
    attachPadClipToLane (right.clipId, right.globalPadIndex);

    // The right half was copied with its block id, but the block's own list does not know it yet.
    // Both sides of that link have to agree.
    if (right.sequenceBlockId != 0)
        addClipIdToSequenceBlock (right.sequenceBlockId, right.clipId);

    newClipId = right.clipId;
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::splitLocalPadClip (std::uint64_t clipId, Tick splitTick, std::uint64_t& newClipId)
{
    newClipId = 0;
    auto* clip = padClipById (clipId);

    if (clip == nullptr || ! isStrictlyInside (splitTick, clip->timelineStartTick, clip->timelineLengthTicks))
        return false;

    const auto offset = splitTick - clip->timelineStartTick;

    // No wrapping: a local clip plays its phrase once, and both halves keep playing the same phrase.
    auto right = *clip;
    right.clipId = nextPadClipId++;
    right.timelineStartTick = splitTick;
    right.timelineLengthTicks = clip->timelineLengthTicks - offset;
    // The right half reads on from where the left one stops: sourceStartTick 10 and offset 30 give
    // 40. Both still share one localPhraseId, and ensureOwnLocalPhrase separates them when needed.
    right.sourceStartTick = clip->sourceStartTick + offset;
    clip->timelineLengthTicks = offset;

    PadClips.push_back (right);
    attachPadClipToLane (right.clipId, right.globalPadIndex);

    if (right.sequenceBlockId != 0)
        addClipIdToSequenceBlock (right.sequenceBlockId, right.clipId);

    newClipId = right.clipId;
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::splitSequenceBlock (const SequencerPatternEngine& patterns, std::uint64_t blockId,
                                               Tick splitTick, std::uint64_t& newBlockId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    newBlockId = 0;
    auto* block = sequenceBlockById (blockId);

    if (block == nullptr || ! isStrictlyInside (splitTick, block->timelineStartTick, block->timelineLengthTicks))
        return false;

    // A copy, for two reasons: the block's list changes while the clips are handed over, and block
    // itself may dangle once the new block is pushed.
    const auto clipIds = block->padClipIds;

    // The right half is no longer tied to the sequence, so the refresh leaves it alone.
    SequenceBlock right;
    right.blockId = nextSequenceBlockId++;
    right.sourceSequenceNumber = 0;
    right.sourcePatternId = block->sourcePatternId;
    right.timelineStartTick = splitTick;
    right.timelineLengthTicks = block->timelineLengthTicks - (splitTick - block->timelineStartTick);
    block->timelineLengthTicks = splitTick - block->timelineStartTick;

    newBlockId = right.blockId;
    SequenceBlocks.push_back (right);

    // Moves one clip across and updates all three places that record it: the old block's list, the
    // clip's own block id and the new block's list.
    const auto moveToRightBlock = [this, blockId, rightId = right.blockId] (std::uint64_t clipId)
    {
        removeClipIdFromSequenceBlock (blockId, clipId);

        if (auto* clip = padClipById (clipId))
            clip->sequenceBlockId = rightId;

        addClipIdToSequenceBlock (rightId, clipId);
    };

    for (auto id : clipIds)
    {
        const auto* clip = findPadClip (id);

        if (clip == nullptr)
            continue;

        // With a split at 200, a clip starting at 200 or later goes over whole. One at 150 with
        // length 100 is cut into 150 to 200 and 200 to 250. One at 150 with length 50 ends on the
        // split and stays on the left.
        if (clip->timelineStartTick >= splitTick)
        {
            moveToRightBlock (id);
        }
        else if (splitTick - clip->timelineStartTick < clip->timelineLengthTicks)
        {
            std::uint64_t rightClipId = 0;

            // splitPadClip lists its right half under the old block, so that half still has to be
            // moved over. If it refuses, the clip stays whole in the left block. It also sorts,
            // which is why each round looks its clip up by id.
            if (splitPadClip (patterns, id, splitTick, rightClipId))
                moveToRightBlock (rightClipId);
        }
    }

    removeEmptySequenceBlocks();
    sortItems();
    incrementRevision();
    return true;
}

//==============================================================================
bool SequencerArrangement::ensureOwnLocalPhrase (const SequencerPatternEngine& patterns, std::uint64_t clipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = padClipById (clipId);

    if (clip == nullptr || clip->timelineLengthTicks <= 0 || clip->sourceStartTick < 0)
        return false;

    // The clip is already local, so the only question is whether others share its phrase. A sole
    // user returns true with no change and no new revision; otherwise the clip is switched to a
    // copy and the others keep the original.
    if (clip->isLocal())
    {
        const auto* shared = findLocalPadPhrase (clip->localPhraseId);

        if (shared == nullptr || shared->globalPadIndex != clip->globalPadIndex)
            return false;

        const auto users = std::count_if (PadClips.begin(), PadClips.end(),
                                          [id = clip->localPhraseId] (const PadClip& c)
                                          { return c.isLocal() && c.localPhraseId == id; });

        if (users <= 1)
            return true;

        // Copied before the push_back below, which may move the phrase that shared points to.
        auto own = *shared;
        own.localPhraseId = nextLocalPhraseId++;

        for (auto& event : own.events)
            event.eventId = nextLocalEventId++;

        sortPhraseEvents (own.events);
        clip->localPhraseId = own.localPhraseId;
        LocalPadPhrases.push_back (std::move (own));
        incrementRevision();
        return true;
    }

    // The clip still reads its pattern, so it is converted to a local one. A missing phrase, a
    // different pad or a start beyond the pattern refuses the conversion.
    const auto* phrase = patterns.findPadPhraseById (clip->sourcePatternId, clip->sourcePhraseId);
    const auto patternLength = patterns.patternLengthTicks (clip->sourcePatternId);

    if (phrase == nullptr || phrase->globalPadIndex != clip->globalPadIndex || patternLength <= 0 ||
        clip->sourceStartTick >= patternLength)
        return false;

    // One copy of the events: a clip that repeated its pattern does not get the repetitions written out.
    LocalPadPhrase own;
    own.localPhraseId = nextLocalPhraseId++;
    own.globalPadIndex = clip->globalPadIndex;
    own.probabilityPercent = phrase->probabilityPercent;
    // Long enough for the whole pattern and for the end of the clip's window. With pattern length
    // 96, sourceStartTick 48 and clip length 192 it is max (96, 240) = 240; a clip of length 48
    // from tick 0 still gets 96.
    own.coordinateLengthTicks = std::max (patternLength, clip->sourceStartTick + clip->timelineLengthTicks);
    own.originPatternId = clip->sourcePatternId;
    own.originPhraseId = clip->sourcePhraseId;
    own.events = phrase->events;

    for (auto& event : own.events)
        event.eventId = nextLocalEventId++;

    sortPhraseEvents (own.events);
    // sourcePatternId and sourcePhraseId stay set on the clip, so refreshSequenceBlocks can still
    // match it to its slot.
    clip->contentKind = PadClipContentKind::localPhrase;
    clip->localPhraseId = own.localPhraseId;
    LocalPadPhrases.push_back (std::move (own));
    incrementRevision();
    return true;
}

//==============================================================================
bool SequencerArrangement::refreshSequenceBlocks (const SequencerPatternEngine& patterns,
                                                  const SequencerSequenceEngine& sequences)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    bool changed = false;
    const auto blocks = SequenceBlocks;

    // Walks a copy and fetches the live block by id, because the body alters the blocks' clip
    // lists. Blocks with sequence number 0, such as the right half of a split, are passed over, as
    // are those whose sequence no longer exists.
    for (const auto& snapshot : blocks)
    {
        if (snapshot.sourceSequenceNumber == 0)
            continue;

        const auto* sequence = sequences.findSequence (snapshot.sourceSequenceNumber);

        if (sequence == nullptr || sequenceBlockById (snapshot.blockId) == nullptr)
            continue;

        const auto blockId = snapshot.blockId;
        const auto blockStart = sequenceBlockById (blockId)->timelineStartTick;
        const auto blockLength = sequenceBlockById (blockId)->timelineLengthTicks;
        const auto barTicks = sequence->barTicks();

        struct Produced
        {
            std::uint64_t patternId;
            std::uint64_t phraseId;
            std::uint8_t pad;
            Tick start;
        };

        // Records what the slots call for now; the clips of the block are checked against it at
        // the end.
        std::vector<Produced> produced;

        for (const auto& slot : sequence->patternSlots)
        {
            const auto* pattern = patterns.findPattern (slot.patternId);

            if (pattern == nullptr || patterns.patternLengthTicks (slot.patternId) <= 0 ||
                pattern->groupIndex != slot.groupIndex || slot.startTick >= blockLength)
                continue;

            // The pattern's length under this sequence's bar length, cut at the block's end. In a
            // block of 384 ticks, a slot at 288 with a pattern of 192 gives min (96, 192) = 96.
            const auto length = std::min (blockLength - slot.startTick, patternLengthTicks (pattern->bars, barTicks));

            if (length <= 0)
                continue;

            const auto clipStart = blockStart + slot.startTick;

            for (const auto& phrase : pattern->padPhrases)
            {
                if (! phraseCanPlay (phrase))
                    continue;

                // Noted before anything is created, so an existing clip is kept even when making a
                // local phrase for it fails.
                produced.push_back ({pattern->patternId, phrase.phraseId, phrase.globalPadIndex, clipStart});

                // Pattern, phrase, pad and start identify a clip. Length is left out so that a
                // resized pattern updates the clip and does not replace it. A clip that was moved
                // off its slot's tick matches nothing and is erased below.
                const auto matches = [&] (const PadClip& c)
                {
                    return c.sourcePatternId == pattern->patternId && c.sourcePhraseId == phrase.phraseId &&
                           c.globalPadIndex == phrase.globalPadIndex && c.timelineStartTick == clipStart;
                };

                PadClip* found = nullptr;

                for (auto id : sequenceBlockById (blockId)->padClipIds)
                    if (auto* c = padClipById (id); c != nullptr && matches (*c))
                    {
                        found = c;
                        break;
                    }

                if (found != nullptr)
                {
                    if (found->timelineLengthTicks != length)
                    {
                        found->timelineLengthTicks = length;
                        changed = true;
                    }

                    if (found->isLocal() && localPadPhraseById (found->localPhraseId) != nullptr)
                    {
                        // Other clips on the same phrase have to be split off before the resync,
                        // or they would change with it. This can add a phrase and so move the
                        // others in memory, hence the fresh lookup by id in the next call.
                        if (detachOtherUsersBeforeResync (found->clipId, phrase, pattern->patternId, length))
                            changed = true;

                        if (resyncLocalPhrase (*localPadPhraseById (found->localPhraseId), phrase, pattern->patternId,
                                               length))
                            changed = true;
                    }
                    else
                    {
                        // The clip reads its pattern directly, or its local phrase is missing, so
                        // it gets a new one. Its id is kept and looked up again after the
                        // creation, and a result of 0 leaves the phrase link as it was.
                        const auto foundId = found->clipId;
                        const auto localPhraseId = createLocalPhraseFromPadPhrase (phrase, pattern->patternId, length);

                        if (localPhraseId != 0)
                        {
                            auto* clip = padClipById (foundId);
                            clip->contentKind = PadClipContentKind::localPhrase;
                            clip->localPhraseId = localPhraseId;
                            clip->sourcePatternId = pattern->patternId;
                            clip->sourcePhraseId = phrase.phraseId;
                            clip->globalPadIndex = phrase.globalPadIndex;
                            changed = true;
                        }
                    }

                    continue;
                }

                // No clip stands for this slot and phrase yet, so a phrase is made first and then
                // a clip to play it. Without a phrase no clip is added.
                const auto localPhraseId = createLocalPhraseFromPadPhrase (phrase, pattern->patternId, length);

                if (localPhraseId == 0)
                    continue;

                PadClip clip;
                clip.clipId = nextPadClipId++;
                clip.sequenceBlockId = blockId;
                clip.globalPadIndex = phrase.globalPadIndex;
                clip.timelineStartTick = clipStart;
                clip.timelineLengthTicks = length;
                clip.sourceStartTick = 0;
                clip.contentKind = PadClipContentKind::localPhrase;
                clip.sourcePatternId = pattern->patternId;
                clip.sourcePhraseId = phrase.phraseId;
                clip.localPhraseId = localPhraseId;

                PadClips.push_back (clip);
                attachPadClipToLane (clip.clipId, clip.globalPadIndex);
                addClipIdToSequenceBlock (blockId, clip.clipId);
                changed = true;
            }
        }

        // Clips that no slot produces any more go; ids naming no clip stay listed.
        const auto listed = sequenceBlockById (blockId)->padClipIds;

        // Works on a copy of the list, since erasing a clip can change the block's own. Clips
        // added in the loop above are in it and match their entries in produced.
        for (auto id : listed)
        {
            const auto* clip = findPadClip (id);

            if (clip == nullptr)
                continue;

            const auto stillProduced =
                std::any_of (produced.begin(), produced.end(),
                             [clip] (const Produced& p)
                             {
                                 return p.patternId == clip->sourcePatternId && p.phraseId == clip->sourcePhraseId &&
                                        p.pad == clip->globalPadIndex && p.start == clip->timelineStartTick;
                             });

            if (! stillProduced)
            {
                erasePadClip (id);
                changed = true;
            }
        }
    }

    // A refresh that finds everything in line does not raise the revision, so it can be repeated
    // without signalling a change.
    if (! changed)
        return false;

    // Runs after all blocks are done, when it is settled which lanes and phrases still have users.
    removeEmptyPadLanes();
    pruneUnusedLocalPhrases();
    sortItems();
    incrementRevision();
    return true;
}

// Moves the other users of a clip's phrase to a copy with the old content, leaving the original to
// this clip for the resync that follows. If clips A and B share phrase 5 and the pattern has
// changed, B gets a new phrase with the old events and A keeps 5. The clip and its phrase must
// both exist, as neither lookup is checked.
bool SequencerArrangement::detachOtherUsersBeforeResync (std::uint64_t clipId, const PadPhrase& phrase,
                                                         std::uint64_t originPatternId, Tick coordinateLengthTicks)
{
    const auto localPhraseId = findPadClip (clipId)->localPhraseId;
    const auto isOtherUser = [clipId, localPhraseId] (const PadClip& c)
    { return c.clipId != clipId && c.isLocal() && c.localPhraseId == localPhraseId; };

    if (std::none_of (PadClips.begin(), PadClips.end(), isOtherUser))
        return false;

    // A dry run on a copy: only a phrase that would really change must be separated.
    auto trial = *findLocalPadPhrase (localPhraseId);
    const auto eventCounter = nextLocalEventId;
    const auto wouldChange = resyncLocalPhrase (trial, phrase, originPatternId, coordinateLengthTicks);
    // The trial may have advanced the counter. Its ids are thrown away with the copy, so the
    // counter goes back and the real resync can draw them again.
    nextLocalEventId = eventCounter;

    if (! wouldChange)
        return false;

    auto kept = *findLocalPadPhrase (localPhraseId);
    kept.localPhraseId = nextLocalPhraseId++;

    for (auto& event : kept.events)
        event.eventId = nextLocalEventId++;

    sortPhraseEvents (kept.events);

    // The shared id was captured by value, so the test still holds while the clips are being
    // switched over.
    for (auto& c : PadClips)
        if (isOtherUser (c))
            c.localPhraseId = kept.localPhraseId;

    LocalPadPhrases.push_back (std::move (kept));
    return true;
}

// Makes a local phrase equal to the pattern's and returns true only if something differed. Events
// that did not change keep their local ids, so references to them by id survive the resync. A
// phrase that cannot play or a length below 1 leaves the local phrase as it is.
bool SequencerArrangement::resyncLocalPhrase (LocalPadPhrase& local, const PadPhrase& phrase,
                                              std::uint64_t originPatternId, Tick coordinateLengthTicks)
{
    if (! phraseCanPlay (phrase) || coordinateLengthTicks < 1)
        return false;

    // Fresh ids are drawn from a tentative counter, committed only when the phrase really changes.
    auto nextEventId = nextLocalEventId;
    std::vector<bool> used (local.events.size(), false);
    std::vector<PhraseEvent> events;
    events.reserve (phrase.events.size());

    for (const auto& source : phrase.events)
    {
        auto event = source;
        // The pattern's own id is dropped; 0 marks an event for which no local match has been
        // found yet.
        event.eventId = 0;

        for (std::size_t i = 0; i < local.events.size(); ++i)
        {
            // Each local event is claimed once, so equal events pair up one to one. If the local
            // phrase holds two equal events with ids 7 and 8 and the pattern now has three, they
            // get 7, 8 and a fresh id.
            if (used[i] || ! sameEventValue (local.events[i], source))
                continue;

            used[i] = true;
            event.eventId = local.events[i].eventId;
            break;
        }

        if (event.eventId == 0)
            event.eventId = nextEventId++;

        events.push_back (event);
    }

    sortPhraseEvents (events);

    // Compares position by position, which is why the new events are sorted first. The
    // four-iterator form also catches a different number of events.
    const auto sameEvents =
        std::equal (events.begin(), events.end(), local.events.begin(), local.events.end(), sameEventValue);

    if (sameEvents && local.globalPadIndex == phrase.globalPadIndex &&
        local.probabilityPercent == phrase.probabilityPercent && local.coordinateLengthTicks == coordinateLengthTicks &&
        local.originPatternId == originPatternId && local.originPhraseId == phrase.phraseId)
        return false;

    // From here on the change is certain, so the drawn ids are committed together with the new
    // content.
    nextLocalEventId = nextEventId;
    local.globalPadIndex = phrase.globalPadIndex;
    local.probabilityPercent = phrase.probabilityPercent;
    local.coordinateLengthTicks = coordinateLengthTicks;
    local.originPatternId = originPatternId;
    local.originPhraseId = phrase.phraseId;
    local.events = std::move (events);
    return true;
}

} // namespace qo::sequencer
