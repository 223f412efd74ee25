#pragma once

#include "sequencer/SequencerArrangement.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/*
    Every item of the song timeline in one flat list: sequence blocks, pad
    clips, audio clips and MIDI clips, ordered as the AI tools list them, and
    each item's JSON object. Message thread: reads the arrangement, which that
    thread owns.
*/
namespace qo::desktop
{

/** One entry of the flat timeline item list (in memory only). */
struct TimelineItemRef
{
    enum Kind : std::int32_t
    {
        sequenceBlock = 0,
        padClip = 1,
        audioClip = 2,
        midiClip = 3
    };

    std::int32_t kind = sequenceBlock;
    /** The block's, pad clip's, audio clip's or MIDI clip's own id. */
    std::uint64_t id = 0;
    /** Block: 0; pad clip: its block id (0 when free); audio clip: its lane id; MIDI clip: its
        track id. */
    std::uint64_t parentId = 0;
    /** Block and MIDI clip: -1; pad clip: its global pad index; audio clip: its lane's position
        in the lane list, -1 when the lane is gone. */
    std::int32_t laneIndex = -1;
    std::int64_t start = 0;
    std::int64_t length = 0;
    /** start + length, exclusive. */
    std::int64_t end = 0;

    bool operator== (const TimelineItemRef&) const = default;
};

/** Every block, pad clip, audio clip and MIDI clip, sorted by start tick, lane index (-1
    first), kind (block, pad clip, audio clip, MIDI clip) and id. */
std::vector<TimelineItemRef> collectTimelineItems (const sequencer::SequencerArrangement& arrangement);

/** "kind" ("sequence_block", "pad_clip", "audio_clip", "midi_clip", else "unknown"), "id",
    "parentId", "laneIndex", "timelineStartTick", "timelineLengthTicks",
    "timelineEndTickExclusive"; then, while the arrangement still holds the item, its own
    keys: block "sourceSequenceNumber", "sourcePatternId"; pad clip "sequenceBlockId",
    "globalPadIndex", "sourcePatternId", "sourcePhraseId", "detached"; audio clip
    "audioLaneId", "audioTrackId" (the lane's route, 0 without the lane), "audioAssetId",
    "reverse", "holdTempo", "muted"; MIDI clip "midiClipId", "audioTrackId",
    "sourceStartTick", "sourceLengthTicks", "muted", "noteCount". */
juce::var timelineItemToJson (const TimelineItemRef& item, const sequencer::SequencerArrangement& arrangement);

/** `timelineItemToJson` of each `collectTimelineItems` entry, in that order. */
juce::var timelineItemsToJson (const sequencer::SequencerArrangement& arrangement);

} // namespace qo::desktop
