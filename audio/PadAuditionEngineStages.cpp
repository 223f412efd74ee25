#include "audio/PadAuditionEngine.h"

/*
    The block stages and operations whose subsystems the engine does not
    carry yet: voices, the playback schedule and its events, count-in and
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
void PadAuditionEngine::releaseAllVoicesFallback() noexcept {}
void PadAuditionEngine::releaseScheduledNotes() noexcept {}
void PadAuditionEngine::resetTimelineAudioClipStates() noexcept {}

int PadAuditionEngine::renderEventSegments (const float* const*, int, int) noexcept
{
    return 0;
}

void PadAuditionEngine::renderVoices (int, int) noexcept {}
void PadAuditionEngine::renderTimelineAudio (const BlockTiming&, int) noexcept {}
void PadAuditionEngine::renderInstrumentTracks (int) noexcept {}
void PadAuditionEngine::processLiveEffectRack (juce::AudioBuffer<float>&, const BlockTiming&, int) noexcept {}
void PadAuditionEngine::renderClickVoices (juce::AudioBuffer<float>&, int) noexcept {}
void PadAuditionEngine::compactActiveVoices() noexcept {}
void PadAuditionEngine::publishPadPlaybackStatuses() noexcept {}
void PadAuditionEngine::updateLiveHold() noexcept {}
void PadAuditionEngine::recordCallbackTiming (double, int) noexcept {}

bool PadAuditionEngine::pullRenderAhead (juce::AudioBuffer<float>&, int) noexcept
{
    return false;
}

bool PadAuditionEngine::hasSoundingSources() const noexcept
{
    return false;
}

bool PadAuditionEngine::isLiveEffectRackIdle() const noexcept
{
    return true;
}

void PadAuditionEngine::silenceClickVoices() noexcept {}
void PadAuditionEngine::resetVoicesAndStatuses() noexcept {}
void PadAuditionEngine::resetInstrumentTrackStates() noexcept {}
void PadAuditionEngine::clearRecordedEventSuppression() noexcept {}
void PadAuditionEngine::resetLiveEffectRackControls() noexcept {}
void PadAuditionEngine::prepareLiveEffectRack() noexcept {}
void PadAuditionEngine::resetScheduleExchange() noexcept {}

//==============================================================================
// Voice and instrument operations named by the command dispatcher

void PadAuditionEngine::startPadNote (const PadPlaybackSettings&, const PadTrigger&) noexcept {}
void PadAuditionEngine::playInstrumentTrackNote (std::uint64_t, std::string_view, int, int, int) noexcept {}
void PadAuditionEngine::releaseInstrumentTrackNote (std::uint64_t, std::string_view, int, int) noexcept {}
void PadAuditionEngine::releaseInstrumentTrackNotes (std::uint64_t) noexcept {}
void PadAuditionEngine::stopPadVoices (std::string_view, bool) noexcept {}
void PadAuditionEngine::releasePadVoicesByKey (std::string_view, int, bool) noexcept {}
void PadAuditionEngine::applyLoopToPadVoices (std::string_view, const domain::SampleLoopSettings&) noexcept {}
void PadAuditionEngine::applyCharacterToPadVoices (std::string_view, const domain::SampleCharacterSettings&) noexcept {}
void PadAuditionEngine::setPadVoiceGain (std::string_view, float, bool) noexcept {}
void PadAuditionEngine::killAllVoices() noexcept {}
void PadAuditionEngine::resetAllVoices() noexcept {}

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
