/*
 * Decides which part of the song a render covers and which items go into each output file.
 * makeTimelineExportRequest sets the range and rate from the live engine and lets the session
 * capture the rest; makeRenderStems turns the selected pads and tracks into sets of pad indices
 * and track ids. The two collect functions then match the arrangement against those sets and the
 * range, and add the ids they find to a request. The range must be set before collecting, and each
 * file needs its own copy of the request, since ids are added and not cleared.
 */
#include "desktop/render/StemRenderPlanning.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/OfflineTimelineRender.h"
#include "sequencer/SequencerArrangement.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <map>

namespace qo::desktop
{

namespace
{
    constexpr double defaultRenderRate = 44100.0;
    constexpr double highRenderRate = 48000.0;

    // Both collect functions test through here, so a master and its stems agree on the items at
    // the edges of the range.
    bool inRange (const runtime::TimelineExportRenderRequest& request, std::int64_t start, std::int64_t length)
    {
        return runtime::timelineItemOverlaps (start, length, request.startTick, request.endTick);
    }

    // A name of spaces counts as none. The number is padded to two digits, so 7 gives "PAD 07" and
    // 12 stays "PAD 12".
    juce::String padStemLabel (const DesktopRenderSetup::Pad& pad)
    {
        const auto name = pad.padName.trim();
        return name.isNotEmpty() ? name : "PAD " + juce::String (pad.padNumber).paddedLeft ('0', 2);
    }

    juce::String muteGroupStemLabel (const DesktopRenderSetup::Group& group, int muteGroup)
    {
        const auto name = group.groupName.trim();
        const auto groupLabel = name.isNotEmpty() ? name : "GROUP " + juce::String (group.groupNumber);
        return groupLabel + " MUTE " + juce::String (muteGroup);
    }
} // namespace

double renderSampleRate (double liveDeviceRate, int sampleRateIndex) noexcept
{
    // A running device wins over the chosen index: at 96000 live, index 1 still gives 96000.
    if (liveDeviceRate > 0.0)
        return liveDeviceRate;

    return sampleRateIndex == 1 ? highRenderRate : defaultRenderRate;
}

runtime::TimelineExportRenderRequest loopRenderRange (std::int64_t loopStartTick, std::int64_t loopLengthTicks)
{
    runtime::TimelineExportRenderRequest request;
    request.startTick = loopStartTick;
    // A loop from tick 3840 of length 1920 gives [3840, 5760). A length of 0 gives an empty range,
    // which makeSongRenderPlan refuses.
    request.endTick = loopStartTick + loopLengthTicks;
    request.includeTail = false;
    return request;
}

runtime::TimelineExportRenderRequest wholeSongRenderRange (const sequencer::SequencerArrangement& arrangement)
{
    std::int64_t end = 0;
    // Moves the end forward and not back: with the end at 3840, an item at 3840 of length 960
    // makes it 4800, and one that ends at 2000 changes nothing.
    const auto extend = [&end] (std::int64_t start, std::int64_t length) { end = std::max (end, start + length); };

    for (const auto& block : arrangement.sequenceBlocks())
        extend (block.timelineStartTick, block.timelineLengthTicks);

    for (const auto& clip : arrangement.padClips())
        extend (clip.timelineStartTick, clip.timelineLengthTicks);

    for (const auto& clip : arrangement.audioClips())
        extend (clip.timelineStartTick, clip.timelineLengthTicks);

    for (const auto& clip : arrangement.midiClips())
        extend (clip.timelineStartTick, clip.timelineLengthTicks);

    runtime::TimelineExportRenderRequest request;
    // Starts at 0, not at the first item, so silence before that item is part of the range.
    request.startTick = 0;
    request.endTick = end;
    request.includeTail = true;
    return request;
}

runtime::TimelineExportRenderRequest makeTimelineExportRequest (const runtime::ProjectSession& session,
                                                                const audio::PadAuditionEngine& engine, int range,
                                                                int sampleRateIndex)
{
    auto request = range == 0 ? loopRenderRange (engine.getSongLoopStartTick(), engine.getSongLoopLengthTicks())
                              : wholeSongRenderRange (engine.getArrangement());

    // A live engine that runs on no device has no rate of its own to render at.
    const auto liveDeviceRate = engine.getPreparedBlockSize() > 0 ? engine.getSampleRate() : 0.0;
    // A rate of 0 from above hands the choice to the index.
    request.sampleRate = renderSampleRate (liveDeviceRate, sampleRateIndex);
    session.captureTimelineExportSources (request, engine);
    return request;
}

std::vector<RenderStem> makeRenderStems (const SettingsRenderRequest& request)
{
    std::vector<RenderStem> stems;

    for (const auto& group : request.groups)
    {
        // Made anew for each pad group, so mute group 1 of two pad groups gives two stems. The map
        // keeps its keys sorted, which gives the ascending order of the stems.
        std::map<int, RenderStem> muteGroups;

        for (const auto& pad : group.pads)
        {
            // Goes by the pad alone: a stem may hold just some pads of its mute group.
            if (! pad.selected)
                continue;

            const auto index = pad.padTrackId.toGlobalPadIndex();

            // An id whose group or pad number is 0 gives -1.
            if (! sequencer::isValidGlobalPadIndex (index))
                continue;

            if (pad.muteGroup <= 0)
            {
                // Added at once, while mute group stems wait for the end of the pad group. Pads
                // with mute groups 0, 2, 0, 1 give two single stems, then the stem of group 1,
                // then that of group 2.
                stems.push_back ({padStemLabel (pad), {index}, {}});
                continue;
            }

            // Leaves an entry that is already there untouched, so the label is made once, by the
            // first selected pad of the mute group.
            auto [entry, made] = muteGroups.try_emplace (pad.muteGroup);

            if (made)
                entry->second.label = muteGroupStemLabel (group, pad.muteGroup);

            entry->second.globalPadIndices.insert (index);
        }

        for (auto& [muteGroup, stem] : muteGroups)
            stems.push_back (std::move (stem));
    }

    for (const auto& track : request.audioTracks)
    {
        if (! track.selected || track.trackId == 0)
            continue;

        const auto name = track.trackName.trim();
        // Stems are not merged by name: two tracks named "Bass" give two stems with the same
        // label.
        stems.push_back (
            {name.isNotEmpty() ? name : "AUDIO TRACK " + juce::String (track.trackId), {}, {track.trackId}});
    }

    return stems;
}

// Overlap alone decides; the mute state of an item is not looked at here.
void collectMasterRenderClips (runtime::TimelineExportRenderRequest& request,
                               const sequencer::SequencerArrangement& arrangement)
{
    for (const auto& block : arrangement.sequenceBlocks())
        if (inRange (request, block.timelineStartTick, block.timelineLengthTicks))
            request.sequenceBlockIds.insert (block.blockId);

    for (const auto& clip : arrangement.padClips())
        if (inRange (request, clip.timelineStartTick, clip.timelineLengthTicks))
            request.padClipIds.insert (clip.clipId);

    for (const auto& clip : arrangement.audioClips())
        if (inRange (request, clip.timelineStartTick, clip.timelineLengthTicks))
            request.audioClipIds.insert (clip.audioClipId);

    for (const auto& clip : arrangement.midiClips())
        if (inRange (request, clip.timelineStartTick, clip.timelineLengthTicks))
            request.midiClipIds.insert (clip.midiClipId);
}

void collectStemRenderClips (runtime::TimelineExportRenderRequest& request, const RenderStem& stem,
                             const sequencer::SequencerArrangement& arrangement)
{
    // A track's stem has no pad indices, so this loop adds nothing for it. In the same way a pad
    // stem has no track ids and gets nothing from the two loops below.
    for (const auto& clip : arrangement.padClips())
        if (stem.globalPadIndices.contains (clip.globalPadIndex) &&
            inRange (request, clip.timelineStartTick, clip.timelineLengthTicks))
            request.padClipIds.insert (clip.clipId);

    for (const auto& lane : arrangement.audioLanes())
    {
        // An audio clip is reached through its lane, and a lane belongs to the stem when its
        // output route is one of the stem's tracks. Several lanes routed to one track therefore
        // all end up in its stem.
        if (! stem.audioTrackIds.contains (lane.outputRouteId))
            continue;

        // The lane holds ids, so each is looked up for its position; an id with no clip behind it
        // is passed over.
        for (const auto id : lane.audioClipIds)
            if (const auto* clip = arrangement.findAudioClip (id);
                clip != nullptr && inRange (request, clip->timelineStartTick, clip->timelineLengthTicks))
                request.audioClipIds.insert (id);
    }

    // A MIDI clip names its track itself, so no lane is needed to match it.
    for (const auto& clip : arrangement.midiClips())
        if (stem.audioTrackIds.contains (clip.audioTrackId) &&
            inRange (request, clip.timelineStartTick, clip.timelineLengthTicks))
            request.midiClipIds.insert (clip.midiClipId);
}

} // namespace qo::desktop
