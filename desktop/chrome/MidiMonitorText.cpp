/*
 * Turns MIDI messages and mapping sources into short upper-case labels. A monitor line begins with
 * the description, found by testing the message for one type after another, and then gains the raw
 * bytes in hexadecimal. Mapping sources take a separate path, a switch on their kind. No state is
 * kept between calls, so each text depends only on its argument.
 */
#include "desktop/chrome/MidiMonitorText.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    // The two flags ask for sharps and an octave number, and the 3 sets the octave of middle C:
    // note 61 reads C#3.
    juce::String monitorNoteName (int note)
    {
        return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
    }

    juce::String channelText (const juce::MidiMessage& message)
    {
        return "CH " + juce::String (message.getChannel());
    }
} // namespace

juce::String describeMidiMessage (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
        return "NOTE ON " + channelText (message) + " " + monitorNoteName (message.getNoteNumber()) + " VEL " +
               juce::String (message.getVelocity());

    // A note-on with velocity 0 counts as a note-off: isNoteOn() rejects it by default and the
    // true here accepts it, so the bytes 90 3C 00 read NOTE OFF CH 1 C3.
    if (message.isNoteOff (true))
        return "NOTE OFF " + channelText (message) + " " + monitorNoteName (message.getNoteNumber());

    if (message.isController())
        return "CC " + channelText (message) + " #" + juce::String (message.getControllerNumber()) + " VAL " +
               juce::String (message.getControllerValue());

    if (message.isProgramChange())
        return "PROGRAM " + channelText (message) + " #" + juce::String (message.getProgramChangeNumber());

    if (message.isPitchWheel())
        return "PITCH " + channelText (message) + " " + juce::String (message.getPitchWheelValue());

    if (message.isAftertouch())
        return "AFTERTOUCH " + channelText (message) + " " + monitorNoteName (message.getNoteNumber()) + " VAL " +
               juce::String (message.getAfterTouchValue());

    if (message.isChannelPressure())
        return "CHANNEL PRESSURE " + channelText (message) + " " + juce::String (message.getChannelPressureValue());

    if (message.isMidiClock())
        return "CLOCK";

    if (message.isMidiStart())
        return "START";

    if (message.isMidiContinue())
        return "CONTINUE";

    if (message.isMidiStop())
        return "STOP";

    if (message.isSongPositionPointer())
        return "SONG POS " + juce::String (message.getSongPositionPointerMidiBeat());

    if (message.isQuarterFrame())
        return "QUARTER FRAME";

    if (message.isActiveSense())
        return "ACTIVE SENSE";

    if (message.isSysEx())
        return "SYSEX " + juce::String (message.getRawDataSize()) + " BYTES";

    // Reached by types without a branch above, such as meta events; the fixed text keeps the
    // result from being empty.
    const auto description = message.getDescription().toUpperCase();
    return description.isNotEmpty() ? description : juce::String ("MIDI MESSAGE");
}

juce::String formatMidiMonitorLine (const juce::MidiMessage& message)
{
    auto line = describeMidiMessage (message);
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return line;

    // Only system exclusive messages are cut. One of 16 bytes still appears whole, while one of 20
    // shows 16 pairs and the dots, with the full count left in the description.
    const auto cut = message.isSysEx() && size > midiMonitorSysExBytesShown;
    const auto shown = cut ? midiMonitorSysExBytesShown : size;
    line << " | " << juce::String::toHexString (message.getRawData(), shown).toUpperCase();

    if (cut)
        line << " ...";

    return line;
}

juce::String describeMidiMappingSource (const domain::MidiMappingSource& source)
{
    const auto channel = "CH " + juce::String (source.channel);
    // Pitch wheel and channel pressure act on a whole channel, so their cases leave this number
    // out.
    const auto number = " #" + juce::String (source.number);

    switch (source.kind)
    {
    case domain::MidiMappingSourceKind::controller:
        return "CC " + channel + number;
    case domain::MidiMappingSourceKind::pitchWheel:
        return "PITCH " + channel;
    case domain::MidiMappingSourceKind::channelPressure:
        return "PRESSURE " + channel;
    case domain::MidiMappingSourceKind::notePressure:
        return "POLY PRESSURE " + channel + number;
    default:
        return "MIDI";
    }
}

} // namespace qo::desktop
