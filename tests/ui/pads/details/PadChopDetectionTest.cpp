/*
 * Checks how a pad's sample is cut into slices. Audio is first reduced to an envelope of at most
 * 4096 peak levels, and detection then turns that envelope and a sensitivity in percent into cue
 * positions given as fractions of the length. Some tests run from a WAV file or a generated
 * reader, while others build the envelope by hand to place levels exactly. Sensitivity moves three
 * limits together: the level threshold, the number of transients and their minimum spacing. Even
 * splitting is checked separately and needs no audio.
 */
#include "ui/pads/details/PadChopDetection.h"

#include "audio/files/SharedAudioFormatManager.h"

#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace qo::ui;
using qo::domain::ChopCreationMode;
using qo::domain::SampleChop;

namespace
{

// The first cueCount entries are the ones in use; entries beyond them are left out of the
// comparison.
std::vector<double> cuesOf (const SampleChop& chop)
{
    return {chop.cuePositionsNormalized.begin(), chop.cuePositionsNormalized.begin() + chop.cueCount};
}

// An envelope of `buckets` buckets of 10 frames with the given levels at the given buckets.
PadChopEnvelope envelopeWith (int buckets, const std::vector<std::pair<int, float>>& peaks)
{
    PadChopEnvelope envelope;
    envelope.levels.assign (static_cast<size_t> (buckets), 0.0f);
    envelope.bucketFrames = 10;
    // The length is a whole number of buckets, so a cue at bucket b has the position b / buckets:
    // bucket 1000 of 4096 is 10000 / 40960 = 1000 / 4096.
    envelope.lengthFrames = buckets * 10;

    for (const auto& [bucket, level] : peaks)
        envelope.levels[static_cast<size_t> (bucket)] = level;

    return envelope;
}

// The result can be null when the file cannot be opened, so the tests assert on it before they
// dereference it.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    return qo::audio::createReaderForFile (qo::audio::getSharedAudioFormatManager(), file);
}

// A reader of a long generated file: silence with single-sample clicks, counting what is read.
class ClickReader final : public juce::AudioFormatReader
{
public:
    // There is no stream behind this reader: the base class gets a null one, and the format fields
    // it would normally take from a file header are filled in by hand.
    ClickReader (juce::int64 length, std::set<juce::int64> clickFrames)
        : juce::AudioFormatReader (nullptr, "clicks")
        , clicks (std::move (clickFrames))
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        lengthInSamples = length;
        numChannels = 1;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Counted once per call, outside the channel loop, so the total is in frames and does not
        // grow with the number of destination channels.
        framesRead += numSamples;

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (destChannels[channel] == nullptr)
                continue;

            // JUCE hands over int pointers even for floating-point data. Since
            // usesFloatingPointData is set, the same memory must be filled with floats.
            auto* out = reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer;
            std::fill (out, out + numSamples, 0.0f);

            // The set is sorted, so the search starts at the first click inside the block and
            // stops at the block's end. The index is relative to the block, not to the file.
            for (auto click = clicks.lower_bound (startSampleInFile);
                 click != clicks.end() && *click < startSampleInFile + numSamples; ++click)
                out[*click - startSampleInFile] = 0.9f;
        }

        return true;
    }

    std::set<juce::int64> clicks;
    juce::int64 framesRead = 0;
};

} // namespace

// With fewer frames than the 4096 buckets allowed, the envelope shrinks to the file's length
// instead of padding itself with empty buckets.
TEST (PadChopDetection, AFileShorterThan4096FramesHasOneBucketPerFrame)
{
    const auto file =
        qo::test::writeMonoFloatWav (qo::test::makeScratchFolder ("chop-envelope").getChildFile ("short.wav"), 1000,
                                     [] (int i) { return i == 300 ? -0.75f : 0.0f; });
    const auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);

    const auto envelope = readPadChopEnvelope (*reader);

    EXPECT_EQ (envelope.levels.size(), 1000u);
    EXPECT_EQ (envelope.bucketFrames, 1);
    EXPECT_FLOAT_EQ (envelope.levels[300], 0.75f) << "the absolute value";
    EXPECT_FLOAT_EQ (envelope.levels[299], 0.0f);
}

TEST (PadChopDetection, StereoFilesAreScannedOnBothChannels)
{
    std::vector<float> left (8193, 0.0f);
    std::vector<float> right (8193, 0.0f);
    // Each channel carries one peak the other lacks, so a scan of a single channel would miss one
    // of the two. With 3 frames per bucket, frame 6001 falls in 6001 / 3 = bucket 2000 and frame
    // 8192 in bucket 2730.
    right[6001] = 0.5f;
    left[8192] = 0.25f;
    const auto file = qo::test::writeFloatWav (qo::test::makeScratchFolder ("chop-stereo").getChildFile ("stereo.wav"),
                                               {left, right});
    const auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);

    const auto envelope = readPadChopEnvelope (*reader);

    ASSERT_EQ (envelope.levels.size(), 4096u);
    EXPECT_EQ (envelope.bucketFrames, 3) << "ceil (8193 / 4096)";
    EXPECT_FLOAT_EQ (envelope.levels[2000], 0.5f) << "frame 6001 is in bucket 2000, on the right channel";
    EXPECT_FLOAT_EQ (envelope.levels[2730], 0.25f) << "the last frame, 8192, in the last bucket read";
    EXPECT_FLOAT_EQ (envelope.levels[2731], 0.0f) << "buckets past the end stay silent";
}

TEST (PadChopDetection, LongBucketsAreScannedOverTheirFirst16384FramesOnly)
{
    constexpr juce::int64 bucketFrames = 20000;
    // The click in bucket 10 is on the last frame scanned, offset 16383, and the one in bucket 20
    // is one frame later. A file of this length would hold 81,920,000 frames, so the samples are
    // generated on demand.
    ClickReader reader (4096 * bucketFrames, {10 * bucketFrames + 16383, 20 * bucketFrames + 16384});

    const auto envelope = readPadChopEnvelope (reader);

    EXPECT_EQ (envelope.bucketFrames, bucketFrames);
    EXPECT_FLOAT_EQ (envelope.levels[10], 0.9f);
    EXPECT_FLOAT_EQ (envelope.levels[20], 0.0f) << "one frame past the scanned part";
    // The count also proves the saving: 16384 of the 20000 frames in each bucket are read, and
    // none of them twice.
    EXPECT_EQ (reader.framesRead, 4096 * 16384);
}

TEST (PadChopDetection, TransientsBecomeCuesAtTheirBuckets)
{
    const auto file =
        qo::test::writeMonoFloatWav (qo::test::makeScratchFolder ("chop-impulses").getChildFile ("impulses.wav"), 40960,
                                     [] (int i) { return i == 10000 || i == 20000 || i == 30010 ? 0.8f : 0.0f; });
    const auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);

    const auto chop = detectPadChop (readPadChopEnvelope (*reader), 50);

    // Buckets of 10 frames: the clicks are in buckets 1000, 2000 and 3001, which start at
    // frames 10000, 20000 and 30010.
    EXPECT_EQ (chop.creationMode, ChopCreationMode::detect);
    // The cue at 0 is there without a transient, so three clicks give four cues.
    EXPECT_EQ (cuesOf (chop), (std::vector<double>{0.0, 10000.0 / 40960, 20000.0 / 40960, 30010.0 / 40960}));
}

TEST (PadChopDetection, SilenceAndSensitivityZeroGiveOneSlice)
{
    const auto silent = envelopeWith (100, {});
    const auto loud = envelopeWith (100, {{50, 1.0f}});

    // Silence has no peak to measure against and gives one slice even at 100 %. At 0 % and below,
    // even the loudest click is ignored.
    for (const auto& [envelope, sensitivity] : {std::pair (silent, 100), std::pair (loud, 0), std::pair (loud, -5)})
    {
        const auto chop = detectPadChop (envelope, sensitivity);
        EXPECT_EQ (chop.cueCount, 1);
        EXPECT_EQ (chop.cuePositionsNormalized[0], 0.0);
        EXPECT_EQ (chop.creationMode, ChopCreationMode::detect);
    }

    EXPECT_EQ (singleSliceDetectChop(), detectPadChop (silent, 50));
}

TEST (PadChopDetection, SensitivitySetsThresholdCountAndSpacing)
{
    // 34 equal clicks 124 buckets apart in 4096 buckets: at sensitivity 50 no two are too close
    // (4096 / 33 = 124), so only the count limits them. The first, at bucket 1, falls on the
    // start cue and adds none.
    std::vector<std::pair<int, float>> clicks;

    // The last click is at bucket 1 + 33 * 124 = 4093, just inside the 4096.
    for (int i = 0; i < 34; ++i)
        clicks.emplace_back (1 + i * 124, 1.0f);

    const auto many = envelopeWith (4096, clicks);
    EXPECT_EQ (detectPadChop (many, 50).cueCount, 34) << "round (31.5) + 1 = 33 transients, plus the cue at 0";
    EXPECT_EQ (detectPadChop (many, 100).cueCount, 34) << "all but the one on the start cue, plus the cue at 0";
    EXPECT_EQ (detectPadChop (many, 1).cueCount, 3) << "round (0.63) + 1 = 2 transients, 2048 buckets apart";

    // A quiet click passes only a low threshold: (1 - s)^2 of the loudest.
    const auto quiet = envelopeWith (1000, {{200, 1.0f}, {600, 0.2f}});
    EXPECT_EQ (detectPadChop (quiet, 50).cueCount, 2) << "0.2 is under 0.25";
    EXPECT_EQ (detectPadChop (quiet, 60).cueCount, 3) << "0.2 is over 0.16";

    // Two clicks closer than 4096 / 33 = 124 buckets: the one with the larger rise wins.
    auto close = envelopeWith (4096, {{1000, 1.0f}, {1100, 1.0f}, {1099, 0.9f}});
    const auto chop = detectPadChop (close, 50);
    EXPECT_EQ (cuesOf (chop), (std::vector<double>{0.0, 1000.0 / 4096}));
}

TEST (PadChopDetection, AHitOnTheStartCueAddsNoCueSoNoSliceIsEmpty)
{
    // A loop that starts on a hit: its first peak is a transient a few buckets after the start,
    // where slice 1 begins already. Further hits keep their cues.
    const auto loopOnAHit = envelopeWith (4096, {{3, 1.0f}, {1024, 0.9f}, {2048, 0.9f}, {3072, 0.9f}});

    // At 1 % the threshold is 0.99 * 0.99 = 0.98, which the hits at 0.9 miss. The hit at bucket 3
    // passes but belongs to the slice that starts at 0, leaving one cue.
    EXPECT_EQ (detectPadChop (loopOnAHit, 1).cueCount, 1) << "only the first hit passes 98 % of the peak";

    // At full sensitivity even silent buckets qualify; none comes within 4096 / 64 buckets of
    // the start.
    const auto full = detectPadChop (loopOnAHit, 100);
    ASSERT_GE (full.cueCount, 2);
    EXPECT_GE (full.cuePositionsNormalized[1], 64.0 / 4096);

    EXPECT_EQ (cuesOf (detectPadChop (loopOnAHit, 50)),
               (std::vector<double>{0.0, 1024.0 / 4096, 2048.0 / 4096, 3072.0 / 4096}));
}

TEST (PadChopDetection, FullSensitivityCutsAnEnvelopeWithoutPeaksEvenly)
{
    PadChopEnvelope ramp = envelopeWith (4096, {});

    // The level climbs by 1 / 4096 per bucket, so no bucket stands out from its neighbours as a
    // transient.
    for (size_t k = 0; k < ramp.levels.size(); ++k)
        ramp.levels[k] = static_cast<float> (k + 1) / 4096.0f;

    const auto chop = detectPadChop (ramp, 100);

    ASSERT_EQ (chop.cueCount, 64) << "63 slices 4096 / 63 = 65 buckets apart, plus the cue at 0";
    EXPECT_DOUBLE_EQ (chop.cuePositionsNormalized[1], 65.0 / 4096);
    // The last cue is at bucket 63 * 65 = 4095, still inside the envelope.
    EXPECT_DOUBLE_EQ (chop.cuePositionsNormalized[63], 63 * 65.0 / 4096);

    EXPECT_EQ (detectPadChop (ramp, 99).cueCount, 1) << "only full sensitivity falls back to an even cut";
}

TEST (PadChopDetection, CuesPastTheEndOfShortFilesStopBeforeTheLastFrame)
{
    // 5 frames in 4 buckets of 2: the bucket at 2 starts at frame 4, the last frame.
    PadChopEnvelope envelope;
    // Filled by hand because envelopeWith always makes the length a full multiple of the bucket
    // size. Here bucket 3 would start at frame 6, beyond the 5 frames.
    envelope.levels = {0.0f, 0.0f, 1.0f, 0.0f};
    envelope.bucketFrames = 2;
    envelope.lengthFrames = 5;

    EXPECT_EQ (cuesOf (detectPadChop (envelope, 100)), (std::vector<double>{0.0, 4.0 / 5.0}));
}

TEST (PadChopDetection, SplitMakesTwoToSixtyFourEqualSlices)
{
    // Requests outside 2 to 64 are clamped: 1 and -3 become 2, and 100 becomes 64. The last of n
    // cues is at (n - 1) / n, so 16 slices end with a cue at 15 / 16.
    const std::pair<int, int> cases[]{{1, 2}, {-3, 2}, {2, 2}, {16, 16}, {64, 64}, {100, 64}};

    for (const auto& [requested, slices] : cases)
    {
        const auto chop = evenSplitChop (requested);
        EXPECT_EQ (chop.cueCount, slices) << requested;
        EXPECT_EQ (chop.creationMode, ChopCreationMode::split);
        EXPECT_DOUBLE_EQ (chop.cuePositionsNormalized[static_cast<size_t> (slices - 1)],
                          (slices - 1) / static_cast<double> (slices));
        EXPECT_TRUE (chop.isValid());
    }
}
