/*
 * Stands in for sound hardware by answering an engine's questions with fixed or render-given
 * values. The base class holds the rate, block size and output channels and does all the
 * answering; the two derived classes add just a device name. Opening, starting and stopping have
 * no effect, so the state does not depend on call order.
 */
#include "runtime/render/OfflineRenderDevices.h"

namespace qo::runtime
{

namespace
{
    constexpr const char* offlineDeviceTypeName = "Offline";
}

OfflineAudioIODevice::OfflineAudioIODevice (const juce::String& deviceName, double renderSampleRate)
    : juce::AudioIODevice (deviceName, offlineDeviceTypeName)
    , sampleRate (renderSampleRate)
{
    // Sets two bits from bit 0 on, so channels 0 and 1 are active, matching the two output names.
    outputChannels.setRange (0, 2, true);
}

OfflineAudioIODevice::~OfflineAudioIODevice() = default;

juce::StringArray OfflineAudioIODevice::getOutputChannelNames()
{
    return {"Left", "Right"};
}

juce::StringArray OfflineAudioIODevice::getInputChannelNames()
{
    return {};
}

juce::Array<double> OfflineAudioIODevice::getAvailableSampleRates()
{
    // The render's rate is the sole choice offered, so a caller picking from this list cannot end
    // up with another one.
    return {sampleRate};
}

juce::Array<int> OfflineAudioIODevice::getAvailableBufferSizes()
{
    return {bufferSize};
}

int OfflineAudioIODevice::getDefaultBufferSize()
{
    return bufferSize;
}

juce::String OfflineAudioIODevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    // In JUCE an empty string from `open` means success.
    return {};
}

void OfflineAudioIODevice::close() {}

bool OfflineAudioIODevice::isOpen()
{
    return true;
}

void OfflineAudioIODevice::start (juce::AudioIODeviceCallback*) {}

void OfflineAudioIODevice::stop() {}

bool OfflineAudioIODevice::isPlaying()
{
    // Stays false even after `start`, because this device drives no callback.
    return false;
}

juce::String OfflineAudioIODevice::getLastError()
{
    return {};
}

int OfflineAudioIODevice::getCurrentBufferSizeSamples()
{
    return bufferSize;
}

double OfflineAudioIODevice::getCurrentSampleRate()
{
    return sampleRate;
}

int OfflineAudioIODevice::getCurrentBitDepth()
{
    // Matches the 32-bit float samples JUCE passes to callbacks.
    return 32;
}

juce::BigInteger OfflineAudioIODevice::getActiveOutputChannels() const
{
    return outputChannels;
}

juce::BigInteger OfflineAudioIODevice::getActiveInputChannels() const
{
    return {};
}

int OfflineAudioIODevice::getOutputLatencyInSamples()
{
    return 0;
}

int OfflineAudioIODevice::getInputLatencyInSamples()
{
    return 0;
}

bool OfflineAudioIODevice::hasControlPanel() const
{
    return false;
}

bool OfflineAudioIODevice::showControlPanel()
{
    return false;
}

bool OfflineAudioIODevice::setAudioPreprocessingEnabled (bool)
{
    return false;
}

OfflineBounceAudioIODevice::OfflineBounceAudioIODevice (double renderSampleRate)
    : OfflineAudioIODevice ("Offline Bounce", renderSampleRate)
{
}

OfflineRenderAudioIODevice::OfflineRenderAudioIODevice (double renderSampleRate)
    : OfflineAudioIODevice ("Offline Render", renderSampleRate)
{
}

} // namespace qo::runtime
