#pragma once

#include "audio/engine/BlockTiming.h"
#include "domain/ThreadContract.h"
#include "sequencer/TickRules.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace qo::audio
{

/**
    The device input on its way to the timeline recorder: while capture is on,
    the device thread copies every block's input channels (at most 16) into a
    lock-free FIFO, and the recorder drains it from its timer. The song tick at
    which the first captured block started is kept so that the recording can be
    placed.

    Use: `start` when arming a recording, `captureBlock` from every device block,
    `read` periodically until it returns 0, `stop` when done; after the stop the
    frames still in the FIFO, the start tick and the channel count stay
    readable until the next `start`.

    Threads: one writer (the device thread: `captureBlock`) and one reader (the
    message thread: `start`, `stop`, `read`) meet only through the FIFO's
    positions and atomics. `start` resets the FIFO, so call it only while
    capture is off (after construction or `stop`), never while enabled. The
    getters may be called from any thread. The FIFO (16 x 131072 samples) is
    allocated by the constructor and cleared by the first `start`; the device
    thread only copies and zero-fills.
*/
class InputCapture
{
public:
    static constexpr int fifoCapacityFrames = 131072;
    static constexpr int maxChannels = 16;

    InputCapture();

    InputCapture (const InputCapture&) = delete;
    InputCapture& operator= (const InputCapture&) = delete;

    //==============================================================================
    /** Message thread, while capture is off. Forgets everything captured and
        enables capture; with `captureOnlyWhilePlaying`, blocks in which the
        transport is not playing are skipped.
    */
    void start (bool captureOnlyWhilePlaying) noexcept;

    /** Message thread. Stops capturing; what is in the FIFO stays readable. */
    void stop() noexcept;

    /** Any thread. */
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }

    /** Any thread: a block has been captured since the last `start`. */
    bool hasStarted() const noexcept { return started.load (std::memory_order_acquire); }

    /** Any thread: the whole start tick of the first captured block (0 before it). */
    sequencer::Tick getStartTick() const noexcept { return startTick.load (std::memory_order_relaxed); }

    /** Any thread: the input channel count of the last captured block, as the
        device delivered it (it may exceed the 16 that are captured).
    */
    int getChannelCount() const noexcept { return channelCount.load (std::memory_order_relaxed); }

    /** Any thread: frames written into the FIFO since `start`. */
    std::uint64_t getCapturedSampleCount() const noexcept { return capturedSamples.load (std::memory_order_relaxed); }

    /** Any thread: frames lost since `start` because the FIFO was full. */
    std::uint64_t getDroppedSampleCount() const noexcept { return droppedSamples.load (std::memory_order_relaxed); }

    //==============================================================================
    /**
        Message thread (the reader). Moves the oldest captured frames into
        `destination` from its frame 0, as many as fit and are ready, into its
        first min(channels, 16) channels (channels beyond 16 are left untouched);
        returns the number of frames moved, 0 when nothing is ready or the buffer
        has no channels or frames.
    */
    int read (juce::AudioBuffer<float>& destination) noexcept;

    /**
        Device thread only. Copies `numFrames` frames of the device's `numInputs`
        input channels into the FIFO when capture is enabled (and, when capturing
        only while playing, the block's transport plays). Channels 0..15 that the
        device does not deliver (beyond `numInputs`, or a null pointer) are
        captured as silence. Frames that do not fit are counted as dropped.
    */
    void captureBlock (const float* const* inputs, int numInputs, int numFrames, const BlockTiming& timing) noexcept;

private:
    void writeChannels (const float* const* inputs, int numInputs, int start, int size, int inputOffset) noexcept;

    domain::OwnerThread ownerThread;
    juce::AbstractFifo fifo{fifoCapacityFrames};
    juce::AudioBuffer<float> storage;
    /** Message thread: the storage is cleared when capture first starts, not when it is made,
        so an engine that never records (an offline render's) never touches its 8 MB. */
    bool storageCleared = false;

    // The storage's own clear flag is a plain bool that the reader would read
    // while the writer sets it; this atomic plays its role. True until the
    // device first delivers real input: silent stretches need no zero-filling
    // while the whole storage is known to be silent.
    std::atomic<bool> storageSilent{true};

    std::atomic<bool> enabled{false};
    std::atomic<bool> onlyWhilePlaying{true};
    std::atomic<bool> started{false};
    std::atomic<sequencer::Tick> startTick{0};
    std::atomic<int> channelCount{0};
    std::atomic<std::uint64_t> capturedSamples{0};
    std::atomic<std::uint64_t> droppedSamples{0};
};

} // namespace qo::audio
