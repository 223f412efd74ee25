/*
 * Answers look-ups by id from three sorted indexes, one each for pad clips, sequence blocks and
 * local phrases. Building fills them with ids and pointers into the arrangement's own lists, and
 * the find methods then search them by halving. The pointers are borrowed, so after an edit to
 * those lists the indexes must be rebuilt before the next look-up.
 */
#include "sequencer/ArrangementLookup.h"

#include "sequencer/ArrangementFinding.h"
#include "sequencer/SequencerArrangement.h"

#include <algorithm>

namespace qo::sequencer
{

namespace
{
    /** (id, item) in id order; equal ids in list order (their addresses), so the first of them is found first. */
    template <typename Item, typename IdOf>
    void indexById (std::vector<std::pair<std::uint64_t, const Item*>>& index, const std::vector<Item>& items,
                    IdOf idOf)
    {
        index.clear();
        index.reserve (items.size());

        // Stores the item's address, not a copy, so the list must not reallocate while the index
        // is in use.
        for (const auto& item : items)
            index.emplace_back (idOf (item), &item);

        std::sort (index.begin(), index.end());
    }
} // namespace

ArrangementLookup::ArrangementLookup (const SequencerArrangement& arrangement)
{
    rebuild (arrangement);
}

void ArrangementLookup::rebuild (const SequencerArrangement& arrangement)
{
    indexById (padClips, arrangement.padClips(), [] (const PadClip& clip) { return clip.clipId; });
    indexById (sequenceBlocks, arrangement.sequenceBlocks(), [] (const SequenceBlock& block) { return block.blockId; });
    indexById (localPhrases, arrangement.localPadPhrases(),
               [] (const LocalPadPhrase& phrase) { return phrase.localPhraseId; });
}

template <typename Item> const Item* ArrangementLookup::find (const IdIndex<Item>& index, std::uint64_t id) noexcept
{
    // Id 0 stands for "none", so an item stored with id 0 is not found either.
    if (id == 0)
        return nullptr;

    // Lands on the first entry whose id is not below the wanted one. With ids 3, 7, 7, 9, asking
    // for 7 gives the first 7; asking for 5 stops there too, and the comparison below turns that
    // into null.
    const auto found = std::lower_bound (index.begin(), index.end(), id,
                                         [] (const auto& entry, std::uint64_t wanted) { return entry.first < wanted; });
    return found != index.end() && found->first == id ? found->second : nullptr;
}

const PadClip* ArrangementLookup::findPadClip (std::uint64_t clipId) const noexcept
{
    return find (padClips, clipId);
}

const SequenceBlock* ArrangementLookup::findSequenceBlock (std::uint64_t blockId) const noexcept
{
    return find (sequenceBlocks, blockId);
}

const LocalPadPhrase* ArrangementLookup::findLocalPadPhrase (std::uint64_t localPhraseId) const noexcept
{
    return find (localPhrases, localPhraseId);
}

const std::vector<PhraseEvent>* ArrangementLookup::eventsPlayedBy (const SequencerPatternEngine& patterns,
                                                                   std::uint64_t clipId) const noexcept
{
    // Passes itself as the finder, so the shared rule runs on the indexes.
    return finding::eventsPlayedBy (*this, patterns, clipId);
}

bool ArrangementLookup::validateSequenceBlock (const SequencerPatternEngine& patterns, std::uint64_t blockId) const
{
    return finding::sequenceBlockIsValid (*this, patterns, blockId);
}

} // namespace qo::sequencer
