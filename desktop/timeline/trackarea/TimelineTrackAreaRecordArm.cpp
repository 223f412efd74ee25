#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

// Record arming: any number of audio tracks or one instrument track, never both kinds; arming
// first makes the song the playback target, as one undo step of its own.

bool TimelineTrackArea::ensureSongTargetForRecordArm (std::uint64_t trackId)
{
    if (session.getActivePlaybackTarget().isSong())
        return true;

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Change playback target to SONG for " +
                            getTrackDisplayName (session.getProject(), trackId) + " record arm");

    const auto accepted = session.setActivePlaybackTarget (domain::PlaybackTarget::song());

    if (accepted)
    {
        // Rebuilt in place while the transport runs, else the song becomes the engine's target.
        if (engine != nullptr)
        {
            const auto state = session.getTransportState();

            if (state == runtime::ProjectSession::TransportState::playing ||
                state == runtime::ProjectSession::TransportState::recording)
                engine->rebuildTimelineSchedule();
            else
                engine->selectTimelinePlaybackTarget();
        }

        if (onCommitProjectEdit != nullptr)
            onCommitProjectEdit();
    }
    else if (onCancelProjectEdit != nullptr)
    {
        onCancelProjectEdit();
    }

    return accepted;
}

void TimelineTrackArea::setAudioTrackArmed (std::uint64_t trackId, bool armed)
{
    if (trackId == 0)
        return;

    if (armed)
    {
        if (! ensureSongTargetForRecordArm (trackId))
            return;

        armedInstrumentTrack = 0;
        armedAudioTracks.insert (trackId);
    }
    else
    {
        armedAudioTracks.erase (trackId);
    }

    if (onArmedTracksChanged != nullptr)
        onArmedTracksChanged();

    repaint();
}

void TimelineTrackArea::setInstrumentTrackArmed (std::uint64_t trackId, bool armed)
{
    if (trackId == 0)
        return;

    if (armed && ! ensureSongTargetForRecordArm (trackId))
        return;

    armedInstrumentTrack = armed ? trackId : 0;

    if (armed)
        armedAudioTracks.clear();

    if (onArmedInstrumentChanged != nullptr)
        onArmedInstrumentChanged();

    repaint();
}

} // namespace qo::desktop
