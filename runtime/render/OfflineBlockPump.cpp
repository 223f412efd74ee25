/*
 * Drives an audio callback by hand: `renderInto` splits a frame count into blocks, `renderBlock`
 * has the callback fill the pump's one buffer, and `copyBlockInto` saves that block before the
 * next overwrites it.
 */
#include "runtime/render/OfflineBlockPump.h"

#include <algorithm>
#include <cmath>

namespace qo::runtime
{

OfflineBlockPump::OfflineBlockPump (juce::AudioIODeviceCallback& callbackToPump)
    : callback (callbackToPump)
    , block (channelCount, blockSize)
{
    block.clear();

    // The pointers are taken once and reused for every block, so the buffer must not be resized
    // afterwards.
    for (int channel = 0; channel < channelCount; ++channel)
        channels[channel] = block.getWritePointer (channel);
}

float OfflineBlockPump::renderBlock (int frames) noexcept
{
    // A count of zero or less still renders one frame.
    const auto count = std::clamp (frames, 1, blockSize);
    const juce::AudioIODeviceCallbackContext context{};
    callback.audioDeviceIOCallbackWithContext (nullptr, 0, channels, channelCount, count, context);

    float peak = 0.0f;

    for (int channel = 0; channel < channelCount; ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[channel], count);
        // Both ends of the range matter: samples between -0.8 and 0.5 give a peak of 0.8.
        peak = std::max ({peak, std::abs (range.getStart()), std::abs (range.getEnd())});
    }

    return peak;
}

void OfflineBlockPump::copyBlockInto (juce::AudioBuffer<float>& destination, int position, int frames) const noexcept
{
    // With 1000 samples in the destination, position 768 and 512 frames, 232 are kept.
    const auto kept = std::min ({frames, blockSize, destination.getNumSamples() - position});

    if (position < 0 || kept <= 0)
        return;

    for (int channel = 0; channel < std::min (channelCount, destination.getNumChannels()); ++channel)
        destination.copyFrom (channel, position, channels[channel], kept);
}

int OfflineBlockPump::renderInto (juce::AudioBuffer<float>& destination, int position, int frames,
                                  const std::atomic<bool>* stop) noexcept
{
    int rendered = 0;

    while (rendered < frames)
    {
        if (stop != nullptr && stop->load (std::memory_order_relaxed))
            break;

        const auto count = std::min (blockSize, frames - rendered);
        renderBlock (count);
        copyBlockInto (destination, position + rendered, count);
        rendered += count;
    }

    return rendered;
}

} // namespace qo::runtime
