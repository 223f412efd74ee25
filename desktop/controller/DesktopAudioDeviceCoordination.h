#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace qo::desktop
{

/**
    What the controller needs of the audio device coordinator: opening the
    device manager at start-up, its state, the render-ahead block size stored
    with the device settings and the handling of device changes.

    `makeDefaultAudioDeviceCoordination` gives the plain form: the default
    device with no inputs and two outputs, no stored settings and no
    recovery. Message thread only; the device manager outlives it.
*/
class DesktopAudioDeviceCoordination
{
public:
    virtual ~DesktopAudioDeviceCoordination() = default;

    /** Opens the device manager; an error or warning text, empty when all went well. */
    virtual juce::String initialise (int inputChannels, int outputChannels, bool selectDefaultDevice) = 0;

    /** "UNINITIALISED" before `initialise`, then "ACTIVE" or "ERROR" (the coordinator adds
        "RECOVERING" and "ACTIVE WITH WARNING"). */
    virtual juce::String getState() const = 0;

    /** The render-ahead block size the engine should use for the current device. */
    virtual int getEffectiveProcessBlockSize() const = 0;

    /** The device manager announced a change. */
    virtual void handleDeviceManagerChange() = 0;
};

/** The stored block size when above 0; else the first of 512, 1024, 2048 and 4096 not below
    max(512, the device's buffer size), else 4096. */
int effectiveProcessBlockSize (int storedBlockSize, int deviceBufferSize) noexcept;

std::unique_ptr<DesktopAudioDeviceCoordination> makeDefaultAudioDeviceCoordination (juce::AudioDeviceManager& manager);

} // namespace qo::desktop
