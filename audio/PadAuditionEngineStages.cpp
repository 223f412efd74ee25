#include "audio/PadAuditionEngine.h"

/*
    The block stages and operations whose subsystems the engine does not
    carry yet: render-ahead, the live effect rack and callback timing. Each
    keeps the place the frame gives it in a block, so filling one in needs no
    change to the frame; until then each does the least that keeps the frame
    correct (no sound, nothing rendered ahead).
*/
namespace qo::audio
{

//==============================================================================
// Rendering side

void PadAuditionEngine::processLiveEffectRack (juce::AudioBuffer<float>&, const BlockTiming&, int) noexcept {}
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

void PadAuditionEngine::resetLiveEffectRackControls() noexcept {}
void PadAuditionEngine::prepareLiveEffectRack() noexcept {}

//==============================================================================
// Message thread

void PadAuditionEngine::startRenderAheadWorker() {}
void PadAuditionEngine::stopRenderAheadWorker() {}
void PadAuditionEngine::requestRenderAheadFlush() noexcept {}
void PadAuditionEngine::holdLiveRendering() noexcept {}

} // namespace qo::audio
