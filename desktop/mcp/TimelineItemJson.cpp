#include "desktop/mcp/TimelineItemJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "project/ProjectValueJson.h"

#include <algorithm>
#include <tuple>

namespace qo::desktop
{
namespace
{
    TimelineItemRef makeItem (std::int32_t kind, std::uint64_t id, std::uint64_t parentId, std::int32_t laneIndex,
                              sequencer::Tick start, sequencer::Tick length)
    {
        return {kind, id, parentId, laneIndex, start, length, sequencer::saturatingAddTicks (start, length)};
    }

    std::int32_t audioLanePosition (const sequencer::SequencerArrangement& arrangement, std::uint64_t audioLaneId)
    {
        for (int index = 0; index < arrangement.audioLaneCount(); ++index)
            if (const auto* lane = arrangement.audioLaneAt (index); lane != nullptr && lane->audioLaneId == audioLaneId)
                return index;

        return -1;
    }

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

    void addOwnKeys (project::JsonObjectWriter& object, const TimelineItemRef& item,
                     const sequencer::SequencerArrangement& arrangement)
    {
        switch (item.kind)
        {
        case TimelineItemRef::sequenceBlock:
            if (const auto* block = arrangement.findSequenceBlock (item.id))
                object.setInteger ("sourceSequenceNumber", block->sourceSequenceNumber)
                    .setInteger ("sourcePatternId", jsonId (block->sourcePatternId));
            break;

        case TimelineItemRef::padClip:
            if (const auto* clip = arrangement.findPadClip (item.id))
                object.setInteger ("sequenceBlockId", jsonId (clip->sequenceBlockId))
                    .setInteger ("globalPadIndex", clip->globalPadIndex)
                    .setInteger ("sourcePatternId", jsonId (clip->sourcePatternId))
                    .setInteger ("sourcePhraseId", jsonId (clip->sourcePhraseId))
                    .setBoolean ("detached", clip->sequenceBlockId == 0);
            break;

        case TimelineItemRef::audioClip:
            if (const auto* clip = arrangement.findAudioClip (item.id))
            {
                const auto* lane = arrangement.findAudioLane (clip->audioLaneId);
                object.setInteger ("audioLaneId", jsonId (clip->audioLaneId))
                    .setInteger ("audioTrackId", lane != nullptr ? jsonId (lane->outputRouteId) : 0)
                    .setInteger ("audioAssetId", jsonId (clip->audioAssetId))
                    .setBoolean ("reverse", clip->reverse)
                    .setBoolean ("holdTempo", clip->holdTempo)
                    .setBoolean ("muted", clip->muted);
            }
            break;

        case TimelineItemRef::midiClip:
            if (const auto* clip = arrangement.findMidiClip (item.id))
                object.setInteger ("midiClipId", jsonId (clip->midiClipId))
                    .setInteger ("audioTrackId", jsonId (clip->audioTrackId))
                    .setInteger ("sourceStartTick", clip->sourceStartTick)
                    .setInteger ("sourceLengthTicks", clip->sourceLengthTicks)
                    .setBoolean ("muted", clip->muted)
                    .setInteger ("noteCount", static_cast<std::int64_t> (clip->notes.size()));
            break;

        default:
            break;
        }
    }
} // namespace

std::vector<TimelineItemRef> collectTimelineItems (const sequencer::SequencerArrangement& arrangement)
{
    std::vector<TimelineItemRef> items;
    items.reserve (static_cast<std::size_t> (arrangement.sequenceBlockCount() + arrangement.padClipCount() +
                                             arrangement.audioClipCount() + arrangement.midiClipCount()));

    for (int index = 0; index < arrangement.sequenceBlockCount(); ++index)
        if (const auto* block = arrangement.sequenceBlockAt (index))
            items.push_back (makeItem (TimelineItemRef::sequenceBlock, block->blockId, 0, -1, block->timelineStartTick,
                                       block->timelineLengthTicks));

    for (int index = 0; index < arrangement.padClipCount(); ++index)
        if (const auto* clip = arrangement.padClipAt (index))
            items.push_back (makeItem (TimelineItemRef::padClip, clip->clipId, clip->sequenceBlockId,
                                       clip->globalPadIndex, clip->timelineStartTick, clip->timelineLengthTicks));

    for (int index = 0; index < arrangement.audioClipCount(); ++index)
        if (const auto* clip = arrangement.audioClipAt (index))
            items.push_back (makeItem (TimelineItemRef::audioClip, clip->audioClipId, clip->audioLaneId,
                                       audioLanePosition (arrangement, clip->audioLaneId), clip->timelineStartTick,
                                       clip->timelineLengthTicks));

    for (int index = 0; index < arrangement.midiClipCount(); ++index)
        if (const auto* clip = arrangement.midiClipAt (index))
            items.push_back (makeItem (TimelineItemRef::midiClip, clip->midiClipId, clip->audioTrackId, -1,
                                       clip->timelineStartTick, clip->timelineLengthTicks));

    std::sort (items.begin(), items.end(),
               [] (const TimelineItemRef& a, const TimelineItemRef& b) {
                   return std::tie (a.start, a.laneIndex, a.kind, a.id) < std::tie (b.start, b.laneIndex, b.kind, b.id);
               });
    return items;
}

juce::var timelineItemToJson (const TimelineItemRef& item, const sequencer::SequencerArrangement& arrangement)
{
    project::JsonObjectWriter object;
    object.set ("kind", juce::String (kindName (item.kind)))
        .setInteger ("id", jsonId (item.id))
        .setInteger ("parentId", jsonId (item.parentId))
        .setInteger ("laneIndex", item.laneIndex)
        .setInteger ("timelineStartTick", item.start)
        .setInteger ("timelineLengthTicks", item.length)
        .setInteger ("timelineEndTickExclusive", item.end);
    addOwnKeys (object, item, arrangement);
    return object.toVar();
}

juce::var timelineItemsToJson (const sequencer::SequencerArrangement& arrangement)
{
    return jsonArrayOf (collectTimelineItems (arrangement), [&arrangement] (const TimelineItemRef& item)
                        { return timelineItemToJson (item, arrangement); });
}

} // namespace qo::desktop
