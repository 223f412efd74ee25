/*
 * Carries a loop across a cut by working in whole frames. Each loop fraction becomes a frame of
 * the old length, is shifted or pulled onto the cut, and is finally divided by the new length.
 * Start, end and release are all moved before any is written back, so a loop that collapses can
 * still be replaced as a whole.
 */
#include "runtime/PadSampleRemovalRemap.h"

#include <algorithm>
#include <cmath>

namespace qo::runtime
{

namespace
{
    // Positive infinity gives the sample's end; negative infinity and NaN give 0, because NaN >
    // 0.0 is false.
    std::int64_t toPosition (double fraction, std::int64_t length) noexcept
    {
        // A NaN fraction would make llround undefined; treat it as the sample start.
        if (! std::isfinite (fraction))
            return fraction > 0.0 ? length : 0;

        return std::clamp<std::int64_t> (std::llround ((double)length * fraction), 0, length);
    }

    std::int64_t moveAcrossCut (std::int64_t position, std::int64_t removeStart, std::int64_t removeEnd,
                                std::int64_t newLength) noexcept
    {
        // With frames 200 to 300 cut out, 500 becomes 400, while 250 and 300 both become 200. A
        // point at 200 or before stays.
        if (position > removeStart)
            position = position < removeEnd ? removeStart : position - (removeEnd - removeStart);

        return std::clamp<std::int64_t> (position, 0, newLength);
    }

    double toFraction (std::int64_t position, std::int64_t length) noexcept
    {
        return std::clamp ((double)position / (double)length, 0.0, 1.0);
    }
} // namespace

domain::SamplePlaybackSettings remapPlaybackAfterRemoval (const domain::SamplePlaybackSettings& settings,
                                                          std::int64_t lengthInSamples, std::int64_t removeStart,
                                                          std::int64_t removeEnd, double durationSeconds)
{
    auto remapped = settings;
    remapped.region = domain::SampleRegion{};

    const auto removed = removeEnd - removeStart;

    // Cutting out the whole sample also stops here, so newLength is at least 1 and toFraction
    // never divides by zero. The loop keeps its old fractions on this path.
    if (lengthInSamples <= 0 || removed <= 0 || lengthInSamples - removed <= 0)
        return remapped;

    const auto newLength = lengthInSamples - removed;
    auto& loop = remapped.loop;

    const auto loopStart =
        moveAcrossCut (toPosition (loop.loopStartNormalized, lengthInSamples), removeStart, removeEnd, newLength);
    const auto loopEnd =
        moveAcrossCut (toPosition (loop.loopEndNormalized, lengthInSamples), removeStart, removeEnd, newLength);
    const auto loopRelease =
        moveAcrossCut (toPosition (loop.loopReleaseNormalized, lengthInSamples), removeStart, removeEnd, newLength);

    // Loop points at 220 and 280 inside a 200 to 300 cut both land on 200 and fail the strict
    // comparison. Release may coincide with the end.
    if (loopStart < loopEnd && loopEnd <= loopRelease)
    {
        loop.loopStartNormalized = toFraction (loopStart, newLength);
        loop.loopEndNormalized = toFraction (loopEnd, newLength);
        loop.loopReleaseNormalized = toFraction (loopRelease, newLength);
        loop = domain::clampLoopToRegion (loop, remapped.region, durationSeconds);
        return remapped;
    }

    loop.loopActive = false;
    loop.loopStartNormalized = 0.0;
    loop.loopEndNormalized = 1.0;
    loop.crossfadeSeconds = 0.0;
    loop.loopReleaseNormalized = 1.0;
    return remapped;
}

} // namespace qo::runtime
