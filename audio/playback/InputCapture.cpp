/*
 * Carries device input from the device thread to the message thread through a ring buffer: an
 * atomic FIFO holds the positions, a separate channel array the samples. A block is captured by
 * reserving up to two ranges, filling them and then publishing them; reading mirrors these steps.
 * The release store that enables capture comes last in the start, and the capture side loads that
 * flag with acquire before it touches the rest.
 */
#include "audio/playback/InputCapture.h"

#include <algorithm>

namespace qo::audio
{

InputCapture::InputCapture()
    : storage (maxChannels, fifoCapacityFrames)
{
}

void InputCapture::start (bool captureOnlyWhilePlaying) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    onlyWhilePlaying.store (captureOnlyWhilePlaying, std::memory_order_relaxed);
    started.store (false, std::memory_order_relaxed);
    startTick.store (0, std::memory_order_relaxed);
    capturedSamples.store (0, std::memory_order_relaxed);
    droppedSamples.store (0, std::memory_order_relaxed);
    // Puts both positions back to zero, which would upset a write in progress, so it has to come
    // before the store to `enabled`.
    fifo.reset();

    // Capture is off until `enabled` is set below, so the device thread does not write here.
    if (! storageCleared)
    {
        storage.clear();
        storageCleared = true;
    }

    enabled.store (true, std::memory_order_release);
}

void InputCapture::stop() noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    enabled.store (false, std::memory_order_release);
}

void InputCapture::captureBlock (const float* const* inputs, int numInputs, int numFrames,
                                 const BlockTiming& timing) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (! enabled.load (std::memory_order_acquire) || numFrames <= 0)
        return;

    if (onlyWhilePlaying.load (std::memory_order_relaxed) && ! timing.playing)
        return;

    const auto deviceInputs = std::max (numInputs, 0);
    channelCount.store (deviceInputs, std::memory_order_relaxed);

    // Runs for the first accepted block only. The tick is stored before the release store, so a
    // reader that sees `started` set also reads the matching tick.
    if (! started.load (std::memory_order_relaxed))
    {
        startTick.store (timing.startTick, std::memory_order_relaxed);
        started.store (true, std::memory_order_release);
    }

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // Near the end of the ring the block splits in two: 200 frames at position 131072 - 72 give
    // size1 = 72 and size2 = 128 from index 0.
    fifo.prepareToWrite (numFrames, start1, size1, start2, size2);

    writeChannels (inputs, deviceInputs, start1, size1, 0);
    writeChannels (inputs, deviceInputs, start2, size2, size1);

    // Less than `numFrames` when the FIFO is short of room; it keeps one slot unused, so at most
    // 131071 frames can wait.
    const auto written = size1 + size2;
    fifo.finishedWrite (written);

    capturedSamples.fetch_add (static_cast<std::uint64_t> (written), std::memory_order_relaxed);

    if (written < numFrames)
        droppedSamples.fetch_add (static_cast<std::uint64_t> (numFrames - written), std::memory_order_relaxed);
}

void InputCapture::writeChannels (const float* const* inputs, int numInputs, int start, int size,
                                  int inputOffset) noexcept
{
    if (size <= 0)
        return;

    for (int channel = 0; channel < maxChannels; ++channel)
    {
        // Only this thread touches the storage's own (plain) clear flag, through
        // getWritePointer; the reader uses raw read pointers and the atomic.
        auto* destination = storage.getWritePointer (channel, start);
        const auto* source = inputs != nullptr && channel < numInputs ? inputs[channel] : nullptr;

        if (source != nullptr)
        {
            juce::FloatVectorOperations::copy (destination, source + inputOffset, size);
            // A later `start` does not set this back to true, because it clears the storage only
            // once and old samples stay in it.
            storageSilent.store (false, std::memory_order_relaxed);
        }
        else if (! storageSilent.load (std::memory_order_relaxed))
        {
            juce::FloatVectorOperations::clear (destination, size);
        }
    }
}

int InputCapture::read (juce::AudioBuffer<float>& destination) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto channels = std::min (destination.getNumChannels(), maxChannels);
    const auto frames = destination.getNumSamples();

    if (channels <= 0 || frames <= 0)
        return 0;

    const auto wanted = std::min (frames, fifo.getNumReady());

    if (wanted <= 0)
        return 0;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (wanted, start1, size1, start2, size2);

    const auto silent = storageSilent.load (std::memory_order_relaxed);

    for (int channel = 0; channel < channels; ++channel)
    {
        if (silent)
        {
            destination.clear (channel, 0, size1 + size2);
            continue;
        }

        const auto* captured = storage.getReadPointer (channel);

        if (size1 > 0)
            destination.copyFrom (channel, 0, captured + start1, size1);

        if (size2 > 0)
            destination.copyFrom (channel, size1, captured + start2, size2);
    }

    // Gives the frames back to the writer, so it must follow the copies.
    fifo.finishedRead (size1 + size2);
    return size1 + size2;
}

} // namespace qo::audio
