/*
 * Holds the two offline devices to one set of answers: they report the values they were given and
 * drive nothing themselves. Both tests walk the same table and use each device through its base
 * class, so a difference between the two shows up under the device's name. The rate and buffer
 * size are plain fields that the render may set, while the arguments of open leave them alone.
 */
#include "runtime/render/OfflineRenderDevices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qo::test::offline_devices
{

/** Counts every call a device makes on it. */
class CountingCallback final : public juce::AudioIODeviceCallback
{
public:
    // All three callbacks raise the same counter, so a count of 0 rules out a rendered block as
    // well as a start or stop notice.
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        ++calls;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++calls; }
    void audioDeviceStopped() override { ++calls; }

    int calls = 0;
};

// The name is both the trace label and the expected answer of getName. The factory builds a new
// device for each test, so fields changed in one test don't reach the next.
struct DeviceCase
{
    const char* name;
    std::function<std::unique_ptr<runtime::OfflineAudioIODevice> (double)> make;
};

const DeviceCase offlineDeviceCases[] = {
    {"Offline Bounce", [] (double rate) { return std::make_unique<runtime::OfflineBounceAudioIODevice> (rate); }},
    {"Offline Render", [] (double rate) { return std::make_unique<runtime::OfflineRenderAudioIODevice> (rate); }},
};

} // namespace qo::test::offline_devices

using namespace qo::test::offline_devices;

TEST (OfflineRenderDevices, AnswerOnlyWhatTheRenderSet)
{
    for (const auto& c : offlineDeviceCases)
    {
        const auto device = c.make (44100.0);
        SCOPED_TRACE (c.name);

        EXPECT_EQ (device->getName(), c.name);
        EXPECT_EQ (device->getTypeName(), "Offline");
        // The lists of rates and sizes hold just the current value, which leaves a caller nothing
        // else to pick.
        EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> ({44100.0}));
        EXPECT_EQ (device->getAvailableBufferSizes(), juce::Array<int> ({512}));
        EXPECT_EQ (device->getDefaultBufferSize(), 512);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 512);
        EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);
        EXPECT_EQ (device->getCurrentBitDepth(), 32);
        EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ({"Left", "Right"}));
        EXPECT_TRUE (device->getInputChannelNames().isEmpty());
        // The channels are bits of a number: bit 0 and bit 1 set give 1 + 2 = 3.
        EXPECT_EQ (device->getActiveOutputChannels().toInteger(), 3) << "the stereo pair 0 and 1";
        EXPECT_TRUE (device->getActiveInputChannels().isZero());
        EXPECT_EQ (device->getOutputLatencyInSamples(), 0);
        EXPECT_EQ (device->getInputLatencyInSamples(), 0);
        EXPECT_TRUE (device->isOpen());
        EXPECT_FALSE (device->isPlaying());
        EXPECT_FALSE (device->hasControlPanel());
        EXPECT_FALSE (device->showControlPanel());
        EXPECT_FALSE (device->setAudioPreprocessingEnabled (true));

        // A render that sets other values is answered with those.
        device->sampleRate = 48000.0;
        // Changing the fields after construction must show in the lists too, so these have to be
        // built from the fields when asked.
        device->bufferSize = 256;
        EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> ({48000.0}));
        EXPECT_EQ (device->getAvailableBufferSizes(), juce::Array<int> ({256}));
        EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    }
}

TEST (OfflineRenderDevices, OpenSucceedsForAnythingAndNeitherStartNorStopCallsBack)
{
    juce::BigInteger many;
    // Sets 64 channel bits, far more than the stereo pair the device offers, to show that open
    // doesn't refuse them.
    many.setRange (0, 64, true);

    for (const auto& c : offlineDeviceCases)
    {
        const auto device = c.make (48000.0);
        SCOPED_TRACE (c.name);

        // In JUCE an empty string from open means success. Zero, oversized and negative values are
        // all accepted.
        EXPECT_EQ (device->open ({}, {}, 0.0, 0), "");
        EXPECT_EQ (device->open (many, many, 192000.0, 8192), "");
        EXPECT_EQ (device->open ({}, {}, -1.0, -5), "");
        EXPECT_EQ (device->getLastError(), "");
        // The rate is still the one from construction although 192000 was asked for above.
        EXPECT_EQ (device->getCurrentSampleRate(), 48000.0) << "open changes nothing";
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 512);

        CountingCallback callback;
        // A JUCE device usually announces itself to the callback from start. These don't, so
        // whoever renders must call audioDeviceAboutToStart and audioDeviceStopped directly, as
        // TimelineRenderBench does with its engine.
        device->start (&callback);
        device->stop();
        device->close();
        EXPECT_EQ (callback.calls, 0);
        EXPECT_TRUE (device->isOpen()) << "a device counts as open from construction to destruction";
    }
}
