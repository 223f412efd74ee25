/*
 * Connects the track area's listen callbacks to one controller-owned listener and turns held
 * recording notes into previews the timeline can draw. Requests go from the track area through the
 * start and stop methods to the listener, which gets back to the controller through three hooks.
 * The previews are gathered anew on each call from the transport recording, the session state and
 * the engine's playhead, so nothing is cached here.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/RecordedNotePreviews.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"

namespace qo::desktop
{

// The song timeline's LISTEN tool and the preview of notes being recorded, answered by the
// controller. Message thread.

void DesktopPlayerComponent::Impl::wireTimelineListen (DesktopTimelineWorkspace& page)
{
    // Built on the first wiring only, so a page wired later shares the same listener and whatever
    // it is playing.
    if (timelineListen == nullptr)
    {
        DesktopTimelineListen::Hooks hooks;
        hooks.publishTimelineAudioClips = [this] { publishTimelineAudioClipsToAuditionEngine(); };
        hooks.syncEngineWithSession = [this] { syncAudioEngineNow (false, false); };
        // The timeline is looked up at each call rather than captured, so the hook does nothing
        // while there is none and never holds an old page.
        hooks.refreshTimeline = [this]
        {
            if (auto* timeline = findTimelineWorkspace())
            {
                timeline->getTrackArea().layoutInteractionOverlay();
                timeline->repaint();
            }
        };
        timelineListen = std::make_unique<DesktopTimelineListen> (session, engine, std::move (hooks));
    }

    auto& area = page.getTrackArea();
    area.onListenRequest = [this] (const TimelineListenRequest& request) { startTimelineListen (request); };
    area.onListenStop = [this] { stopTimelineListen(); };
    area.getMidiNotePreviews = [this]
    {
        std::vector<TimelineHeldNote> held;

        for (const auto& preview : getMidiNotePreviews())
            held.push_back ({preview.midiClipId, preview.startTick, preview.endTick, preview.note});

        return held;
    };
}

void DesktopPlayerComponent::Impl::startTimelineListen (const TimelineListenRequest& request)
{
    if (timelineListen != nullptr)
        timelineListen->start (request);
}

void DesktopPlayerComponent::Impl::stopTimelineListen()
{
    if (timelineListen != nullptr)
        timelineListen->stop();
}

bool DesktopPlayerComponent::Impl::isTimelineListening() const noexcept
{
    return timelineListen != nullptr && timelineListen->isListening();
}

std::vector<TimelineMidiNotePreview> DesktopPlayerComponent::Impl::getMidiNotePreviews() const
{
    if (transportRecording == nullptr)
        return {};

    // Both conditions must hold: recording into a playback target other than the song passes false
    // here.
    const auto recordingOnSong = session.getTransportState() == runtime::ProjectSession::TransportState::recording &&
                                 session.getActivePlaybackTarget().kind() == domain::PlaybackTargetKind::song;
    const auto& recording = *transportRecording;
    return collectRecordedNotePreviews (
        recording.getHeldInstrumentTrackNotes(),
        [&recording] (std::uint64_t trackId) { return recording.findRecordingMidiClip (trackId); }, recordingOnSong,
        engine.getPlayheadTick());
}

} // namespace qo::desktop
