#include "desktop/mcp/SongTimelineJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "project/ProjectValueJson.h"

namespace qo::desktop
{
juce::var sequenceBlockToJson (const sequencer::SequenceBlock& block)
{
    return project::JsonObjectWriter()
        .setInteger ("sequenceBlockId", jsonId (block.blockId))
        .setInteger ("sourceSequenceNumber", block.sourceSequenceNumber)
        .setInteger ("sourcePatternId", jsonId (block.sourcePatternId))
        .setInteger ("timelineStartTick", block.timelineStartTick)
        .setInteger ("timelineLengthTicks", block.timelineLengthTicks)
        .set ("padClipIds",
              jsonArrayOf (block.padClipIds, [] (std::uint64_t clipId) { return juce::var (jsonId (clipId)); }))
        .toVar();
}

juce::var padClipToJson (const sequencer::PadClip& clip)
{
    return project::JsonObjectWriter()
        .setInteger ("padClipId", jsonId (clip.clipId))
        .setInteger ("sequenceBlockId", jsonId (clip.sequenceBlockId))
        .setInteger ("globalPadIndex", clip.globalPadIndex)
        .setInteger ("timelineStartTick", clip.timelineStartTick)
        .setInteger ("timelineLengthTicks", clip.timelineLengthTicks)
        .setInteger ("sourceStartTick", clip.sourceStartTick)
        .set ("contentKind", juce::String (clip.isLocal() ? "local_phrase" : "linked_pattern_phrase"))
        .setInteger ("sourcePatternId", jsonId (clip.sourcePatternId))
        .setInteger ("sourcePhraseId", jsonId (clip.sourcePhraseId))
        .setInteger ("localPhraseId", jsonId (clip.localPhraseId))
        .toVar();
}

juce::var songLayoutToJson (const sequencer::ArrangementExtent& extent)
{
    return project::JsonObjectWriter()
        .setBoolean ("canEditAsLinearSong", extent.canEditAsLinearSong)
        .setInteger ("songStartTick", extent.songStartTick)
        .setInteger ("songEndTickExclusive", extent.songEndTickExclusive)
        .setInteger ("contentEndTickExclusive", extent.contentEndTickExclusive)
        .setInteger ("entryCount", extent.entryCount)
        .setInteger ("issueMask", extent.issueMask)
        .toVar();
}

} // namespace qo::desktop
