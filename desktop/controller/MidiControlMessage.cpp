/*
 * Each supported message type fills in its own source kind and scaled value, and both then pass
 * one shared range and validity check before being returned.
 */
#include "desktop/controller/MidiControlMessage.h"

#include <algorithm>

namespace qo::desktop
{

std::optional<MidiControlMessage> makeMidiControlMessage (const juce::MidiMessage& message)
{
    using Kind = domain::MidiMappingSourceKind;

    MidiControlMessage control;
    control.source.channel = message.getChannel();

    if (message.isController())
    {
        control.source.kind = Kind::controller;
        control.source.number = static_cast<std::uint32_t> (message.getControllerNumber());
        // Dividing by a double keeps the fraction: 64 gives about 0.504, where integer division
        // would give 0 for everything below 127.
        control.value = message.getControllerValue() / 127.0;
    }
    else if (message.isPitchWheel())
    {
        control.source.kind = Kind::pitchWheel;
        // The wheel position has 14 bits, so the centre, 8192, lands just above 0.5.
        control.value = message.getPitchWheelValue() / 16383.0;
    }
    else if (message.isChannelPressure())
    {
        control.source.kind = Kind::channelPressure;
        control.value = message.getChannelPressureValue() / 127.0;
    }
    else if (message.isAftertouch())
    {
        control.source.kind = Kind::notePressure;
        control.source.number = static_cast<std::uint32_t> (message.getNoteNumber());
        control.value = message.getAfterTouchValue() / 127.0;
    }
    else
    {
        return std::nullopt;
    }

    control.value = std::clamp (control.value, 0.0, 1.0);

    if (! control.source.isValid())
        return std::nullopt;

    return control;
}

} // namespace qo::desktop
