#pragma once

#include <memory>
#include <vector>

/*
    One column of a waveform drawing and the level types built from it.

    A peak level is a vector of peaks, finest first in a pyramid. Published
    levels are shared read-only, so a view on any thread can keep drawing from
    a level while the model that handed it out replaces it.
*/
namespace qo::audio
{

/** The lowest and highest sample of one column, both within -1..1; (0, 0) when the column got no sample. */
struct WaveformPeak
{
    float min = 0.0f;
    float max = 0.0f;
};

using WaveformPeakLevel = std::vector<WaveformPeak>;
using SharedWaveformPeakLevel = std::shared_ptr<const WaveformPeakLevel>;

/** True when the magnitude of the peak's min or max exceeds 1e-6: the column is not silent. */
bool isNonZeroPeak (const WaveformPeak& peak) noexcept;

/** How many peaks of the level are not silent (see `isNonZeroPeak`). */
int countNonZeroPeaks (const WaveformPeakLevel& peaks) noexcept;

/** Moves the levels into shared read-only levels; levels without peaks are dropped, the order is kept. */
std::vector<SharedWaveformPeakLevel> toSharedPeakLevels (std::vector<WaveformPeakLevel>&& levels);

} // namespace qo::audio
