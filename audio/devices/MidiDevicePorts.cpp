#include "audio/devices/MidiDevicePorts.h"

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

std::vector<MidiPortChoice> SystemMidiDevicePorts::availableInputs()
{
    return toChoices (juce::MidiInput::getAvailableDevices());
}

std::vector<MidiPortChoice> SystemMidiDevicePorts::availableOutputs()
{
    return toChoices (juce::MidiOutput::getAvailableDevices());
}

void SystemMidiDevicePorts::setInputEnabled (const juce::String& identifier, bool enabled)
{
    deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
}

} // namespace qo::audio
