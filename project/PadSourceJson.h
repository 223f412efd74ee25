#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackSource.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string_view>

/*
    The "source" object of a pad in "project.json": what the pad plays
    (nothing, a package sample, a hosted instrument or an external MIDI
    instrument) with the sample's asset reference, decoded facts, playback
    settings, analysis and chop cues.

    Writers return JSON values with their keys in the document's order;
    readers take a value that may be missing or of the wrong kind, fill in
    defaults, apply the clamps and accept the keys older documents used.
    Values the model validates later (region, loop points, metadata, voice
    count) are stored as read. Stateless; any thread.
*/
namespace qo::project
{

/** The "source" object of a pad: "kind" and the part that kind holds. */
juce::var writePadTrackSource (const domain::PadTrackSource& source);

/**
    The source read from a pad object: its "source", or the older pair
    "state": "audioSample" with "audioSampleSource" when "source" is not an
    object. A pad-level "pitchSemitones" stands in for a sample without a
    pitch of its own. An instrument source whose plug-in is incomplete keeps
    its kind with an empty description, which the pad then drops.
*/
domain::PadTrackSource readPadTrackSource (const juce::var& pad);

/** {"asset", "metadata", "playback"} plus "analysis" when valid and "chop" when it has cues. */
juce::var writeAudioSampleSource (const domain::AudioSampleSource& sample);
/** Nothing unless the value is an object whose asset has an id and a package path; the
    asset may also stand as flat keys in the object, the metadata under "audioMetadata". */
std::optional<domain::AudioSampleSource> readAudioSampleSource (const juce::var& value, std::int32_t fallbackPitch);

juce::var writeSampleMetadata (const domain::AudioSampleMetadata& metadata);
domain::AudioSampleMetadata readSampleMetadata (const juce::var& value);

juce::var writeSamplePlayback (const domain::SamplePlaybackSettings& playback);
/** `fallbackPitch` is used when the settings carry no pitch; either is clamped into -24..24. */
domain::SamplePlaybackSettings readSamplePlayback (const juce::var& value, std::int32_t fallbackPitch);

juce::var writeSampleAnalysis (const domain::AudioSampleAnalysis& analysis);
/** Nothing unless the value is an object and the analysis read from it is valid. */
std::optional<domain::AudioSampleAnalysis> readSampleAnalysis (const juce::var& value);

/** A void value when the chop has no cues. */
juce::var writeSampleChop (const domain::SampleChop& chop);
/** The cue positions normalised for a sample of `lengthInSamples` frames; "cueCount" is ignored. */
domain::SampleChop readSampleChop (const juce::var& value, std::int64_t lengthInSamples);

/** "standard", "lofi", "lofi2"; anything else is hifi. */
domain::OstraRateMode parseOstraRateMode (std::string_view text) noexcept;

juce::var writeMidiInstrumentSource (const domain::MidiInstrumentSource& midiInstrument);
domain::MidiInstrumentSource readMidiInstrumentSource (const juce::var& value);

} // namespace qo::project
