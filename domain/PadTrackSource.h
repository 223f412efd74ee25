#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/MidiInstrumentSource.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qo::domain
{

/** What a pad plays. The values are stored in project files. */
enum class PadTrackSourceKind : std::int32_t
{
    empty = 0,
    audioSample = 1,
    instrumentPlugin = 2,
    midiInstrument = 3,
};

/** "empty", "audioSample", "instrumentPlugin" or "midiInstrument"; empty for a value outside the enum. */
std::string_view padTrackSourceKindName (PadTrackSourceKind kind) noexcept;

/** The kind named by one of the texts above; nothing for any other text. */
std::optional<PadTrackSourceKind> parsePadTrackSourceKind (std::string_view text) noexcept;

/**
    What one pad plays: nothing, an audio sample, a hosted instrument plug-in
    or an external MIDI instrument.

    The three parts are independent optionals; only the pad's source
    operations tie a part to the kind (`PadTrack::setSource` normalises a
    source whose kind lacks its part). Build a source with the `from...`
    functions, which hold exactly the one part of their kind.
*/
struct PadTrackSource
{
    PadTrackSourceKind kind = PadTrackSourceKind::empty;
    std::optional<AudioSampleSource> audioSample;
    std::optional<ExternalPluginInsertState> plugin;
    std::optional<MidiInstrumentSource> midiInstrument;

    static PadTrackSource fromAudioSample (AudioSampleSource sample);
    static PadTrackSource fromInstrumentPlugin (ExternalPluginInsertState plugin);
    static PadTrackSource fromMidiInstrument (MidiInstrumentSource midiInstrument);

    bool operator== (const PadTrackSource&) const = default;
};

} // namespace qo::domain
