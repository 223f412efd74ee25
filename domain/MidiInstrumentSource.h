#pragma once

#include <cstdint>
#include <string>

namespace qo::domain
{

inline constexpr std::int32_t minMidiInstrumentRootNote = 36;
inline constexpr std::int32_t maxMidiInstrumentRootNote = 96;

/**
    An external MIDI instrument played by a pad: the MIDI output that receives
    its notes and, optionally, the audio input on which its sound comes back.

    A default-constructed record is what a pad gets when it is switched to a
    MIDI instrument without one: no output, root note 60, no audio input.
    `PadTrack::setMidiInstrumentSource` keeps the root note within 36..96.
*/
struct MidiInstrumentSource
{
    std::string midiOutputIdentifier;
    std::string midiOutputName;
    std::int32_t rootNoteMidi = 60;
    /** First channel of the audio input on which the instrument returns; -1 for none. */
    std::int32_t audioInputFirstChannel = -1;
    std::string audioInputName;
    /** Kept within 0..100 by the storage layer. */
    std::int32_t latencyCompensationMs = 0;

    bool hasAudioInput() const noexcept { return audioInputFirstChannel >= 0; }

    bool operator== (const MidiInstrumentSource&) const = default;
};

} // namespace qo::domain
