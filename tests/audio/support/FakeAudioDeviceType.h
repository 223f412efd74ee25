#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

/*
    A device type for tests of device management: it offers named devices with
    channel names, buffer sizes and latencies, can be told to refuse opening a
    device, and can make an open device vanish as JACK's does when its server
    dies (the device closes itself and reports the stop, from any thread).

    `FakeDeviceManager` is a `juce::AudioDeviceManager` whose device types are
    the fake types a test gives it, in that order, so the manager's own logic
    (setups, type switching, restarts) runs unchanged.

    The devices never call back on their own; `renderBlocks` drives the
    callback the manager installed, on the calling thread.
*/
namespace qo::test
{

struct FakeDeviceDescription
{
    juce::String name;
    juce::StringArray inputChannels;
    juce::StringArray outputChannels;
    juce::Array<int> bufferSizes{256, 512};
    int defaultBufferSize = 512;
    double sampleRate = 48000.0;
    int inputLatency = 0;
    int outputLatency = 0;
    /** Not empty: opening the device fails with this text. */
    juce::String openError;
    /** Opening fails when channels beyond the device's are asked for. */
    bool refuseMissingChannels = false;
    /** Called as the device opens, before it answers (a test's clock moved by a slow open). */
    std::function<void()> whileOpening;
};

class FakeAudioDeviceType;

class FakeTypedAudioDevice final : public juce::AudioIODevice
{
public:
    FakeTypedAudioDevice (FakeAudioDeviceType& owner, const FakeDeviceDescription& outputDescription,
                          const FakeDeviceDescription& inputDescription);
    ~FakeTypedAudioDevice() override;

    juce::StringArray getOutputChannelNames() override { return output.outputChannels; }
    juce::StringArray getInputChannelNames() override { return input.inputChannels; }
    juce::Array<double> getAvailableSampleRates() override { return {main().sampleRate}; }
    juce::Array<int> getAvailableBufferSizes() override { return main().bufferSizes; }
    int getDefaultBufferSize() override { return main().defaultBufferSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int bufferSize) override
    {
        if (main().whileOpening != nullptr)
            main().whileOpening();

        lastError = main().openError;

        if (lastError.isEmpty() && main().refuseMissingChannels &&
            (outputs.getHighestBit() >= output.outputChannels.size() ||
             inputs.getHighestBit() >= input.inputChannels.size()))
            lastError = "channels unavailable";

        if (lastError.isNotEmpty())
            return lastError;

        activeInputs = inputs;
        activeInputs.setRange (input.inputChannels.size(), 64, false);
        activeOutputs = outputs;
        activeOutputs.setRange (output.outputChannels.size(), 64, false);
        currentBufferSize = main().bufferSizes.contains (bufferSize) ? bufferSize : main().defaultBufferSize;
        opened.store (true);
        return {};
    }

    void close() override
    {
        stop();
        opened.store (false);
    }

    bool isOpen() override { return opened.load(); }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened.load() || newCallback == callback)
            return;

        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        juce::AudioIODeviceCallback* old = nullptr;
        {
            const std::scoped_lock lock (callbackMutex);
            old = std::exchange (callback, newCallback);
        }

        if (old != nullptr)
            old->audioDeviceStopped();
    }

    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return currentBufferSize; }
    double getCurrentSampleRate() override { return main().sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return output.outputLatency; }
    int getInputLatencyInSamples() override { return input.inputLatency; }

    /** Calls the installed callback `count` times with silent inputs; false without one. */
    bool renderBlocks (int count, juce::AudioBuffer<float>* lastOutput = nullptr)
    {
        const std::scoped_lock lock (callbackMutex);

        if (callback == nullptr)
            return false;

        juce::AudioBuffer<float> outputs (std::max (1, activeOutputs.countNumberOfSetBits()), currentBufferSize);
        juce::AudioBuffer<float> inputs (std::max (1, activeInputs.countNumberOfSetBits()), currentBufferSize);

        for (int i = 0; i < count; ++i)
        {
            inputs.clear();
            callback->audioDeviceIOCallbackWithContext (
                inputs.getArrayOfReadPointers(), activeInputs.countNumberOfSetBits(), outputs.getArrayOfWritePointers(),
                outputs.getNumChannels(), currentBufferSize, {});
        }

        if (lastOutput != nullptr)
            lastOutput->makeCopyOf (outputs);

        return true;
    }

    /** As JACK's device when its server dies: closed for good, the stop reported from the
        calling thread; the device object stays with its manager. */
    void vanish()
    {
        opened.store (false);
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const std::scoped_lock lock (callbackMutex);
            old = std::exchange (callback, nullptr);
        }

        if (old != nullptr)
            old->audioDeviceStopped();
    }

private:
    const FakeDeviceDescription& main() const { return output.name.isNotEmpty() ? output : input; }

    FakeAudioDeviceType& type;
    FakeDeviceDescription output, input;
    juce::String lastError;
    juce::BigInteger activeInputs, activeOutputs;
    int currentBufferSize = 0;
    std::atomic<bool> opened{false};
    std::mutex callbackMutex;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (const juce::String& name, std::vector<FakeDeviceDescription> offered)
        : juce::AudioIODeviceType (name)
        , devices (std::move (offered))
    {
    }

    /** What the type offers from the next scan on; tests change it freely. */
    std::vector<FakeDeviceDescription> devices;
    /** Devices this type created, for every purpose (probes too). */
    int createdDevices = 0;

    void scanForDevices() override
    {
        inputNames.clear();
        outputNames.clear();

        for (const auto& device : devices)
        {
            if (! device.inputChannels.isEmpty())
                inputNames.add (device.name);

            if (! device.outputChannels.isEmpty())
                outputNames.add (device.name);
        }
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? inputNames : outputNames;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
    }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto* output = find (outputName, outputNames);
        const auto* input = find (inputName, inputNames);

        if (output == nullptr && input == nullptr)
            return nullptr;

        ++createdDevices;
        return new FakeTypedAudioDevice (*this, output != nullptr ? *output : FakeDeviceDescription{},
                                         input != nullptr ? *input : FakeDeviceDescription{});
    }

    /** The live (open or closed) device named so, or null. */
    FakeTypedAudioDevice* liveDevice (const juce::String& name) const
    {
        for (auto* device : live)
            if (device->getName() == name)
                return device;

        return nullptr;
    }

    /** Takes the device off the list (from the next scan) and makes its live copies vanish. */
    void unplug (const juce::String& name)
    {
        devices.erase (std::remove_if (devices.begin(), devices.end(),
                                       [&name] (const FakeDeviceDescription& description)
                                       { return description.name == name; }),
                       devices.end());

        for (auto* device : live)
            if (device->getName() == name)
                device->vanish();
    }

    FakeDeviceDescription* description (const juce::String& name)
    {
        for (auto& device : devices)
            if (device.name == name)
                return &device;

        return nullptr;
    }

private:
    friend class FakeTypedAudioDevice;

    const FakeDeviceDescription* find (const juce::String& name, const juce::StringArray& listed) const
    {
        if (name.isEmpty() || ! listed.contains (name))
            return nullptr;

        for (const auto& device : devices)
            if (device.name == name)
                return &device;

        return nullptr;
    }

    juce::StringArray inputNames, outputNames;
    std::vector<FakeTypedAudioDevice*> live;
};

inline FakeTypedAudioDevice::FakeTypedAudioDevice (FakeAudioDeviceType& owner,
                                                   const FakeDeviceDescription& outputDescription,
                                                   const FakeDeviceDescription& inputDescription)
    : juce::AudioIODevice (outputDescription.name.isNotEmpty() ? outputDescription.name : inputDescription.name,
                           owner.getTypeName())
    , type (owner)
    , output (outputDescription)
    , input (inputDescription)
{
    type.live.push_back (this);
}

inline FakeTypedAudioDevice::~FakeTypedAudioDevice()
{
    close();
    type.live.erase (std::remove (type.live.begin(), type.live.end(), this), type.live.end());
}

/** A device manager whose device types are the given fakes, in order. The types are
    owned by the manager once it asks for them; the pointers stay valid as long as it. */
class FakeDeviceManager final : public juce::AudioDeviceManager
{
public:
    explicit FakeDeviceManager (std::vector<FakeAudioDeviceType*> fakeTypes)
        : types (std::move (fakeTypes))
    {
    }

    ~FakeDeviceManager() override
    {
        // Types the manager never asked for are still ours.
        if (! handedOver)
            for (auto* type : types)
                delete type;

        closeAudioDevice();
    }

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& list) override
    {
        for (auto* type : types)
            list.add (type);

        handedOver = true;
    }

    FakeAudioDeviceType& type (int index) const { return *types[static_cast<std::size_t> (index)]; }

private:
    std::vector<FakeAudioDeviceType*> types;
    bool handedOver = false;
};

} // namespace qo::test
