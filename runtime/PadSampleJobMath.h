#pragma once

#include "domain/AudioSampleSource.h"

#include <cstdint>

/*
    The sample positions that the pad sample requests and their jobs compute
    from a normalised region, and the tick to sample conversion of the stretch
    requests. A request computes them to decide its refusals; its job computes
    them again from its own copy of the source with the same rules. Any
    thread; no state.
*/
namespace qo::runtime
{

/** llround (length x start): 0 when negative, else at most max (length - 1, 0). */
std::int64_t regionStartSample (double start, std::int64_t lengthInSamples) noexcept;

/** llround (length x end): 1 when below 1, else at most length. */
std::int64_t regionEndSample (double end, std::int64_t lengthInSamples) noexcept;

/** A sample's playback region in frames of its source, by the two rules above. */
struct RegionFrames
{
    std::int64_t length = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

RegionFrames regionFramesOf (const domain::AudioSampleSource& source) noexcept;

/**
    The sample count of `ticks` (96 per beat) at the tempo and rate: 0 when ticks or the rate
    is not above 0, the tempo lies outside 20..320 BPM or the result is not a finite positive
    number a 64-bit count can hold; else the rounded count, at least 1.
*/
std::int64_t ticksToSampleCount (std::int64_t ticks, double sampleRate, double tempoBpm) noexcept;

} // namespace qo::runtime
