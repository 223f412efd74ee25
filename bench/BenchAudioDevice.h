/*
 * Stands in for sound hardware with a format fixed at construction: the getters hand back the same
 * block size, channel masks and 48 kHz rate whatever open() was asked for.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace qo::bench
{

inline constexpr double benchSampleRate = 48000.0;

/** A device that only reports its format: the benchmarks call the engine's callback themselves. */
class BenchDevice final : public juce::AudioIODevice
{
public:
    BenchDevice (int bufferSize, int inputChannels)
        : juce::AudioIODevice ("Bench device", "Bench"), blockSize (bufferSize)
    {
        outputs.setRange (0, 2, true);
        // Sets one bit per channel from bit 0: 0 leaves the mask empty, 2 gives binary 11. Only
        // two input names are listed below, so a larger count would mark channels active that have
        // no name.
        inputs.setRange (0, inputChannels, true);
    }

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { benchSampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    // An empty string is JUCE's sign of success; the requested channels, rate and size are
    // ignored.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    // The callback is dropped, so the device never calls it, not even audioDeviceAboutToStart.
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return benchSampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int blockSize;
    juce::BigInteger outputs;
    juce::BigInteger inputs;
};

} // namespace qo::bench
