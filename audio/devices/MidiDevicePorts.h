#pragma once

#include "audio/devices/AudioDeviceChoices.h"
#include "audio/devices/DeviceBlockFrame.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

/*
    The MIDI ports the device settings store lists and switches: which inputs
    and outputs the platform offers, and enabling one input. Behind this seam
    so that tests need no MIDI system (ALSA's sequencer is absent on machines
    without sound hardware).

    Message thread, except the message receiver (the ports' MIDI thread).
*/
namespace qo::audio
{

class JackMidiInputs;

class MidiDevicePorts
{
public:
    /** A message of an input the device manager does not deliver itself, with its input's
        identifier. */
    using MessageReceiver = std::function<void (const juce::String& identifier, const juce::MidiMessage& message)>;

    virtual ~MidiDevicePorts() = default;

    /** Every MIDI input the platform offers, in its order. */
    virtual std::vector<MidiPortChoice> availableInputs() = 0;

    /** Every MIDI output the platform offers, in its order. */
    virtual std::vector<MidiPortChoice> availableOutputs() = 0;

    /** Opens or closes the input with that identifier. */
    virtual void setInputEnabled (const juce::String& identifier, bool enabled) = 0;

    /** Where the messages of inputs outside the device manager's callbacks go, on their own
        MIDI thread; empty drops them. After it returns no delivery runs with the previous
        receiver. */
    virtual void setMessageReceiver (MessageReceiver receiver) { juce::ignoreUnused (receiver); }

    /** When a frame of the audio device's clock was heard, asked on the MIDI thread for a
        message that comes with its frame (JACK's): see `JackMidiInputs::setFrameClock`. */
    using FrameClock = std::function<DeviceFrameMoment (std::uint32_t frame)>;

    /** Where messages that come with their frame take their time from; empty: their input's
        own time. After it returns no delivery asks the previous clock. */
    virtual void setFrameClock (FrameClock clock) { juce::ignoreUnused (clock); }

    /** Called on the message thread when the inputs offered may have changed (a source that
        came or went); empty: no one listens. Ports that cannot tell never call it. */
    virtual void setInputsChangedListener (std::function<void()> listener) { juce::ignoreUnused (listener); }
};

/**
    The platform's MIDI ports: JUCE's (ALSA's sequencer), which the given device
    manager opens and whose messages reach its MIDI callbacks, then the MIDI
    outputs of other JACK clients as inputs ("jack:<client:port>",
    JackMidiInputs.h), whose messages reach the message receiver.
*/
class SystemMidiDevicePorts final : public MidiDevicePorts
{
public:
    explicit SystemMidiDevicePorts (juce::AudioDeviceManager& manager);
    ~SystemMidiDevicePorts() override;

    std::vector<MidiPortChoice> availableInputs() override;
    std::vector<MidiPortChoice> availableOutputs() override;
    void setInputEnabled (const juce::String& identifier, bool enabled) override;
    void setMessageReceiver (MessageReceiver receiver) override;
    void setFrameClock (FrameClock clock) override;
    /** Told when the JACK server's MIDI sources change, as the server watch sees them. */
    void setInputsChangedListener (std::function<void()> listener) override;

private:
    juce::AudioDeviceManager& deviceManager;
    const std::unique_ptr<JackMidiInputs> jackInputs;
};

} // namespace qo::audio
