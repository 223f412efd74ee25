#pragma once

#include "domain/MidiMapping.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace qo::desktop
{

/** An incoming message that can drive a mapped parameter: where it came from (kind, channel
    1..16, number) and its value 0..1. */
struct MidiControlMessage
{
    domain::MidiMappingSource source;
    double value = 0.0;
};

/**
    The control message of a controller (value / 127), pitch-wheel (position / 16383),
    channel-pressure (value / 127) or polyphonic-aftertouch (value / 127, numbered by its note)
    message; nothing for any other message. Pure; any thread (the MIDI input thread derives it
    before posting).
*/
std::optional<MidiControlMessage> makeMidiControlMessage (const juce::MidiMessage& message);

} // namespace qo::desktop
