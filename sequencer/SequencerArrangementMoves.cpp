/*
 * Applies a list of moves to pad clips, sequence blocks, audio clips and MIDI clips in one go. It
 * first builds an index from id to position for each kind, so that a move costs a hash lookup and
 * not a scan, then applies the moves in list order. Moves that cannot be applied are skipped
 * without stopping the rest. Sorting and raising the revision happen once at the end, and only if
 * something was applied.
 */
#include "sequencer/CheckedTicks.h"
#include "sequencer/SequencerArrangement.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// The batch move of the song timeline: a release that moves a big selection. Message thread
// only, like the rest of the class.
namespace qo::sequencer
{

namespace
{
    /** Index of the first item with each id, as the single lookups answer a repeated id. */
    template <typename Item, typename IdOf>
    std::unordered_map<std::uint64_t, std::size_t> indexById (const std::vector<Item>& items, IdOf idOf)
    {
        std::unordered_map<std::uint64_t, std::size_t> index;
        index.reserve (items.size());

        // emplace does not overwrite, so the first item with a repeated id wins.
        for (std::size_t i = 0; i < items.size(); ++i)
            index.emplace (idOf (items[i]), i);

        return index;
    }

    template <typename Item>
    Item* lookUp (std::vector<Item>& items, const std::unordered_map<std::uint64_t, std::size_t>& index,
                  std::uint64_t id) noexcept
    {
        // Id 0 means "none" and finds nothing, even if an item carrying it was indexed.
        if (id == 0)
            return nullptr;

        const auto found = index.find (id);
        return found == index.end() ? nullptr : &items[found->second];
    }

    // Only the success of the addition matters; the sum itself is dropped.
    bool moveEndFits (Tick start, Tick length) noexcept
    {
        Tick end = 0;
        return checkedAdd (start, length, end);
    }
} // namespace

// Returns how many moves were applied. List order counts: with a block at 100 holding a clip at
// 120, moving the block to 140 and then the clip to 130 leaves the clip at 130, while the reverse
// order leaves it at 170.
int SequencerArrangement::moveItems (const std::vector<ArrangementItemMove>& moves)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    using Kind = ArrangementItemMove::Kind;

    // No item is added or erased below, so the indexes stay valid until the sort.
    const auto padClipIndex = indexById (PadClips, [] (const PadClip& clip) { return clip.clipId; });
    const auto blockIndex = indexById (SequenceBlocks, [] (const SequenceBlock& block) { return block.blockId; });
    const auto audioClipIndex = indexById (AudioClips, [] (const AudioClip& clip) { return clip.audioClipId; });
    const auto midiClipIndex = indexById (MidiClips, [] (const MidiClip& clip) { return clip.midiClipId; });
    auto applied = 0;
    auto lanesChanged = false;

    for (const auto& move : moves)
    {
        if (move.startTick < 0)
            continue;

        switch (move.kind)
        {
        case Kind::padClip:
            if (auto* clip = lookUp (PadClips, padClipIndex, move.itemId))
            {
                clip->timelineStartTick = move.startTick;
                ++applied;
            }
            break;

        case Kind::sequenceBlock:
            if (auto* block = lookUp (SequenceBlocks, blockIndex, move.itemId))
            {
                // The block's clips shift by the same distance and so keep their places within it.
                const auto delta = move.startTick - block->timelineStartTick;
                block->timelineStartTick = move.startTick;
                // A loaded list may name a clip twice; it must still move only once.
                std::unordered_set<std::uint64_t> moved;

                for (const auto id : block->padClipIds)
                    if (auto* clip = lookUp (PadClips, padClipIndex, id); clip != nullptr && moved.insert (id).second)
                        clip->timelineStartTick += delta;

                ++applied;
            }
            break;

        case Kind::audioClip:
        {
            auto* clip = lookUp (AudioClips, audioClipIndex, move.itemId);
            // Lane 0 in the move means "stay on the current lane". Only a lane that was asked for
            // is checked for existence.
            const auto lane = move.audioLaneId != 0 ? move.audioLaneId : (clip != nullptr ? clip->audioLaneId : 0);

            if (clip == nullptr || ! moveEndFits (move.startTick, clip->timelineLengthTicks) ||
                (move.audioLaneId != 0 && findAudioLane (lane) == nullptr))
                break;

            if (lane != clip->audioLaneId)
            {
                // Has to run before audioLaneId is overwritten, as it needs the old lane to take
                // the clip off that lane's list.
                removeClipIdFromAudioLane (clip->audioLaneId, clip->audioClipId);
                clip->audioLaneId = lane;
                addClipIdToAudioLane (lane, clip->audioClipId);
                lanesChanged = true;
            }

            clip->timelineStartTick = move.startTick;
            ++applied;
            break;
        }

        case Kind::midiClip:
            // A MIDI clip already at the target is not counted, in line with moveMidiClip.
            if (auto* clip = lookUp (MidiClips, midiClipIndex, move.itemId);
                clip != nullptr && move.startTick != clip->timelineStartTick &&
                moveEndFits (move.startTick, clip->timelineLengthTicks))
            {
                clip->timelineStartTick = move.startTick;
                ++applied;
            }
            break;
        }
    }

    if (applied == 0)
        return 0;

    // Left until all moves are done, because a lane emptied by one move may be the target of a
    // later one.
    if (lanesChanged)
        removeEmptyAutoRemoveAudioLanes();

    sortItems();
    incrementRevision();
    return applied;
}

} // namespace qo::sequencer
