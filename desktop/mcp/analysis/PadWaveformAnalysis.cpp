/*
 * Finds sudden rises in level in a rendered pad and turns the strongest into chop cues for the
 * source file. One pass over the render collects candidates against a smoothed level; they are
 * then ranked by score, cut to the cue limit and put back in position order. The body length from
 * padRenderBodyFrames ties a rendered frame to its place in the source region, so it has to be
 * worked out for the same region.
 */
#include "desktop/mcp/analysis/PadWaveformAnalysis.h"

#include "domain/SampleChop.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{
namespace
{
    constexpr double floorDb = -120.0;
    // Keeps a cue just below 1.0, the very end of the source.
    constexpr double lastPosition = 0.999999;

    double levelDb (double level)
    {
        return level > 0.0 ? std::max (floorDb, 20.0 * std::log10 (level)) : floorDb;
    }
} // namespace

double padRenderBodyFrames (const domain::SampleRegion& region, std::int64_t sourceLengthInSamples,
                            double sourceSampleRate, double renderRate, int semitones)
{
    if (sourceSampleRate <= 0.0 || renderRate <= 0.0 || sourceLengthInSamples <= 0)
        return 0.0;

    const auto regionSamples =
        (region.endNormalized - region.startNormalized) * static_cast<double> (sourceLengthInSamples);
    // Twelve semitones double the speed: 44100 region samples at 44100 Hz, rendered at 48000 Hz,
    // take 24000 frames instead of 48000.
    const auto speed = std::pow (2.0, semitones / 12.0);
    return regionSamples * renderRate / sourceSampleRate / speed;
}

bool scanPadWaveform (juce::AudioFormatReader& reader, const domain::SampleRegion& region,
                      std::int64_t sourceLengthInSamples, double bodyFrames, const PadWaveformSettings& settings,
                      PadWaveformScan& scan)
{
    const auto length = reader.lengthInSamples;
    const auto rate = reader.sampleRate;
    // Clears results from an earlier scan. After a failed read the length and rate are set, but
    // transients and cues stay empty.
    scan = {};
    scan.renderedLength = length;
    scan.sampleRate = rate;

    const auto channels = juce::jlimit (1, 2, static_cast<int> (reader.numChannels));
    const auto blockFrames = juce::jlimit (64, 2048, juce::roundToInt (rate * 0.005));
    const auto minSliceFrames = static_cast<std::int64_t> (std::llround (settings.minSliceMs / 1000.0 * rate));
    // Higher sensitivity lowers both limits. At 0.55 a block must rise 10.85 dB and peak at -40.5
    // dB or more.
    const auto riseThresholdDb = 18.0 - 13.0 * settings.sensitivity;
    const auto peakFloorDb = -24.0 - 30.0 * settings.sensitivity;
    const auto width = region.endNormalized - region.startNormalized;
    // An empty render can leave this at 0, but then the loop that divides by it does not run.
    const auto body = bodyFrames > 0.0 ? bodyFrames : static_cast<double> (length);

    std::vector<PadTransient> found;
    found.reserve (128);
    juce::AudioBuffer<float> buffer (channels, blockFrames);
    auto envelope = floorDb;
    // Starts one full spacing before frame 0, so the spacing rule cannot reject the first
    // candidate.
    auto lastTransient = -minSliceFrames;
    float overallPeak = 0.0f;

    for (std::int64_t pos = 0; pos < length; pos += blockFrames)
    {
        const auto n = static_cast<int> (std::min<std::int64_t> (blockFrames, length - pos));

        if (! reader.read (&buffer, 0, n, pos, true, channels > 1))
            return false;

        float blockPeak = 0.0f;
        double sumOfSquares = 0.0;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < n; ++i)
            {
                blockPeak = std::max (blockPeak, std::abs (samples[i]));
                sumOfSquares += static_cast<double> (samples[i]) * samples[i];
            }
        }

        overallPeak = std::max (overallPeak, blockPeak);
        const auto rmsDb = levelDb (std::sqrt (sumOfSquares / (channels * n)));
        const auto peakDb = levelDb (blockPeak);
        const auto previous = envelope;
        // From near the floor the envelope jumps straight to the block's level; a slow climb would
        // make the following blocks look like rises too. Otherwise it moves 18% of the way: -60
        // with a block at -40 becomes -56.4, while the rise is still measured from -60.
        envelope = envelope <= -119.0 ? rmsDb : envelope * 0.82 + rmsDb * 0.18;
        const auto rise = rmsDb - previous;

        // Frame 0 is skipped because the region start gets its own cue below.
        if (peakDb >= peakFloorDb && rise >= riseThresholdDb && pos - lastTransient >= minSliceFrames && pos > 0)
        {
            // Frames past the body belong to the region's end.
            const auto played = std::min (1.0, static_cast<double> (pos) / body);
            const auto position = juce::jlimit (0.0, lastPosition, played * width + region.startNormalized);
            // Weights the rise by loudness, with full weight from 36 dB above the peak floor. A
            // rise of 12 dB at 18 dB above the floor scores 6.
            const auto score = std::max (rise, 0.0) * juce::jlimit (0.0, 1.0, (peakDb - peakFloorDb) / 36.0);
            found.push_back ({pos, position, score, peakDb, rmsDb});
            lastTransient = pos;
        }
    }

    scan.peakDb = levelDb (overallPeak);

    // The loudest first (ties keep their order), one cue kept for the region start.
    std::stable_sort (found.begin(), found.end(),
                      [] (const PadTransient& a, const PadTransient& b) { return a.score > b.score; });
    // One place is reserved for the region start, so a limit of 32 keeps 31 transients and a limit
    // of 1 keeps none.
    const auto keep = static_cast<std::size_t> (juce::jlimit (1, domain::maxChopCues, settings.maxSlices) - 1);

    if (found.size() > keep)
        found.resize (keep);

    std::sort (found.begin(), found.end(),
               [] (const PadTransient& a, const PadTransient& b)
               { return a.positionNormalized < b.positionNormalized; });

    std::vector<double> cues{region.startNormalized};

    for (const auto& transient : found)
        cues.push_back (transient.positionNormalized);

    const auto chop = domain::normalizeChopCuePositions (cues, sourceLengthInSamples);
    // Only the first cueCount entries of the normalised chop are copied.
    scan.recommendedCues.assign (chop.cuePositionsNormalized.begin(),
                                 chop.cuePositionsNormalized.begin() + chop.cueCount);
    scan.transients = std::move (found);
    return true;
}

} // namespace qo::desktop
