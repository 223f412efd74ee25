/*
 * Checks how audio files become a pyramid of min/max peaks, where the first level is the finest
 * and each later one halves it. The tests start with buildPeakPyramid on plain data, then scan
 * generated WAV files with scanPeaksSequentially to pin down which frame lands in which peak. The
 * last group goes through WaveformPreviewModel::createPeakPyramid, which tries the JUCE reader
 * first and FFmpeg after it, and compares both the result and the captured log. That log is shared
 * between tests, so the ones that read it clear it just before the call they examine.
 */
#include "audio/waveform/PeakPyramid.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qo::audio;

namespace
{
// The values don't matter to the level-count test, so all peaks are the same.
WaveformPeakLevel constantPeaks (size_t count)
{
    return WaveformPeakLevel (count, WaveformPeak{-0.5f, 0.5f});
}

// First frame of base peak b: ceil (b * L / B).
juce::int64 expectedFirstFrame (juce::int64 peak, juce::int64 length, juce::int64 peaks)
{
    // Adding peaks - 1 before the integer division rounds up. For 1000 frames and 7 peaks, peak 1
    // starts at (1000 + 6) / 7 = 143. This is the inverse of the floor rule that assigns frames to
    // peaks: 142 x 7 / 1000 is 0 and 143 x 7 / 1000 is 1.
    return (peak * length + peaks - 1) / peaks;
}
} // namespace

TEST (PeakPyramid, HalvesUntilOnePeakRemains)
{
    struct Case
    {
        size_t basePeaks;
        size_t levels;
    };

    // The level count is the base-2 logarithm rounded up, plus one. 2048 halves evenly in 11 steps
    // and gives 12 levels; one more peak rounds up at each step (1025, 513, ... 3, 2, 1) and costs
    // a 13th.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {2048, 12}, {2049, 13}, {512000, 20}};

    for (const auto& c : cases)
    {
        const auto levels = buildPeakPyramid (constantPeaks (c.basePeaks));
        ASSERT_EQ (levels.size(), c.levels) << c.basePeaks;
        EXPECT_EQ (levels.front().size(), c.basePeaks);
        EXPECT_EQ (levels.back().size(), 1u);

        for (size_t k = 1; k < levels.size(); ++k)
            EXPECT_EQ (levels[k].size(), (levels[k - 1].size() + 1) / 2);
    }

    // No peaks means no levels at all, not a single empty level, so callers must check before
    // using front().
    EXPECT_TRUE (buildPeakPyramid ({}).empty());
}

TEST (PeakPyramid, OddLastPeakIsCarriedAlone)
{
    // The first two peaks merge to the lower min and the higher max, -0.3 and 0.2. The third has
    // no partner and moves up unchanged; the extremes must still reach the top level.
    const auto levels = buildPeakPyramid ({{-0.1f, 0.2f}, {-0.3f, 0.1f}, {-0.9f, 0.8f}});
    ASSERT_EQ (levels.size(), 3u);
    ASSERT_EQ (levels[1].size(), 2u);
    EXPECT_FLOAT_EQ (levels[1][0].min, -0.3f);
    EXPECT_FLOAT_EQ (levels[1][0].max, 0.2f);
    EXPECT_FLOAT_EQ (levels[1][1].min, -0.9f);
    EXPECT_FLOAT_EQ (levels[1][1].max, 0.8f);
    EXPECT_FLOAT_EQ (levels[2][0].min, -0.9f);
    EXPECT_FLOAT_EQ (levels[2][0].max, 0.8f);
}

TEST (PeakPyramid, ImpulseLandsInPeakFloorOfFrameTimesPeaksOverLength)
{
    struct Case
    {
        int length;
        int target;
        int impulseFrame;
    };

    // Lengths across several 32768-frame blocks and targets that do not divide them.
    const Case cases[] = {{1000, 7, 0},          {1000, 7, 999},     {1000, 7, 142},        {1000, 7, 143},
                          {100000, 2048, 48},    {100000, 2048, 49}, {100000, 2048, 32768}, {100003, 333, 99999},
                          {70000, 70000, 65535}, {5000, 3, 1667}};

    const auto folder = qo::test::makeScratchFolder ("impulse");

    for (const auto& c : cases)
    {
        const auto file = qo::test::writeMonoFloatWav (folder.getChildFile ("impulse.wav"), c.length,
                                                       [&] (int i) { return i == c.impulseFrame ? 0.75f : 0.0f; });
        const auto result = scanPeaksSequentially (file, c.target, {});
        ASSERT_FALSE (result.levels.empty()) << result.error;

        const auto& base = result.levels.front();
        // The product needs 64 bits: 65535 x 70000 is about 4.6 billion, beyond a 32-bit int.
        const auto expected = static_cast<size_t> (static_cast<juce::int64> (c.impulseFrame) * c.target / c.length);

        // Every other peak must stay at 0, so an impulse that also leaks into a neighbour is
        // caught.
        for (size_t b = 0; b < base.size(); ++b)
            EXPECT_FLOAT_EQ (base[b].max, b == expected ? 0.75f : 0.0f)
                << "length " << c.length << " target " << c.target << " frame " << c.impulseFrame << " peak " << b;
    }
}

TEST (PeakPyramid, EveryPeakCoversFloorOrCeilOfLengthOverPeaks)
{
    // A staircase: frame i holds i / L, so each peak's min and max name the
    // first and last frame it received.
    constexpr int length = 100003;
    // The target doesn't divide the length: 100003 = 977 x 102 + 349. So 349 peaks receive 103
    // frames and the others 102.
    constexpr int target = 977;
    const auto file = qo::test::writeMonoFloatWav (qo::test::makeScratchFolder ("staircase").getChildFile ("s.wav"),
                                                   length, [] (int i) { return static_cast<float> (i) / length; });

    const auto result = scanPeaksSequentially (file, target, {});
    ASSERT_EQ (result.levels.front().size(), static_cast<size_t> (target));
    EXPECT_EQ (result.totalFrames, length);
    EXPECT_EQ (result.numChannels, 1);
    EXPECT_DOUBLE_EQ (result.sampleRate, 48000.0);

    for (int b = 0; b < target; ++b)
    {
        const auto first = expectedFirstFrame (b, length, target);
        // The last frame is the one before the next peak's first. For the final peak that formula
        // gives length - 1, so the peaks cover the file without gaps or overlaps.
        const auto last = expectedFirstFrame (b + 1, length, target) - 1;
        const auto span = last - first + 1;
        EXPECT_TRUE (span == length / target || span == length / target + 1) << b;
        // Neighbouring frames differ by about 0.00001, far more than the float comparison allows,
        // so a boundary that is off by one frame fails.
        EXPECT_FLOAT_EQ (result.levels.front()[static_cast<size_t> (b)].min, static_cast<float> (first) / length) << b;
        EXPECT_FLOAT_EQ (result.levels.front()[static_cast<size_t> (b)].max, static_cast<float> (last) / length) << b;
    }
}

TEST (PeakPyramid, ShortFileGivesOnePeakPerFrameAcrossChannelsClamped)
{
    // Frame 1 goes below -1 on the left and frame 2 above 1 on the right, to show that clamping
    // works per side.
    const std::vector<float> left{0.25f, -3.0f, 0.0f, 0.5f};
    const std::vector<float> right{-0.5f, 0.125f, 2.0f, 0.5f};
    const auto file =
        qo::test::writeFloatWav (qo::test::makeScratchFolder ("short").getChildFile ("s.wav"), {left, right});

    const auto result = scanPeaksSequentially (file, 2048, {});
    // The base level can't have more peaks than there are frames, so 4 frames give levels of 4, 2
    // and 1 despite the target of 2048.
    ASSERT_EQ (result.levels.size(), 3u);
    const auto& base = result.levels.front();
    ASSERT_EQ (base.size(), 4u);

    // Each peak takes the extremes over both channels, not their average. The last frame is 0.5 on
    // both, and its min must be 0.5 too, so the running range can't start from 0.
    const WaveformPeak expected[] = {{-0.5f, 0.25f}, {-1.0f, 0.125f}, {0.0f, 1.0f}, {0.5f, 0.5f}};

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (base[i].min, expected[i].min) << i;
        EXPECT_FLOAT_EQ (base[i].max, expected[i].max) << i;
    }

    EXPECT_EQ (result.numChannels, 2);
}

TEST (PeakPyramid, TargetOfZeroOrLessGivesOnePeakForTheWholeFile)
{
    // The max is in the first frame and the min in the last, so the single peak is right only if
    // the whole file was scanned.
    const auto file = qo::test::writeMonoFloatWav (qo::test::makeScratchFolder ("zero").getChildFile ("z.wav"), 3000,
                                                   [] (int i) { return i == 2999 ? -0.5f : (i == 0 ? 0.25f : 0.0f); });

    for (const int target : {0, -5})
    {
        const auto result = scanPeaksSequentially (file, target, {});
        ASSERT_EQ (result.levels.size(), 1u);
        ASSERT_EQ (result.levels.front().size(), 1u);
        EXPECT_FLOAT_EQ (result.levels.front()[0].min, -0.5f);
        EXPECT_FLOAT_EQ (result.levels.front()[0].max, 0.25f);
    }
}

TEST (PeakPyramid, ManyChannelsAreScannedInShorterBlocksWithTheSameResult)
{
    constexpr int channels = 300;
    constexpr int frames = 5000;
    std::vector<std::uint8_t> data;

    for (int f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
        {
            // One loud sample per frame, on a channel that moves with the frame.
            const auto value = static_cast<std::int16_t> (c == f % channels ? (f % 2 == 0 ? 16384 : -8192) : 0);
            // WAV stores 16-bit PCM with the low byte first, interleaved by channel within a
            // frame.
            data.push_back (static_cast<std::uint8_t> (value & 0xff));
            data.push_back (static_cast<std::uint8_t> ((value >> 8) & 0xff));
        }
    }

    const auto file = qo::test::writeRawPcmWav (qo::test::makeScratchFolder ("wide").getChildFile ("w.wav"), 16,
                                                channels, 48000, data);
    // 5000 frames into 2500 peaks pairs frame 2b with 2b + 1, so every peak sees one even and one
    // odd frame and all of them have the same expected range.
    const auto result = scanPeaksSequentially (file, 2500, {});
    ASSERT_FALSE (result.levels.empty()) << result.error;
    EXPECT_EQ (result.numChannels, channels);
    ASSERT_EQ (result.levels.front().size(), 2500u);

    for (const auto& peak : result.levels.front())
    {
        EXPECT_FLOAT_EQ (peak.min, -0.25f);
        EXPECT_FLOAT_EQ (peak.max, 0.5f);
    }
}

TEST (PeakPyramid, CancelledScanReturnsNoLevelsAndNoError)
{
    qo::test::WaveformLogCapture::get().clear();
    const auto file = qo::test::writeMonoFloatWav (qo::test::makeScratchFolder ("cancel").getChildFile ("c.wav"),
                                                   100000, [] (int) { return 0.5f; });
    int calls = 0;
    // The first three checks pass and the fourth cancels, so the scan is stopped after it has
    // begun. Partial peaks must be dropped, while the frame count is still reported.
    const auto result = scanPeaksSequentially (file, 100, [&calls] { return ++calls > 3; });
    EXPECT_TRUE (result.cancelled);
    EXPECT_TRUE (result.levels.empty());
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.totalFrames, 100000);

    // Cancelling at the first check must also come through the model as cancelled, not as a
    // decoding failure.
    const auto pyramid = WaveformPreviewModel::createPeakPyramid (file, 100, [] { return true; });
    EXPECT_TRUE (pyramid.cancelled);
    EXPECT_TRUE (pyramid.levels.empty());
}

TEST (PeakPyramid, SilenceIsReadyWithZeroNonZeroPeaks)
{
    auto& log = qo::test::WaveformLogCapture::get();
    log.clear();
    const auto file = qo::test::writeMonoFloatWav (qo::test::makeScratchFolder ("silence").getChildFile ("q.wav"), 4096,
                                                   [] (int) { return 0.0f; });

    const auto result = WaveformPreviewModel::createPeakPyramid (file, 2048, {});
    // 4096 frames allow the full 2048 base peaks, which gives 12 levels. Silence counts as
    // success: zero peaks must not be mistaken for a failed read.
    ASSERT_EQ (result.levels.size(), 12u);

    for (const auto& peak : result.levels.front())
    {
        EXPECT_EQ (peak.min, 0.0f);
        EXPECT_EQ (peak.max, 0.0f);
    }

    EXPECT_TRUE (
        log.contains ("QO Studio waveform: createPeakPyramid path=\"" + file.getFullPathName() + "\" exists=yes"));
    EXPECT_TRUE (log.contains ("QO Studio waveform: shared JUCE sequential pyramid ready path=\"" +
                               file.getFullPathName() + "\" basePeaks=2048 levels=12 nonZeroPeaks=0"));
}

TEST (PeakPyramid, MissingFileAndFolderAreFileMissingWithoutFallback)
{
    auto& log = qo::test::WaveformLogCapture::get();
    const auto folder = qo::test::makeScratchFolder ("missing");

    // A folder exists on disk but is not a file, so it has to end in the same error as an absent
    // path.
    for (const auto& file : {folder.getChildFile ("absent.wav"), folder})
    {
        // Cleared on each pass, so that the check for no FFmpeg attempt sees only this path's
        // messages.
        log.clear();
        const auto result = WaveformPreviewModel::createPeakPyramid (file, 2048, {});
        EXPECT_TRUE (result.levels.empty());
        EXPECT_EQ (result.error, "file missing");
        EXPECT_FALSE (result.cancelled);
        EXPECT_TRUE (log.contains ("QO Studio waveform: file missing path=\"" + file.getFullPathName() + "\""));
        EXPECT_FALSE (log.contains ("trying FFmpeg"));
    }
}

TEST (PeakPyramid, AacFileFallsBackToFfmpegWithoutRateOrChannels)
{
    auto& log = qo::test::WaveformLogCapture::get();
    const auto file = qo::test::makeScratchFolder ("aac").getChildFile ("tone.m4a");
    ASSERT_TRUE (qo::test::writeAacM4a (file, 1.0));
    // Cleared after the test file is encoded, so the checks below see only what createPeakPyramid
    // logs.
    log.clear();

    const auto result = WaveformPreviewModel::createPeakPyramid (file, 2048, {});
    ASSERT_FALSE (result.levels.empty()) << result.error;
    EXPECT_TRUE (result.error.isEmpty());
    // The fallback leaves rate and channel count at 0, so callers must treat 0 as unknown, not as
    // a real value.
    EXPECT_EQ (result.sampleRate, 0.0);
    EXPECT_EQ (result.numChannels, 0);
    // AAC works in packets of 1024 samples with padding around the signal, so the decoded length
    // may differ a little from one second at 48 kHz.
    EXPECT_NEAR (static_cast<double> (result.totalFrames), 48000.0, 2048.0);
    // The fallback uses 512 frames per peak at this length, rounded up: 48000 frames would give 94
    // peaks. The requested 2048 is not reached.
    EXPECT_EQ (result.levels.front().size(), static_cast<size_t> ((result.totalFrames + 511) / 512));

    const auto path = file.getFullPathName();
    EXPECT_TRUE (log.contains ("QO Studio waveform: shared JUCE sequential pyramid failed path=\"" + path +
                               "\" reason=\"shared JUCE registry reader failed\"; trying FFmpeg"));
    // The frame count goes through a double because the text must match the log's own formatting.
    // The number after nonZeroPeaks= is left open, as it depends on the decoded samples.
    EXPECT_TRUE (log.contains ("QO Studio waveform: FFmpeg peaks ready path=\"" + path +
                               "\" framesDecoded=" + juce::String (static_cast<double> (result.totalFrames)) +
                               " peaks=" + juce::String (static_cast<int> (result.levels.front().size())) +
                               " nonZeroPeaks="));
}

TEST (PeakPyramid, UnreadableFileCombinesBothDecodersErrors)
{
    auto& log = qo::test::WaveformLogCapture::get();
    const auto file = qo::test::makeScratchFolder ("garbage").getChildFile ("noise.wav");
    // The .wav name doesn't help: the content has no audio header, so both decoders must give up.
    file.replaceWithText ("this is not audio at all, just a few words of text");
    log.clear();

    const auto result = WaveformPreviewModel::createPeakPyramid (file, 2048, {});
    EXPECT_TRUE (result.levels.empty());
    EXPECT_FALSE (result.cancelled);
    // Only the start is compared, because the rest of the FFmpeg message can vary. The log check
    // below then requires the complete error text to be repeated there.
    EXPECT_TRUE (result.error.startsWith ("shared=shared JUCE registry reader failed | FFmpeg=FFmpeg "))
        << result.error;
    EXPECT_TRUE (log.contains ("QO Studio waveform: all waveform backends failed path=\"" + file.getFullPathName() +
                               "\" " + result.error + " ffmpegFramesDecoded=0"));
}
