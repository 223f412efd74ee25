#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackId.h"
#include "domain/SampleChop.h"
#include "domain/SamplePlaybackSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qo::audio
{

/**
    Everything the audio side needs to play one pad, prepared on the message
    thread: for a sample pad the whole decoded file with its region already
    moved to zero crossings and its edge fades decided; for a plug-in pad the
    instrument and its host key; for a MIDI instrument pad the output.

    The engine keeps one record per pad (indexed by global pad index) and
    hands the table to the audio side through a three-slot exchange; a live
    audition carries its own record. Copies share the decoded sample, which
    stays alive as long as any copy (or a voice) refers to it. A default
    record is not valid: the pad is silent.
*/
struct PadPlaybackSettings
{
    static constexpr int maxChordTones = 5;

    /** The record describes a playable pad. */
    bool valid = false;
    domain::PadTrackId padTrackId;
    /** The whole decoded sample file (read-only). */
    std::shared_ptr<const juce::AudioBuffer<float>> sample;
    bool hasInstrumentPlugin = false;
    domain::ExternalPluginInsertState instrumentPlugin;
    /** Plug-in host slot key of the instrument. */
    std::string instrumentKey;
    bool hasMidiInstrument = false;
    domain::MidiInstrumentSource midiInstrument;
    /** Sample rate of the decoded file. */
    double sourceSampleRate = 0.0;
    /** Frames of the snapped region. */
    std::int32_t regionLengthFrames = 0;
    /** First frame of the snapped region in the buffer. */
    std::int32_t regionStartFrame = 0;
    /** Fade at the region start; 0 when the start is quiet. */
    std::int32_t fadeInFrames = 0;
    /** Fade at the region end; 0 when the end is quiet. */
    std::int32_t fadeOutFrames = 0;
    /** The snapped region as fractions of the buffer length. */
    domain::SampleRegion region;
    domain::SampleChop chop;
    std::int32_t pitchSemitones = 0;
    domain::AdsrEnvelope adsr;
    domain::SampleVoiceSettings voice;
    domain::SampleCharacterSettings character;
    domain::SampleLoopSettings loop;
    bool reverse = false;
    domain::SampleTriggerMode triggerMode = domain::SampleTriggerMode::oneShot;
    std::array<std::int32_t, maxChordTones> chordTones{};
    std::uint64_t chordToneCount = 0;
    std::int32_t muteGroup = 0;
    bool sliceAudition = false;
    std::int32_t panOffset = 0;
};

} // namespace qo::audio
