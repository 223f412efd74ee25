#include "audio/mixer/LatencyDelayLine.h"

#include <algorithm>

namespace qo::audio
{

void LatencyDelayLine::prepare (int channelCount, int maximumBlockSize)
{
    if (channelCount <= 0)
    {
        release();
        return;
    }

    lineChannels = channelCount;
    capacity = maxDelaySamples + std::max (maximumBlockSize + 1, 2);
    // Left unwritten: a slot is read only once written since the last clear, so a line
    // that never delays (most of them: only plug-in latency makes one delay) costs no
    // writing here and its pages are never touched.
    line.setSize (lineChannels, capacity, false, false, false);
    clear();
}

void LatencyDelayLine::release()
{
    line.setSize (0, 0);
    lineChannels = 0;
    capacity = 0;
    writePosition = 0;
    wrapped = false;
    pendingTail = 0;
}

juce::AudioBuffer<float> LatencyDelayLine::releaseStorage()
{
    auto storage = std::move (line);
    line = juce::AudioBuffer<float>();
    release();
    return storage;
}

void LatencyDelayLine::clear() noexcept
{
    // Forgetting is enough: what was written before no longer counts as written.
    writePosition = 0;
    wrapped = false;
    pendingTail = 0;
}

void LatencyDelayLine::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int delaySamples,
                                bool inputActive) noexcept
{
    if (numSamples <= 0 || startSample < 0 || startSample + numSamples > buffer.getNumSamples())
        return;

    const auto delay = capacity > 0 ? std::clamp (delaySamples, 0, capacity - 1) : 0;

    if (delay == 0)
    {
        pendingTail = 0;
        return;
    }

    const auto channels = std::min ({buffer.getNumChannels(), lineChannels, maxChannels});

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* audio = buffer.getWritePointer (channel, startSample);
        auto* memory = line.getWritePointer (channel);
        auto write = writePosition;
        auto read = write - delay;

        if (read < 0)
            read += capacity;

        if (wrapped)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                memory[write] = audio[i];
                audio[i] = memory[read];

                if (++write == capacity)
                    write = 0;

                if (++read == capacity)
                    read = 0;
            }

            continue;
        }

        // Until the line has gone round once since the last clear, the slots written are those
        // before the write position: a read anywhere else is of silence.
        auto full = false;

        for (int i = 0; i < numSamples; ++i)
        {
            memory[write] = audio[i];
            audio[i] = full || read < write ? memory[read] : 0.0f;

            if (++write == capacity)
            {
                write = 0;
                full = true;
            }

            if (++read == capacity)
                read = 0;
        }
    }

    wrapped = wrapped || writePosition + numSamples >= capacity;
    writePosition = (writePosition + numSamples) % capacity;
    pendingTail = inputActive ? delay : std::max (0, pendingTail - numSamples);
}

} // namespace qo::audio
