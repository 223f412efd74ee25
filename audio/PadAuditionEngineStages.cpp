#include "audio/PadAuditionEngine.h"

/*
    The block stages and operations whose subsystems the engine does not
    carry yet: the playback schedule and its events, count-in and
    metronome, timeline audio, instrument sources, input capture,
    render-ahead, the live effect rack and callback timing. Each keeps the
    place the frame gives it in a block, so filling one in needs no change to
    the frame; until then each does the least that keeps the frame correct
    (no sound, nothing held, nothing rendered ahead).
*/
namespace qo::audio
{

//==============================================================================
// Rendering side

BlockTiming PadAuditionEngine::advanceTransportForBlock (int numSamples) noexcept
{
    return transport.advanceBlock (numSamples);
}

void PadAuditionEngine::captureInputBlock (const float* const*, int, int) noexcept {}

void PadAuditionEngine::extractBlockEvents (const BlockTiming&) noexcept
{
    blockEventCount = 0;
}

void PadAuditionEngine::scheduleMetronomeClicks (const BlockTiming&) noexcept {}
void PadAuditionEngine::adoptTimelineAudio() noexcept {}
void PadAuditionEngine::resetTimelineAudioClipStates() noexcept {}

int PadAuditionEngine::renderEventSegments (const float* const*, int, int) noexcept
{
    return 0;
}

void PadAuditionEngine::renderTimelineAudio (const BlockTiming&, int) noexcept {}
void PadAuditionEngine::renderInstrumentTracks (int) noexcept {}
void PadAuditionEngine::processLiveEffectRack (juce::AudioBuffer<float>&, const BlockTiming&, int) noexcept {}
void PadAuditionEngine::renderClickVoices (juce::AudioBuffer<float>&, int) noexcept {}
void PadAuditionEngine::updateLiveHold() noexcept {}
void PadAuditionEngine::recordCallbackTiming (double, int) noexcept {}

bool PadAuditionEngine::pullRenderAhead (juce::AudioBuffer<float>&, int) noexcept
{
    return false;
}

bool PadAuditionEngine::isLiveEffectRackIdle() const noexcept
{
    return true;
}

void PadAuditionEngine::silenceClickVoices() noexcept {}
void PadAuditionEngine::resetInstrumentTrackStates() noexcept {}
void PadAuditionEngine::clearRecordedEventSuppression() noexcept {}
void PadAuditionEngine::resetLiveEffectRackControls() noexcept {}
void PadAuditionEngine::prepareLiveEffectRack() noexcept {}
void PadAuditionEngine::resetScheduleExchange() noexcept {}

//==============================================================================
// Voice and instrument operations named by the command dispatcher

void PadAuditionEngine::playInstrumentTrackNote (std::uint64_t, std::string_view, int, int, int) noexcept {}
void PadAuditionEngine::releaseInstrumentTrackNote (std::uint64_t, std::string_view, int, int) noexcept {}
void PadAuditionEngine::releaseInstrumentTrackNotes (std::uint64_t) noexcept {}

//==============================================================================
// Message thread

void PadAuditionEngine::startRenderAheadWorker() {}
void PadAuditionEngine::stopRenderAheadWorker() {}
void PadAuditionEngine::requestRenderAheadFlush() noexcept {}
void PadAuditionEngine::holdLiveRendering() noexcept {}
void PadAuditionEngine::cancelCountIn() noexcept {}
void PadAuditionEngine::refreshSongLoopState (sequencer::Tick) {}
void PadAuditionEngine::rebuildPlaybackSchedule() {}

} // namespace qo::audio
