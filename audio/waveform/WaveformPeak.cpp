/*
 * Tells silent peaks from others by a tiny threshold, counts the latter, and turns built levels
 * into shared constant ones.
 */
#include "audio/waveform/WaveformPeak.h"

#include <cmath>

namespace qo::audio
{

bool isNonZeroPeak (const WaveformPeak& peak) noexcept
{
    // One 16-bit step, 1/32768 or about 0.00003, lies well above this and counts as sound.
    constexpr float silence = 1.0e-6f;
    return std::abs (peak.min) > silence || std::abs (peak.max) > silence;
}

int countNonZeroPeaks (const WaveformPeakLevel& peaks) noexcept
{
    int count = 0;

    for (const auto& peak : peaks)
        if (isNonZeroPeak (peak))
            ++count;

    return count;
}

std::vector<SharedWaveformPeakLevel> toSharedPeakLevels (std::vector<WaveformPeakLevel>&& levels)
{
    std::vector<SharedWaveformPeakLevel> shared;
    shared.reserve (levels.size());

    for (auto& level : levels)
        if (! level.empty())
            shared.push_back (std::make_shared<const WaveformPeakLevel> (std::move (level)));

    // Leaves the caller an empty vector instead of moved-from levels.
    levels.clear();
    return shared;
}

} // namespace qo::audio
