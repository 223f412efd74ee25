#pragma once

#include "domain/AudioAssetReference.h"
#include "domain/AudioSampleAnalysis.h"
#include "domain/SampleChop.h"
#include "domain/SamplePlaybackSettings.h"

#include <optional>

namespace qo::domain
{

/**
    A pad's sample: the package asset, what decoding it found, how it is
    played, its tempo and key analysis when one was made, and its chop cues.

    A default-constructed source has an empty asset, zero metadata, default
    playback settings, no analysis and no cues. Store it on a pad with
    `PadTrack::setAudioSampleSource`; change single settings through the pad's
    setters, which check them.
*/
struct AudioSampleSource
{
    AudioAssetReference asset;
    AudioSampleMetadata metadata;
    SamplePlaybackSettings playback;
    std::optional<AudioSampleAnalysis> analysis;
    SampleChop chop;

    bool operator== (const AudioSampleSource&) const = default;
};

} // namespace qo::domain
