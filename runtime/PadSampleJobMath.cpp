/*
 * Turns normalised regions and musical lengths into whole sample counts, clamping region positions
 * and answering 0 for a length that cannot be converted.
 */
#include "runtime/PadSampleJobMath.h"

#include <algorithm>
#include <cmath>

namespace qo::runtime
{

namespace
{
    constexpr double ticksPerBeat = 96.0;
}

std::int64_t regionStartSample (double start, std::int64_t lengthInSamples) noexcept
{
    const auto position = std::llround ((double)lengthInSamples * start);

    if (position < 0)
        return 0;

    // Keeps the start on an existing frame: with length 1000, a start of 1.0 rounds to 1000 and
    // becomes 999. The inner max gives 0 for an empty sample.
    return std::min<std::int64_t> (position, std::max<std::int64_t> (lengthInSamples - 1, 0));
}

std::int64_t regionEndSample (double end, std::int64_t lengthInSamples) noexcept
{
    const auto position = std::llround ((double)lengthInSamples * end);

    // Tested before the length limit, so even an empty sample gets 1.
    if (position < 1)
        return 1;

    return std::min<std::int64_t> (position, lengthInSamples);
}

RegionFrames regionFramesOf (const domain::AudioSampleSource& source) noexcept
{
    const auto length = source.metadata.lengthInSamples;
    const auto& region = source.playback.region;
    return {length, regionStartSample (region.startNormalized, length), regionEndSample (region.endNormalized, length)};
}

std::int64_t ticksToSampleCount (std::int64_t ticks, double sampleRate, double tempoBpm) noexcept
{
    // The negated comparisons also refuse NaN, which would pass a plain "<= 0" test.
    if (ticks <= 0 || ! (sampleRate > 0.0) || ! (tempoBpm >= 20.0 && tempoBpm <= 320.0))
        return 0;

    // 96 ticks at 120 BPM are 0.5 seconds, or 24,000 samples at 48 kHz.
    const auto seconds = (double)ticks * 60.0 / (tempoBpm * ticksPerBeat);

    if (! std::isfinite (seconds) || seconds <= 0.0)
        return 0;

    const auto samples = seconds * sampleRate;

    // A count no 64-bit integer can hold is as unusable as an infinite one (and rounding it
    // would be undefined).
    if (! std::isfinite (samples) || samples <= 0.0 || samples >= 9223372036854775808.0)
        return 0;

    // A positive length under half a sample would round to 0, the value that means failure.
    return std::max<std::int64_t> (std::llround (samples), 1);
}

} // namespace qo::runtime
