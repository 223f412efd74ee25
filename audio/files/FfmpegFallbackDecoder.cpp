/*
 * Turns a whole audio stream into a short list of min/max peaks without holding the decoded audio.
 * `decodePeaksWithFfmpeg` feeds each decoded frame into one running bucket, stores the bucket when
 * it is full, and finally hands the stored ones to `reduceRawPeakBuckets`, which merges neighbours
 * down to the requested count. Failures and cancellation leave early with an error and no peaks.
 */
#include "audio/files/FfmpegFallbackDecoder.h"

#include "audio/files/FfmpegAudioDecoder.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    constexpr int cancelCheckFrames = 2048;

    // Min/max of the current 512-frame bucket; (1, -1) marks a bucket that
    // has not received a frame yet.
    struct BucketState
    {
        float min = 1.0f;
        float max = -1.0f;
        int frames = 0;
    };

    // The clamp is what makes the (1, -1) start of a bucket work: an unclamped 2.0 would leave
    // `min` at 1.0, while any value within -1..1 sets both ends correctly.
    float sanitise (float sample) noexcept
    {
        if (! std::isfinite (sample))
            return 0.0f;

        return std::clamp (sample, -1.0f, 1.0f);
    }

    FfmpegPeakResult failure (const juce::String& error)
    {
        FfmpegPeakResult result;
        result.error = error;
        return result;
    }
} // namespace

WaveformPeakLevel reduceRawPeakBuckets (const WaveformPeakLevel& rawBuckets, int targetPeakCount)
{
    // 64-bit counts keep `i * rawCount` from overflowing for long files. A target of 0 or less
    // counts as 1, and no raw buckets give no peaks.
    const auto rawCount = static_cast<juce::int64> (rawBuckets.size());
    const auto peakCount = std::min (rawCount, static_cast<juce::int64> (std::max (1, targetPeakCount)));

    WaveformPeakLevel peaks;
    peaks.reserve (static_cast<size_t> (std::max<juce::int64> (peakCount, 0)));

    for (juce::int64 i = 0; i < peakCount; ++i)
    {
        // With 10 buckets and 4 peaks the ranges are 0-2, 2-5, 5-7 and 7-10 (end excluded): no gap
        // and no overlap.
        const auto first = i * rawCount / peakCount;
        const auto end = std::max (first + 1, (i + 1) * rawCount / peakCount);
        WaveformPeak peak{1.0f, -1.0f};

        for (auto j = first; j < end && j < rawCount; ++j)
        {
            peak.min = std::min (peak.min, rawBuckets[static_cast<size_t> (j)].min);
            peak.max = std::max (peak.max, rawBuckets[static_cast<size_t> (j)].max);
        }

        // Still inverted means that no bucket in the range held a sample, so a default peak
        // replaces the marker.
        if (peak.min > peak.max)
            peak = {};

        peaks.push_back (peak);
    }

    return peaks;
}

FfmpegPeakResult decodePeaksWithFfmpeg (const juce::File& file, int targetPeakCount,
                                        const std::function<bool()>& cancelTest)
{
    const auto cancelled = [&cancelTest] { return cancelTest && cancelTest(); };

    FfmpegAudioDecoder decoder;

    if (! decoder.open (file))
        return failure (decoder.getError());

    WaveformPeakLevel rawBuckets;
    // Lives outside the block loop because buckets ignore block borders: a bucket may begin in one
    // decoded block and fill up in the next.
    BucketState bucket;
    juce::int64 framesDecoded = 0;

    for (;;)
    {
        if (cancelled())
            return failure ("cancelled");

        FfmpegAudioDecoder::Block block;
        const auto read = decoder.readNextBlock (block);

        if (read == FfmpegAudioDecoder::ReadResult::failed)
            return failure (decoder.getError());

        if (read == FfmpegAudioDecoder::ReadResult::endOfStream)
            break;

        for (int i = 0; i < block.numFrames; ++i)
        {
            // Checks inside the block too, so that one very long block cannot delay a
            // cancellation.
            if (i % cancelCheckFrames == 0 && cancelled())
                return failure ("cancelled");

            const float* frame = block.samples + static_cast<size_t> (i) * static_cast<size_t> (block.numChannels);

            // All channels go into the same bucket, so a peak spans the loudest excursions of any
            // channel.
            for (int channel = 0; channel < block.numChannels; ++channel)
            {
                const float sample = sanitise (frame[channel]);
                bucket.min = std::min (bucket.min, sample);
                bucket.max = std::max (bucket.max, sample);
            }

            ++bucket.frames;
            ++framesDecoded;

            if (bucket.frames == fallbackBucketFrames)
            {
                rawBuckets.push_back ({bucket.min, bucket.max});
                bucket = {};
            }
        }
    }

    // Keeps the unfinished tail: 1000 frames give one full bucket of 512 and this one of 488.
    if (bucket.frames > 0)
        rawBuckets.push_back (bucket.min > bucket.max ? WaveformPeak{} : WaveformPeak{bucket.min, bucket.max});

    FfmpegPeakResult result;
    result.framesDecoded = framesDecoded;
    result.peaks = reduceRawPeakBuckets (rawBuckets, targetPeakCount);
    result.nonZeroPeaks = countNonZeroPeaks (result.peaks);

    if (framesDecoded <= 0)
        result.error = "FFmpeg decoded zero samples";
    else if (result.peaks.empty())
        result.error = "FFmpeg decoded samples but produced no peaks";

    // On failure no peaks are returned, as on every other failure path.
    if (result.error.isNotEmpty())
        result.peaks.clear();

    return result;
}

} // namespace qo::audio
