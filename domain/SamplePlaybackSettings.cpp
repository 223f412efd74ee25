/*
 * Checks a pad's playback settings and fits its loop to a region. The validity checks only report,
 * with the combined one asking the region, envelope, loop and voice parts in turn, while the
 * clamping functions change values. Rebasing to a cut first re-expresses the loop points inside
 * the cut, then relies on the loop clamp to make them consistent again.
 */
#include "domain/SamplePlaybackSettings.h"

#include <algorithm>

namespace qo::domain
{
namespace
{
    // Written so that a NaN fails every check: each comparison is false for it.
    bool isUnitValue (double value) noexcept
    {
        return value >= 0.0 && value <= 1.0;
    }

    double clampToUnit (double value) noexcept
    {
        return std::clamp (value, 0.0, 1.0);
    }
} // namespace

bool SampleRegion::isValid() const noexcept
{
    // The strict middle comparison refuses an empty region, and the chain also keeps the start
    // below 1 and the end above 0.
    return startNormalized >= 0.0 && startNormalized < endNormalized && endNormalized <= 1.0;
}

bool AdsrEnvelope::isValid() const noexcept
{
    // Only the three time fractions share the sum: 0.5, 0.3 and 0.3 are each in range but add up
    // to 1.1 and fail.
    return isUnitValue (attackFraction) && isUnitValue (attackLevel) && isUnitValue (decayFraction) &&
           isUnitValue (sustainLevel) && isUnitValue (releaseFraction) &&
           attackFraction + decayFraction + releaseFraction <= 1.0;
}

bool SampleLoopSettings::isValid() const noexcept
{
    // The crossfade has no upper limit here, since that depends on a duration; the loop clamp
    // applies it.
    return loopStartNormalized >= 0.0 && loopStartNormalized < loopEndNormalized && loopEndNormalized <= 1.0 &&
           crossfadeSeconds >= 0.0 && loopEndNormalized <= loopReleaseNormalized && loopReleaseNormalized <= 1.0;
}

bool SampleVoiceSettings::isValid() const noexcept
{
    if (maxVoices < 1 || maxVoices > 64)
        return false;
    // No choke group is expressed by an absent value, so a present 0 is refused.
    return ! chokeGroup.has_value() || (*chokeGroup >= 1 && *chokeGroup <= 16);
}

void SampleCharacterSettings::clampToRanges() noexcept
{
    marlRate = std::clamp (marlRate, 30, 200);
    marlFilter = std::clamp (marlFilter, 0, 99);
    marlAaFilter = std::clamp (marlAaFilter, 0, 99);
    marlGain = std::clamp (marlGain, 0, 99);
    marlOutput = std::clamp (marlOutput, 0, 99);
}

bool SamplePlaybackSettings::isValid() const noexcept
{
    // The character settings are not asked; their ranges are applied by their own clamp.
    return region.isValid() && adsr.isValid() && loop.isValid() && voice.isValid() && muteGroup >= 0 &&
           muteGroup <= maxMuteGroup;
}

SamplePlaybackSettings SamplePlaybackSettings::rebasedToRegion (const SamplePlaybackSettings& settings,
                                                                const SampleRegion& region,
                                                                double durationSeconds) noexcept
{
    // The envelope is carried over unchanged because its times are fractions of the played length,
    // not of the whole sample.
    auto rebased = settings;
    rebased.region = SampleRegion{};

    const auto start = region.startNormalized;
    const auto length = region.endNormalized - start;
    // For a region of 0.2..0.6, a loop point at 0.3 becomes 0.25 and one at 0.9 is held at 1. An
    // empty region gives 0 instead of a division by zero.
    auto rebase = [&] (double value) { return length > 0.0 ? clampToUnit ((value - start) / length) : 0.0; };

    rebased.loop.loopStartNormalized = rebase (settings.loop.loopStartNormalized);
    rebased.loop.loopEndNormalized = rebase (settings.loop.loopEndNormalized);
    rebased.loop.loopReleaseNormalized = rebase (settings.loop.loopReleaseNormalized);
    // Points outside the cut can land on the same edge. A loop of 0.7..0.8 with region 0.2..0.6
    // gives 1 and 1, which the clamp opens to 0.9995..1. It needs the region already reset to
    // 0..1.
    rebased.loop = clampLoopToRegion (rebased.loop, rebased.region, durationSeconds);
    return rebased;
}

SampleLoopSettings clampLoopToRegion (const SampleLoopSettings& loop, const SampleRegion& region,
                                      double durationSeconds) noexcept
{
    const auto s = region.startNormalized;
    const auto e = region.endNormalized;
    // The negated test also catches NaN bounds.
    if (! (e - s > 0.0))
        return loop;

    // A region only 0.0002 wide lowers the minimum to 0.0002, so the loop then fills it.
    const auto m = std::min (e - s, minimumLoopLengthNormalized);
    auto clamped = loop;

    // The start is settled first because the end is fitted to it and the release point to the end;
    // capping it at e - m leaves room for the shortest loop.
    if (clamped.loopStartNormalized > e - m)
        clamped.loopStartNormalized = e - m;
    else if (clamped.loopStartNormalized < s)
        clamped.loopStartNormalized = s;

    // start + m can round to just past the region end; the end never leaves the region.
    if (clamped.loopEndNormalized > e)
        clamped.loopEndNormalized = e;
    else if (clamped.loopEndNormalized < clamped.loopStartNormalized + m)
        clamped.loopEndNormalized = std::min (clamped.loopStartNormalized + m, e);

    if (clamped.loopReleaseNormalized > e)
        clamped.loopReleaseNormalized = e;
    else if (clamped.loopReleaseNormalized < clamped.loopEndNormalized)
        clamped.loopReleaseNormalized = clamped.loopEndNormalized;

    if (durationSeconds > 0.0)
    {
        // A loop of 0.25..0.75 in a 4 second sample lasts 2 seconds, so the crossfade may be at
        // most 1 second.
        const auto cap = (clamped.loopEndNormalized - clamped.loopStartNormalized) * durationSeconds * 0.5;
        if (clamped.crossfadeSeconds > cap)
            clamped.crossfadeSeconds = cap;
        else if (clamped.crossfadeSeconds < 0.0)
            clamped.crossfadeSeconds = 0.0;
    }
    else
    {
        // A NaN duration also ends up here, as it fails the comparison above.
        clamped.crossfadeSeconds = 0.0;
    }

    return clamped;
}

} // namespace qo::domain
