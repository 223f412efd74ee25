#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/*
    The hardware-free audio devices an offline render prepares its private
    engine with. The engine learns its rate, block size and channels in
    `audioDeviceAboutToStart` from the device it is given; these devices
    answer what the render set and nothing else: they open no hardware, start
    no thread and never call a callback. The render calls the engine itself,
    block after block (OfflineBlockPump.h).

        OfflineRenderAudioIODevice device (48000.0);
        engine->audioDeviceAboutToStart (&device);
        ... pump blocks ...
        engine->audioDeviceStopped();

    A device belongs to the one render call that made it and is used on that
    call's thread only.
*/
namespace qo::runtime
{

/** The two devices' common behaviour; they differ in their name only. */
class OfflineAudioIODevice : public juce::AudioIODevice
{
public:
    static constexpr int renderBlockSize = 512;

    OfflineAudioIODevice (const juce::String& deviceName, double renderSampleRate);
    ~OfflineAudioIODevice() override;

    /** The render's rate, the block size the engine is told (every render sets 512) and the
        active outputs (every render sets the stereo pair 0 and 1). */
    double sampleRate = 44100.0;
    int bufferSize = renderBlockSize;
    juce::BigInteger outputChannels;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    /** Success whatever is asked for; changes nothing. */
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannelsWanted,
                       double sampleRateWanted, int bufferSizeWanted) override;
    void close() override;
    bool isOpen() override;
    /** Neither keeps nor ever calls the callback. */
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    bool hasControlPanel() const override;
    bool showControlPanel() override;
    bool setAudioPreprocessingEnabled (bool shouldBeEnabled) override;
};

/** The timeline bounce's device: "Offline Bounce", type "Offline". */
class OfflineBounceAudioIODevice final : public OfflineAudioIODevice
{
public:
    explicit OfflineBounceAudioIODevice (double renderSampleRate);
};

/** The song export's device: "Offline Render", type "Offline". */
class OfflineRenderAudioIODevice final : public OfflineAudioIODevice
{
public:
    explicit OfflineRenderAudioIODevice (double renderSampleRate);
};

} // namespace qo::runtime
