#include "desktop/mcp/SongTimelineJson.h"

#include "project/ProjectValueJson.h"

namespace qo::desktop
{
namespace
{
    std::int64_t asInteger (std::uint64_t id) noexcept
    {
        return static_cast<std::int64_t> (id);
    }
} // namespace

juce::var sequenceBlockToJson (const sequencer::SequenceBlock& block)
{
    juce::Array<juce::var> clipIds;
    clipIds.ensureStorageAllocated (static_cast<int> (block.padClipIds.size()));

    for (const auto clipId : block.padClipIds)
        clipIds.add (juce::var (static_cast<juce::int64> (clipId)));

    return project::JsonObjectWriter()
        .setInteger ("sequenceBlockId", asInteger (block.blockId))
        .setInteger ("sourceSequenceNumber", block.sourceSequenceNumber)
        .setInteger ("sourcePatternId", asInteger (block.sourcePatternId))
        .setInteger ("timelineStartTick", block.timelineStartTick)
        .setInteger ("timelineLengthTicks", block.timelineLengthTicks)
        .set ("padClipIds", std::move (clipIds))
        .toVar();
}

juce::var padClipToJson (const sequencer::PadClip& clip)
{
    return project::JsonObjectWriter()
        .setInteger ("padClipId", asInteger (clip.clipId))
        .setInteger ("sequenceBlockId", asInteger (clip.sequenceBlockId))
        .setInteger ("globalPadIndex", clip.globalPadIndex)
        .setInteger ("timelineStartTick", clip.timelineStartTick)
        .setInteger ("timelineLengthTicks", clip.timelineLengthTicks)
        .setInteger ("sourceStartTick", clip.sourceStartTick)
        .set ("contentKind", juce::String (clip.isLocal() ? "local_phrase" : "linked_pattern_phrase"))
        .setInteger ("sourcePatternId", asInteger (clip.sourcePatternId))
        .setInteger ("sourcePhraseId", asInteger (clip.sourcePhraseId))
        .setInteger ("localPhraseId", asInteger (clip.localPhraseId))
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
