/*
 * Estimates the fundamental of one frame in stages, each of which may end with an invalid result.
 * Cheap level and zero-crossing tests come first, then the frame is windowed and correlated with
 * itself at every lag of the allowed range. The best lag is checked against shorter ones, refined
 * to a fraction of a sample and converted to a MIDI pitch. Result fields are written only at the
 * very end, so a rejected frame returns the defaults.
 */
#include "audio/analysis/FramePitchDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qo::audio
{
namespace
{
    constexpr int minFrameSamples = 512;
    constexpr double minFrequency = 55.0;
    constexpr double maxFrequency = 1200.0;
    constexpr double quietFraction = 0.025;
    constexpr double maxZeroCrossingRate = 0.34;
    constexpr double minPeakCorrelation = 0.48;
    constexpr double octaveCheckFraction = 0.92;
    constexpr double maxParabolicShift = 0.45;

    // Four independent sums let the compiler keep several multiply-adds in
    // flight; the frame is short enough that double accumulation stays exact
    // to well below what the thresholds resolve.
    double dotProduct (const double* a, const double* b, int count)
    {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int i = 0;

        for (; i + 4 <= count; i += 4)
        {
            s0 += a[i] * b[i];
            s1 += a[i + 1] * b[i + 1];
            s2 += a[i + 2] * b[i + 2];
            s3 += a[i + 3] * b[i + 3];
        }

        for (; i < count; ++i)
            s0 += a[i] * b[i];

        return (s0 + s1) + (s2 + s3);
    }
} // namespace

FramePitch detectFramePitch (const float* samples, int count, double sampleRate, float referenceLevel)
{
    FramePitch result;

    // The negated comparisons also turn away a NaN rate or reference level.
    if (samples == nullptr || count < minFrameSamples || ! (sampleRate > 0.0) || ! (referenceLevel > 0.0001f))
        return result;

    const int n = count;
    int zeroCrossings = 0;
    double sumSquares = 0.0;
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double x = samples[i];
        sumSquares += x * x;
        sum += x;

        if (i >= 1)
        {
            const double previous = samples[i - 1];

            if ((previous < 0.0 && x >= 0.0) || (previous >= 0.0 && x < 0.0))
                ++zeroCrossings;
        }
    }

    const double rms = std::sqrt (sumSquares / n);
    const double mean = sum / n;
    const double reference = referenceLevel;

    // There are n - 1 neighbouring pairs: in a frame of 2048 samples, 695 crossings pass and 696
    // are too many.
    if (! (rms >= quietFraction * reference) ||
        static_cast<double> (zeroCrossings) / static_cast<double> (n - 1) > maxZeroCrossingRate)
        return result;

    std::vector<double> windowed (static_cast<size_t> (n));
    // energyBefore[k] = sum of windowed[i]^2 for i < k, so the two energies of
    // every lag come from two look-ups instead of two more loops.
    std::vector<double> energyBefore (static_cast<size_t> (n) + 1, 0.0);
    const double twoPiOverSpan = 2.0 * std::numbers::pi / static_cast<double> (n - 1);

    for (int j = 0; j < n; ++j)
    {
        const double hann = 0.5 - 0.5 * std::cos (twoPiOverSpan * j);
        // The mean is removed before windowing because a constant offset would correlate with
        // itself at every lag and hide the period.
        windowed[static_cast<size_t> (j)] = hann * (samples[j] - mean);
        energyBefore[static_cast<size_t> (j) + 1] =
            energyBefore[static_cast<size_t> (j)] +
            windowed[static_cast<size_t> (j)] * windowed[static_cast<size_t> (j)];
    }

    // A frame holding only a constant offset passes the level test above but has nothing left once
    // its mean is gone.
    if (! (energyBefore.back() > 1e-9))
        return result;

    // At 11025 Hz the lags run from 9 to 201. The cap at n - 2 keeps at least two overlapping
    // samples.
    const int minLag = std::max (2, static_cast<int> (std::floor (sampleRate / maxFrequency)));
    const int maxLag = std::min (static_cast<int> (std::ceil (sampleRate / minFrequency)), n - 2);

    if (minLag >= maxLag)
        return result;

    std::vector<double> correlation (static_cast<size_t> (maxLag) + 1, 0.0);
    int best = -1;
    double peak = 0.0;

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const int overlap = n - lag;
        const double headEnergy = energyBefore[static_cast<size_t> (overlap)];
        // The first `overlap` samples are compared with the last `overlap` samples. Dividing by
        // the energies of just these two parts keeps r within -1..1 and stops long lags from
        // scoring low merely because they overlap less.
        const double tailEnergy = energyBefore[static_cast<size_t> (n)] - energyBefore[static_cast<size_t> (lag)];
        const double norm = std::sqrt (headEnergy * tailEnergy);
        const double r = norm > 1e-9 ? dotProduct (windowed.data(), windowed.data() + lag, overlap) / norm : 0.0;
        correlation[static_cast<size_t> (lag)] = r;

        // The first lag is taken whatever its sign, so `peak` holds a real correlation even when
        // all are negative.
        if (best < 0 || r > peak)
        {
            best = lag;
            peak = r;
        }
    }

    if (best < 0 || peak < minPeakCorrelation)
        return result;

    // A strong earlier local peak is the true period; the best one may be a
    // multiple of it (an octave or more too low).
    for (int lag = minLag + 1; lag < best; ++lag)
    {
        const double r = correlation[static_cast<size_t> (lag)];

        // With a peak of 0.9, an earlier local maximum needs at least 0.828. The scan starts after
        // minLag because the slot before minLag was never computed. `peak` stays that of the
        // highest lag, and the confidence is taken from it.
        if (r >= octaveCheckFraction * peak && r >= correlation[static_cast<size_t> (lag) - 1] &&
            r >= correlation[static_cast<size_t> (lag) + 1])
        {
            best = lag;
            break;
        }
    }

    double lag = best;

    // Both neighbours must have been computed; at either end of the range the whole-number lag is
    // used.
    if (best > minLag && best < maxLag)
    {
        const double before = correlation[static_cast<size_t> (best) - 1];
        const double at = correlation[static_cast<size_t> (best)];
        const double after = correlation[static_cast<size_t> (best) + 1];
        const double curvature = before - 2.0 * at + after;

        // Vertex of the parabola through the three points: 0.80, 0.90 and 0.84 around lag 25 give
        // a curvature of -0.16 and a shift of 0.125, so 11025 Hz / 25.125 is about 438.8 Hz. A
        // flat top has no usable vertex and keeps the lag.
        if (std::abs (curvature) > 1e-9)
            lag += std::clamp (0.5 * (before - after) / curvature, -maxParabolicShift, maxParabolicShift);
    }

    const double frequency = sampleRate / lag;

    // The lag range was rounded outwards, so its ends can fall outside the limits: lag 9 at 11025
    // Hz is 1225 Hz.
    if (! (frequency >= minFrequency && frequency <= maxFrequency))
        return result;

    const double midiPitch = 69.0 + 12.0 * std::log2 (frequency / 440.0);

    if (! std::isfinite (midiPitch))
        return result;

    result.midiPitch = midiPitch;
    // The weakest accepted peak, 0.48, gives 0.125; from 0.90 upwards the confidence is 1.
    result.confidence = std::clamp ((peak - 0.42) / 0.48, 0.0, 1.0);
    // The square root softens the loudness difference: a quarter of the reference level still
    // yields 0.5.
    result.level = std::clamp (std::sqrt (rms / reference), 0.18, 1.0);
    result.valid = true;
    return result;
}

} // namespace qo::audio
