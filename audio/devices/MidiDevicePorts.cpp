/*
 * Merges JUCE's MIDI devices and the JACK inputs into one list of choices, and uses an input's
 * identifier to pick the side that opens or closes it.
 */
#include "audio/devices/MidiDevicePorts.h"

#include "audio/devices/JackMidiInputs.h"

namespace qo::audio
{
namespace
{
    std::vector<MidiPortChoice> toChoices (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        std::vector<MidiPortChoice> choices;

        for (const auto& device : devices)
            choices.push_back ({device.identifier, device.name});

        return choices;
    }
} // namespace

SystemMidiDevicePorts::SystemMidiDevicePorts (juce::AudioDeviceManager& manager)
    : deviceManager (manager)
    , jackInputs (std::make_unique<JackMidiInputs>())
{
}

// Defaulted here, where `JackMidiInputs` is a complete type: the header only forward-declares it,
// and `unique_ptr` could not delete it there.
SystemMidiDevicePorts::~SystemMidiDevicePorts() = default;

std::vector<MidiPortChoice> SystemMidiDevicePorts::availableInputs()
{
    auto choices = toChoices (juce::MidiInput::getAvailableDevices());

    for (auto& input : jackInputs->availableInputs())
        choices.push_back (std::move (input));

    return choices;
}

// JACK adds nothing here: only its inputs are joined in.
std::vector<MidiPortChoice> SystemMidiDevicePorts::availableOutputs()
{
    return toChoices (juce::MidiOutput::getAvailableDevices());
}

void SystemMidiDevicePorts::setInputEnabled (const juce::String& identifier, bool enabled)
{
    // "jack:synth:out" goes to `jackInputs`; an identifier of any other form, even an unknown one,
    // reaches the device manager.
    if (JackMidiInputs::isJackIdentifier (identifier))
        jackInputs->setInputEnabled (identifier, enabled);
    else
        deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
}

void SystemMidiDevicePorts::setMessageReceiver (MessageReceiver receiver)
{
    jackInputs->setReceiver (std::move (receiver));
}

void SystemMidiDevicePorts::setFrameClock (FrameClock clock)
{
    jackInputs->setFrameClock (std::move (clock));
}

// A change among JUCE's own devices does not call the listener, since only `jackInputs` holds it.
void SystemMidiDevicePorts::setInputsChangedListener (std::function<void()> listener)
{
    jackInputs->setSourcesChangedListener (std::move (listener));
}

} // namespace qo::audio
