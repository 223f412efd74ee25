/*
 * Checks how a region given as fractions of a file's length becomes sample positions, and how each
 * edge then moves to a nearby crossing or quiet sample, or stays put and asks for a fade. The
 * signals are mono float files written from a function of the sample index, so the wanted edge
 * positions are known exactly. The last two tests skip the region handling and call the edge
 * search directly on a reader with explicit bounds. Ends are exclusive: a start is judged by the
 * sample at its position, an end by the sample before it.
 */
#include "audio/sample/SampleRegionSnap.h"
#include "audio/files/SharedAudioFormatManager.h"
#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qo::audio;

namespace
{
// 72 samples is 1.5 ms at this rate, so a quiet sample placed further than that from an edge would
// be out of the search's reach.
constexpr int length = 48000; // one second at 48 kHz: a search window of 72 samples

// The name selects both the scratch folder and the file, so signals with different names do not
// share a folder. The generator receives the frame index and is the only source of sample values.
juce::File writeSignal (const juce::String& name, const std::function<float (int)>& generator, int frames = length)
{
    const auto folder = qo::test::makeScratchFolder ("snap-" + name);
    return qo::test::writeMonoFloatWav (folder.getChildFile (name + ".wav"), frames, generator, 48000.0);
}

// All three numbers are fractions of the file length, the minimum included: 0.1 of 48000 samples
// asks for at least 4800. The default of 0.0 asks for no widening.
SampleRegionSnapResult snap (const juce::File& file, double start, double end, double minimumLength = 0.0)
{
    SampleRegionSnapRequest request;
    request.file = file;
    request.start = start;
    request.end = end;
    request.minimumLength = minimumLength;
    return snapRegionToZeroCrossings (request);
}

// A failed result has to describe the whole file, 0 to 1, with zero counts and no flags. That
// holds even when the file is readable and only the region is wrong, so length, rate and channel
// count must not leak out with a failure.
void expectFailedStatus (const SampleRegionSnapResult& result, SampleRegionSnapStatus status)
{
    EXPECT_EQ (result.status, status);
    EXPECT_EQ (result.start, 0.0);
    EXPECT_EQ (result.end, 1.0);
    EXPECT_EQ (result.requestedStartSample, 0);
    EXPECT_EQ (result.resolvedEndSample, 0);
    EXPECT_EQ (result.lengthInSamples, 0);
    EXPECT_EQ (result.sampleRate, 0.0);
    EXPECT_EQ (result.numChannels, 0);
    EXPECT_FALSE (result.snappedStart || result.snappedEnd || result.fadeStart || result.fadeEnd);
}
} // namespace

// The fractions are exact in binary and fall on whole samples (0.125 * 48000 = 6000, 0.5625 *
// 48000 = 27000). That is why the returned positions can be compared with EXPECT_EQ after the trip
// through sample numbers and back.
TEST (SampleRegionSnap, EdgesOnCrossingsInSilenceStayWithAllFlagsClear)
{
    const auto silence = writeSignal ("silence", [] (int) { return 0.0f; });

    for (const auto& [start, end] : {std::pair{0.25, 0.75}, std::pair{0.125, 0.875}, std::pair{0.5, 0.5625}})
    {
        SCOPED_TRACE (testing::Message() << start << ".." << end);
        const auto result = snap (silence, start, end);
        ASSERT_EQ (result.status, SampleRegionSnapStatus::ok);
        EXPECT_EQ (result.start, start);
        EXPECT_EQ (result.end, end);
        EXPECT_EQ (result.resolvedStartSample, result.requestedStartSample);
        EXPECT_EQ (result.resolvedEndSample, result.requestedEndSample);
        EXPECT_FALSE (result.snappedStart || result.snappedEnd || result.fadeStart || result.fadeEnd);
        EXPECT_EQ (result.lengthInSamples, length);
        EXPECT_EQ (result.sampleRate, 48000.0);
        EXPECT_EQ (result.numChannels, 1);
    }
}

TEST (SampleRegionSnap, LoudEdgesKeepTheirPositionAndAskForAFade)
{
    // A constant 0.5 offers neither a sign change nor a quieter sample anywhere in the window.
    // With nothing better to move to, both edges must stay where they were asked for, 0.25 * 48000
    // = 12000 and 0.75 * 48000 = 36000.
    const auto loud = writeSignal ("loud", [] (int) { return 0.5f; });
    const auto result = snap (loud, 0.25, 0.75);
    ASSERT_EQ (result.status, SampleRegionSnapStatus::ok);
    EXPECT_EQ (result.resolvedStartSample, 12000);
    EXPECT_EQ (result.resolvedEndSample, 36000);
    EXPECT_FALSE (result.snappedStart);
    EXPECT_FALSE (result.snappedEnd);
    EXPECT_TRUE (result.fadeStart);
    EXPECT_TRUE (result.fadeEnd);
}

TEST (SampleRegionSnap, EdgesMoveToNearbyCrossingsOrQuietSamples)
{
    // Loud everywhere but: a true zero crossing 30 samples after the start,
    // and one quiet sample without a sign change 20 samples before the end.
    const auto signal = writeSignal ("targets",
                                     [] (int i)
                                     {
                                         if (i == 12030)
                                             return -0.5f;
                                         // The requested end 36000 is judged by sample 35999.
                                         // Sample 35979 belongs to the end position 35980, which
                                         // is 20 positions back and well inside the 72-sample
                                         // window.
                                         if (i == 35979)
                                             return 0.01f;
                                         return 0.5f;
                                     });

    const auto result = snap (signal, 0.25, 0.75);
    ASSERT_EQ (result.status, SampleRegionSnapStatus::ok);

    // A sign change alone does not make a loud sample acceptable: the start
    // keeps its place and needs a fade.
    EXPECT_EQ (result.resolvedStartSample, 12000);
    EXPECT_TRUE (result.fadeStart);

    // The end judges the sample before it: 35979 makes the end 35980, a
    // snap that still needs a fade (0.01 is above 0.006, no sign change).
    EXPECT_EQ (result.resolvedEndSample, 35980);
    EXPECT_TRUE (result.snappedEnd);
    EXPECT_TRUE (result.fadeEnd);
    // The returned fraction is worked out again from the snapped sample, so it no longer equals
    // the 0.75 that was passed in.
    EXPECT_DOUBLE_EQ (result.end, 35980.0 / length);
}

TEST (SampleRegionSnap, SineEdgesLandOnZeroSamplesWithoutFades)
{
    // A 500 Hz sine at 48 kHz, exactly 0 at every 48th sample: a start
    // lands on such a sample, an end just after it (its last sample is 0).
    const auto sine = writeSignal ("sine",
                                   [] (int i)
                                   {
                                       // The sine of a multiple of pi comes out as a tiny non-zero
                                       // number in floating point. Writing 0 explicitly makes
                                       // these samples exact zeros, whatever the rounding of
                                       // std::sin.
                                       if (i % 48 == 0)
                                           return 0.0f;
                                       return 0.8f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * i / 96.0);
                                   });

    const auto result = snap (sine, 0.3131, 0.6767);
    ASSERT_EQ (result.status, SampleRegionSnapStatus::ok);
    // Requested positions are rounded to the nearest sample: 0.3131 * 48000 = 15028.8 gives 15029,
    // and 0.6767 * 48000 = 32481.6 gives 32482.
    EXPECT_EQ (result.requestedStartSample, 15029);
    EXPECT_EQ (result.requestedEndSample, 32482);
    EXPECT_EQ (result.resolvedStartSample, 15024); // 5 back, not 43 ahead
    EXPECT_EQ (result.resolvedEndSample, 32497);   // 15 ahead, not 33 back
    EXPECT_DOUBLE_EQ (result.start, 15024.0 / length);
    EXPECT_DOUBLE_EQ (result.end, 32497.0 / length);
    EXPECT_TRUE (result.snappedStart);
    EXPECT_TRUE (result.snappedEnd);
    EXPECT_FALSE (result.fadeStart);
    EXPECT_FALSE (result.fadeEnd);
}

TEST (SampleRegionSnap, FileEdgesSearchOnlyInwards)
{
    // An edge at the file's limit has candidates on one side only. The start at 0 finds the zero
    // at sample 3; the end at 48000 finds the zero at sample 47997, which makes the exclusive end
    // 47998, or length - 2.
    const auto signal = writeSignal ("file-edges", [] (int i) { return i == 3 || i == length - 3 ? 0.0f : 0.5f; });
    const auto result = snap (signal, 0.0, 1.0);
    ASSERT_EQ (result.status, SampleRegionSnapStatus::ok);
    EXPECT_EQ (result.resolvedStartSample, 3);
    EXPECT_EQ (result.resolvedEndSample, length - 2);
    EXPECT_FALSE (result.fadeStart);
    EXPECT_FALSE (result.fadeEnd);
}

TEST (SampleRegionSnap, ShortRegionsAreWidenedToTheMinimumLength)
{
    const auto silence = writeSignal ("widen", [] (int) { return 0.0f; });

    // The inputs are fractions of the file, the expected values are sample positions.
    struct Case
    {
        double start, end, minimumLength;
        std::int64_t expectedStart, expectedEnd;
    };

    // Widening keeps the start if it can: 24000 + 4800 = 28800. From 0.98 the end would be 47040 +
    // 4800 = 51840, past the file, so the region becomes the last 4800 samples instead. A NaN
    // minimum does not fail the request and leaves 9600..43200 as asked.
    const Case cases[] = {
        {0.5, 0.5001, 0.1, 24000, 28800}, // widened forwards
        {0.98, 0.99, 0.1, 43200, 48000},  // widened, pushed back inside the file
        {0.2, 0.9, 0.1, 9600, 43200},     // already long enough
        {0.2, 0.9, std::numeric_limits<double>::quiet_NaN(), 9600, 43200},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << ".." << c.end << " min " << c.minimumLength);
        const auto result = snap (silence, c.start, c.end, c.minimumLength);
        ASSERT_EQ (result.status, SampleRegionSnapStatus::ok);
        // The requested positions are already the widened ones, as the second case shows: 0.98
        // alone would be 47040, yet 43200 is expected. Silence then keeps the snap from moving
        // them further.
        EXPECT_EQ (result.requestedStartSample, c.expectedStart);
        EXPECT_EQ (result.requestedEndSample, c.expectedEnd);
        EXPECT_EQ (result.resolvedStartSample, c.expectedStart);
        EXPECT_EQ (result.resolvedEndSample, c.expectedEnd);
    }

    // A loud file whose only quiet points would make the region too short.
    const auto spikes = writeSignal ("spikes", [] (int i) { return i == 24030 || i == 24040 ? 0.0f : 0.5f; });
    // The region is 24000..24010 and the minimum 0.0002 * 48000 = 9.6, rounded to 10 samples.
    // Snapping both edges to the zero at 24030 would give 24030..24031, a single sample. Only the
    // lower bound on the length is checked, so the choice of edges stays open.
    const auto result = snap (spikes, 0.5, 0.5002, 0.0002);
    ASSERT_EQ (result.status, SampleRegionSnapStatus::ok);
    EXPECT_GE (result.resolvedEndSample - result.resolvedStartSample, 10);
}

TEST (SampleRegionSnap, FailuresReportTheirStatus)
{
    const auto folder = qo::test::makeScratchFolder ("snap-failures");
    // A single sample is a readable file but too short to hold a region, and it is expected to
    // fail as an invalid asset, not as an invalid region.
    const auto oneSample = qo::test::writeMonoFloatWav (folder.getChildFile ("one.wav"), 1, [] (int) { return 0.0f; });
    const auto notAudio = folder.getChildFile ("text.wav");
    notAudio.replaceWithText ("not audio");
    const auto silence = writeSignal (
        "failures", [] (int) { return 0.0f; }, 1000);

    struct Case
    {
        juce::File file;
        double start, end, minimumLength;
        SampleRegionSnapStatus status;
    };

    // The file cases use the valid region 0..1 and the region cases a readable silent file, so
    // each status can have only one cause. A folder counts as a missing file. A minimum above 1 or
    // an infinite one is refused, unlike the NaN minimum accepted in the widening test.
    const Case cases[] = {
        {oneSample, 0.0, 1.0, 0.0, SampleRegionSnapStatus::invalidAudioAsset},
        {notAudio, 0.0, 1.0, 0.0, SampleRegionSnapStatus::invalidAudioAsset},
        {folder.getChildFile ("missing.wav"), 0.0, 1.0, 0.0, SampleRegionSnapStatus::missingAsset},
        {folder, 0.0, 1.0, 0.0, SampleRegionSnapStatus::missingAsset},
        {silence, 0.5, 0.5, 0.0, SampleRegionSnapStatus::invalidRegion},
        {silence, 0.6, 0.4, 0.0, SampleRegionSnapStatus::invalidRegion},
        {silence, -0.1, 0.4, 0.0, SampleRegionSnapStatus::invalidRegion},
        {silence, 0.1, 1.5, 0.0, SampleRegionSnapStatus::invalidRegion},
        {silence, std::numeric_limits<double>::quiet_NaN(), 0.5, 0.0, SampleRegionSnapStatus::invalidRegion},
        {silence, 0.1, 0.5, 1.5, SampleRegionSnapStatus::invalidRegion},
        {silence, 0.1, 0.5, std::numeric_limits<double>::infinity(), SampleRegionSnapStatus::invalidRegion},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.file.getFileName() << " " << c.start << ".." << c.end << " min "
                                         << c.minimumLength);
        expectFailedStatus (snap (c.file, c.start, c.end, c.minimumLength), c.status);
    }
}

TEST (SampleRegionSnap, SearchPrefersTheEarlierOfTwoEqualCandidates)
{
    // For a start at 1000 both zeros are 3 samples away, so only the tie rule decides between
    // them.
    const auto signal = writeSignal ("ties", [] (int i) { return i == 997 || i == 1003 ? 0.0f : 0.5f; });
    auto reader = createReaderForFile (getSharedAudioFormatManager(), signal);
    ASSERT_NE (reader, nullptr);

    const auto startEdge = findZeroCrossingNear (*reader, 1000, 0, length, false);
    EXPECT_EQ (startEdge.position, 997);
    EXPECT_TRUE (startEdge.crossing);
    EXPECT_EQ (startEdge.amplitude, 0.0f);

    // For an end edge the judged sample is the one before the position.
    const auto endEdge = findZeroCrossingNear (*reader, 1000, 0, length, true);
    // This is no tie: 998 is 2 positions from 1000, while the zero at 1003 would need the end at
    // 1004, 4 positions away.
    EXPECT_EQ (endEdge.position, 998);
    EXPECT_EQ (endEdge.amplitude, 0.0f);
}

TEST (SampleRegionSnap, SearchStaysWithinItsBounds)
{
    // Seen from 1000, the zeros are 5 samples before and 10 samples after, both inside the search
    // window, so only the bounds can rule one out.
    const auto signal = writeSignal ("bounds", [] (int i) { return i == 995 || i == 1010 ? 0.0f : 0.5f; });
    auto reader = createReaderForFile (getSharedAudioFormatManager(), signal);
    ASSERT_NE (reader, nullptr);

    // 995 is nearer but below the lower bound.
    EXPECT_EQ (findZeroCrossingNear (*reader, 1000, 1000, length, false).position, 1010);

    // Upper below lower: only the lower bound is looked at.
    const auto squeezed = findZeroCrossingNear (*reader, 1000, 1005, 900, false);
    // The target 1000 itself lies below the lower bound and is not returned, although the sample
    // at 1005 is just as loud.
    EXPECT_EQ (squeezed.position, 1005);
    EXPECT_EQ (squeezed.amplitude, 0.5f);

    // Nothing examinable (an end edge at position 0 judges sample -1).
    const auto nothing = findZeroCrossingNear (*reader, 0, 0, 0, true);
    EXPECT_EQ (nothing.position, 0);
    // The largest float stands for "no sample examined", so it cannot be mistaken for a quiet
    // edge.
    EXPECT_EQ (nothing.amplitude, std::numeric_limits<float>::max());
    EXPECT_FALSE (nothing.crossing);
}
