/*
 * Fills render requests with the timeline items they should play. Song and stem selection pass a
 * request whose range is already set to the shared collectors; the bounce path works the other
 * way, reading ids first and deriving the range from the items they name. Bounce errors leave as
 * mcp::ToolError, before a request is returned.
 */
#include "desktop/mcp/tools/render/RenderSelection.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/render/StemRenderPlanning.h"
#include "mcp/ToolDefinition.h"
#include "sequencer/SequencerArrangement.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace qo::desktop
{

namespace
{
    std::set<std::uint64_t> readIds (const juce::var& arguments, const char* name)
    {
        // The set drops repeated ids and iterates in ascending order, so which unknown id gets
        // reported does not depend on the order the caller sent.
        std::set<std::uint64_t> ids;

        for (const auto id : requireIdArray (arguments, name))
            ids.insert (static_cast<std::uint64_t> (id));

        return ids;
    }

    /** Widens [start, end) over each found item; refuses the first id that names none. */
    template <typename Find>
    void spanItems (const std::set<std::uint64_t>& ids, const char* kind, Find&& find, std::int64_t& start,
                    std::int64_t& end)
    {
        for (const auto id : ids)
        {
            const auto* item = find (id);

            if (item == nullptr)
                throw mcp::ToolError (
                    (juce::String ("Unknown ") + kind + " " + juce::String (static_cast<juce::int64> (id)))
                        .toStdString());

            // Items at [0, 1920) and [3840, 4800) widen the span to [0, 4800); the gap between
            // them stays in.
            start = std::min<std::int64_t> (start, item->timelineStartTick);
            end = std::max<std::int64_t> (end, item->timelineStartTick + item->timelineLengthTicks);
        }
    }
} // namespace

void selectTimelineItemsInRange (runtime::TimelineExportRenderRequest& request,
                                 const sequencer::SequencerArrangement& arrangement)
{
    // The request's start and end ticks must be set before this call, because items are picked by
    // their overlap with them.
    collectMasterRenderClips (request, arrangement);
}

void selectStemItemsInRange (runtime::TimelineExportRenderRequest& request, const std::set<int>& globalPadIndices,
                             const std::set<std::uint64_t>& audioTrackIds,
                             const sequencer::SequencerArrangement& arrangement)
{
    // The render page's stem also takes its tracks' MIDI clips; a tool's stem holds only what
    // its pads and audio lanes play, so the MIDI clips it collects are left out again.
    const auto midiClipsBefore = request.midiClipIds;
    collectStemRenderClips (request, RenderStem{{}, globalPadIndices, audioTrackIds}, arrangement);
    request.midiClipIds = midiClipsBefore;
}

runtime::TimelineBounceRenderRequest parseTimelineBounceRequest (const juce::var& arguments,
                                                                 const sequencer::SequencerArrangement& arrangement)
{
    runtime::TimelineBounceRenderRequest request;
    request.sequenceBlockIds = readIds (arguments, "sequenceBlockIds");
    request.padClipIds = readIds (arguments, "padClipIds");
    request.audioClipIds = readIds (arguments, "audioClipIds");
    request.midiClipIds = readIds (arguments, "midiClipIds");

    // Without this check an empty selection would leave start and end at their extremes and be
    // reported as an empty range instead.
    if (request.sequenceBlockIds.empty() && request.padClipIds.empty() && request.audioClipIds.empty() &&
        request.midiClipIds.empty())
        throw mcp::ToolError ("Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds");

    // Reversed extremes let the first item found replace both values; the four calls below then
    // widen the same pair.
    auto start = std::numeric_limits<std::int64_t>::max();
    auto end = std::numeric_limits<std::int64_t>::min();
    spanItems (
        request.sequenceBlockIds, "sequenceBlockId",
        [&] (std::uint64_t id) { return arrangement.findSequenceBlock (id); }, start, end);
    spanItems (
        request.padClipIds, "padClipId", [&] (std::uint64_t id) { return arrangement.findPadClip (id); }, start, end);
    spanItems (
        request.audioClipIds, "audioClipId", [&] (std::uint64_t id) { return arrangement.findAudioClip (id); }, start,
        end);
    spanItems (
        request.midiClipIds, "midiClipId", [&] (std::uint64_t id) { return arrangement.findMidiClip (id); }, start,
        end);

    // Items of no length can get here: one at tick 960 with length 0 gives start and end 960,
    // which leaves nothing to render.
    if (start >= end)
        throw mcp::ToolError ("Selected clips have no renderable range");

    request.startTick = start;
    request.endTick = end;
    return request;
}

} // namespace qo::desktop
