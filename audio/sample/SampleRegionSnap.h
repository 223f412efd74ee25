#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

/*
    Zero-crossing snapping of a sample's playback region: moves each edge of
    the region to a nearby quiet sample, preferably a zero crossing, so that
    playback starts and stops without a click, and says which edges still
    need a fade because no quiet point was near.

    snapRegionToZeroCrossings opens the file through the shared audio format
    manager, reads only a few hundred frames around each edge, writes nothing
    and releases the file before returning. It never throws; every failure is
    a status. Any thread but the audio thread (it opens a file); no shared
    state, so concurrent calls are fine.
*/
namespace qo::audio
{

enum class SampleRegionSnapStatus : std::int32_t
{
    ok = 0,
    missingAsset = 1,
    invalidAudioAsset = 2,
    invalidRegion = 3
};

struct SampleRegionSnapRequest
{
    juce::File file;
    /** Region as fractions 0..1 of the file's length. */
    double start = 0.0;
    double end = 1.0;
    /** Shortest allowed region, as a fraction of the file's length. */
    double minimumLength = 0.0;
};

/** All fields but status and end are 0 (end 1) unless status is ok. */
struct SampleRegionSnapResult
{
    SampleRegionSnapStatus status = SampleRegionSnapStatus::ok;
    double start = 0.0;
    double end = 1.0;
    /** The request's edges in samples after clamping and minimum-length widening. */
    std::int64_t requestedStartSample = 0;
    std::int64_t requestedEndSample = 0;
    std::int64_t resolvedStartSample = 0;
    std::int64_t resolvedEndSample = 0;
    std::int64_t lengthInSamples = 0;
    double sampleRate = 0.0;
    std::int32_t numChannels = 0;
    /** The edge moved by more than 1e-7 of the length. */
    bool snappedStart = false;
    bool snappedEnd = false;
    /** The edge is not at a quiet zero crossing and should be faded. */
    bool fadeStart = false;
    bool fadeEnd = false;
};

/** The best position found by one edge search. */
struct ZeroCrossingCandidate
{
    std::int64_t position = 0;
    float amplitude = 0.0f;
    bool crossing = false;
    double cost = 0.0;
};

SampleRegionSnapResult snapRegionToZeroCrossings (const SampleRegionSnapRequest& request);

/**
    Searches [lower, upper] within about 1.5 ms of target for the cheapest
    edge position: near the target, quiet on every channel (up to 8), with a
    small bonus for a sign change. For an end edge the sample judged is the
    one before the position (the last one inside the region). Ties go to the
    earlier position. When nothing can be examined (or the read fails) the
    target comes back with the largest amplitude, so the caller keeps it.
*/
ZeroCrossingCandidate findZeroCrossingNear (juce::AudioFormatReader& reader, std::int64_t target, std::int64_t lower,
                                            std::int64_t upper, bool endEdge);

} // namespace qo::audio
