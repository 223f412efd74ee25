#pragma once

#include "audio/analysis/AnalysisSignal.h"

#include <array>
#include <cstdint>

/*
    Key of an analysis signal: a pitch-class histogram of the frame pitches of
    its first 90 seconds (frames of 2048 samples, weighted by pitch confidence,
    tuning, loudness and continuity) compared with the Krumhansl-Kessler major
    and minor key profiles in all twelve rotations.

    Stateless; runs on the caller's thread (the session's job thread).
*/
namespace qo::audio
{

struct KeyEstimate
{
    float confidence = 0.0f;
    std::uint8_t mode = 0; // 0 major, 1 minor
    int root = 0;          // pitch class, 0 = C .. 11 = B
    bool valid = false;    // false: no clear key; the other fields are then defaults
};

using PitchClassProfile = std::array<double, 12>;

/** Krumhansl-Kessler profiles, index 0 being the tonic. */
inline constexpr PitchClassProfile majorKeyProfile{6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                   2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
inline constexpr PitchClassProfile minorKeyProfile{6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                   2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

/**
    Cosine of the angle between a 12-bin histogram (bin 0 = C) and the profile
    rotated so that its tonic sits on `root` (0..11); 0 when either is all
    zeros. Neither is mean-centred.
*/
double keyProfileCorrelation (const PitchClassProfile& histogram, const PitchClassProfile& profile, int root);

/**
    No key for signals shorter than 2048 samples, quieter than a peak of
    0.0001, with fewer than 4 usable pitched frames or whose best key does not
    stand out (confidence below 0.2).
*/
KeyEstimate estimateKey (const AnalysisSignal& signal);

} // namespace qo::audio
