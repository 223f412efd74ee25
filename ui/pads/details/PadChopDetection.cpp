/*
 * Reduces a sample to a coarse peak envelope and picks slice cues from it, or cuts the sample by
 * count alone. The file is read just in readPadChopEnvelope; detectPadChop works on the envelope,
 * so one envelope can serve several sensitivities. Positions stay bucket indices until the
 * accepted ones are sorted and turned into fractions of the length.
 */
#include "ui/pads/details/PadChopDetection.h"

#include <algorithm>
#include <cmath>

namespace qo::ui
{
namespace
{
    // The score is the level plus its rise over the previous bucket, so a hit out of quiet beats
    // an equally loud peak in a dense passage: 0.8 after 0.2 scores 1.4, after 0.7 it scores 0.9.
    struct Candidate
    {
        int bucket = 0;
        double score = 0.0;
    };

    // True for an empty list, which lets the strongest candidate past the start in.
    bool isFarFromAll (int bucket, const std::vector<int>& accepted, int spacing)
    {
        return std::all_of (accepted.begin(), accepted.end(),
                            [&] (int other) { return std::abs (bucket - other) >= spacing; });
    }
} // namespace

PadChopEnvelope readPadChopEnvelope (juce::AudioFormatReader& reader)
{
    PadChopEnvelope envelope;
    const auto length = reader.lengthInSamples;

    if (length < 1 || reader.numChannels < 1)
        return envelope;

    const auto buckets = static_cast<int> (std::min<juce::int64> (length, maxChopEnvelopeBuckets));
    // Rounded up so that the buckets reach the end: 10000 frames give 4096 buckets of 3 frames,
    // with data in buckets 0 to 3333 and none after.
    const auto bucketFrames = std::max<juce::int64> (1, (length + buckets - 1) / buckets);
    const auto channels = static_cast<int> (std::clamp<unsigned int> (reader.numChannels, 1, 2));
    const auto framesPerRead = static_cast<int> (std::min<juce::int64> (bucketFrames, maxChopEnvelopeFramesPerBucket));

    envelope.levels.assign (static_cast<size_t> (buckets), 0.0f);
    envelope.bucketFrames = bucketFrames;
    envelope.lengthFrames = length;

    juce::AudioBuffer<float> buffer (channels, framesPerRead);

    for (int k = 0; k < buckets; ++k)
    {
        const auto start = k * bucketFrames;
        const auto frames = std::min (bucketFrames, length - start);

        if (frames < 1)
            break;

        const auto toRead = static_cast<int> (std::min<juce::int64> (frames, framesPerRead));

        // A failed read costs one bucket, not the whole envelope.
        if (! reader.read (buffer.getArrayOfWritePointers(), channels, start, toRead))
            continue;

        auto level = 0.0f;

        for (int channel = 0; channel < channels; ++channel)
            level = std::max (level, buffer.getMagnitude (channel, 0, toRead));

        envelope.levels[static_cast<size_t> (k)] = level;
    }

    return envelope;
}

domain::SampleChop detectPadChop (const PadChopEnvelope& envelope, int sensitivity)
{
    const auto& e = envelope.levels;
    const auto buckets = static_cast<int> (e.size());
    const auto peak = e.empty() ? 0.0f : *std::max_element (e.begin(), e.end());

    // The negated comparison also catches a NaN peak, and the length check guards the divisions
    // further down.
    if (sensitivity <= 0 || ! (peak > 0.0f) || envelope.lengthFrames < 1)
        return singleSliceDetectChop();

    const auto s = std::min (sensitivity, 100) / 100.0;
    // The square makes low thresholds easier to reach: sensitivity 50 asks for a quarter of the
    // peak, 80 for 0.04 of it, 100 for nothing.
    const auto threshold = (1.0 - s) * (1.0 - s) * peak;
    // Half away from zero: sensitivity 50 allows round(31.5) + 1 = 33 slices.
    const auto maxSlices = std::clamp (static_cast<int> (std::lround (s * 63.0)) + 1, 1, 63);
    const auto spacing = std::max (1, buckets / std::max (1, maxSlices));

    std::vector<Candidate> candidates;

    // Both neighbours are read, so the first and last buckets can't be candidates, and fewer than
    // three buckets give none.
    for (int j = 1; j <= buckets - 2; ++j)
    {
        const auto level = e[static_cast<size_t> (j)];
        const auto before = e[static_cast<size_t> (j - 1)];

        if (level >= threshold && level >= before && level >= e[static_cast<size_t> (j + 1)])
            candidates.push_back (
                {j, static_cast<double> (level) + std::max (0.0, static_cast<double> (level - before))});
    }

    // Stable, so of two equal scores the earlier bucket is tried first.
    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const Candidate& a, const Candidate& b) { return a.score > b.score; });

    // The cue at 0 is there before any transient: one that falls on it (the first hit of a loop
    // that starts on a hit peaks a few milliseconds in) would only make the first slice empty.
    // Within the closest spacing two cues may ever have, a 64th of the envelope, it adds none.
    const auto startCueReach = std::max (1, buckets / 64);
    std::vector<int> accepted;

    // Strongest first: a weaker peak too close to an accepted one is dropped, not moved.
    for (const auto& candidate : candidates)
        if (static_cast<int> (accepted.size()) < maxSlices && candidate.bucket >= startCueReach &&
            isFarFromAll (candidate.bucket, accepted, spacing))
            accepted.push_back (candidate.bucket);

    // With 4096 buckets the spacing is 4096 / 63 = 65, which gives 63 cues at buckets 65 to 4095;
    // with cue 0 that makes 64.
    if (accepted.empty() && sensitivity >= 100)
        for (int bucket = spacing; bucket < buckets && static_cast<int> (accepted.size()) < maxSlices;
             bucket += spacing)
            accepted.push_back (bucket);

    // Acceptance went by strength; the cues are built in time order.
    std::sort (accepted.begin(), accepted.end());

    const auto length = envelope.lengthFrames;
    const auto lengthAsDouble = static_cast<double> (length);
    std::vector<double> cues{0.0};

    for (const auto bucket : accepted)
    {
        const auto frame = bucket * envelope.bucketFrames;

        // Keeps a cue between frame 1 and the last frame. Since bucketFrames is rounded up, an
        // evenly placed bucket can start past the end: 4095 x 3 = 12285 in a file of 10000 frames
        // becomes 9999.
        if (frame <= 0)
            cues.push_back (1.0 / lengthAsDouble);
        else if (frame >= length - 1)
            cues.push_back (static_cast<double> (length - 1) / lengthAsDouble);
        else
            cues.push_back (static_cast<double> (frame) / lengthAsDouble);
    }

    auto chop = domain::normalizeChopCuePositions (cues, length);
    chop.creationMode = domain::ChopCreationMode::detect;
    return chop.cueCount >= 1 ? chop : singleSliceDetectChop();
}

domain::SampleChop singleSliceDetectChop()
{
    domain::SampleChop chop;
    chop.cueCount = 1;
    chop.creationMode = domain::ChopCreationMode::detect;
    return chop;
}

domain::SampleChop evenSplitChop (int slices)
{
    // A request for 0 or 1 slices still cuts the sample in two.
    const auto count = std::clamp (slices, 2, domain::maxChopCues);
    domain::SampleChop chop;
    chop.cueCount = count;
    chop.creationMode = domain::ChopCreationMode::split;

    // Stores slice starts, with no cue for the end: 4 slices give 0, 0.25, 0.5 and 0.75.
    for (int i = 0; i < count; ++i)
        chop.cuePositionsNormalized[static_cast<size_t> (i)] = static_cast<double> (i) / count;

    return chop;
}

} // namespace qo::ui
