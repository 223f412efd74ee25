/*
 * Compares the text the MIDI monitor shows for a message, and the text that names a mapping
 * source, with tables of expected strings. A monitor line is a summary, then " | " and the raw
 * bytes in hex, which are cut off with "..." when the message is long. Each table row is built
 * from plain values, so a new message kind needs only a new row.
 */
#include "desktop/chrome/MidiMonitorText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qo::desktop;
using qo::domain::MidiMappingSource;
using qo::domain::MidiMappingSourceKind;

namespace
{
// `totalBytes` must be at least 2: a smaller value makes the size negative, and the cast to size_t
// turns that into a huge vector size.
juce::MidiMessage sysEx (int totalBytes)
{
    // F0, then the body, then F7: `totalBytes` in all.
    std::vector<juce::uint8> body (static_cast<std::size_t> (totalBytes - 2));

    // Counting up from 1 makes a dropped or shifted byte visible in the hex dump; sysEx (6) has
    // the body 01 02 03 04.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<juce::uint8> (i + 1);

    return juce::MidiMessage::createSysExMessage (body.data(), static_cast<int> (body.size()));
}
} // namespace

TEST (MidiMonitorText, EachKindOfMessageHasItsLine)
{
    const struct
    {
        juce::MidiMessage message;
        // Channels read from 1 while the status byte counts from 0, so channel 16 gives 8F. Note
        // 60 reads as C3. A note-on with velocity 0 reads as NOTE OFF although its bytes still
        // start with 90.
        const char* line;
    } cases[] = {
        {juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), "NOTE ON CH 1 C3 VEL 100 | 90 3C 64"},
        {juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (64)), "NOTE ON CH 1 C3 VEL 64 | 90 3C 40"},
        {juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (0)), "NOTE OFF CH 1 C3 | 90 3C 00"},
        {juce::MidiMessage::noteOff (16, 61, static_cast<juce::uint8> (12)), "NOTE OFF CH 16 C#3 | 8F 3D 0C"},
        {juce::MidiMessage::controllerEvent (1, 7, 100), "CC CH 1 #7 VAL 100 | B0 07 64"},
        {juce::MidiMessage::programChange (2, 5), "PROGRAM CH 2 #5 | C1 05"},
        {juce::MidiMessage::pitchWheel (1, 8192), "PITCH CH 1 8192 | E0 00 40"},
        {juce::MidiMessage::aftertouchChange (1, 48, 90), "AFTERTOUCH CH 1 C2 VAL 90 | A0 30 5A"},
        {juce::MidiMessage::channelPressureChange (3, 33), "CHANNEL PRESSURE CH 3 33 | D2 21"},
        {juce::MidiMessage::midiClock(), "CLOCK | F8"},
        {juce::MidiMessage::midiStart(), "START | FA"},
        {juce::MidiMessage::midiContinue(), "CONTINUE | FB"},
        {juce::MidiMessage::midiStop(), "STOP | FC"},
        {juce::MidiMessage::songPositionPointer (16), "SONG POS 16 | F2 10 00"},
        {juce::MidiMessage::quarterFrame (1, 2), "QUARTER FRAME | F1 12"},
        {juce::MidiMessage (0xfe), "ACTIVE SENSE | FE"},
        {sysEx (6), "SYSEX 6 BYTES | F0 01 02 03 04 F7"},
        {sysEx (20), "SYSEX 20 BYTES | F0 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ..."},
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatMidiMonitorLine (c.message), c.line);

    // This is the longest message without a cut: 14 body bytes plus F0 and F7. At 20 bytes the
    // line keeps F0 and 01 to 0F, then the dots.
    EXPECT_EQ (formatMidiMonitorLine (sysEx (16)), "SYSEX 16 BYTES | F0 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E F7")
        << "16 bytes are shown whole";
    // For this status the summary is JUCE's own description in capitals, and describeMidiMessage
    // adds no hex bytes to it.
    EXPECT_EQ (describeMidiMessage (juce::MidiMessage (0xf6)), juce::MidiMessage (0xf6).getDescription().toUpperCase());
}

TEST (MidiMonitorText, MappingSourcesNameTheirKindChannelAndNumber)
{
    const struct
    {
        MidiMappingSource source;
        // The third value of a source appears only for controllers and note pressure; pitch wheel
        // and channel pressure leave it out.
        const char* text;
    } cases[] = {
        {{MidiMappingSourceKind::controller, 1, 7}, "CC CH 1 #7"},
        {{MidiMappingSourceKind::pitchWheel, 2, 0}, "PITCH CH 2"},
        {{MidiMappingSourceKind::channelPressure, 3, 0}, "PRESSURE CH 3"},
        {{MidiMappingSourceKind::notePressure, 16, 60}, "POLY PRESSURE CH 16 #60"},
        {{static_cast<MidiMappingSourceKind> (9), 1, 0}, "MIDI"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeMidiMappingSource (c.source), c.text);
}
