#pragma once

#include "audio/devices/AudioDeviceChoices.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/*
    The MIDI ports the device settings store lists and switches: which inputs
    and outputs the platform offers, and enabling one input in the device
    manager. Behind this seam so that tests need no MIDI system (ALSA's
    sequencer is absent on machines without sound hardware).

    Message thread.
*/
namespace qo::audio
{

class MidiDevicePorts
{
public:
    virtual ~MidiDevicePorts() = default;

    /** Every MIDI input the platform offers, in its order. */
    virtual std::vector<MidiPortChoice> availableInputs() = 0;

    /** Every MIDI output the platform offers, in its order. */
    virtual std::vector<MidiPortChoice> availableOutputs() = 0;

    /** Opens or closes the input with that identifier for the device manager's MIDI callbacks. */
    virtual void setInputEnabled (const juce::String& identifier, bool enabled) = 0;
};

/** The platform's MIDI ports through JUCE and the given device manager. */
class SystemMidiDevicePorts final : public MidiDevicePorts
{
public:
    explicit SystemMidiDevicePorts (juce::AudioDeviceManager& manager) noexcept
        : deviceManager (manager)
    {
    }

    std::vector<MidiPortChoice> availableInputs() override;
    std::vector<MidiPortChoice> availableOutputs() override;
    void setInputEnabled (const juce::String& identifier, bool enabled) override;

private:
    juce::AudioDeviceManager& deviceManager;
};

} // namespace qo::audio
