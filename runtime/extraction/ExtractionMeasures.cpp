/*
 * Measures sample ranges of an analysis signal, band-limits a whole signal, and turns seconds into
 * ticks and detector scores into velocities. The range measures share one gate, so a window that
 * hangs over either end of the signal gives 0 rather than a measure of the part inside. Nothing is
 * kept between calls; each filter starts from rest. Since the band-limited copy keeps the rate and
 * durations, it can stand in for its input when times are converted to ticks.
 */
#include "runtime/extraction/ExtractionMeasures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qo::runtime
{
namespace
{
    // Positions are signed, so a window reaching back before the first sample arrives as a
    // negative number and is refused here instead of wrapping to a huge index. With 100 samples,
    // [90, 100) passes and [90, 101) does not.
    bool isMeasurable (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept
    {
        return from >= 0 && from < to && to <= static_cast<std::int64_t> (signal.samples.size());
    }

    // Does no bounds check, so the range must have passed isMeasurable first.
    double sampleAt (const audio::AnalysisSignal& signal, std::int64_t index) noexcept
    {
        return signal.samples[static_cast<std::size_t> (index)];
    }
} // namespace

double clipAudioDuration (const audio::AnalysisSignal& signal) noexcept
{
    return signal.totalSeconds > 0.0 ? signal.totalSeconds : signal.analyzedSeconds;
}

double rmsBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept
{
    if (! isMeasurable (signal, from, to))
        return 0.0;

    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += sampleAt (signal, i) * sampleAt (signal, i);

    return std::sqrt (sum / static_cast<double> (to - from));
}

double peakBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept
{
    if (! isMeasurable (signal, from, to))
        return 0.0;

    double peak = 0.0;

    for (auto i = from; i < to; ++i)
        peak = std::max (peak, std::abs (sampleAt (signal, i)));

    return peak;
}

double differenceRmsBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept
{
    // One sample has no neighbour, and the divisor to - from - 1 would be 0.
    if (! isMeasurable (signal, from, to) || to - from == 1)
        return 0.0;

    double sum = 0.0;

    for (auto i = from + 1; i < to; ++i)
    {
        const double step = sampleAt (signal, i) - sampleAt (signal, i - 1);
        sum += step * step;
    }

    return std::sqrt (sum / static_cast<double> (to - from - 1));
}

double lowPassRmsBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to,
                          double cutoffHz) noexcept
{
    if (! isMeasurable (signal, from, to) || ! (signal.sampleRate > 0.0) || ! (cutoffHz > 0.0))
        return 0.0;

    // The share of the old output kept at each sample. At 11025 Hz with a cutoff of 150 Hz it is
    // about 0.918, so a new sample contributes about 8 percent.
    const double d = std::exp (-2.0 * std::numbers::pi * cutoffHz / signal.sampleRate);
    double y = 0.0;
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
    {
        y = (1.0 - d) * sampleAt (signal, i) + d * y;
        sum += y * y;
    }

    return std::sqrt (sum / static_cast<double> (to - from));
}

double zeroCrossingRateBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept
{
    if (! isMeasurable (signal, from, to) || to - from == 1)
        return 0.0;

    int crossings = 0;

    // 0.2, 0, -0.1, 0.3 has two changes, into and out of the negative sample, over three pairs:
    // 0.67.
    for (auto i = from + 1; i < to; ++i)
        if ((sampleAt (signal, i - 1) < 0.0) != (sampleAt (signal, i) < 0.0))
            ++crossings;

    return static_cast<double> (crossings) / static_cast<double> (to - from - 1);
}

audio::AnalysisSignal bandLimitAnalysisBuffer (const audio::AnalysisSignal& signal, double lowCutHz, double highCutHz)
{
    audio::AnalysisSignal filtered;
    filtered.sampleRate = signal.sampleRate;
    filtered.analyzedSeconds = signal.analyzedSeconds;
    filtered.totalSeconds = signal.totalSeconds;
    filtered.error = signal.error;

    // The rate, durations and error are already copied, so this early return still hands them on.
    if (signal.samples.empty() || ! (signal.sampleRate > 0.0))
        return filtered;

    const double a = std::exp (-2.0 * std::numbers::pi * lowCutHz / signal.sampleRate);
    const double b = std::exp (-2.0 * std::numbers::pi * highCutHz / signal.sampleRate);
    double lowState = 0.0;
    double highState = 0.0;
    float peak = 0.0f;
    filtered.samples.resize (signal.samples.size());

    for (std::size_t i = 0; i < signal.samples.size(); ++i)
    {
        double x = signal.samples[i];

        if (lowCutHz > 0.0)
        {
            lowState = (1.0 - a) * x + a * lowState;
            // Taking the slow part away from the sample leaves the high-pass output.
            x -= lowState;
        }

        // A cutoff of 0 would make the coefficient 1 and hold the state at 0, silencing
        // everything, so the stage is skipped instead.
        if (highCutHz > 0.0)
        {
            highState = (1.0 - b) * x + b * highState;
            x = highState;
        }

        // The high-pass can overshoot: after a long run at -1, a jump to 1 gives nearly 2. Only
        // the output is clamped; the filter states stay unclamped.
        const auto out = static_cast<float> (std::clamp (x, -1.0, 1.0));
        filtered.samples[i] = out;
        peak = std::max (peak, std::abs (out));
    }

    filtered.peak = peak;
    return filtered;
}

std::int64_t secondsToClipTicks (double seconds, const sequencer::AudioClip& clip,
                                 const audio::AnalysisSignal& signal) noexcept
{
    const double duration = clipAudioDuration (signal);
    const auto length = clip.timelineLengthTicks;

    if (! (duration > 0.0) || length <= 0)
        return 0;

    // 2 s of an 8 s clip spanning 7680 ticks gives 1920. Times outside the clip land on its edges.
    const double fraction = std::clamp (seconds / duration, 0.0, 1.0);
    return std::clamp<std::int64_t> (std::llround (static_cast<double> (length) * fraction), 0, length);
}

std::int32_t extractionVelocity (double a, double b) noexcept
{
    const double mixed = 0.55 * a + 0.45 * b;
    // A NaN or infinite mix counts as 0 and gives 45. Scores of 0.8 and 0.4 mix to 0.62 and give
    // 96.
    const double v = std::isfinite (mixed) ? std::clamp (mixed, 0.0, 1.0) : 0.0;
    return static_cast<std::int32_t> (std::clamp<long long> (std::llround (v * 82.0 + 45.0), 1, 127));
}

} // namespace qo::runtime
