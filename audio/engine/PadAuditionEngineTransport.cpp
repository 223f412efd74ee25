/*
 * Forwards play, pause, stop, locate and tempo to the transport and does the engine's own work
 * around them. Starting or locating first brings the song loop state in line with the tick
 * playback will use, so the loop values and schedule are refreshed before the transport gets its
 * request. Play, pause and stop also end a count-in and lift the recorded-event suppression.
 */
#include "audio/engine/PadAuditionEngine.h"

namespace qo::audio
{

// Every operation that moves or stops the playhead first asks the render-ahead
// worker to discard what it rendered for the old transport state.

void PadAuditionEngine::play()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    requestRenderAheadFlush();
    refreshSongLoopState (transport.getPlayheadTick());
    cancelCountIn();
    clearRecordedEventSuppression();
    transport.requestPlay();
}

void PadAuditionEngine::playFromTick (sequencer::Tick tick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    requestRenderAheadFlush();
    // The loop state is judged from the clamped tick, while the transport is handed the caller's
    // value as it came.
    refreshSongLoopState (std::max<sequencer::Tick> (tick, 0));
    cancelCountIn();
    clearRecordedEventSuppression();
    transport.requestPlayFromTick (tick);
}

void PadAuditionEngine::pause()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    requestRenderAheadFlush();
    cancelCountIn();
    clearRecordedEventSuppression();
    transport.requestPause();
}

void PadAuditionEngine::stop()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    requestRenderAheadFlush();
    cancelCountIn();
    clearRecordedEventSuppression();
    transport.requestStop();
}

void PadAuditionEngine::locateToTick (sequencer::Tick tick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A running count-in and the recorded-event suppression survive a locate.
    requestRenderAheadFlush();
    refreshSongLoopState (std::max<sequencer::Tick> (tick, 0));
    transport.requestLocate (tick);
}

void PadAuditionEngine::setTempoBpm (double bpm) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    transport.setTempoBpm (bpm);
}

double PadAuditionEngine::getTempoBpm() const noexcept
{
    // Read without the owner-thread check, as are the playhead and snapshot getters below.
    return transport.getTempoBpm();
}

sequencer::Tick PadAuditionEngine::getPlayheadTick() const noexcept
{
    return transport.getPlayheadTick();
}

double PadAuditionEngine::getPlayheadPositionTicks() const noexcept
{
    return transport.getPlayheadPositionTicks();
}

bool PadAuditionEngine::isPlaying() const noexcept
{
    return transport.isPlaying();
}

TransportSnapshot PadAuditionEngine::readTransportSnapshot() const noexcept
{
    return transport.readSnapshot();
}

EngineTransport::RequestedState PadAuditionEngine::readRequestedTransport() const noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return transport.readRequestedState();
}

double PadAuditionEngine::playheadTicksHeardAt (double playedSeconds) const noexcept
{
    // The transport's own answer is preferred; if it has none, the position is derived from the
    // latest snapshot.
    if (const auto heard = transport.ticksHeardAt (playedSeconds); heard.has_value())
        return *heard;

    // The namespace is needed because this member hides the free function of the same name.
    return audio::playheadTicksHeardAt (transport.readSnapshot(), playedSeconds);
}

} // namespace qo::audio
