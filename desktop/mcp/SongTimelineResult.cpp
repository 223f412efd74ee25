/*
 * Builds the shared answer of the timeline editing tools by reading the whole song back from the
 * engine after the edit. The extent, the entries and the arrangement are read one after another
 * without a lock, so the edit must be finished before the call for the parts to agree. The end of
 * the song is worked out from the same item list the answer shows, which keeps placement at the
 * end in step with what clients see.
 */
#include "desktop/mcp/SongTimelineResult.h"

#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/SongTimelineJson.h"
#include "desktop/mcp/TimelineItemJson.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    juce::var songEntriesToJson (const audio::PadAuditionEngine& engine)
    {
        juce::Array<juce::var> entries;

        // An index the engine gives no entry for is skipped, so the array can be shorter than the
        // count. Clients should go by the "index" key, not by the position in the array.
        for (int index = 0; index < engine.getSongEntryCount(); ++index)
        {
            // Declared inside the loop so that each turn starts from a new entry and nothing
            // carries over from the one before.
            sequencer::ArrangementSongEntry entry;

            if (engine.getSongEntry (index, entry))
                entries.add (makeJsonObject (
                    {{jsonKey<"index">(), entry.index},
                     {jsonKey<"sequenceBlockId">(), jsonId (entry.sequenceBlockId)},
                     {jsonKey<"sourceSequenceNumber">(), static_cast<int> (entry.sourceSequenceNumber)},
                     {jsonKey<"sourcePatternId">(), jsonId (entry.sourcePatternId)},
                     {jsonKey<"timelineStartTick">(), static_cast<juce::int64> (entry.timelineStartTick)},
                     {jsonKey<"timelineLengthTicks">(), static_cast<juce::int64> (entry.timelineLengthTicks)},
                     {jsonKey<"timelineEndTickExclusive">(), static_cast<juce::int64> (entry.timelineEndTickExclusive)},
                     {jsonKey<"padClipCount">(), entry.padClipCount},
                     {jsonKey<"containsLocalPadClip">(), entry.containsLocalPadClip}}));
        }

        return entries;
    }
} // namespace

sequencer::Tick songTimelineEndTick (const sequencer::SequencerArrangement& arrangement)
{
    sequencer::Tick end = 0;

    // The items are sorted by start, so the last one need not end last and all ends are compared.
    // An item at 0 of length 3840 and one at 960 of length 480 end at 3840 and 1440, which gives
    // 3840.
    for (const auto& item : collectTimelineItems (arrangement))
        end = std::max (end, item.end);

    return end;
}

// The two created ids come from the caller and are only passed on; everything else is read from
// the session and the engine.
juce::var songTimelineToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                              std::uint64_t firstCreatedBlockId, std::uint64_t firstCreatedPadClipId)
{
    const auto& arrangement = engine.getArrangement();
    // Both layout keys get their own object of the same extent, so no client sees one alias the other.
    const auto extent = engine.computeArrangementExtent();

    return makeJsonObject (
        {{"ok", true},
         {"modelGeneration", session.getModelGeneration()},
         {"firstCreatedBlockId", jsonId (firstCreatedBlockId)},
         {"firstCreatedPadClipId", jsonId (firstCreatedPadClipId)},
         {"songRevision", jsonId (engine.getSongRevision())},
         {"sequenceSongLayout", songLayoutToJson (extent)},
         {"songLayout", songLayoutToJson (extent)},
         {"songEntries", songEntriesToJson (engine)},
         {"timelineItems", timelineItemsToJson (arrangement)},
         {"sequenceBlocks",
          jsonArrayOfFound (
              arrangement.sequenceBlockCount(),
              [&arrangement] (int index) { return arrangement.sequenceBlockAt (index); }, sequenceBlockToJson)},
         {"padClips", jsonArrayOfFound (
                          arrangement.padClipCount(),
                          [&arrangement] (int index) { return arrangement.padClipAt (index); }, padClipToJson)}});
}

} // namespace qo::desktop
