/*
 * Brings the four kinds of song entry (sequence blocks, pad clips, audio clips and MIDI clips)
 * into one form with a common start, length and end. collectSourcedItems walks the four lists,
 * keeps a pointer to each entry beside its item and sorts the result; the public functions either
 * drop the pointers or write JSON from them. A single item given from outside takes another way
 * in: findSource looks its entry up by kind and id, and then the same writer is used, so both ways
 * give the same keys.
 */
#include "desktop/mcp/TimelineItemJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "project/ProjectValueJson.h"

#include <algorithm>
#include <tuple>

namespace qo::desktop
{
namespace
{
    // The end is added with saturation, so a start near the top of the tick range stops at the
    // limit instead of wrapping round to a tick before the start.
    TimelineItemRef makeItem (std::int32_t kind, std::uint64_t id, std::uint64_t parentId, std::int32_t laneIndex,
                              sequencer::Tick start, sequencer::Tick length)
    {
        return {kind, id, parentId, laneIndex, start, length, sequencer::saturatingAddTicks (start, length)};
    }

    // Gives the lane's place in the arrangement's list, not its id, so the number changes when
    // lanes are reordered. It is -1 when no lane has the id. The list is walked anew for each
    // audio clip.
    std::int32_t audioLanePosition (const sequencer::SequencerArrangement& arrangement, std::uint64_t audioLaneId)
    {
        for (int index = 0; index < arrangement.audioLaneCount(); ++index)
            if (const auto* lane = arrangement.audioLaneAt (index); lane != nullptr && lane->audioLaneId == audioLaneId)
                return index;

        return -1;
    }

    // The strings are part of what clients read, so a new kind needs its own case here or it is
    // sent as "unknown".
    const char* kindName (std::int32_t kind) noexcept
    {
        switch (kind)
        {
        case TimelineItemRef::sequenceBlock:
            return "sequence_block";
        case TimelineItemRef::padClip:
            return "pad_clip";
        case TimelineItemRef::audioClip:
            return "audio_clip";
        case TimelineItemRef::midiClip:
            return "midi_clip";
        default:
            return "unknown";
        }
    }

    /** An item with the entry it was made from: a whole list's answer writes each item's own keys
        without looking its id up again (a walk of its list each time). */
    struct SourcedItem
    {
        TimelineItemRef item;
        // At most one of these pointers is set, the one that fits item.kind. They point into the
        // arrangement and own nothing, so a SourcedItem must not be kept across an edit.
        const sequencer::SequenceBlock* block = nullptr;
        const sequencer::PadClip* padClip = nullptr;
        const sequencer::AudioClip* audioClip = nullptr;
        const sequencer::MidiClip* midiClip = nullptr;
    };

    // Meaning of parentId and laneIndex depends on the kind, as set in the four loops below. The
    // ids of different kinds come from separate fields, so an item is identified by kind and id
    // together.
    std::vector<SourcedItem> collectSourcedItems (const sequencer::SequencerArrangement& arrangement)
    {
        std::vector<SourcedItem> items;
        // An upper bound, since entries that come back null are skipped below.
        items.reserve (static_cast<std::size_t> (arrangement.sequenceBlockCount() + arrangement.padClipCount() +
                                                 arrangement.audioClipCount() + arrangement.midiClipCount()));

        // A sequence block has no parent and no lane, written as 0 and -1.
        for (int index = 0; index < arrangement.sequenceBlockCount(); ++index)
            if (const auto* block = arrangement.sequenceBlockAt (index))
                items.push_back ({.item = makeItem (TimelineItemRef::sequenceBlock, block->blockId, 0, -1,
                                                    block->timelineStartTick, block->timelineLengthTicks),
                                  .block = block});

        // The parent of a pad clip is its sequence block, 0 when it belongs to none, and its lane
        // is the global pad index.
        for (int index = 0; index < arrangement.padClipCount(); ++index)
            if (const auto* clip = arrangement.padClipAt (index))
                items.push_back (
                    {.item = makeItem (TimelineItemRef::padClip, clip->clipId, clip->sequenceBlockId,
                                       clip->globalPadIndex, clip->timelineStartTick, clip->timelineLengthTicks),
                     .padClip = clip});

        // The parent is the audio lane's id, while laneIndex is that lane's position in the list,
        // or -1 if the lane is not found.
        for (int index = 0; index < arrangement.audioClipCount(); ++index)
            if (const auto* clip = arrangement.audioClipAt (index))
                items.push_back ({.item = makeItem (TimelineItemRef::audioClip, clip->audioClipId, clip->audioLaneId,
                                                    audioLanePosition (arrangement, clip->audioLaneId),
                                                    clip->timelineStartTick, clip->timelineLengthTicks),
                                  .audioClip = clip});

        // A MIDI clip hangs directly on a track: the parent is the track's id and there is no
        // lane, hence -1.
        for (int index = 0; index < arrangement.midiClipCount(); ++index)
            if (const auto* clip = arrangement.midiClipAt (index))
                items.push_back ({.item = makeItem (TimelineItemRef::midiClip, clip->midiClipId, clip->audioTrackId, -1,
                                                    clip->timelineStartTick, clip->timelineLengthTicks),
                                  .midiClip = clip});

        // Orders by start, then lane, kind and id. At the same start a block with lane -1 comes
        // before a pad clip on pad 5; a pad clip on pad 2 and an audio clip on lane 2 tie on the
        // lane, so the kind decides. std::sort does not keep equal items in order, so kind and id
        // are there to make the result the same on every call.
        std::sort (items.begin(), items.end(),
                   [] (const SourcedItem& x, const SourcedItem& y)
                   {
                       const auto& a = x.item;
                       const auto& b = y.item;
                       return std::tie (a.start, a.laneIndex, a.kind, a.id) <
                              std::tie (b.start, b.laneIndex, b.kind, b.id);
                   });
        return items;
    }

    /** The item's entry as the arrangement holds it now (none when it is gone). */
    SourcedItem findSource (const TimelineItemRef& item, const sequencer::SequencerArrangement& arrangement)
    {
        // The four pointers start as null and the switch sets at most one. For an unknown kind
        // they all stay null.
        SourcedItem sourced{.item = item};

        switch (item.kind)
        {
        case TimelineItemRef::sequenceBlock:
            sourced.block = arrangement.findSequenceBlock (item.id);
            break;
        case TimelineItemRef::padClip:
            sourced.padClip = arrangement.findPadClip (item.id);
            break;
        case TimelineItemRef::audioClip:
            sourced.audioClip = arrangement.findAudioClip (item.id);
            break;
        case TimelineItemRef::midiClip:
            sourced.midiClip = arrangement.findMidiClip (item.id);
            break;
        default:
            break;
        }

        return sourced;
    }

    // Writes seven keys that all kinds share, then the keys of the one entry that is set. The
    // arrangement is needed only to find an audio clip's lane.
    juce::var sourcedItemToJson (const SourcedItem& sourced, const sequencer::SequencerArrangement& arrangement)
    {
        const auto& item = sourced.item;
        project::JsonObjectWriter object;
        object.set (jsonKey<"kind">(), juce::String (kindName (item.kind)))
            .setInteger (jsonKey<"id">(), jsonId (item.id))
            .setInteger (jsonKey<"parentId">(), jsonId (item.parentId))
            .setInteger (jsonKey<"laneIndex">(), item.laneIndex)
            .setInteger (jsonKey<"timelineStartTick">(), item.start)
            .setInteger (jsonKey<"timelineLengthTicks">(), item.length)
            .setInteger (jsonKey<"timelineEndTickExclusive">(), item.end);

        // The branch follows the pointer and not item.kind, so an item whose entry is gone gets
        // the seven shared keys and nothing more. In the pad clip branch, "detached" is true when
        // the clip's sequenceBlockId is 0.
        if (const auto* block = sourced.block)
            object.setInteger (jsonKey<"sourceSequenceNumber">(), block->sourceSequenceNumber)
                .setInteger (jsonKey<"sourcePatternId">(), jsonId (block->sourcePatternId));
        else if (const auto* clip = sourced.padClip)
            object.setInteger (jsonKey<"sequenceBlockId">(), jsonId (clip->sequenceBlockId))
                .setInteger (jsonKey<"globalPadIndex">(), clip->globalPadIndex)
                .setInteger (jsonKey<"sourcePatternId">(), jsonId (clip->sourcePatternId))
                .setInteger (jsonKey<"sourcePhraseId">(), jsonId (clip->sourcePhraseId))
                .setBoolean (jsonKey<"detached">(), clip->sequenceBlockId == 0);
        else if (const auto* audio = sourced.audioClip)
        {
            // An audio clip knows only its lane, so the track id is taken from the lane's
            // outputRouteId. A lane that cannot be found gives 0 rather than failing the whole
            // answer.
            const auto* lane = arrangement.findAudioLane (audio->audioLaneId);
            object.setInteger (jsonKey<"audioLaneId">(), jsonId (audio->audioLaneId))
                .setInteger (jsonKey<"audioTrackId">(), lane != nullptr ? jsonId (lane->outputRouteId) : 0)
                .setInteger (jsonKey<"audioAssetId">(), jsonId (audio->audioAssetId))
                .setBoolean (jsonKey<"reverse">(), audio->reverse)
                .setBoolean (jsonKey<"holdTempo">(), audio->holdTempo)
                .setBoolean (jsonKey<"muted">(), audio->muted);
        }
        else if (const auto* midi = sourced.midiClip)
            object.setInteger (jsonKey<"midiClipId">(), jsonId (midi->midiClipId))
                .setInteger (jsonKey<"audioTrackId">(), jsonId (midi->audioTrackId))
                .setInteger (jsonKey<"sourceStartTick">(), midi->sourceStartTick)
                .setInteger (jsonKey<"sourceLengthTicks">(), midi->sourceLengthTicks)
                .setBoolean (jsonKey<"muted">(), midi->muted)
                .setInteger (jsonKey<"noteCount">(), static_cast<std::int64_t> (midi->notes.size()));

        return object.toVar();
    }
} // namespace

// Copies the items out without their pointers, so the result can be kept after the arrangement
// changes; its ticks are then those of the time it was collected.
std::vector<TimelineItemRef> collectTimelineItems (const sequencer::SequencerArrangement& arrangement)
{
    const auto sourced = collectSourcedItems (arrangement);
    std::vector<TimelineItemRef> items;
    items.reserve (sourced.size());

    for (const auto& entry : sourced)
        items.push_back (entry.item);

    return items;
}

// Start, length, lane and parent are written as the given item holds them, while the keys of its
// kind come from the arrangement as it is now. Collect the item after an edit, not before, or the
// two halves may disagree.
juce::var timelineItemToJson (const TimelineItemRef& item, const sequencer::SequencerArrangement& arrangement)
{
    return sourcedItemToJson (findSource (item, arrangement), arrangement);
}

// The pointers in the collected list are used up within this call, before anything can edit the
// arrangement on this thread.
juce::var timelineItemsToJson (const sequencer::SequencerArrangement& arrangement)
{
    return jsonArrayOf (collectSourcedItems (arrangement), [&arrangement] (const SourcedItem& sourced)
                        { return sourcedItemToJson (sourced, arrangement); });
}

} // namespace qo::desktop
