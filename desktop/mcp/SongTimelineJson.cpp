/*
 * Copies single records of the song arrangement into JSON objects, one function per record type.
 * Blocks and pad clips refer to each other by id: a block lists its clips in padClipIds, and a
 * clip names its block in sequenceBlockId, so a client can join the two lists from either side.
 * Nothing is looked up or checked here; the values are written as the record holds them.
 */
#include "desktop/mcp/SongTimelineJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "project/ProjectValueJson.h"

namespace qo::desktop
{
juce::var sequenceBlockToJson (const sequencer::SequenceBlock& block)
{
    return project::JsonObjectWriter()
        .setInteger (jsonKey<"sequenceBlockId">(), jsonId (block.blockId))
        .setInteger (jsonKey<"sourceSequenceNumber">(), block.sourceSequenceNumber)
        .setInteger (jsonKey<"sourcePatternId">(), jsonId (block.sourcePatternId))
        .setInteger (jsonKey<"timelineStartTick">(), block.timelineStartTick)
        .setInteger (jsonKey<"timelineLengthTicks">(), block.timelineLengthTicks)
        .set (jsonKey<"padClipIds">(),
              jsonArrayOf (block.padClipIds, [] (std::uint64_t clipId) { return juce::var (jsonId (clipId)); }))
        .toVar();
}

// isLocal() alone decides contentKind, but the pattern, phrase and local phrase ids are all
// written in both cases. A client should read contentKind first to know which of them applies.
juce::var padClipToJson (const sequencer::PadClip& clip)
{
    return project::JsonObjectWriter()
        .setInteger (jsonKey<"padClipId">(), jsonId (clip.clipId))
        .setInteger (jsonKey<"sequenceBlockId">(), jsonId (clip.sequenceBlockId))
        .setInteger (jsonKey<"globalPadIndex">(), clip.globalPadIndex)
        .setInteger (jsonKey<"timelineStartTick">(), clip.timelineStartTick)
        .setInteger (jsonKey<"timelineLengthTicks">(), clip.timelineLengthTicks)
        .setInteger (jsonKey<"sourceStartTick">(), clip.sourceStartTick)
        .set (jsonKey<"contentKind">(), juce::String (clip.isLocal() ? "local_phrase" : "linked_pattern_phrase"))
        .setInteger (jsonKey<"sourcePatternId">(), jsonId (clip.sourcePatternId))
        .setInteger (jsonKey<"sourcePhraseId">(), jsonId (clip.sourcePhraseId))
        .setInteger (jsonKey<"localPhraseId">(), jsonId (clip.localPhraseId))
        .toVar();
}

// The end ticks are exclusive: a song from tick 0 to songEndTickExclusive 3840 is 3840 ticks long
// and its last tick is 3839. The edit flag and the issue mask are passed on from the computed
// extent, not worked out here.
juce::var songLayoutToJson (const sequencer::ArrangementExtent& extent)
{
    return project::JsonObjectWriter()
        .setBoolean (jsonKey<"canEditAsLinearSong">(), extent.canEditAsLinearSong)
        .setInteger (jsonKey<"songStartTick">(), extent.songStartTick)
        .setInteger (jsonKey<"songEndTickExclusive">(), extent.songEndTickExclusive)
        .setInteger (jsonKey<"contentEndTickExclusive">(), extent.contentEndTickExclusive)
        .setInteger (jsonKey<"entryCount">(), extent.entryCount)
        .setInteger (jsonKey<"issueMask">(), extent.issueMask)
        .toVar();
}

} // namespace qo::desktop
