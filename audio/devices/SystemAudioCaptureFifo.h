#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

/*
    The queue between the system audio capture's thread and its one reader:
    stereo frames, 30 seconds at the capture's rate (at least 4096 frames),
    of which all but one can wait at a time. Frames that do not fit are lost
    and counted; the producer never waits for the reader.

        fifo.prepare (48000.0);                      // before the producer runs
        fifo.write (interleaved, frames, channels);  // the capture's thread
        fifo.read (buffer);                          // the reader (the message thread)

    One producer thread and one reader thread, lock-free between them.
    `prepare` and `reset` only while neither runs.
*/
namespace qo::audio
{

class SystemAudioCaptureFifo
{
public:
    /** Seconds of audio the queue holds. */
    static constexpr double capacitySeconds = 30.0;
    static constexpr int minimumCapacity = 4096;
    /** The size at construction: 30 s at 48 kHz. */
    static constexpr int initialCapacity = 1440000;

    SystemAudioCaptureFifo();

    /** max(4096, ceil(rate x 30)) for a rate; 30 s at 48 kHz for a rate that is not above 0. */
    static int capacityForRate (double sampleRate) noexcept;

    /** Sizes the queue for the rate (the storage is kept when the size stays), empties it and
        zeroes the dropped count. */
    void prepare (double sampleRate);
    /** Empties the queue; the dropped count stays. */
    void reset() noexcept;

    /** Producer: queues `frames` interleaved frames of `channels` channels; the first channel
        is left, the second right (a mono source feeds both); channels beyond the second are
        skipped. What does not fit is counted as dropped. The frames queued. */
    int write (const float* interleaved, int frames, int channels) noexcept;
    /** Producer: queues silent frames, with the same accounting. */
    int writeSilence (int frames) noexcept;

    /** Reader: moves up to the buffer's length of frames into its first two channels from
        sample 0, zeroes its channels from the third on over those frames and leaves the rest
        of the buffer untouched. 0, consuming nothing, for a buffer without channels or
        samples. The frames read. */
    int read (juce::AudioBuffer<float>& destination) noexcept;

    /** The total size C; at most C - 1 frames wait at once. */
    int capacity() const noexcept { return fifo.getTotalSize(); }
    /** Any thread. */
    int queuedFrames() const noexcept { return fifo.getNumReady(); }
    int freeFrames() const noexcept { return fifo.getFreeSpace(); }
    int droppedFrames() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    /** Reserves room for `frames`, counting what does not fit; the frames that fit. */
    int reserve (int frames) noexcept;

    juce::AbstractFifo fifo{initialCapacity};
    /** Left and right, C frames each. Plain arrays, not an audio buffer: the two threads touch
        only the frames the FIFO gives each, while an audio buffer's own flags would be written
        by both. */
    std::vector<float> left = std::vector<float> (initialCapacity);
    std::vector<float> right = std::vector<float> (initialCapacity);
    std::atomic<int> dropped{0};
};

} // namespace qo::audio
