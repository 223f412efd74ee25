#include "audio/analysis/TempoEstimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace qo::audio
{
namespace
{
    constexpr std::size_t tempoMinSignalSamples = 2048;
    constexpr double minSignalSeconds = 1.0;
    constexpr float tempoMinSignalPeak = 0.0001f;
    constexpr int minFrames = 8;
    constexpr double minNoveltyRise = 1e-7;
    constexpr double minRelativeRise = 0.02;
    constexpr double minBestScore = 0.08;
    constexpr double tempoMinConfidence = 0.16;
    constexpr double levelTolerance = 0.7;
    constexpr int salienceMultiples = 8;
    constexpr std::size_t fineHopDivisor = 8;
    constexpr int centroidRadius = 2;
    constexpr int maxRefinementMultiples = 64;

    // Metrical levels related to a beat period, fastest first.
    constexpr std::array<double, 7> relatedLevels{1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0};

    // How many beats of a loop cut to whole bars usually hold.
    constexpr std::array<double, 7> loopBeatCounts{1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0};

    // Autocorrelation of the novelty curve, normalised per lag by the energy
    // of the two overlapping parts; lags are computed on first use.
    class NoveltyCorrelation
    {
    public:
        explicit NoveltyCorrelation (std::vector<double> noveltyCurve)
            : novelty (std::move (noveltyCurve))
            , energyBefore (novelty.size() + 1, 0.0)
            , cache (novelty.size(), std::numeric_limits<double>::quiet_NaN())
        {
            for (std::size_t i = 0; i < novelty.size(); ++i)
                energyBefore[i + 1] = energyBefore[i] + novelty[i] * novelty[i];
        }

        int frameCount() const noexcept { return static_cast<int> (novelty.size()); }

        /** 0 for lags outside 1..frameCount-1 and for lags whose overlap carries no energy. */
        double at (int lag)
        {
            if (lag < 1 || lag >= frameCount())
                return 0.0;

            auto& cached = cache[static_cast<std::size_t> (lag)];

            if (std::isnan (cached))
                cached = compute (lag);

            return cached;
        }

    private:
        double compute (int lag) const
        {
            const auto m = novelty.size();
            const auto l = static_cast<std::size_t> (lag);
            double cross = 0.0;

            for (std::size_t i = l; i < m; ++i)
                cross += novelty[i - l] * novelty[i];

            const double head = energyBefore[m - l];
            const double tail = energyBefore[m] - energyBefore[l];
            const double norm = std::sqrt (head * tail);
            return norm > 1e-9 ? cross / norm : 0.0;
        }

        std::vector<double> novelty;
        std::vector<double> energyBefore;
        std::vector<double> cache;
    };

    // Energy of every window of `window` samples, `hop` apart, as a root mean
    // square; the novelty is its rise from one frame to the next (0 for
    // falls). The windows start one window before the signal, on silence, so
    // that a hit on the first sample rises like every later one: a loop cut
    // on its downbeat would otherwise lose its first and strongest onset, a
    // quarter of the evidence in a one-bar loop.
    std::vector<double> computeNovelty (const std::vector<float>& x, std::size_t window, std::size_t hop,
                                        double& largestEnergy)
    {
        largestEnergy = 0.0;
        // energyBefore[i] sums x^2 over the first i samples of the signal as if
        // `window` samples of silence preceded it.
        const std::size_t padded = x.size() + window;
        std::vector<double> energyBefore (padded + 1, 0.0);

        for (std::size_t i = 0; i < x.size(); ++i)
            energyBefore[window + i + 1] = energyBefore[window + i] + static_cast<double> (x[i]) * x[i];

        std::vector<double> novelty;
        novelty.reserve (padded / hop + 1);
        double previous = 0.0;

        for (std::size_t start = 0; start + window <= padded; start += hop)
        {
            const double sum = std::max (0.0, energyBefore[start + window] - energyBefore[start]);
            const double energy = std::sqrt (sum / static_cast<double> (window));
            novelty.push_back (std::max (0.0, energy - previous));
            previous = energy;
            largestEnergy = std::max (largestEnergy, energy);
        }

        return novelty;
    }

    // Rises below the mean are clutter; the rest is scaled by the largest.
    void normaliseNovelty (std::vector<double>& novelty, double largestRise)
    {
        double mean = 0.0;

        for (const double d : novelty)
            mean += d;

        mean /= static_cast<double> (novelty.size());

        for (auto& d : novelty)
            d = std::max (0.0, (d - mean) / largestRise);
    }

    double loopLengthBonus (double analyzedSeconds, double bpm)
    {
        const double beats = analyzedSeconds * bpm / 60.0;
        double nearest = std::numeric_limits<double>::max();

        for (const double count : loopBeatCounts)
            nearest = std::min (nearest, std::abs (beats - count));

        if (nearest < 0.08)
            return 1.22;

        return nearest < 0.2 ? 1.1 : 1.0;
    }

    // Onsets are only known to the hop, so a beat of 21.7 frames shows up as
    // autocorrelation split between lags 21 and 22 in proportion to the
    // fraction. The centroid of the peak (above its lowest neighbour) recovers
    // the fraction; the peaks at k beats give it k times more precisely, so
    // the period is fitted through the multiples that fit into the signal
    // (up to 64), each search centred on the period found so far.
    double refineBeatPeriod (NoveltyCorrelation& correlation, int beatLag)
    {
        const int lastUsableLag = correlation.frameCount() - 2;
        double period = beatLag;
        double weightedLagSum = 0.0;
        double weightedMultipleSum = 0.0;

        for (int multiple = 1; multiple <= maxRefinementMultiples; ++multiple)
        {
            const auto centre = static_cast<int> (std::lround (multiple * period));

            if (centre + 2 > lastUsableLag)
                break;

            int peakLag = centre;

            for (const int lag : {centre - 1, centre + 1})
                if (lag >= 1 && correlation.at (lag) > correlation.at (peakLag))
                    peakLag = lag;

            const double before = correlation.at (peakLag - 1);
            const double at = correlation.at (peakLag);
            const double after = correlation.at (peakLag + 1);
            const double floor = std::min ({before, at, after});
            const double mass = (before - floor) + (at - floor) + (after - floor);

            if (at <= 0.0 || mass <= 1e-12)
                continue;

            const double peakPosition = peakLag + ((after - floor) - (before - floor)) / mass;
            // Long lags overlap little of the signal: trust them less.
            const double overlap = 1.0 - static_cast<double> (peakLag) / correlation.frameCount();
            const double weight = at * overlap;

            weightedLagSum += weight * multiple * peakPosition;
            weightedMultipleSum += weight * multiple * multiple;
            period = weightedLagSum / weightedMultipleSum;
        }

        return std::clamp (period, beatLag - 1.0, beatLag + 1.0);
    }

    // The coarse frames see onsets only to a hop of about 23 ms, which over a
    // few beats leaves the period uncertain by a few per cent. The same
    // novelty at an eighth of the hop places onsets to about 3 ms; its
    // autocorrelation peaks at 1, 2, 3 ... beats are located by their centroid
    // and the period fitted through them, each search centred on the period
    // found so far.
    double refineBeatPeriodFinely (const std::vector<float>& x, std::size_t window, std::size_t hop,
                                   double coarsePeriod)
    {
        const std::size_t fineHop = std::max<std::size_t> (1, hop / fineHopDivisor);
        double largestEnergy = 0.0;
        auto novelty = computeNovelty (x, window, fineHop, largestEnergy);

        if (novelty.size() < 4)
            return coarsePeriod;

        const double largestRise = *std::max_element (novelty.begin(), novelty.end());

        if (! (largestRise > minNoveltyRise))
            return coarsePeriod;

        normaliseNovelty (novelty, largestRise);
        NoveltyCorrelation correlation (std::move (novelty));

        const double ratio = static_cast<double> (hop) / static_cast<double> (fineHop);
        const int searchRadius = static_cast<int> (std::ceil (0.6 * ratio));
        const int lastUsableLag = correlation.frameCount() - 2;
        double period = coarsePeriod * ratio;
        double weightedLagSum = 0.0;
        double weightedMultipleSum = 0.0;

        for (int multiple = 1; multiple <= maxRefinementMultiples; ++multiple)
        {
            const auto centre = static_cast<int> (std::lround (multiple * period));

            if (centre + searchRadius + centroidRadius > lastUsableLag)
                break;

            int peakLag = centre;

            for (int lag = std::max (1, centre - searchRadius); lag <= centre + searchRadius; ++lag)
                if (correlation.at (lag) > correlation.at (peakLag))
                    peakLag = lag;

            double floor = correlation.at (peakLag);

            for (int lag = peakLag - centroidRadius; lag <= peakLag + centroidRadius; ++lag)
                floor = std::min (floor, correlation.at (lag));

            double mass = 0.0;
            double moment = 0.0;

            for (int lag = peakLag - centroidRadius; lag <= peakLag + centroidRadius; ++lag)
            {
                const double excess = correlation.at (lag) - floor;
                mass += excess;
                moment += excess * lag;
            }

            const double height = correlation.at (peakLag);

            if (height <= 0.0 || mass <= 1e-12)
                continue;

            // Long lags overlap little of the signal: trust them less.
            const double overlap = 1.0 - static_cast<double> (peakLag) / correlation.frameCount();
            const double weight = height * overlap;
            weightedLagSum += weight * multiple * (moment / mass);
            weightedMultipleSum += weight * multiple * multiple;
            period = weightedLagSum / weightedMultipleSum;
        }

        return std::clamp (period / ratio, coarsePeriod - 1.0, coarsePeriod + 1.0);
    }

    // How well the onsets repeat at every multiple of a period: the mean of
    // the correlation peaks at 1, 2, 3 ... periods, long lags (little overlap)
    // counting less.
    double pulseSalience (NoveltyCorrelation& correlation, double period)
    {
        const int lastUsableLag = correlation.frameCount() - 2;
        double sum = 0.0;
        double weights = 0.0;

        for (int multiple = 1; multiple <= salienceMultiples; ++multiple)
        {
            const auto centre = static_cast<int> (std::lround (multiple * period));

            if (centre + 1 > lastUsableLag)
                break;

            const double peak =
                std::max ({correlation.at (centre - 1), correlation.at (centre), correlation.at (centre + 1)});
            const double weight = 1.0 - static_cast<double> (centre) / correlation.frameCount();
            sum += weight * peak;
            weights += weight;
        }

        return weights > 0.0 ? sum / weights : 0.0;
    }
} // namespace

TempoEstimate estimateTempo (const AnalysisSignal& signal)
{
    const auto& x = signal.samples;
    const double sr = signal.sampleRate;

    if (x.size() < tempoMinSignalSamples || ! (sr > 0.0) || ! (signal.analyzedSeconds >= minSignalSeconds) ||
        ! (signal.peak >= tempoMinSignalPeak))
        return {};

    const auto window = static_cast<std::size_t> (std::clamp (std::lround (0.046 * sr), 256L, 1024L));
    const auto hop = static_cast<std::size_t> (std::clamp (std::lround (0.023 * sr), 128L, 512L));

    if (x.size() < window + hop)
        return {};

    double largestEnergy = 0.0;
    auto novelty = computeNovelty (x, window, hop, largestEnergy);

    if (static_cast<int> (novelty.size()) < minFrames || novelty.empty())
        return {};

    const int frames = static_cast<int> (novelty.size());
    const double largestRise = *std::max_element (novelty.begin(), novelty.end());

    // Sustained sounds ripple a little from frame to frame (a window is no
    // whole number of periods); scaled up to 1, that ripple would pass for a
    // pulse. Rises are only onsets when they are a fair part of the loudest frame.
    if (! (largestRise > minNoveltyRise) || largestRise < minRelativeRise * largestEnergy)
        return {};

    normaliseNovelty (novelty, largestRise);

    const double secondsPerFrame = static_cast<double> (hop) / sr;
    const auto bpmOfLag = [secondsPerFrame] (double lag) { return 60.0 / (lag * secondsPerFrame); };
    const int firstLag = std::max (1, static_cast<int> (std::floor (60.0 / (maxEstimatedBpm * secondsPerFrame))));
    const int lastLag =
        std::min (static_cast<int> (std::ceil (60.0 / (minEstimatedBpm * secondsPerFrame))), frames - 2);

    if (firstLag >= lastLag)
        return {};

    NoveltyCorrelation correlation (std::move (novelty));
    std::vector<double> scores (static_cast<std::size_t> (lastLag) + 1, -1.0);
    int bestLag = 0;
    double bestScore = 0.0;

    for (int lag = firstLag; lag <= lastLag; ++lag)
    {
        // A lag whose neighbours reach into the tempo range is a candidate:
        // the refinement may move the beat up to one frame, and a beat of
        // 13.02 frames (200 BPM) would otherwise only be seen at 14 (186).
        if (bpmOfLag (lag + 1) > maxEstimatedBpm || (lag > 1 && bpmOfLag (lag - 1) < minEstimatedBpm))
            continue;

        const double score =
            (correlation.at (lag) + 0.45 * correlation.at (2 * lag) + 0.25 * correlation.at (std::max (1, lag / 2))) *
            loopLengthBonus (signal.analyzedSeconds, bpmOfLag (lag));
        scores[static_cast<std::size_t> (lag)] = score;

        if (score > bestScore)
        {
            bestScore = score;
            bestLag = lag;
        }
    }

    if (bestLag == 0 || bestScore < minBestScore)
        return {};

    // The score leans to the slower of two octaves (half its lag counts for
    // it), so a plain 200 BPM click track would win at 100. The beat is the
    // fastest level related to the winner whose pulse repeats about as well as
    // the strongest level's.
    const double winnerPeriod = refineBeatPeriod (correlation, bestLag);
    std::array<double, relatedLevels.size()> salience{};
    double strongest = 0.0;

    for (std::size_t i = 0; i < relatedLevels.size(); ++i)
    {
        const double period = winnerPeriod * relatedLevels[i];
        const double bpmOfLevel = bpmOfLag (period);

        if (period >= 2.0 && bpmOfLevel >= minEstimatedBpm - 0.5 && bpmOfLevel <= maxEstimatedBpm + 0.5)
        {
            salience[i] = pulseSalience (correlation, period);
            strongest = std::max (strongest, salience[i]);
        }
    }

    double beatPeriod = winnerPeriod;

    for (std::size_t i = 0; i < relatedLevels.size(); ++i)
    {
        if (salience[i] > 0.0 && salience[i] >= levelTolerance * strongest)
        {
            if (relatedLevels[i] != 1.0)
                beatPeriod =
                    refineBeatPeriod (correlation, static_cast<int> (std::lround (winnerPeriod * relatedLevels[i])));

            break;
        }
    }

    // Competing peaks are those of another pulse: the lags beside the winner
    // (a beat between two frames) and its related levels belong to this one.
    double runnerUp = 0.0;

    for (int lag = firstLag; lag <= lastLag; ++lag)
    {
        bool related = false;

        for (const double level : relatedLevels)
            related = related || std::abs (lag - winnerPeriod * level) < 1.5;

        if (! related)
            runnerUp = std::max (runnerUp, scores[static_cast<std::size_t> (lag)]);
    }

    const auto confidence =
        static_cast<float> (std::clamp (1.8 * (bestScore - runnerUp) / std::max (bestScore, 0.0001), 0.0, 1.0));

    if (confidence < tempoMinConfidence)
        return {};

    beatPeriod = refineBeatPeriodFinely (x, window, hop, beatPeriod);
    const double bpm = std::clamp (bpmOfLag (beatPeriod), minEstimatedBpm, maxEstimatedBpm);

    TempoEstimate estimate;
    estimate.bpm = std::round (10.0 * bpm) / 10.0;
    estimate.confidence = confidence;
    estimate.valid = true;
    return estimate;
}

} // namespace qo::audio
