/*
 * Checks which MIDI messages makeMidiControlMessage turns into a control source with a value, and
 * which it answers with an empty optional. One test walks a table of messages beside their
 * expected source and value, the other loops over messages that must give nothing.
 */
#include "desktop/controller/MidiControlMessage.h"

#include <gtest/gtest.h>

using qo::desktop::makeMidiControlMessage;
using Kind = qo::domain::MidiMappingSourceKind;

TEST (MidiControlMessage, MappableMessagesGiveTheirSourceAndAValueFromZeroToOne)
{
    const struct
    {
        juce::MidiMessage message;
        Kind kind;
        int channel;
        // The controller or note number. Kinds that act on a whole channel carry 0 here.
        std::uint32_t number;
        // Seven-bit data is divided by 127 and the 14-bit wheel by 16383, so a wheel at 8192 gives
        // about 0.50003, not exactly 0.5.
        double value;
    } cases[] = {
        {juce::MidiMessage::controllerEvent (1, 7, 100), Kind::controller, 1, 7, 100.0 / 127.0},
        {juce::MidiMessage::controllerEvent (16, 127, 127), Kind::controller, 16, 127, 1.0},
        {juce::MidiMessage::pitchWheel (2, 8192), Kind::pitchWheel, 2, 0, 8192.0 / 16383.0},
        {juce::MidiMessage::pitchWheel (2, 0), Kind::pitchWheel, 2, 0, 0.0},
        {juce::MidiMessage::channelPressureChange (3, 64), Kind::channelPressure, 3, 0, 64.0 / 127.0},
        {juce::MidiMessage::aftertouchChange (4, 60, 127), Kind::notePressure, 4, 60, 1.0},
    };

    for (const auto& c : cases)
    {
        const auto control = makeMidiControlMessage (c.message);
        // Stops the test before an empty optional would be dereferenced below.
        ASSERT_TRUE (control.has_value()) << c.message.getDescription();
        EXPECT_EQ (control->source.kind, c.kind);
        EXPECT_EQ (control->source.channel, c.channel);
        EXPECT_EQ (control->source.number, c.number);
        EXPECT_DOUBLE_EQ (control->value, c.value);
    }
}

TEST (MidiControlMessage, NotesAndSystemMessagesDriveNothing)
{
    for (const auto& message :
         {juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), juce::MidiMessage::noteOff (1, 60),
          juce::MidiMessage::programChange (1, 3), juce::MidiMessage::midiClock(), juce::MidiMessage::midiStart()})
        EXPECT_FALSE (makeMidiControlMessage (message).has_value()) << message.getDescription();
}
