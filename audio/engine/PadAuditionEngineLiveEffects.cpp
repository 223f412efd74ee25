#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>

/*
    The live effect rack of the performance page: the setters store into the
    rack (which takes them from any thread without blocking) and into the
    copy `getLiveEffectRackState` reports; the rendering side runs the rack
    over the finished output, before the clicks.
*/
namespace qo::audio
{
namespace
{
    bool isLiveEffectSlot (int slot) noexcept
    {
        return slot >= 0 && slot < live::liveEffectSlotCount;
    }

    float clampUnit (float value) noexcept
    {
        return std::isnan (value) ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    }
} // namespace

//==============================================================================
// Message thread (or any thread but the rendering one)

void PadAuditionEngine::setLiveEffectSlotType (int slot, live::LiveEffectType type)
{
    if (! isLiveEffectSlot (slot))
        return;

    const auto known = live::toLiveEffectType (static_cast<std::int64_t> (type));
    liveEffectRack->setSlotType (slot, known);
    liveEffectTypes[static_cast<std::size_t> (slot)].store (static_cast<std::int32_t> (known),
                                                            std::memory_order_relaxed);

    // Audio rendered ahead still carries the old effect: the change must be heard now.
    requestRenderAheadFlush();
}

void PadAuditionEngine::setLiveEffectSlotParameters (int slot, float parameterA, float parameterB)
{
    if (! isLiveEffectSlot (slot))
        return;

    const auto a = clampUnit (parameterA);
    const auto b = clampUnit (parameterB);
    liveEffectRack->setSlotParameters (slot, a, b);
    liveEffectParametersA[static_cast<std::size_t> (slot)].store (a, std::memory_order_relaxed);
    liveEffectParametersB[static_cast<std::size_t> (slot)].store (b, std::memory_order_relaxed);
    requestRenderAheadFlush();
}

void PadAuditionEngine::setLiveEffectSlotEnabled (int slot, bool enabled)
{
    if (! isLiveEffectSlot (slot))
        return;

    liveEffectRack->setSlotEnabled (slot, enabled);
    liveEffectEnabled[static_cast<std::size_t> (slot)].store (enabled, std::memory_order_relaxed);
    requestRenderAheadFlush();
}

void PadAuditionEngine::setLiveEffectMix (float mix)
{
    const auto clamped = clampUnit (mix);
    liveEffectRack->setMix (clamped);
    liveEffectMix.store (clamped, std::memory_order_relaxed);
    requestRenderAheadFlush();
}

live::LiveEffectRackState PadAuditionEngine::getLiveEffectRackState() const noexcept
{
    live::LiveEffectRackState state;

    for (std::size_t slot = 0; slot < state.slots.size(); ++slot)
    {
        auto& entry = state.slots[slot];
        entry.type = live::toLiveEffectType (liveEffectTypes[slot].load (std::memory_order_relaxed));
        entry.parameterA = liveEffectParametersA[slot].load (std::memory_order_relaxed);
        entry.parameterB = liveEffectParametersB[slot].load (std::memory_order_relaxed);
        entry.enabled = liveEffectEnabled[slot].load (std::memory_order_relaxed);
    }

    state.mix = liveEffectMix.load (std::memory_order_relaxed);
    return state;
}

void PadAuditionEngine::resetLiveEffects()
{
    liveEffectRack->resetControls();

    for (std::size_t slot = 0; slot < liveEffectEnabled.size(); ++slot)
    {
        liveEffectParametersA[slot].store (0.5f, std::memory_order_relaxed);
        liveEffectParametersB[slot].store (0.5f, std::memory_order_relaxed);
        liveEffectEnabled[slot].store (false, std::memory_order_relaxed);
    }

    requestRenderAheadFlush();
}

void PadAuditionEngine::prepareLiveEffectRack()
{
    // Runs while no block renders: the rack sizes its buffers and delay lines here.
    liveEffectRack->prepare (sampleRate, preparedBlockSize, preparedChannels, options.liveEffectSlotsPrepared);
}

//==============================================================================
// Rendering side

void PadAuditionEngine::processLiveEffectRack (juce::AudioBuffer<float>& output, const BlockTiming& timing,
                                               int numSamples) noexcept
{
    liveEffectRack->process (output, numSamples, output.getNumChannels(), live::liveEffectPositionFor (timing));
}

bool PadAuditionEngine::isLiveEffectRackIdle() const noexcept
{
    return liveEffectRack->isIdle();
}

void PadAuditionEngine::resetLiveEffectRackControls() noexcept
{
    liveEffectRack->resetControls();
}

} // namespace qo::audio
