#pragma once

#include "domain/MidiMapping.h"

#include <juce_audio_basics/juce_audio_basics.h>

/*
    The texts of the footer's MIDI monitor and of the MIDI mapping rows: an
    incoming message described in upper case, with its bytes in hexadecimal,
    and a mapping source. Channels count from 1; note names use sharps and put
    middle C (note 60) in octave 3.

        formatMidiMonitorLine (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100))
            == "NOTE ON CH 1 C3 VEL 100 | 90 3C 64"

    Pure functions; any thread.
*/
namespace qo::desktop
{

/** A system exclusive message shows at most this many bytes, then " ...". */
inline constexpr int midiMonitorSysExBytesShown = 16;

/** "NOTE ON CH 1 C3 VEL 100", "CC CH 1 #7 VAL 100", "SYSEX 20 BYTES", ... */
juce::String describeMidiMessage (const juce::MidiMessage& message);

/** The description, then " | " and the bytes as upper-case hexadecimal pairs; a system
    exclusive message longer than 16 bytes shows its first 16 and " ...". */
juce::String formatMidiMonitorLine (const juce::MidiMessage& message);

/** "CC CH 1 #7", "PITCH CH 2", "PRESSURE CH 3", "POLY PRESSURE CH 1 #60", or "MIDI". */
juce::String describeMidiMappingSource (const domain::MidiMappingSource& source);

} // namespace qo::desktop
