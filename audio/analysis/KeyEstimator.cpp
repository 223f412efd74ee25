/*
 * Finds the key by collecting weighted votes for pitch classes and matching them against 24
 * candidates. Each frame's detected pitch is filtered by tuning, weighted and added to one of
 * twelve bins; the bins are then scaled to shares and correlated with both profiles at each root.
 * The lead of the best candidate over the second best, together with how much and how steady the
 * evidence was, gives the confidence that decides whether a key is returned.
 */
#include "audio/analysis/KeyEstimator.h"

#include "audio/analysis/FramePitchDetector.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    constexpr std::size_t minSignalSamples = 2048;
    constexpr float minSignalPeak = 0.0001f;
    constexpr double analysedSeconds = 90.0;
    constexpr int frameSamples = 2048;
    constexpr double maxTuningDeviation = 0.48;
    constexpr double minFrameWeight = 0.05;
    constexpr int minUsedFrames = 4;
    constexpr float minConfidence = 0.2f;
} // namespace

double keyProfileCorrelation (const PitchClassProfile& histogram, const PitchClassProfile& profile, int root)
{
    double cross = 0.0;
    double histogramEnergy = 0.0;
    double profileEnergy = 0.0;

    for (int i = 0; i < 12; ++i)
    {
        // Semitones from the root up to bin i, wrapped to 0..11 because % keeps the sign: for root
        // 9 (A), bin 0 (C) gives -9, then 3, the minor third.
        const int degree = ((i - root) % 12 + 12) % 12;
        cross += histogram[static_cast<std::size_t> (i)] * profile[static_cast<std::size_t> (degree)];
        histogramEnergy += histogram[static_cast<std::size_t> (i)] * histogram[static_cast<std::size_t> (i)];
        profileEnergy += profile[static_cast<std::size_t> (i)] * profile[static_cast<std::size_t> (i)];
    }

    const double norm = std::sqrt (histogramEnergy * profileEnergy);
    return norm > 1e-12 ? cross / norm : 0.0;
}

KeyEstimate estimateKey (const AnalysisSignal& signal)
{
    const auto& x = signal.samples;
    const double sr = signal.sampleRate;

    if (x.size() < minSignalSamples || ! (sr > 0.0) || ! (signal.peak >= minSignalPeak))
        return {};

    const auto limit = std::min (static_cast<std::size_t> (sr * analysedSeconds), x.size());

    // Checked again because at a very low sample rate 90 seconds can be shorter than one frame.
    if (limit < minSignalSamples)
        return {};

    PitchClassProfile histogram{};
    int used = 0;
    int stable = 0;
    double total = 0.0;
    bool hasPrevious = false;
    double previous = 0.0;

    // Frames do not overlap, and a remainder shorter than one frame is left out.
    for (std::size_t start = 0; start + frameSamples <= limit; start += frameSamples)
    {
        const auto pitch = detectFramePitch (x.data() + start, frameSamples, sr, signal.peak);

        if (! pitch.valid)
            continue;

        const double p = pitch.midiPitch;
        const double nearest = std::round (p);
        const double deviation = std::abs (p - nearest);

        // The deviation is at most 0.5; this close to it, the pitch lies halfway between two
        // semitones and could vote for either.
        if (deviation > maxTuningDeviation)
            continue;

        // Held notes are the clearest evidence of the key, leaps of more than
        // a fifth the least.
        double continuity = 1.0;

        if (hasPrevious)
        {
            // Compares unrounded pitches with the last in-tune frame; silent or rejected frames in
            // between do not break the continuity.
            const double step = std::abs (p - previous);

            if (step < 0.35)
            {
                continuity = 1.25;
                ++stable;
            }
            else if (step > 7.0)
            {
                continuity = 0.72;
            }
        }

        // Updated before the weight test, so a frame too weak to vote still serves as the
        // predecessor of the next one.
        hasPrevious = true;
        previous = p;

        // For example, confidence 0.8, deviation 0.2 (factor 0.85), a held note (1.25) and level
        // 0.5 give 0.425.
        const double weight =
            pitch.confidence * std::clamp (1.0 - 0.75 * deviation, 0.45, 1.0) * continuity * pitch.level;

        if (weight <= minFrameWeight)
            continue;

        const auto pitchClass = ((static_cast<int> (nearest) % 12) + 12) % 12;
        histogram[static_cast<std::size_t> (pitchClass)] += weight;
        ++used;
        total += weight;
    }

    if (used < minUsedFrames || ! (total > 1e-6))
        return {};

    // The bins become shares that sum to 1. The correlation ignores scale, but `strongest` below
    // is read as a share.
    for (auto& bin : histogram)
        bin /= total;

    const double strongest = *std::max_element (histogram.begin(), histogram.end());
    double best = -1.0;
    double runnerUp = -1.0;
    int bestRoot = -1;
    std::uint8_t bestMode = 0;

    for (int root = 0; root < 12; ++root)
    {
        for (std::uint8_t mode = 0; mode < 2; ++mode)
        {
            const double s = keyProfileCorrelation (histogram, mode == 0 ? majorKeyProfile : minorKeyProfile, root);

            // A strict comparison, so on a tie the earlier candidate stays and the equal score
            // becomes the runner-up, which brings the separation to 0.
            if (s > best)
            {
                runnerUp = best;
                best = s;
                bestRoot = root;
                bestMode = mode;
            }
            else
            {
                runnerUp = std::max (runnerUp, s);
            }
        }
    }

    if (bestRoot < 0)
        return {};

    const double separation = std::clamp (3.0 * (best - runnerUp), 0.0, 1.0);
    const double coverage = std::clamp (used / 24.0, 0.0, 1.0);
    const double dominance = std::clamp (1.5 * strongest, 0.0, 1.0);
    // Weak frames can raise `stable` without raising `used`, so the ratio may pass 1 and is
    // clamped.
    const double stability = used > 1 ? std::clamp (static_cast<double> (stable) / (used - 1), 0.0, 1.0) : 0.0;
    // The weights add up to 1. Separation 0.3, coverage 1, dominance 0.45 and stability 0.5 give
    // about 0.47; without any separation the confidence cannot exceed 0.42.
    const auto confidence = static_cast<float> (
        std::clamp (0.58 * separation + 0.18 * coverage + 0.14 * dominance + 0.10 * stability, 0.0, 1.0));

    if (confidence < minConfidence)
        return {};

    KeyEstimate estimate;
    estimate.confidence = confidence;
    estimate.mode = bestMode;
    estimate.root = bestRoot;
    estimate.valid = true;
    return estimate;
}

} // namespace qo::audio
