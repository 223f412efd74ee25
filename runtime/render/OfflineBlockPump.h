#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>

/*
    The offline block loop: pulls audio out of an engine prepared on an
    offline device (OfflineRenderDevices.h) by calling its device callback
    directly, block after block, never waiting, so a render takes as long as
    the engine's processing and no longer.

        OfflineBlockPump pump (*engine);              // allocates its one block
        juce::AudioBuffer<float> rendered (2, frames);  // allocated by the caller
        rendered.clear();
        pump.renderInto (rendered, 0, frames, &stopFlag);

    Blocks are 512 frames; the last one of a run is shorter. Each block is
    rendered into the pump's own 2 x 512 buffer with no inputs and a context
    without host time, then copied out. The pump allocates once, when it is
    built; rendering allocates nothing and takes no lock.

    One pump belongs to one render and is used on that render's thread only.
*/
namespace qo::runtime
{

class OfflineBlockPump
{
public:
    static constexpr int blockSize = 512;
    static constexpr int channelCount = 2;

    /** The callback is not owned and must outlive the pump. */
    explicit OfflineBlockPump (juce::AudioIODeviceCallback& callback);

    OfflineBlockPump (const OfflineBlockPump&) = delete;
    OfflineBlockPump& operator= (const OfflineBlockPump&) = delete;

    /** Renders `frames` frames into the destination's first two channels from `position` on (frames
        beyond its end are rendered but not kept). `stop`, when given, is read before every block: once
        it is set nothing more is rendered. The frames rendered. */
    int renderInto (juce::AudioBuffer<float>& destination, int position, int frames,
                    const std::atomic<bool>* stop = nullptr) noexcept;

    /** Renders `frames` frames block after block, handing each block to `sink (channels, count, peak)`
        (the pump's two channels, the block's frames, its peak) before the next one is rendered.
        Stops before a block once `stop` is set or the sink answered false. The frames rendered. */
    template <typename Sink> int renderEach (int frames, const std::atomic<bool>* stop, Sink&& sink)
    {
        int rendered = 0;

        while (rendered < frames)
        {
            if (stop != nullptr && stop->load (std::memory_order_relaxed))
                break;

            const auto count = std::min (blockSize, frames - rendered);
            const auto peak = renderBlock (count);
            rendered += count;

            if (! sink (static_cast<const float* const*> (channels), count, peak))
                break;
        }

        return rendered;
    }

    /** Renders one block of `frames` (clamped to 1..512) into the pump's buffer; the block's peak,
        the largest absolute value over both channels. */
    float renderBlock (int frames) noexcept;

    /** Copies the first `frames` of the last block into the destination at `position`, as far as it
        reaches. */
    void copyBlockInto (juce::AudioBuffer<float>& destination, int position, int frames) const noexcept;

    const juce::AudioBuffer<float>& getBlock() const noexcept { return block; }

private:
    juce::AudioIODeviceCallback& callback;
    juce::AudioBuffer<float> block;
    float* channels[channelCount]{};
};

} // namespace qo::runtime
