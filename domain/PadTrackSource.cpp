/*
 * Maps source kinds to and from their texts and builds sources that hold exactly one part. Parsing
 * searches the naming function's results, so each text is spelled in one place.
 */
#include "domain/PadTrackSource.h"

#include <utility>

namespace qo::domain
{

std::string_view padTrackSourceKindName (PadTrackSourceKind kind) noexcept
{
    switch (kind)
    {
    case PadTrackSourceKind::empty:
        return "empty";
    case PadTrackSourceKind::audioSample:
        return "audioSample";
    case PadTrackSourceKind::instrumentPlugin:
        return "instrumentPlugin";
    case PadTrackSourceKind::midiInstrument:
        return "midiInstrument";
    }
    // Reached only by a number outside the enum, which a cast can produce.
    return {};
}

std::optional<PadTrackSourceKind> parsePadTrackSourceKind (std::string_view text) noexcept
{
    // The match is exact and case-sensitive, and an empty text finds nothing because no listed
    // kind has an empty name. A new kind must be added to this list as well as to the switch.
    for (auto kind : {PadTrackSourceKind::empty, PadTrackSourceKind::audioSample, PadTrackSourceKind::instrumentPlugin,
                      PadTrackSourceKind::midiInstrument})
        if (padTrackSourceKindName (kind) == text)
            return kind;
    return std::nullopt;
}

PadTrackSource PadTrackSource::fromAudioSample (AudioSampleSource sample)
{
    // Starts from an empty source, so the other two parts stay absent.
    PadTrackSource source;
    source.kind = PadTrackSourceKind::audioSample;
    source.audioSample = std::move (sample);
    return source;
}

PadTrackSource PadTrackSource::fromInstrumentPlugin (ExternalPluginInsertState plugin)
{
    PadTrackSource source;
    source.kind = PadTrackSourceKind::instrumentPlugin;
    source.plugin = std::move (plugin);
    return source;
}

PadTrackSource PadTrackSource::fromMidiInstrument (MidiInstrumentSource midiInstrument)
{
    PadTrackSource source;
    source.kind = PadTrackSourceKind::midiInstrument;
    source.midiInstrument = std::move (midiInstrument);
    return source;
}

} // namespace qo::domain
