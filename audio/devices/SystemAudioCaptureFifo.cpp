/*
 * Passes stereo frames from the capture thread to the reader through two parallel arrays indexed
 * by one FIFO. Both write paths go through `reserve`, which settles how many frames fit and counts
 * the rest, then fill the one or two index ranges the FIFO hands out. `read` copies the ready
 * frames out of the same kind of ranges. The scope objects advance the FIFO when they are
 * destroyed, so the samples are in place before the other thread can see them.
 */
#include "audio/devices/SystemAudioCaptureFifo.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{

SystemAudioCaptureFifo::SystemAudioCaptureFifo() = default;

int SystemAudioCaptureFifo::capacityForRate (double sampleRate) noexcept
{
    // Written as a negated comparison so that NaN, which is not above 0 either, also falls back.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        sampleRate = 48000.0;

    // Beyond any real rate the size stays one an int can count.
    const auto frames = std::ceil (std::min (sampleRate, 1.0e6) * capacitySeconds);
    // 44100 Hz gives 1323000 frames; 100 Hz gives 3000, raised to 4096.
    return std::max (minimumCapacity, static_cast<int> (frames));
}

void SystemAudioCaptureFifo::prepare (double sampleRate)
{
    const auto size = capacityForRate (sampleRate);

    // The two arrays are only ever resized together, so the left one's size stands for both.
    if (static_cast<int> (left.size()) != size)
    {
        left.assign (static_cast<std::size_t> (size), 0.0f);
        right.assign (static_cast<std::size_t> (size), 0.0f);
    }

    fifo.setTotalSize (size);
    fifo.reset();
    dropped.store (0, std::memory_order_relaxed);
}

void SystemAudioCaptureFifo::reset() noexcept
{
    fifo.reset();
}

int SystemAudioCaptureFifo::reserve (int frames) noexcept
{
    if (frames <= 0)
        return 0;

    // The reader can only add room after this, so the count still fits when the write starts. With
    // 300 free, 500 frames give 300 and 200 dropped.
    const auto room = std::min (frames, fifo.getFreeSpace());

    if (room < frames)
        dropped.fetch_add (frames - std::max (room, 0), std::memory_order_relaxed);

    return std::max (room, 0);
}

int SystemAudioCaptureFifo::write (const float* interleaved, int frames, int channels) noexcept
{
    if (interleaved == nullptr)
        return writeSilence (frames);

    const auto count = reserve (frames);

    if (count == 0)
        return 0;

    const auto stride = std::max (channels, 1);
    const auto rightOffset = channels >= 2 ? 1 : 0;
    const auto scope = fifo.write (count);
    // Runs on across both blocks: the source is contiguous even where the queue wraps.
    auto frame = 0;

    for (const auto& [start, length] :
         {std::pair{scope.startIndex1, scope.blockSize1}, std::pair{scope.startIndex2, scope.blockSize2}})
    {
        for (int i = 0; i < length; ++i, ++frame)
        {
            const auto* source = interleaved + static_cast<std::ptrdiff_t> (frame) * stride;
            left[static_cast<std::size_t> (start + i)] = source[0];
            right[static_cast<std::size_t> (start + i)] = source[rightOffset];
        }
    }

    return count;
}

int SystemAudioCaptureFifo::writeSilence (int frames) noexcept
{
    const auto count = reserve (frames);

    if (count == 0)
        return 0;

    const auto scope = fifo.write (count);

    for (auto* side : {left.data(), right.data()})
    {
        juce::FloatVectorOperations::clear (side + scope.startIndex1, scope.blockSize1);

        if (scope.blockSize2 > 0)
            juce::FloatVectorOperations::clear (side + scope.startIndex2, scope.blockSize2);
    }

    return count;
}

int SystemAudioCaptureFifo::read (juce::AudioBuffer<float>& destination) noexcept
{
    // A mono destination gets the left side only, yet the right side's frames are consumed too.
    const auto channels = std::min (destination.getNumChannels(), 2);

    if (channels <= 0 || destination.getNumSamples() <= 0)
        return 0;

    const auto count = std::min (fifo.getNumReady(), destination.getNumSamples());

    if (count <= 0)
        return 0;

    const auto scope = fifo.read (count);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* side = channel == 0 ? left.data() : right.data();
        destination.copyFrom (channel, 0, side + scope.startIndex1, scope.blockSize1);

        if (scope.blockSize2 > 0)
            destination.copyFrom (channel, scope.blockSize1, side + scope.startIndex2, scope.blockSize2);
    }

    for (int channel = 2; channel < destination.getNumChannels(); ++channel)
        destination.clear (channel, 0, count);

    return count;
}

} // namespace qo::audio
