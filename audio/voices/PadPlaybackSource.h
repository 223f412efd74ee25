#pragma once

#include "domain/AudioAssetReference.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackId.h"
#include "domain/SampleChop.h"
#include "domain/SamplePlaybackSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qo::audio
{

/**
    What a caller knows about one pad when it wants the engine to play it:
    the pad's sample file already resolved to a path, its playback settings,
    or the plug-in or MIDI instrument it plays, plus the details of one press
    (transpose, key, velocity, chord tones).

    One kind of pad per source: a present `instrumentPlugin` makes a plug-in
    pad, else a present `midiInstrument` a MIDI instrument pad, else a sample
    pad. The engine turns a source into `PadPlaybackSettings` on the message
    thread; the audio side never sees a source.
*/
struct PadPlaybackSource
{
    static constexpr int maxChordTones = 5;

    domain::PadTrackId padTrackId;
    /** The resolved sample file of a sample pad. */
    juce::File sampleFile;
    /** A plug-in instrument pad's plug-in. */
    std::optional<domain::ExternalPluginInsertState> instrumentPlugin;
    /** Slot key of that instrument in the plug-in host. */
    std::string instrumentKey;
    /** An external MIDI instrument pad's output. */
    std::optional<domain::MidiInstrumentSource> midiInstrument;
    /** Only `lengthInSamples` is used: cache key and minimum region length. */
    domain::AudioSampleMetadata metadata;
    /** Played part of the file, as fractions of its length. */
    domain::SampleRegion region;
    domain::SampleChop chop;
    std::int32_t pitchSemitones = 0;
    /** Extra transposition of this press: the trigger note is 60 + transpose. */
    std::int32_t transpose = 0;
    /** Voice key of the press, or the slice number of a slice audition. */
    std::int32_t triggerKey = 0;
    /** Semitone offsets of up to five chord tones. */
    std::array<std::int32_t, maxChordTones> chordTones{};
    /** Chord tones in use; 0 plays the note alone. */
    std::uint64_t chordToneCount = 0;
    /** 0..1. */
    float velocity = 1.0f;
    /** The linear level the voice starts with (0..1) instead of the velocity's; below 0 (the
        default) the velocity sets it. The sample browser's preview plays at its volume. */
    float gain = -1.0f;
    /** Added to the trigger's pan, -100..100. */
    std::int32_t panOffset = 0;
    domain::AdsrEnvelope adsr;
    domain::SampleVoiceSettings voice;
    domain::SampleCharacterSettings character;
    domain::SampleLoopSettings loop;
    bool reverse = false;
    domain::SampleTriggerMode triggerMode = domain::SampleTriggerMode::oneShot;
    /** 0 for none, else the group number. */
    std::int32_t muteGroup = 0;
    /** The source describes one chop slice for a one-off audition. */
    bool sliceAudition = false;
};

} // namespace qo::audio
