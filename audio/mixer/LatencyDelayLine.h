#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/*
    The plug-in delay compensation of one mixer channel: delays a channel's
    audio by a number of samples that may change from block to block, and
    remembers how long delayed audio is still on its way out (the pending
    tail), so the mixer keeps a channel running until its audio has left.

    `prepare` and `release` allocate and free (message thread, or device start
    and stop while no callback runs); `process` and `clear` run on the
    rendering thread and never allocate. `clear` takes constant time: the line
    remembers how far it was written since, and reads silence beyond that, so
    the memory of a line is neither cleared nor touched until it first delays
    (its first round then faults its pages in on the rendering thread).
*/
namespace qo::audio
{

class LatencyDelayLine
{
public:
    static constexpr int maxDelaySamples = 32768;
    static constexpr int maxChannels = 16;

    LatencyDelayLine() = default;

    /** Sizes the line for `channelCount` channels (0 releases it) and a capacity of
        32768 + max(maximumBlockSize + 1, 2) samples, cleared, write position 0.
    */
    void prepare (int channelCount, int maximumBlockSize);
    void release();
    /** Released as `release` does, but the line's memory is handed to the caller, to be freed
        where that costs nobody a wait. */
    juce::AudioBuffer<float> releaseStorage();

    /** Rendering thread: forgets everything in the line (latency changes, jumps). */
    void clear() noexcept;

    /**
        Rendering thread: delays `numSamples` samples of `buffer` from `startSample`
        on, in place, by min(delaySamples, capacity - 1). While `inputActive` the
        pending tail is the delay; otherwise it counts down by the samples
        processed. A delay of 0 leaves the audio untouched and clears the tail.
        Only the first 16 channels (and the line's own channels) are delayed.
    */
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int delaySamples,
                  bool inputActive) noexcept;

    bool hasPendingTail() const noexcept { return pendingTail > 0; }
    int getPendingTail() const noexcept { return pendingTail; }
    int getCapacity() const noexcept { return capacity; }
    int getNumChannels() const noexcept { return lineChannels; }

private:
    juce::AudioBuffer<float> line;
    int lineChannels = 0;
    int capacity = 0;
    int writePosition = 0;
    /** True once every slot was written since the last clear. */
    bool wrapped = false;
    int pendingTail = 0;
};

} // namespace qo::audio
