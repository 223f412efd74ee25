/*
 * Turns a fractional region into frame positions, searches for a quieter start and then a quieter
 * end, and converts the outcome back to fractions. The start goes first because the end's lower
 * limit is the found start plus the minimum length. A search scores positions by distance,
 * loudness and sign change; acceptOrKeep then drops a result that is still too loud. A last repair
 * restores the minimum length when one edge moved and the other stayed.
 */
#include "audio/sample/SampleRegionSnap.h"

#include "audio/files/AudioFileOpening.h"
#include "domain/SamplePlaybackSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qo::audio
{
namespace
{
    constexpr float acceptAmplitude = 0.025f;
    // Amplitude given to an edge that did not move. It lies above fadeAmplitude, so with crossing
    // false such an edge is flagged for a fade.
    constexpr float keptEdgeAmplitude = 1.025f;
    constexpr float fadeAmplitude = 0.006f;
    // Sets the trade-off with crossingBonus: 0.003 / 0.0002 = 15, so a sign change is worth 15
    // samples of distance.
    constexpr double distanceCostPerSample = 0.0002;
    constexpr double crossingBonus = 0.003;
    constexpr double movedTolerance = 1.0e-7;
    constexpr int maxSearchChannels = 8;

    bool isValidRegion (double start, double end)
    {
        domain::SampleRegion region;
        region.startNormalized = start;
        region.endNormalized = end;
        return region.isValid();
    }

    SampleRegionSnapResult statusOnly (SampleRegionSnapStatus status)
    {
        SampleRegionSnapResult result;
        result.status = status;
        return result;
    }

    // Half-width of the search in frames: 44100 Hz gives 66, and the cap of 192 is reached at 128
    // kHz. A rate that is zero, negative or NaN gives 256.
    std::int64_t searchWindow (double sampleRate)
    {
        if (! (sampleRate > 0.0))
            return 256;

        return std::clamp<std::int64_t> (std::llround (sampleRate * 0.0015), 8, 192);
    }

    /** Largest |x| over the channels at one frame; a non-finite sample is never quiet. */
    float amplitudeAt (const juce::AudioBuffer<float>& buffer, int index)
    {
        float amplitude = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto value = buffer.getSample (channel, index);

            if (! std::isfinite (value))
                return std::numeric_limits<float>::max();

            amplitude = std::max (amplitude, std::abs (value));
        }

        return amplitude;
    }

    // Tests the step from index - 1 to index, so index must be at least 1. One channel is enough,
    // and since zero counts for both signs, digital silence is a crossing too.
    bool crossesZeroAt (const juce::AudioBuffer<float>& buffer, int index)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto before = buffer.getSample (channel, index - 1);
            const auto after = buffer.getSample (channel, index);

            if ((before <= 0.0f && after >= 0.0f) || (before >= 0.0f && after <= 0.0f))
                return true;
        }

        return false;
    }

    struct ResolvedEdge
    {
        std::int64_t position = 0;
        float amplitude = keptEdgeAmplitude;
        bool crossing = false;
    };

    ResolvedEdge acceptOrKeep (const ZeroCrossingCandidate& candidate, std::int64_t requested)
    {
        if (candidate.amplitude > acceptAmplitude)
            return {requested, keptEdgeAmplitude, false};

        return {candidate.position, candidate.amplitude, candidate.crossing};
    }
} // namespace

ZeroCrossingCandidate findZeroCrossingNear (juce::AudioFormatReader& reader, std::int64_t target, std::int64_t lower,
                                            std::int64_t upper, bool endEdge)
{
    ZeroCrossingCandidate best;
    best.position = target;
    best.amplitude = std::numeric_limits<float>::max();
    best.crossing = false;
    best.cost = std::numeric_limits<double>::max();

    const std::int64_t length = reader.lengthInSamples;
    const auto window = searchWindow (reader.sampleRate);
    // If lower exceeds upper, both ends become lower and a single position is examined.
    const auto lo = std::max (lower, std::min (upper, target - window));
    const auto hi = std::max (lower, std::min (upper, target + window));

    // One frame before lo is read as well, since the crossing test and an end edge both look at p
    // - 1.
    const auto first = std::max<std::int64_t> (0, std::min (length, lo - 1));
    const auto count = std::max<std::int64_t> (1, std::max<std::int64_t> (0, std::min (length, hi + 1)) - first);
    const auto channels = std::max (1, std::min ((int)reader.numChannels, maxSearchChannels));

    juce::AudioBuffer<float> buffer (channels, (int)count);
    buffer.clear();

    // A failed read leaves nothing trustworthy to judge: the edge stays put.
    if (! reader.read (buffer.getArrayOfWritePointers(), channels, first, (int)count))
        return best;

    for (auto p = lo; p <= hi; ++p)
    {
        const auto q = endEdge ? p - 1 : p;

        if (q < 0 || q >= length || q - first < 0 || q - first >= count)
            continue;

        const auto amplitude = amplitudeAt (buffer, (int)(q - first));
        // There is no crossing at the first buffered frame, which has no predecessor here, or at p
        // == length, where index equals count and no sample follows.
        const auto index = p - first;
        const auto crossing = index > 0 && index < count && crossesZeroAt (buffer, (int)index);
        // Example: a crossing 20 samples away with amplitude 0.001 costs 0.004 + 0.001 - 0.003 =
        // 0.002, which beats staying on a non-crossing sample of 0.01.
        const auto cost = (double)std::abs (p - target) * distanceCostPerSample + (double)amplitude -
                          (crossing ? crossingBonus : 0.0);

        if (cost < best.cost)
        {
            best.position = p;
            best.amplitude = amplitude;
            best.crossing = crossing;
            best.cost = cost;
        }
    }

    return best;
}

SampleRegionSnapResult snapRegionToZeroCrossings (const SampleRegionSnapRequest& request)
{
    if (! request.file.existsAsFile())
        return statusOnly (SampleRegionSnapStatus::missingAsset);

    if (! isValidRegion (request.start, request.end))
        return statusOnly (SampleRegionSnapStatus::invalidRegion);

    const auto reader = openAudioFile (request.file).reader;

    if (reader == nullptr || reader->lengthInSamples <= 1 || reader->numChannels <= 0)
        return statusOnly (SampleRegionSnapStatus::invalidAudioAsset);

    const std::int64_t length = reader->lengthInSamples;

    // A minimum beyond the whole file can never be met (the widened end
    // would lie past the file), and NaN or a negative value means none;
    // deciding this in double keeps the conversion below defined.
    const auto minimumFraction = std::isnan (request.minimumLength) ? 0.0 : std::max (0.0, request.minimumLength);
    const auto minimumFrames = std::ceil ((double)length * minimumFraction);

    if (minimumFrames > (double)length)
        return statusOnly (SampleRegionSnapStatus::invalidRegion);

    const auto minLen = std::max<std::int64_t> (1, (std::int64_t)minimumFrames);
    auto s = std::clamp<std::int64_t> (std::llround ((double)length * request.start), 0, length - 1);
    auto e = std::clamp<std::int64_t> (std::llround ((double)length * request.end), 1, length);

    if (e - s < minLen)
    {
        // Grows to the right, moving the start left only when the file ends too soon: with length
        // 1000 and minLen 100, 950..960 becomes 900..1000.
        s = std::max<std::int64_t> (0, std::min (length - minLen, s));
        e = s + minLen;
    }

    const auto a = findZeroCrossingNear (*reader, s, 0, e - minLen, false);
    const auto b = findZeroCrossingNear (*reader, e, a.position + minLen, length, true);

    ResolvedEdge startEdge{s, keptEdgeAmplitude, false};
    ResolvedEdge endEdge{e, keptEdgeAmplitude, false};

    if (b.position - a.position >= minLen)
    {
        startEdge = acceptOrKeep (a, s);
        endEdge = acceptOrKeep (b, e);
    }

    // Each edge was accepted or kept by itself, so a mixed outcome can be too short. With s 1000,
    // e 1100 and minLen 100, candidates 960 and 1070 fit together, but if only the end is
    // accepted, 1000..1070 remains and becomes 1000..1100.
    if (endEdge.position - startEdge.position < minLen)
    {
        startEdge.position = std::max<std::int64_t> (0, std::min (length - minLen, s));
        endEdge.position = startEdge.position + minLen;
    }

    SampleRegionSnapResult result;
    result.start = (double)startEdge.position / (double)length;
    result.end = (double)endEdge.position / (double)length;

    if (! isValidRegion (result.start, result.end))
        return statusOnly (SampleRegionSnapStatus::invalidRegion);

    result.status = SampleRegionSnapStatus::ok;
    result.requestedStartSample = s;
    result.requestedEndSample = e;
    result.resolvedStartSample = startEdge.position;
    result.resolvedEndSample = endEdge.position;
    result.lengthInSamples = length;
    result.sampleRate = reader->sampleRate;
    result.numChannels = (std::int32_t)reader->numChannels;
    // Compared with the request's fractions rather than s and e, so rounding to a frame counts as
    // a move: in 1000 frames, 0.12345 becomes 0.123 and is flagged.
    result.snappedStart = std::abs (result.start - request.start) > movedTolerance;
    result.snappedEnd = std::abs (result.end - request.end) > movedTolerance;
    // Accepting and fading have different limits: a non-crossing edge at 0.01 is quiet enough to
    // move to but still gets the fade flag.
    result.fadeStart = ! startEdge.crossing && startEdge.amplitude > fadeAmplitude;
    result.fadeEnd = ! endEdge.crossing && endEdge.amplitude > fadeAmplitude;
    return result;
}

} // namespace qo::audio
