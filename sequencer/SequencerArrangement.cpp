/*
 * Keeps the song timeline as vectors of clips, blocks, lanes and local phrases that refer to each
 * other by id. A pad clip's id is listed in the lane of its pad and, when it belongs to a block,
 * in that block too, so adding or erasing a clip has to update all of these. The editing methods
 * check their arguments, change the vectors, restore the order with sortItems and then step the
 * revision. Lookups return pointers into the vectors, which a later insertion, erasure or sort can
 * invalidate. Edits belong on the owner thread.
 */
#include "sequencer/SequencerArrangement.h"

#include "sequencer/ArrangementFinding.h"
#include "sequencer/FindById.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace qo::sequencer
{

namespace
{
    // Takes out every copy of the id, since a loaded list may hold it more than once.
    void removeAllOccurrences (std::vector<std::uint64_t>& ids, std::uint64_t id)
    {
        ids.erase (std::remove (ids.begin(), ids.end(), id), ids.end());
    }

    /** Start tick of every item by id; the first item wins when a damaged list repeats an id. */
    template <typename Item, typename IdOf>
    std::unordered_map<std::uint64_t, Tick> startTicksById (const std::vector<Item>& items, IdOf idOf)
    {
        std::unordered_map<std::uint64_t, Tick> starts;
        starts.reserve (items.size());

        // emplace leaves an existing entry alone, which is what makes the first item win.
        // sortItems calls this on sorted items, so for a repeated id that is the earliest start.
        for (const auto& item : items)
            starts.emplace (idOf (item), item.timelineStartTick);

        return starts;
    }

    /**
        Orders a list of ids by the referenced items' (start, id), falling back
        to the two ids when either names no item. That mixed rule is not a
        strict weak order once dangling ids are present (a loaded file may hold
        them), which std::sort is allowed to answer with a crash; such lists
        take a guarded insertion sort, which always stays in bounds and gives
        the stable sort's result whenever the order is consistent. Lists whose
        ids all resolve, the normal case, are stably sorted in n log n.
    */
    void sortIdsByStart (std::vector<std::uint64_t>& ids, const std::unordered_map<std::uint64_t, Tick>& starts)
    {
        // Holds the looked-up start beside the id, so that each id is searched once and not again
        // in every comparison.
        struct Key
        {
            std::uint64_t id;
            bool found;
            Tick start;
        };

        std::vector<Key> keys;
        keys.reserve (ids.size());
        bool allFound = true;

        for (auto id : ids)
        {
            const auto item = starts.find (id);
            const bool found = item != starts.end();
            allFound = allFound && found;
            keys.push_back ({id, found, found ? item->second : 0});
        }

        // With a dangling id this rule can run in a circle. Take id 1 at tick 100, id 3 at tick 50
        // and id 2 without an item: 1 comes before 2 and 2 before 3 by id, yet 3 comes before 1 by
        // start.
        const auto less = [] (const Key& a, const Key& b)
        {
            if (! a.found || ! b.found)
                return a.id < b.id;

            if (a.start != b.start)
                return a.start < b.start;

            return a.id < b.id;
        };

        if (allFound)
        {
            std::stable_sort (keys.begin(), keys.end(), less);
        }
        else
        {
            // The test for j > 0 keeps the walk inside the vector whatever the comparison answers.
            // The list 1, 2, 3 of the example above stays as it is: 3 is not less than the
            // dangling 2, so the walk stops before it is compared with 1.
            for (std::size_t i = 1; i < keys.size(); ++i)
            {
                const auto key = keys[i];
                auto j = i;

                while (j > 0 && less (key, keys[j - 1]))
                {
                    keys[j] = keys[j - 1];
                    --j;
                }

                keys[j] = key;
            }
        }

        // Writes the ids back one for one: dangling and repeated ids change place but are not
        // dropped.
        for (std::size_t i = 0; i < keys.size(); ++i)
            ids[i] = keys[i].id;
    }

    const auto padClipIdOf = [] (const PadClip& clip) { return clip.clipId; };
    const auto blockIdOf = [] (const SequenceBlock& block) { return block.blockId; };
    const auto localPhraseIdOf = [] (const LocalPadPhrase& phrase) { return phrase.localPhraseId; };
    const auto audioClipIdOf = [] (const AudioClip& clip) { return clip.audioClipId; };
} // namespace

//==============================================================================
void SequencerArrangement::clear()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto allEmpty = PadLanes.empty() && PadClips.empty() && SequenceBlocks.empty() && LocalPadPhrases.empty() &&
                          AudioAssets.empty() && AudioLanes.empty() && AudioClips.empty() && MidiClips.empty();

    // Clearing what is already empty and on the default grid is no change, so the revision stays.
    // When there is something to clear, the counters for new ids still run on, so the clear does
    // not cause an old id to be handed out again.
    if (allEmpty && SongTimelineGrid == static_cast<std::uint32_t> (defaultSongGrid))
        return;

    PadLanes.clear();
    PadClips.clear();
    SequenceBlocks.clear();
    LocalPadPhrases.clear();
    AudioAssets.clear();
    AudioLanes.clear();
    AudioClips.clear();
    MidiClips.clear();
    SongTimelineGrid = static_cast<std::uint32_t> (defaultSongGrid);
    incrementRevision();
}

int SequencerArrangement::songTimelineGrid() const noexcept
{
    return static_cast<int> (SongTimelineGrid);
}

bool SequencerArrangement::setSongTimelineGrid (int grid)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidSongGrid (grid))
        return false;

    // The result tells whether the grid is valid, not whether it changed: setting the current grid
    // again returns true and leaves the revision alone.
    if (static_cast<int> (SongTimelineGrid) != grid)
    {
        SongTimelineGrid = static_cast<std::uint32_t> (grid);
        incrementRevision();
    }

    return true;
}

std::uint64_t SequencerArrangement::revision() const noexcept
{
    return revisionNumber;
}

//==============================================================================
const PadClip* SequencerArrangement::findPadClip (std::uint64_t clipId) const noexcept
{
    // Id 0 means no clip, so it is answered without a search, even if a damaged list held an item
    // with that id.
    return clipId == 0 ? nullptr : findById (PadClips, clipId, padClipIdOf);
}

const SequenceBlock* SequencerArrangement::findSequenceBlock (std::uint64_t blockId) const noexcept
{
    return blockId == 0 ? nullptr : findById (SequenceBlocks, blockId, blockIdOf);
}

const LocalPadPhrase* SequencerArrangement::findLocalPadPhrase (std::uint64_t localPhraseId) const noexcept
{
    return localPhraseId == 0 ? nullptr : findById (LocalPadPhrases, localPhraseId, localPhraseIdOf);
}

PadClip* SequencerArrangement::padClipById (std::uint64_t clipId) noexcept
{
    // Reuses the const lookup. Casting the const away is allowed because this method is not const,
    // so the clips it reaches can be modified.
    return const_cast<PadClip*> (findPadClip (clipId));
}

SequenceBlock* SequencerArrangement::sequenceBlockById (std::uint64_t blockId) noexcept
{
    return const_cast<SequenceBlock*> (findSequenceBlock (blockId));
}

LocalPadPhrase* SequencerArrangement::localPadPhraseById (std::uint64_t localPhraseId) noexcept
{
    return const_cast<LocalPadPhrase*> (findLocalPadPhrase (localPhraseId));
}

int SequencerArrangement::padClipCount() const noexcept
{
    return static_cast<int> (PadClips.size());
}

const PadClip* SequencerArrangement::padClipAt (int index) const noexcept
{
    // The index counts in the current sort order, so the same index can name another clip after an
    // edit.
    if (index < 0 || index >= padClipCount())
        return nullptr;

    return &PadClips[static_cast<std::size_t> (index)];
}

int SequencerArrangement::sequenceBlockCount() const noexcept
{
    return static_cast<int> (SequenceBlocks.size());
}

const SequenceBlock* SequencerArrangement::sequenceBlockAt (int index) const noexcept
{
    if (index < 0 || index >= sequenceBlockCount())
        return nullptr;

    return &SequenceBlocks[static_cast<std::size_t> (index)];
}

int SequencerArrangement::padClipEventCount (const SequencerPatternEngine& patterns, std::uint64_t clipId) const
{
    // A clip for which no events are found counts as 0, the same answer as for an empty list.
    const auto* events = finding::eventsPlayedBy (*this, patterns, clipId);
    return events != nullptr ? static_cast<int> (events->size()) : 0;
}

bool SequencerArrangement::padClipEventAt (const SequencerPatternEngine& patterns, std::uint64_t clipId, int index,
                                           PhraseEvent& event) const
{
    const auto* events = finding::eventsPlayedBy (*this, patterns, clipId);

    // On failure the caller's event is left untouched. On success it receives a copy, which later
    // edits do not reach.
    if (events == nullptr || index < 0 || index >= static_cast<int> (events->size()))
        return false;

    event = (*events)[static_cast<std::size_t> (index)];
    return true;
}

//==============================================================================
std::uint64_t SequencerArrangement::placeSequence (const SequencerPatternEngine& patterns,
                                                   const SequencerSequenceEngine& sequences, int sequenceNumber,
                                                   Tick startTick)
{
    // Places a sequence as one block of local clips. Each playable phrase is copied into a local
    // phrase of its own, so later edits of the pattern do not reach the copied events;
    // placePattern links to the pattern instead. Returns the new block's id, or 0 when nothing was
    // placed.
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* sequence = sequences.findSequence (sequenceNumber);

    if (sequence == nullptr)
        return 0;

    const auto sequenceLength = sequences.sequenceLengthTicks (patterns, sequenceNumber);

    if (sequenceLength <= 0 || startTick < 0 || sequence->patternSlots.empty())
        return 0;

    // Counted before any id is taken: a sequence whose slots lead to no playable phrase returns 0
    // with the arrangement, its counters and its revision unchanged.
    int usablePhrases = 0;

    for (const auto& slot : sequence->patternSlots)
        if (const auto* pattern = patterns.findPattern (slot.patternId);
            pattern != nullptr && pattern->groupIndex == slot.groupIndex)
            usablePhrases += static_cast<int> (
                std::count_if (pattern->padPhrases.begin(), pattern->padPhrases.end(), phraseCanPlay));

    if (usablePhrases == 0)
        return 0;

    SequenceBlock block;
    block.blockId = nextSequenceBlockId++;
    block.sourceSequenceNumber = sequence->sequenceNumber;
    block.timelineStartTick = startTick;
    block.timelineLengthTicks = sequenceLength;

    // The pattern's bars count in the sequence's bar length, whatever its own signature.
    const auto barTicks = sequence->barTicks();

    for (const auto& slot : sequence->patternSlots)
    {
        // A slot whose pattern is gone, has no length or belongs to another group is passed over,
        // and the remaining slots are still placed.
        const auto* pattern = patterns.findPattern (slot.patternId);

        if (pattern == nullptr || pattern->groupIndex != slot.groupIndex ||
            patterns.patternLengthTicks (slot.patternId) <= 0)
            continue;

        // The block names one source pattern only, that of the first slot to pass the checks
        // above. Each clip records its own.
        if (block.sourcePatternId == 0)
            block.sourcePatternId = pattern->patternId;

        // Cuts a pattern off at the end of the sequence: with a sequence length of 768, a slot at
        // 384 and a pattern of 768 ticks, min (384, 768) leaves 384. A slot that starts at or past
        // the end leaves nothing and is skipped below.
        const auto length = std::min (sequenceLength - slot.startTick, patternLengthTicks (pattern->bars, barTicks));

        if (length <= 0)
            continue;

        for (const auto& phrase : pattern->padPhrases)
        {
            if (! phraseCanPlay (phrase))
                continue;

            // The cut length becomes the span of the local phrase, but its events are copied
            // whole, including those that start beyond that span.
            const auto localPhraseId = createLocalPhraseFromPadPhrase (phrase, pattern->patternId, length);

            if (localPhraseId == 0)
                continue;

            PadClip clip;
            clip.clipId = nextPadClipId++;
            clip.sequenceBlockId = block.blockId;
            clip.globalPadIndex = phrase.globalPadIndex;
            // Slot starts count from the start of the sequence, clip starts from the start of the
            // song: a slot at 384 in a sequence placed at 768 puts its clips at 1152.
            clip.timelineStartTick = startTick + slot.startTick;
            clip.timelineLengthTicks = length;
            clip.sourceStartTick = 0;
            clip.contentKind = PadClipContentKind::localPhrase;
            clip.sourcePatternId = pattern->patternId;
            clip.sourcePhraseId = phrase.phraseId;
            clip.localPhraseId = localPhraseId;

            // The clip, the block's list and the lane's list must agree, because erasePadClip
            // later finds the lists through the clip's pad and block id.
            PadClips.push_back (clip);
            block.padClipIds.push_back (clip.clipId);
            attachPadClipToLane (clip.clipId, clip.globalPadIndex);
        }
    }

    // push_back stores a copy, so the block goes in only now that its list of clip ids is
    // complete. After the sort it may stand anywhere in the vector, which is why the id is
    // returned from the local block.
    SequenceBlocks.push_back (block);
    sortItems();
    incrementRevision();
    return block.blockId;
}

// Places one linked clip for each playable phrase, all with the same start and length and outside
// any block. No events are copied: the clips name the pattern and the phrase by id. The length
// asked for only has to be positive and may differ from the pattern's own. Returns the id of the
// first clip made, or 0 when the placement is refused.
std::uint64_t SequencerArrangement::placePattern (const SequencerPatternEngine& patterns, std::uint64_t patternId,
                                                  Tick startTick, Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = patterns.findPattern (patternId);

    if (pattern == nullptr || patterns.patternLengthTicks (patternId) <= 0 || startTick < 0 || lengthTicks <= 0)
        return 0;

    // Checked before the loop, so that a pattern with nothing to play uses up no ids and leaves
    // the revision alone.
    if (std::none_of (pattern->padPhrases.begin(), pattern->padPhrases.end(), phraseCanPlay))
        return 0;

    std::uint64_t firstClipId = 0;

    for (const auto& phrase : pattern->padPhrases)
    {
        if (! phraseCanPlay (phrase))
            continue;

        PadClip clip;
        clip.clipId = nextPadClipId++;
        clip.globalPadIndex = phrase.globalPadIndex;
        clip.timelineStartTick = startTick;
        clip.timelineLengthTicks = lengthTicks;
        clip.contentKind = PadClipContentKind::linkedPatternPhrase;
        clip.sourcePatternId = patternId;
        clip.sourcePhraseId = phrase.phraseId;

        PadClips.push_back (clip);
        attachPadClipToLane (clip.clipId, clip.globalPadIndex);

        // Only the first id goes back to the caller. The other clips share its pattern id and
        // start tick, by which removePatternPlacement can find them together.
        if (firstClipId == 0)
            firstClipId = clip.clipId;
    }

    sortItems();
    incrementRevision();
    return firstClipId;
}

//==============================================================================
bool SequencerArrangement::movePadClip (std::uint64_t clipId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = padClipById (clipId);

    if (clip == nullptr || startTick < 0)
        return false;

    // Only the start changes. A clip in a block stays in that block's list, and the block's own
    // start and length do not follow it.
    clip->timelineStartTick = startTick;
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::moveSequenceBlock (std::uint64_t blockId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* block = sequenceBlockById (blockId);

    if (block == nullptr || startTick < 0)
        return false;

    // The block and its clips shift by the same distance, so they keep their places relative to
    // each other: moving a block from 384 to 1152 gives a delta of 768, and its clip at 480 goes
    // to 1248.
    const auto delta = startTick - block->timelineStartTick;
    block->timelineStartTick = startTick;

    // A loaded list may name a clip twice; it must still move only once.
    std::vector<std::uint64_t> moved;

    for (auto id : block->padClipIds)
    {
        auto* clip = padClipById (id);

        if (clip == nullptr || std::find (moved.begin(), moved.end(), id) != moved.end())
            continue;

        clip->timelineStartTick += delta;
        moved.push_back (id);
    }

    // Sorting has to wait for the end of the loop, because it reorders both PadClips and the id
    // list the loop walks.
    sortItems();
    incrementRevision();
    return true;
}

// Trims or extends a clip within its content. The content bounds say where the whole content would
// lie on the timeline, and the clip's offset into it follows from them: with content at 384..1152,
// new bounds of 480..960 give a length of 480 and a source start of 96.
bool SequencerArrangement::setPadClipBounds (std::uint64_t clipId, Tick startTick, Tick endTick, Tick contentStartTick,
                                             Tick contentEndTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = padClipById (clipId);

    if (clip == nullptr || startTick < 0 || startTick >= endTick || contentStartTick >= contentEndTick)
        return false;

    // Unchanged bounds return false just as refused ones do, so true means that the clip was
    // really changed.
    if (startTick == clip->timelineStartTick && endTick - startTick == clip->timelineLengthTicks)
        return false;

    if (startTick < contentStartTick || endTick > contentEndTick)
        return false;

    clip->timelineStartTick = startTick;
    clip->timelineLengthTicks = endTick - startTick;
    clip->sourceStartTick = startTick - contentStartTick;
    sortItems();
    incrementRevision();
    return true;
}

// Changes only the block's own frame. Its clips keep their starts and lengths, whereas
// moveSequenceBlock shifts them along.
bool SequencerArrangement::setSequenceBlockBounds (std::uint64_t blockId, Tick startTick, Tick endTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* block = sequenceBlockById (blockId);

    if (block == nullptr || startTick < 0 || startTick >= endTick)
        return false;

    if (startTick == block->timelineStartTick && endTick - startTick == block->timelineLengthTicks)
        return false;

    block->timelineStartTick = startTick;
    block->timelineLengthTicks = endTick - startTick;
    sortItems();
    incrementRevision();
    return true;
}

//==============================================================================
std::uint64_t SequencerArrangement::duplicatePadClip (std::uint64_t clipId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* source = findPadClip (clipId);

    if (source == nullptr || startTick < 0)
        return 0;

    // Copied by value before the push_back below, which may move the vector's contents and leave
    // source dangling. The copy of a local clip names the same local phrase as its source, so both
    // play the same events.
    auto copy = *source;
    copy.clipId = nextPadClipId++;
    // The copy stands alone even when its source is part of a block, since no block lists the new
    // id.
    copy.sequenceBlockId = 0;
    copy.timelineStartTick = startTick;

    PadClips.push_back (copy);
    attachPadClipToLane (copy.clipId, copy.globalPadIndex);
    sortItems();
    incrementRevision();
    return copy.clipId;
}

// Copies a block with all its clips or not at all. The copies are collected and validated outside
// PadClips and are added only once each of them has passed. A failure returns false with
// newBlockId at 0 and leaves the items and the revision as they were; only the ids already taken
// stay used.
bool SequencerArrangement::duplicateSequenceBlock (const SequencerPatternEngine& patterns, std::uint64_t blockId,
                                                   Tick startTick, std::uint64_t& newBlockId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    newBlockId = 0;
    const auto* source = findSequenceBlock (blockId);

    if (source == nullptr || startTick < 0)
        return false;

    SequenceBlock block;
    block.blockId = nextSequenceBlockId++;
    block.sourceSequenceNumber = source->sourceSequenceNumber;
    block.sourcePatternId = source->sourcePatternId;
    block.timelineStartTick = startTick;
    block.timelineLengthTicks = source->timelineLengthTicks;

    const auto delta = startTick - source->timelineStartTick;
    std::vector<PadClip> copies;

    for (auto id : source->padClipIds)
    {
        const auto* clip = findPadClip (id);

        // One dangling id refuses the whole copy, while moveSequenceBlock merely skips such an id.
        if (clip == nullptr)
            return false;

        auto copy = *clip;
        copy.clipId = nextPadClipId++;
        copy.sequenceBlockId = block.blockId;
        copy.timelineStartTick = clip->timelineStartTick + delta;

        if (! validatePadClip (patterns, copy))
            return false;

        copies.push_back (copy);
        block.padClipIds.push_back (copy.clipId);
    }

    // Nothing can fail from here on. The pointers into the vectors are no longer needed either,
    // which matters because each push_back may move the contents.
    for (const auto& copy : copies)
    {
        PadClips.push_back (copy);
        attachPadClipToLane (copy.clipId, copy.globalPadIndex);
    }

    SequenceBlocks.push_back (block);
    newBlockId = block.blockId;
    sortItems();
    incrementRevision();
    return true;
}

//==============================================================================
bool SequencerArrangement::removePadClip (std::uint64_t clipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (findPadClip (clipId) == nullptr)
        return false;

    // The order counts: lanes and local phrases can only be recognised as unused once the clip is
    // gone. A block left without clips stays here; removePadClipAndEmptyBlocks is the variant that
    // drops it.
    erasePadClip (clipId);
    removeEmptyPadLanes();
    pruneUnusedLocalPhrases();
    sortItems();
    incrementRevision();
    return true;
}

// Works like removePadClip but also drops blocks without clips. That covers every empty block in
// the arrangement, not just the one that held this clip.
bool SequencerArrangement::removePadClipAndEmptyBlocks (std::uint64_t clipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (findPadClip (clipId) == nullptr)
        return false;

    erasePadClip (clipId);
    removeEmptySequenceBlocks();
    pruneUnusedLocalPhrases();
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::removeSequenceBlock (std::uint64_t blockId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* block = findSequenceBlock (blockId);

    if (block == nullptr)
        return false;

    // A copy of the list, because erasePadClip takes ids out of the block's own list while the
    // loop runs.
    const auto clipIds = block->padClipIds;

    for (auto id : clipIds)
        erasePadClip (id);

    SequenceBlocks.erase (std::remove_if (SequenceBlocks.begin(), SequenceBlocks.end(),
                                          [blockId] (const SequenceBlock& b) { return b.blockId == blockId; }),
                          SequenceBlocks.end());
    // Drops other blocks that lost their last clip as well, and with them the pad lanes left
    // empty.
    removeEmptySequenceBlocks();
    pruneUnusedLocalPhrases();
    sortItems();
    incrementRevision();
    return true;
}

// Removes the clips of one placement, recognised by their pattern and start tick. With a block id
// the search stays inside that block. With 0 it covers only clips outside any block, so a block's
// clips of the same pattern and start are kept. Returns false when nothing matches.
bool SequencerArrangement::removePatternPlacement (std::uint64_t blockId, std::uint64_t patternId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (patternId == 0)
        return false;

    const auto placedHere = [patternId, startTick] (const PadClip& clip)
    { return clip.sourcePatternId == patternId && clip.timelineStartTick == startTick; };

    // The ids are collected first and erased afterwards, since erasing during the search would
    // change the very lists being walked.
    std::vector<std::uint64_t> doomed;

    if (blockId != 0)
    {
        if (const auto* block = findSequenceBlock (blockId))
            for (auto id : block->padClipIds)
                if (const auto* clip = findPadClip (id); clip != nullptr && placedHere (*clip))
                    doomed.push_back (id);
    }
    else
    {
        for (const auto& clip : PadClips)
            if (clip.sequenceBlockId == 0 && placedHere (clip))
                doomed.push_back (clip.clipId);
    }

    if (doomed.empty())
        return false;

    for (auto id : doomed)
        erasePadClip (id);

    removeEmptyPadLanes();
    pruneUnusedLocalPhrases();
    sortItems();
    incrementRevision();
    return true;
}

// Removes the clips that play the pattern through a link, for instance when the pattern itself
// goes away. Local clips stay even when they came from this pattern, because they play their own
// copy of the events.
bool SequencerArrangement::removeLinkedClipsOfPattern (std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    std::vector<std::uint64_t> doomed;

    for (const auto& clip : PadClips)
        if (! clip.isLocal() && clip.sourcePatternId == patternId)
            doomed.push_back (clip.clipId);

    if (doomed.empty())
        return false;

    for (auto id : doomed)
        erasePadClip (id);

    removeEmptySequenceBlocks();
    pruneUnusedLocalPhrases();
    sortItems();
    incrementRevision();
    return true;
}

//==============================================================================
bool SequencerArrangement::validatePadClip (const SequencerPatternEngine& patterns, const PadClip& clip) const
{
    return finding::padClipIsValid (*this, patterns, clip);
}

bool SequencerArrangement::validateSequenceBlock (const SequencerPatternEngine& patterns, std::uint64_t blockId) const
{
    return finding::sequenceBlockIsValid (*this, patterns, blockId);
}

//==============================================================================
void SequencerArrangement::sortItems()
{
    // Makes a comparison for any item type with a timeline start. The id breaks ties, so items
    // that start together come out in the same order however they were inserted.
    const auto byStartThen = [] (auto idOf)
    {
        return [idOf] (const auto& a, const auto& b)
        {
            if (a.timelineStartTick != b.timelineStartTick)
                return a.timelineStartTick < b.timelineStartTick;

            return idOf (a) < idOf (b);
        };
    };

    // From here on, pointers and indices taken before the call may lead to other items, since
    // sorting moves the items themselves.
    std::sort (PadClips.begin(), PadClips.end(), byStartThen (padClipIdOf));
    std::sort (SequenceBlocks.begin(), SequenceBlocks.end(), byStartThen (blockIdOf));
    std::sort (PadLanes.begin(), PadLanes.end(),
               [] (const PadLane& a, const PadLane& b)
               {
                   if (a.globalPadIndex != b.globalPadIndex)
                       return a.globalPadIndex < b.globalPadIndex;

                   return a.laneId < b.laneId;
               });
    std::sort (AudioClips.begin(), AudioClips.end(), byStartThen (audioClipIdOf));
    std::sort (AudioLanes.begin(), AudioLanes.end(),
               [] (const AudioLane& a, const AudioLane& b) { return a.audioLaneId < b.audioLaneId; });
    std::sort (MidiClips.begin(), MidiClips.end(), byStartThen ([] (const MidiClip& clip) { return clip.midiClipId; }));

    // Built after PadClips is sorted and shared by lanes and blocks, which both list pad clip ids.
    // The lists are ordered by the clips' current starts, so a moved clip changes its place in
    // them too.
    const auto padClipStarts = startTicksById (PadClips, padClipIdOf);

    for (auto& lane : PadLanes)
        sortIdsByStart (lane.clipIds, padClipStarts);

    for (auto& block : SequenceBlocks)
        sortIdsByStart (block.padClipIds, padClipStarts);

    const auto audioClipStarts = startTicksById (AudioClips, audioClipIdOf);

    for (auto& lane : AudioLanes)
        sortIdsByStart (lane.audioClipIds, audioClipStarts);

    for (auto& clip : MidiClips)
        std::sort (clip.notes.begin(), clip.notes.end(),
                   [] (const MidiNote& a, const MidiNote& b)
                   {
                       if (a.startTick != b.startTick)
                           return a.startTick < b.startTick;

                       return a.noteId < b.noteId;
                   });
}

void SequencerArrangement::incrementRevision() noexcept
{
    ++revisionNumber;
}

//==============================================================================
std::uint64_t SequencerArrangement::createLocalPhraseFromPadPhrase (const PadPhrase& phrase,
                                                                    std::uint64_t originPatternId,
                                                                    Tick coordinateLengthTicks)
{
    // Copies a phrase into a local one with ids of its own and returns the new id, or 0 without
    // taking any id when the phrase cannot play or the length is not positive. Sorting the
    // arrangement and stepping the revision are left to the caller.
    if (! phraseCanPlay (phrase) || coordinateLengthTicks <= 0)
        return 0;

    LocalPadPhrase local;
    local.localPhraseId = nextLocalPhraseId++;
    local.globalPadIndex = phrase.globalPadIndex;
    local.probabilityPercent = phrase.probabilityPercent;
    local.coordinateLengthTicks = coordinateLengthTicks;
    local.originPatternId = originPatternId;
    local.originPhraseId = phrase.phraseId;
    local.events = phrase.events;

    // New ids rise in the order the events are stored, so events with equal starts keep that order
    // in the sort below, where the id breaks the tie.
    for (auto& event : local.events)
        event.eventId = nextLocalEventId++;

    sortPhraseEvents (local.events);
    // The phrase is moved from here, so its id is read back from the stored one.
    LocalPadPhrases.push_back (std::move (local));
    return LocalPadPhrases.back().localPhraseId;
}

// Lists the clip in the lane of its pad and makes the lane when the pad has none yet. An invalid
// pad gets no lane, and an id already listed is not added again. New entries go to the end, so the
// caller sorts afterwards.
void SequencerArrangement::attachPadClipToLane (std::uint64_t clipId, int globalPadIndex)
{
    if (! isValidGlobalPadIndex (globalPadIndex))
        return;

    auto lane = std::find_if (PadLanes.begin(), PadLanes.end(),
                              [globalPadIndex] (const PadLane& l) { return l.globalPadIndex == globalPadIndex; });

    if (lane == PadLanes.end())
    {
        PadLane newLane;
        newLane.laneId = nextPadLaneId++;
        newLane.globalPadIndex = static_cast<std::uint8_t> (globalPadIndex);
        PadLanes.push_back (newLane);
        // push_back may have moved the lanes, which makes the old iterator invalid, so it is taken
        // anew.
        lane = std::prev (PadLanes.end());
    }

    if (std::find (lane->clipIds.begin(), lane->clipIds.end(), clipId) == lane->clipIds.end())
        lane->clipIds.push_back (clipId);
}

// Updates only the block's side of the link; the clip's own sequenceBlockId is not touched. An
// unknown block or an id already listed changes nothing.
void SequencerArrangement::addClipIdToSequenceBlock (std::uint64_t blockId, std::uint64_t clipId)
{
    auto* block = sequenceBlockById (blockId);

    if (block != nullptr &&
        std::find (block->padClipIds.begin(), block->padClipIds.end(), clipId) == block->padClipIds.end())
        block->padClipIds.push_back (clipId);
}

void SequencerArrangement::removeClipIdFromSequenceBlock (std::uint64_t blockId, std::uint64_t clipId)
{
    if (auto* block = sequenceBlockById (blockId))
        removeAllOccurrences (block->padClipIds, clipId);
}

// Erases one clip and its id from the lane and the block it belongs to. Emptied lanes and blocks,
// unused local phrases, sorting and the revision are left to the caller, so that several clips can
// go in a single edit. An unknown id does nothing.
void SequencerArrangement::erasePadClip (std::uint64_t clipId)
{
    const auto clip =
        std::find_if (PadClips.begin(), PadClips.end(), [clipId] (const PadClip& c) { return c.clipId == clipId; });

    if (clip == PadClips.end())
        return;

    const auto lane =
        std::find_if (PadLanes.begin(), PadLanes.end(),
                      [pad = clip->globalPadIndex] (const PadLane& l) { return l.globalPadIndex == pad; });

    if (lane != PadLanes.end())
        removeAllOccurrences (lane->clipIds, clipId);

    if (clip->sequenceBlockId != 0)
        removeClipIdFromSequenceBlock (clip->sequenceBlockId, clipId);

    // Comes last because the lane and the block above are found through the clip's own fields.
    PadClips.erase (clip);
}

void SequencerArrangement::removeEmptyPadLanes()
{
    PadLanes.erase (
        std::remove_if (PadLanes.begin(), PadLanes.end(), [] (const PadLane& lane) { return lane.clipIds.empty(); }),
        PadLanes.end());
}

// Clears the empty pad lanes as well, so callers of this need no call of their own to
// removeEmptyPadLanes.
void SequencerArrangement::removeEmptySequenceBlocks()
{
    removeEmptyPadLanes();
    SequenceBlocks.erase (std::remove_if (SequenceBlocks.begin(), SequenceBlocks.end(),
                                          [] (const SequenceBlock& block) { return block.padClipIds.empty(); }),
                          SequenceBlocks.end());
}

// Keeps a local phrase for as long as some local clip names it. Duplicated clips share a phrase,
// so it cannot simply go with the first clip erased. Run this after the clips are erased, or their
// phrases still count as used.
void SequencerArrangement::pruneUnusedLocalPhrases()
{
    std::unordered_set<std::uint64_t> used;
    used.reserve (PadClips.size());

    for (const auto& clip : PadClips)
        if (clip.isLocal())
            used.insert (clip.localPhraseId);

    const auto unused = [&used] (const LocalPadPhrase& phrase) { return used.count (phrase.localPhraseId) == 0; };

    LocalPadPhrases.erase (std::remove_if (LocalPadPhrases.begin(), LocalPadPhrases.end(), unused),
                           LocalPadPhrases.end());
}

} // namespace qo::sequencer
