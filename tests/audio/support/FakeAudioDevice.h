#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/*
    A stand-in for an audio device in tests: it reports a sample rate, a
    buffer size and counts of active input and output channels, and does
    nothing else. Tests hand it to an engine's `audioDeviceAboutToStart` and
    then drive the engine's callback themselves.
*/
namespace qo::test
{

class FakeAudioDevice final : public juce::AudioIODevice
{
public:
    FakeAudioDevice (double rate, int bufferSize, int outputChannels, int inputChannels = 0)
        : juce::AudioIODevice ("Fake device", "Fake")
        , sampleRate (rate)
        , blockSize (bufferSize)
    {
        outputs.setRange (0, outputChannels, true);
        inputs.setRange (0, inputChannels, true);
    }

    juce::StringArray getOutputChannelNames() override { return names (outputs); }
    juce::StringArray getInputChannelNames() override { return names (inputs); }
    juce::Array<double> getAvailableSampleRates() override { return {sampleRate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {blockSize}; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }

    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    static juce::StringArray names (const juce::BigInteger& channels)
    {
        juce::StringArray result;

        for (int i = 0; i < channels.countNumberOfSetBits(); ++i)
            result.add ("Channel " + juce::String (i + 1));

        return result;
    }

    double sampleRate;
    int blockSize;
    juce::BigInteger outputs;
    juce::BigInteger inputs;
};

/**
    Plain channel storage for driving a device callback by hand: `channels`
    x `samples` floats and the pointer arrays a callback takes.
*/
class CallbackBuffers
{
public:
    CallbackBuffers (int numChannels, int numSamples)
        : data (numChannels, numSamples)
    {
        data.clear();
    }

    float* const* writePointers() noexcept { return data.getArrayOfWritePointers(); }
    const float* const* readPointers() const noexcept { return data.getArrayOfReadPointers(); }
    int channels() const noexcept { return data.getNumChannels(); }
    int samples() const noexcept { return data.getNumSamples(); }

    float& at (int channel, int sample) noexcept { return data.getWritePointer (channel)[sample]; }
    float get (int channel, int sample) const noexcept { return data.getReadPointer (channel)[sample]; }

    void fill (float value) noexcept
    {
        for (int c = 0; c < data.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (data.getWritePointer (c), value, data.getNumSamples());
    }

    float peak() const noexcept
    {
        auto result = 0.0f;

        for (int c = 0; c < data.getNumChannels(); ++c)
            result = std::max (result, data.getMagnitude (c, 0, data.getNumSamples()));

        return result;
    }

private:
    juce::AudioBuffer<float> data;
};

/** Calls the callback once as a device would, with `numSamples` of each buffer. */
inline void runDeviceCallback (juce::AudioIODeviceCallback& callback, const CallbackBuffers* inputs,
                               CallbackBuffers& outputs, int numSamples)
{
    const juce::AudioIODeviceCallbackContext context{};
    callback.audioDeviceIOCallbackWithContext (inputs != nullptr ? inputs->readPointers() : nullptr,
                                               inputs != nullptr ? inputs->channels() : 0, outputs.writePointers(),
                                               outputs.channels(), numSamples, context);
}

/** `blocks` callbacks of `blockSize` without inputs, their outputs one after another. */
inline juce::AudioBuffer<float> renderDeviceBlocks (juce::AudioIODeviceCallback& callback, int blocks, int blockSize,
                                                    int channels)
{
    juce::AudioBuffer<float> rendered (channels, blocks * blockSize);
    CallbackBuffers outputs (channels, blockSize);

    for (int block = 0; block < blocks; ++block)
    {
        runDeviceCallback (callback, nullptr, outputs, blockSize);

        for (int channel = 0; channel < channels; ++channel)
            rendered.copyFrom (channel, block * blockSize, outputs.readPointers()[channel], blockSize);
    }

    return rendered;
}

} // namespace qo::test
