/*
 * Plays chosen timeline items alone by giving the engine a preview and a mix of its own, and hands
 * the song back afterwards. start() ends a running listen, lets previewItems() set up the engine
 * and publishes the mix before playback begins. stop() restores the song through the hooks, and
 * the listening flag makes it act only after an accepted start.
 */
#include "desktop/controller/DesktopTimelineListen.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <set>

namespace qo::desktop
{

namespace
{
    void callListenHook (const std::function<void()>& hook)
    {
        if (hook != nullptr)
            hook();
    }

    void hear (audio::EngineChannelMix& channel, bool heard)
    {
        channel.muted = heard ? 0 : 1;
        channel.soloed = 0;
    }
} // namespace

DesktopTimelineListen::DesktopTimelineListen (runtime::ProjectSession& sessionToUse,
                                              audio::PadAuditionEngine& engineToUse, Hooks hooksToUse)
    : session (sessionToUse)
    , engine (engineToUse)
    , hooks (std::move (hooksToUse))
    , mix (std::make_unique<audio::EngineMixState>())
{
}

DesktopTimelineListen::~DesktopTimelineListen() = default;

bool DesktopTimelineListen::start (const TimelineListenRequest& request)
{
    // Comes first, because the restoring hooks in stop() would otherwise run over the new preview.
    stop();

    if (! previewItems (request))
    {
        // A refused preview may already have dropped pending clips or soloed one, so the song is
        // restored although nothing plays.
        callListenHook (hooks.publishTimelineAudioClips);
        callListenHook (hooks.syncEngineWithSession);
        return false;
    }

    listening = true;
    const auto startTick = std::max<std::int64_t> (0, request.startTick);
    prepareListenMix (request);
    engine.playFromTick (startTick);
    callListenHook (hooks.refreshTimeline);
    return true;
}

bool DesktopTimelineListen::previewItems (const TimelineListenRequest& request)
{
    switch (request.mode)
    {
    case TimelineListenRequest::padClips:
        // A clip table published but not yet taken would bring the song's audio back in.
        engine.discardPendingTimelineAudioState();
        // An empty list is refused before its data pointer reaches the engine.
        return ! request.padClipIds.empty() &&
               engine.previewTimelineItems (request.padClipIds.data(), static_cast<int> (request.padClipIds.size()));

    case TimelineListenRequest::audioClip:
        if (request.audioClipId == 0)
            return false;

        // The song's clips are published before one of them is soloed; the preview begins only
        // when the solo succeeded.
        callListenHook (hooks.publishTimelineAudioClips);
        return engine.soloTimelineAudioClip (request.audioClipId) && engine.beginTimelinePreview();

    case TimelineListenRequest::midiClip:
        engine.discardPendingTimelineAudioState();
        return request.midiClipId != 0 && engine.previewTimelineItem (request.midiClipId);

    default:
        return false;
    }
}

void DesktopTimelineListen::stop()
{
    if (! listening)
        return;

    // Cleared before the hooks run, so a hook that calls stop() again returns at once.
    listening = false;
    engine.stop();
    engine.clearPlaybackTarget();
    callListenHook (hooks.publishTimelineAudioClips);
    callListenHook (hooks.syncEngineWithSession);
    callListenHook (hooks.refreshTimeline);
}

void DesktopTimelineListen::prepareListenMix (const TimelineListenRequest& request)
{
    const auto& arrangement = engine.getArrangement();
    std::set<int> heardPads;
    std::set<std::uint64_t> heardTracks;

    switch (request.mode)
    {
    case TimelineListenRequest::padClips:
        for (const auto id : request.padClipIds)
            if (const auto* clip = arrangement.findPadClip (id))
                heardPads.insert (clip->globalPadIndex);
        break;

    case TimelineListenRequest::audioClip:
        if (const auto* clip = arrangement.findAudioClip (request.audioClipId))
            if (const auto* lane = arrangement.findAudioLane (clip->audioLaneId))
                heardTracks.insert (lane->outputRouteId);
        break;

    case TimelineListenRequest::midiClip:
        if (const auto* clip = arrangement.findMidiClip (request.midiClipId))
            heardTracks.insert (clip->audioTrackId);
        break;

    default:
        break;
    }

    // The session writes the mix first; the loops below then override its mute and solo flags.
    session.applyAutomationToEngineAtTick (*mix, std::max<std::int64_t> (0, request.startTick));

    std::set<int> heardGroups;

    for (int pad = 0; pad < sequencer::padCount; ++pad)
    {
        auto& channel = mix->pads[static_cast<std::size_t> (pad)];
        const auto heard = heardPads.count (pad) > 0;
        hear (channel, heard);

        // A heard pad also needs its group open: a pad with groupIndex 1 opens group 1 in the next
        // loop.
        if (heard)
            heardGroups.insert (channel.groupIndex);
    }

    for (int group = 0; group < sequencer::groupCount; ++group)
        hear (mix->groups[static_cast<std::size_t> (group)], heardGroups.count (group) > 0);

    // A slot with trackId 0 stays muted, even when a lane's route of 0 put 0 into heardTracks.
    for (auto& track : mix->audioTracks)
        hear (track, track.trackId != 0 && heardTracks.count (track.trackId) > 0);

    // Matches the solo flags that hear() cleared on the channels.
    mix->anyPadSoloed = 0;
    mix->anyGroupSoloed = 0;
    mix->anyAudioTrackSoloed = 0;
    engine.publishMixState (*mix, false);
}

} // namespace qo::desktop
