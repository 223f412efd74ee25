/*
 * Checks the FFmpeg decoding path from peak reduction up to whole files. decodePeaksWithFfmpeg
 * folds decoded frames into raw buckets of 512 and reduces them to at most the target count;
 * reduceRawPeakBuckets is also tested alone, on made-up buckets. Failure and cancellation are
 * reported as an error text with no peaks and, where checked, no frames. The last test drives
 * FfmpegAudioDecoder directly: open first, then read blocks until the result is something other
 * than a block.
 */
#include "audio/files/FfmpegFallbackDecoder.h"
#include "audio/files/FfmpegAudioDecoder.h"
#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::audio;

TEST (FfmpegFallbackDecoder, ReductionSpreadsRemaindersOverTheFile)
{
    // Bucket j spans -j/10 to j/10, so the extremes of a merged peak reveal the last raw bucket
    // that went into it.
    WaveformPeakLevel raw;

    for (int j = 0; j < 10; ++j)
        raw.push_back ({-static_cast<float> (j) / 10.0f, static_cast<float> (j) / 10.0f});

    struct Case
    {
        int target;
        std::vector<std::pair<int, int>> bucketRanges; // first and last raw bucket of each peak
    };

    const std::vector<std::pair<int, int>> oneBucketEach{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                                         {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}};

    // With target n, peak i starts at raw bucket i * 10 / n, rounded down. For 4 the starts are 0,
    // 2, 5 and 7, giving groups of 2, 3, 2 and 3; for 3 they are 0, 3 and 6, and the last group
    // takes four. Targets of zero or less act as one, and targets above 10 don't invent buckets.
    const Case cases[] = {
        {4, {{0, 1}, {2, 4}, {5, 6}, {7, 9}}},
        {0, {{0, 9}}},
        {-3, {{0, 9}}},
        {10, oneBucketEach},
        {2048, oneBucketEach},
        {3, {{0, 2}, {3, 5}, {6, 9}}},
    };

    for (const auto& c : cases)
    {
        const auto peaks = reduceRawPeakBuckets (raw, c.target);
        ASSERT_EQ (peaks.size(), c.bucketRanges.size()) << c.target;

        for (size_t i = 0; i < peaks.size(); ++i)
        {
            EXPECT_FLOAT_EQ (peaks[i].min, -static_cast<float> (c.bucketRanges[i].second) / 10.0f) << c.target;
            EXPECT_FLOAT_EQ (peaks[i].max, static_cast<float> (c.bucketRanges[i].second) / 10.0f) << c.target;
        }
    }

    EXPECT_TRUE (reduceRawPeakBuckets ({}, 100).empty());
}

TEST (FfmpegFallbackDecoder, ThousandFramesGiveTwoBucketsOf512And488)
{
    // Frame 511 is the loudest of the first bucket, frame 512 of the second.
    const auto file =
        qo::test::writeMonoFloatWav (qo::test::makeScratchFolder ("ffmpeg1000").getChildFile ("k.wav"), 1000,
                                     [] (int i) { return i == 511 ? 0.5f : (i == 512 ? -0.25f : 0.0f); });

    // The 1000 frames fill one bucket of 512 and a shorter one of 488, so targets of 3 and 2048
    // still give two peaks. Mixing up frames 511 and 512 at the boundary would move a peak to the
    // wrong bucket.
    for (const int target : {2, 3, 2048})
    {
        const auto result = decodePeaksWithFfmpeg (file, target, {});
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.framesDecoded, 1000);
        ASSERT_EQ (result.peaks.size(), 2u);
        EXPECT_FLOAT_EQ (result.peaks[0].min, 0.0f);
        EXPECT_FLOAT_EQ (result.peaks[0].max, 0.5f);
        EXPECT_FLOAT_EQ (result.peaks[1].min, -0.25f);
        EXPECT_FLOAT_EQ (result.peaks[1].max, 0.0f);
        EXPECT_EQ (result.nonZeroPeaks, 2);
    }

    // Target 0 merges both buckets into one peak, which keeps the lowest minimum and the highest
    // maximum.
    const auto whole = decodePeaksWithFfmpeg (file, 0, {});
    ASSERT_EQ (whole.peaks.size(), 1u);
    EXPECT_FLOAT_EQ (whole.peaks[0].min, -0.25f);
    EXPECT_FLOAT_EQ (whole.peaks[0].max, 0.5f);
}

TEST (FfmpegFallbackDecoder, IntegerSamplesScaleToMinusOneToOne)
{
    struct Case
    {
        const char* name;
        int bits;
        std::vector<std::uint8_t> bytes; // one mono frame
        float expected;
    };

    // Bytes are stored lowest first. Signed samples are divided by half their range: 0x400000 is
    // 4,194,304 / 8,388,608 = 0.5. 8-bit WAV samples are unsigned around 128: 0xC0 is (192 - 128)
    // / 128 = 0.5.
    const Case cases[] = {
        {"24-bit 0x800000", 24, {0x00, 0x00, 0x80}, -1.0f},
        {"24-bit 0x400000", 24, {0x00, 0x00, 0x40}, 0.5f},
        {"8-bit 0x00", 8, {0x00}, -1.0f},
        {"8-bit 0x80", 8, {0x80}, 0.0f},
        {"8-bit 0xC0", 8, {0xC0}, 0.5f},
        {"16-bit 0x8000", 16, {0x00, 0x80}, -1.0f},
    };

    const auto folder = qo::test::makeScratchFolder ("ffmpegpcm");

    for (const auto& c : cases)
    {
        const auto file = qo::test::writeRawPcmWav (folder.getChildFile ("pcm.wav"), c.bits, 1, 8000, c.bytes);
        const auto result = decodePeaksWithFfmpeg (file, 16, {});
        ASSERT_EQ (result.peaks.size(), 1u) << c.name << " " << result.error;
        // With a single frame the minimum equals the maximum. A minimum of 0.5 also shows that a
        // bucket's range doesn't start out including zero.
        EXPECT_FLOAT_EQ (result.peaks[0].min, c.expected) << c.name;
        EXPECT_FLOAT_EQ (result.peaks[0].max, c.expected) << c.name;
    }
}

TEST (FfmpegFallbackDecoder, NotFiniteSamplesCountAsZeroAndLoudOnesAreClamped)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto file = qo::test::writeMonoFloatWav (
        qo::test::makeScratchFolder ("ffmpegnan").getChildFile ("n.wav"), 1024,
        [&] (int i) { return i < 512 ? (i % 2 == 0 ? nan : infinity) : (i == 600 ? 4.0f : 0.0f); });

    // Frames 0 to 511 alternate between NaN and infinity and fill the first bucket exactly, so it
    // must come out flat at zero. The second holds only the 4.0 at frame 600, clamped to 1, and is
    // the one nonzero peak.
    const auto result = decodePeaksWithFfmpeg (file, 2, {});
    ASSERT_EQ (result.peaks.size(), 2u) << result.error;
    EXPECT_EQ (result.peaks[0].min, 0.0f);
    EXPECT_EQ (result.peaks[0].max, 0.0f);
    EXPECT_EQ (result.peaks[1].max, 1.0f);
    EXPECT_EQ (result.nonZeroPeaks, 1);
}

TEST (FfmpegFallbackDecoder, AacM4aDecodes)
{
    const auto file = qo::test::makeScratchFolder ("ffmpegaac").getChildFile ("tone.m4a");
    ASSERT_TRUE (qo::test::writeAacM4a (file, 2.0));

    const auto result = decodePeaksWithFfmpeg (file, 100, {});
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    // 96,000 is 2.0 x 48,000. The slack of 2048 is two AAC frames of 1024 samples, as the codec
    // works in whole frames. Either way there are over 180 raw buckets, enough to fill all 100
    // peaks.
    EXPECT_NEAR (static_cast<double> (result.framesDecoded), 96000.0, 2048.0);
    EXPECT_EQ (result.peaks.size(), 100u);
    EXPECT_GT (result.nonZeroPeaks, 90);

    for (const auto& peak : result.peaks)
    {
        EXPECT_GE (peak.min, -1.0f);
        EXPECT_LE (peak.max, 1.0f);
    }
}

TEST (FfmpegFallbackDecoder, CancellingReturnsCancelledWithoutPeaks)
{
    const auto file = qo::test::makeScratchFolder ("ffmpegcancel").getChildFile ("tone.m4a");
    ASSERT_TRUE (qo::test::writeAacM4a (file, 1.0));

    for (const int allowedChecks : {0, 5})
    {
        int checks = 0;
        // With 0 the first check already cancels. With 5 the callback says no five times and yes
        // on the sixth, so decoding has to ask at least six times, and must still report no
        // frames.
        const auto result = decodePeaksWithFfmpeg (file, 100, [&] { return checks++ >= allowedChecks; });
        EXPECT_EQ (result.error, "cancelled");
        EXPECT_TRUE (result.peaks.empty());
        EXPECT_EQ (result.framesDecoded, 0);
    }
}

TEST (FfmpegFallbackDecoder, RefusesWhatIsNotALocalAudioFile)
{
    const auto folder = qo::test::makeScratchFolder ("ffmpegrefuse");
    const auto text = folder.getChildFile ("words.m4a");
    text.replaceWithText ("no audio here");

    // A playlist that points at a real audio file must not be followed.
    qo::test::writeMonoFloatWav (folder.getChildFile ("target.wav"), 48000, [] (int) { return 0.5f; });
    const auto playlist = folder.getChildFile ("list.m3u8");
    playlist.replaceWithText ("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\ntarget.wav\n#EXT-X-ENDLIST\n");

    const auto concat = folder.getChildFile ("list.ffconcat");
    concat.replaceWithText ("ffconcat version 1.0\nfile target.wav\n");

    // The playlist and the concat script both name target.wav, which is loud and readable, so
    // following either would produce peaks and fail here. The folder and the absent file cover
    // paths that are no file at all.
    for (const auto& file : {text, playlist, concat, folder, folder.getChildFile ("absent.m4a")})
    {
        const auto result = decodePeaksWithFfmpeg (file, 100, {});
        EXPECT_TRUE (result.peaks.empty()) << file.getFileName();
        // Only the prefix is compared, because the rest of the message may differ from case to
        // case.
        EXPECT_TRUE (result.error.startsWith ("FFmpeg ")) << result.error;
        EXPECT_EQ (result.framesDecoded, 0);
    }
}

TEST (FfmpegFallbackDecoder, FileWithoutAudioStreamFails)
{
    const auto file = qo::test::makeScratchFolder ("ffmpegvideo").getChildFile ("picture.mp4");
    // The container is valid, so the failure has to come from the search for an audio stream and
    // not from opening the file.
    ASSERT_TRUE (qo::test::writeVideoOnlyMp4 (file));

    const auto result = decodePeaksWithFfmpeg (file, 100, {});
    EXPECT_EQ (result.error, "FFmpeg found no audio stream");
    EXPECT_TRUE (result.peaks.empty());
}

TEST (FfmpegAudioDecoder, DeliversInterleavedFloatBlocksOfTheFirstAudioStream)
{
    const std::vector<float> left (3000, 0.25f);
    const std::vector<float> right (3000, -0.5f);
    const auto file = qo::test::writeFloatWav (qo::test::makeScratchFolder ("decoder").getChildFile ("st.wav"),
                                               {left, right}, 44100.0);

    FfmpegAudioDecoder decoder;
    ASSERT_TRUE (decoder.open (file)) << decoder.getError();
    EXPECT_EQ (decoder.getNumChannels(), 2);
    EXPECT_EQ (decoder.getSampleRate(), 44100);

    FfmpegAudioDecoder::Block block;
    int frames = 0;

    // The loop stops on a failure as well as at the end, so the frame total and the empty error
    // below are needed to tell the two apart.
    while (decoder.readNextBlock (block) == FfmpegAudioDecoder::ReadResult::block)
    {
        ASSERT_EQ (block.numChannels, 2);
        EXPECT_EQ (block.sampleRate, 44100);

        // Each channel holds its own constant, so swapped or planar samples would show at once.
        for (int i = 0; i < block.numFrames; ++i)
        {
            EXPECT_EQ (block.samples[2 * i], 0.25f);
            EXPECT_EQ (block.samples[2 * i + 1], -0.5f);
        }

        frames += block.numFrames;
    }

    EXPECT_EQ (frames, 3000);
    EXPECT_TRUE (decoder.getError().isEmpty());
    // Reading again after the end must repeat the end result, not fail or start over.
    EXPECT_EQ (decoder.readNextBlock (block), FfmpegAudioDecoder::ReadResult::endOfStream);
}
