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
    line.setSize (lineChannels, capacity, false, true, false);
    clear();
}

void LatencyDelayLine::release()
{
    line.setSize (0, 0);
    lineChannels = 0;
    capacity = 0;
    writePosition = 0;
    pendingTail = 0;
}

void LatencyDelayLine::clear() noexcept
{
    for (int channel = 0; channel < lineChannels; ++channel)
        juce::FloatVectorOperations::clear (line.getWritePointer (channel), capacity);

    writePosition = 0;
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

        for (int i = 0; i < numSamples; ++i)
        {
            memory[write] = audio[i];
            audio[i] = memory[read];

            if (++write == capacity)
                write = 0;

            if (++read == capacity)
                read = 0;
        }
    }

    writePosition = (writePosition + numSamples) % capacity;
    pendingTail = inputActive ? delay : std::max (0, pendingTail - numSamples);
}

} // namespace qo::audio
