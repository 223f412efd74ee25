/*
 * Opens a JUCE device manager, keeps a short state text about it and works out the block size for
 * the current device. The state leaves "UNINITIALISED" in initialise; later device changes only
 * set it to "ACTIVE" or "ERROR". The block size is not stored but computed from the open device on
 * each call.
 */
#include "desktop/controller/DesktopAudioDeviceCoordination.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    class DefaultAudioDeviceCoordination final : public DesktopAudioDeviceCoordination
    {
    public:
        explicit DefaultAudioDeviceCoordination (juce::AudioDeviceManager& managerToUse)
            : manager (managerToUse)
        {
        }

        juce::String initialise (int inputChannels, int outputChannels, bool selectDefaultDevice) override
        {
            auto error = manager.initialise (inputChannels, outputChannels, nullptr, selectDefaultDevice);

            // With no device at all the manager opens nothing and reports nothing.
            if (error.isEmpty() && manager.getCurrentAudioDevice() == nullptr)
                error = "no audio output device";

            state = error.isEmpty() ? "ACTIVE" : "ERROR";
            return error;
        }

        juce::String getState() const override { return state; }

        int getEffectiveProcessBlockSize() const override
        {
            auto* device = manager.getCurrentAudioDevice();
            // Passing 0 means no stored size, so the device decides; without a device the result
            // is 512.
            return effectiveProcessBlockSize (0, device != nullptr ? device->getCurrentBufferSizeSamples() : 0);
        }

        void handleDeviceManagerChange() override
        {
            // A change announced before initialise leaves the state alone.
            if (state != "UNINITIALISED")
                state = manager.getCurrentAudioDevice() != nullptr ? "ACTIVE" : "ERROR";
        }

    private:
        juce::AudioDeviceManager& manager;
        juce::String state{"UNINITIALISED"};
    };
} // namespace

int effectiveProcessBlockSize (int storedBlockSize, int deviceBufferSize) noexcept
{
    if (storedBlockSize > 0)
        return storedBlockSize;

    // A 600 sample buffer gives 1024, and a 128 sample one gives 512. A buffer above 4096 fits no
    // entry and falls through to 4096.
    const auto least = std::max (512, deviceBufferSize);

    for (const auto size : {512, 1024, 2048, 4096})
        if (size >= least)
            return size;

    return 4096;
}

std::unique_ptr<DesktopAudioDeviceCoordination> makeDefaultAudioDeviceCoordination (juce::AudioDeviceManager& manager)
{
    return std::make_unique<DefaultAudioDeviceCoordination> (manager);
}

} // namespace qo::desktop
