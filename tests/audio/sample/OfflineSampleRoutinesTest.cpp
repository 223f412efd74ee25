/*
 * Checks the routines that keep, cut out or extract a region of an audio file and write it as a
 * new float WAV. Most tests build a staircase source in which frame n holds n + 1 on channel 0 and
 * -(n + 1) on channel 1, so a decoded sample tells which source frame and channel it came from.
 * Successful renders are checked for format and length by a shared helper, then decoded and
 * compared with the expected frames. Refused calls go through a second helper, and several tests
 * also compare the number of temporary files before and after, so that a refusal which leaves
 * output behind is caught.
 */
#include "audio/sample/OfflineSampleRoutines.h"
#include "tests/audio/sample/SampleRoutineTestAudio.h"
#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qo::audio;
using qo::test::decodeAudioFile;

namespace
{
constexpr double sourceRate = 44100.0;

// The data is stored as float, so whole-number steps far above 1.0 survive unscaled. Every step
// used here is below 2^24, where a float holds integers exactly, which is why the tests can
// compare with == instead of a tolerance.
juce::File writeStaircase (const juce::String& folderName, int frames, int channels)
{
    const auto folder = qo::test::makeScratchFolder (folderName);
    return qo::test::writeFloatWav (folder.getChildFile ("staircase.wav"), qo::test::staircase (frames, channels),
                                    sourceRate);
}

// Checks the fields of the result first and then the decoded file, so a result that merely claims
// the right format does not pass. A failed ASSERT leaves this helper but not the calling test, so
// callers that index into the samples must check the frame count again themselves.
void expectFloatWav (const SampleRenderResult& result, int channels, std::int64_t frames)
{
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_TRUE (result.message.isEmpty());
    EXPECT_TRUE (result.outputFile.existsAsFile());
    EXPECT_EQ (result.sampleRate, sourceRate);
    EXPECT_EQ (result.numChannels, channels);
    EXPECT_EQ (result.numSamples, frames);
    // The cast makes this a floating-point division; 500 frames give 500 / 44100, about 0.0113 s.
    EXPECT_DOUBLE_EQ (result.durationSeconds, (double)frames / sourceRate);

    const auto decoded = decodeAudioFile (result.outputFile);
    ASSERT_TRUE (decoded.readable);
    EXPECT_EQ (decoded.bitsPerSample, 32);
    EXPECT_TRUE (decoded.floatingPoint);
    EXPECT_EQ (decoded.sampleRate, sourceRate);
    EXPECT_EQ ((int)decoded.channels.size(), channels);
    EXPECT_EQ ((std::int64_t)decoded.frames(), frames);
}

// A refusal has to carry its exact message and leave the file, frame count, channel count and rate
// at their empty values, so a caller cannot mistake a half-filled result for a render.
void expectFailure (const SampleRenderResult& result, const juce::String& message)
{
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, message);
    EXPECT_EQ (result.outputFile, juce::File());
    EXPECT_EQ (result.numSamples, 0);
    EXPECT_EQ (result.numChannels, 0);
    EXPECT_EQ (result.sampleRate, 0.0);
}
} // namespace

// The end is exclusive: region 100..600 yields 500 frames, source frames 100 to 599, with values
// 101 to 600 on the left channel. An empty or inverted region is not an error here, unlike in the
// remove routine; it yields the single frame at the clamped start.
TEST (OfflineSampleRoutines, TruncateClampsEveryRegionToAtLeastOneSampleInsideTheFile)
{
    constexpr int length = 1000;
    const auto source = writeStaircase ("truncate-clamp", length, 2);

    struct Case
    {
        // The region may lie outside the file or run backwards, hence the signed 64-bit type.
        std::int64_t start, end;
        int expectedFirstIndex, expectedFrames;
    };

    const Case cases[] = {
        {100, 600, 100, 500},        // plain region
        {-50, 10, 0, 10},            // start before the file
        {300, 300, 300, 1},          // end at start: one sample
        {300, 120, 300, 1},          // end before start: one sample at start
        {5000, 6000, length - 1, 1}, // start past the end: the last sample
        {990, 123456, 990, 10},      // end past the end
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "region " << c.start << ".." << c.end);
        const auto result = writeTruncatedSample (source, c.start, c.end, false);
        expectFloatWav (result, 2, c.expectedFrames);

        const auto decoded = decodeAudioFile (result.outputFile);
        // Stops the test before the loop below can read past the end of a file that came out too
        // short.
        ASSERT_EQ ((int)decoded.frames(), c.expectedFrames);

        for (int i = 0; i < c.expectedFrames; ++i)
        {
            ASSERT_EQ (decoded.channels[0][(std::size_t)i], (float)(c.expectedFirstIndex + i + 1));
            // The right channel has the opposite sign, so swapped or duplicated channels fail even
            // when the frame positions are right.
            ASSERT_EQ (decoded.channels[1][(std::size_t)i], -(float)(c.expectedFirstIndex + i + 1));
        }

        result.outputFile.deleteFile();
    }
}

// Reversing has to turn round the order of the blocks as well as the frames within each one. A
// slip at a seam would shift or repeat frames around multiples of 32768, which a short file could
// not show; the partial block here holds 80001 - 65536 = 14465 frames.
TEST (OfflineSampleRoutines, ReversedTruncationIsTheExactReversalAcrossBlockSeams)
{
    // 80,001 frames: two full 32768-frame blocks and a partial one.
    const auto source = writeStaircase ("truncate-reverse", 100000, 2);
    const auto forward = writeTruncatedSample (source, 7000, 87001, false);
    const auto reversed = writeTruncatedSample (source, 7000, 87001, true);
    expectFloatWav (forward, 2, 80001);
    expectFloatWav (reversed, 2, 80001);

    const auto forwardAudio = decodeAudioFile (forward.outputFile);
    const auto reversedAudio = decodeAudioFile (reversed.outputFile);

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        // A copy, because it is reversed in place while the forward audio stays as decoded.
        auto expected = forwardAudio.channels[channel];
        std::reverse (expected.begin(), expected.end());
        EXPECT_EQ (reversedAudio.channels[channel], expected);
    }

    // Ties the result to the source itself: the comparison above would also pass if both renders
    // were off by the same amount. Frame 87000, the last one in the region, holds 87001, and frame
    // 7000 holds 7001.
    EXPECT_EQ (reversedAudio.channels[0].front(), 87001.0f);
    EXPECT_EQ (reversedAudio.channels[0].back(), 7001.0f);

    forward.outputFile.deleteFile();
    reversed.outputFile.deleteFile();
}

// The limit counts from what is heard first, so with reverse set it must be applied to the end of
// the region and not to its start.
TEST (OfflineSampleRoutines, TruncateKeepsAtMostTheFirstPlayedSeconds)
{
    // 1000 frames at 44.1 kHz; a limit of 300.5 / 44100 s keeps 300 frames of the region
    // [100, 900): its head forwards, its tail (played first) when reversed.
    const auto source = writeStaircase ("truncate-limit", 1000, 1);

    struct Case
    {
        bool reverse;
        // Zero means no limit, so it cannot be used to ask for an empty result.
        double maxSeconds;
        int frames, firstValue, lastValue;
    };

    // The half frame in 300.5 keeps the expected count clear of rounding: a limit of exactly 300
    // frames could come out just below 300 after dividing and multiplying by the rate. Reversed,
    // the kept frames are 899 down to 600, with values 900 to 601. The limit of 1e-9 s is far less
    // than one frame and is raised to one.
    const Case cases[] = {
        {false, 300.5 / sourceRate, 300, 101, 400},
        {true, 300.5 / sourceRate, 300, 900, 601},
        {false, 2.0, 800, 101, 900}, // a limit past the region changes nothing
        {false, 0.0, 800, 101, 900}, // no limit
        {true, 1e-9, 1, 900, 900},   // at least one frame
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "reverse " << c.reverse << ", " << c.maxSeconds << " s");
        const auto result = writeTruncatedSample (source, 100, 900, c.reverse, c.maxSeconds);
        expectFloatWav (result, 1, c.frames);

        const auto decoded = decodeAudioFile (result.outputFile);
        ASSERT_EQ ((int)decoded.frames(), c.frames);
        EXPECT_EQ (decoded.channels[0].front(), (float)c.firstValue);
        EXPECT_EQ (decoded.channels[0].back(), (float)c.lastValue);
        result.outputFile.deleteFile();
    }
}

// Uses 40000 frames so that the reversal also crosses a 32768-frame block seam with a source that
// needs conversion from integer to float.
TEST (OfflineSampleRoutines, IntegerSourceBecomesFloatAndReversesBitExactly)
{
    constexpr int frames = 40000;
    std::vector<std::uint8_t> data;

    for (int i = 0; i < frames; ++i)
    {
        // Since 37 is odd and there are fewer than 65536 frames, no value occurs twice, so any
        // misplaced frame shows up. Frame 0 gives -32768 and frame 1 gives -32731.
        const auto value = (std::int16_t) ((i * 37) % 65536 - 32768);
        // WAV stores 16-bit samples low byte first. For -32768, which is 0x8000, the bytes are
        // 0x00 and then 0x80.
        data.push_back ((std::uint8_t) (value & 0xff));
        data.push_back ((std::uint8_t) ((value >> 8) & 0xff));
    }

    const auto folder = qo::test::makeScratchFolder ("truncate-int16");
    const auto source = qo::test::writeRawPcmWav (folder.getChildFile ("pcm16.wav"), 16, 1, 44100, data);

    const auto forward = writeTruncatedSample (source, 0, frames, false);
    const auto reversed = writeTruncatedSample (source, 0, frames, true);
    expectFloatWav (forward, 1, frames);
    expectFloatWav (reversed, 1, frames);

    auto expected = decodeAudioFile (forward.outputFile).channels[0];
    std::reverse (expected.begin(), expected.end());
    EXPECT_EQ (decodeAudioFile (reversed.outputFile).channels[0], expected);
    // Compares with the decoded source, not just with the other render. A 16-bit sample fits
    // exactly into a float, so the conversion has no excuse for a rounding difference.
    EXPECT_EQ (decodeAudioFile (forward.outputFile).channels, decodeAudioFile (source).channels);

    forward.outputFile.deleteFile();
    reversed.outputFile.deleteFile();
}

// Reads the right channel in both directions over 68000 frames, which is two full blocks and 2464
// frames more, and the left channel for an inverted region.
TEST (OfflineSampleRoutines, MonoChannelTakesOneChannelForwardsOrReversed)
{
    const auto source = writeStaircase ("mono-channel", 70000, 2);

    const auto right = writeMonoChannelSample (source, 1, 1000, 69000, false);
    const auto rightReversed = writeMonoChannelSample (source, 1, 1000, 69000, true);
    // The end lies before the start, so one frame remains, at index 500, with value 501.
    const auto leftOneSample = writeMonoChannelSample (source, 0, 500, 400, false);
    expectFloatWav (right, 1, 68000);
    expectFloatWav (rightReversed, 1, 68000);
    expectFloatWav (leftOneSample, 1, 1);

    const auto forward = decodeAudioFile (right.outputFile).channels[0];
    const auto backward = decodeAudioFile (rightReversed.outputFile).channels[0];

    for (std::size_t i = 0; i < forward.size(); ++i)
    {
        // The cast comes before the minus sign because i is unsigned; negating the integer sum
        // would wrap round to a huge value.
        ASSERT_EQ (forward[i], -(float)(1000 + i + 1));
        ASSERT_EQ (backward[i], forward[forward.size() - 1 - i]);
    }

    EXPECT_EQ (decodeAudioFile (leftOneSample.outputFile).channels[0][0], 501.0f);

    for (const auto* result : {&right, &rightReversed, &leftOneSample})
        result->outputFile.deleteFile();
}

// Extraction needs at least two channels, so a mono file is refused even for channel 0, which it
// does have. Channel indexes start at 0, so 2 is the first invalid one for a stereo source.
TEST (OfflineSampleRoutines, MonoChannelRefusesMonoSourcesAndMissingChannels)
{
    const auto mono = writeStaircase ("mono-refusals", 100, 1);
    const auto stereo = writeStaircase ("mono-refusals-stereo", 100, 2);
    // Taken after the sources are written, so that only the calls under test can change the count.
    const auto filesBefore = qo::test::countTemporarySampleFiles();

    expectFailure (writeMonoChannelSample (mono, 0, 0, 100, false), "Source sample is not stereo.");
    // An absent file is reported as not stereo, the same message as for a mono file, and not as
    // unreadable.
    expectFailure (writeMonoChannelSample (mono.getSiblingFile ("absent.wav"), 0, 0, 100, false),
                   "Source sample is not stereo.");
    expectFailure (writeMonoChannelSample (stereo, 2, 0, 100, false), "Selected source channel is not available.");
    expectFailure (writeMonoChannelSample (stereo, -1, 0, 100, true), "Selected source channel is not available.");

    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
}

// The frames before and after the region are joined without a gap. Removing 400..600 from 1000
// frames leaves 800, with values 1 to 400 followed directly by 601 to 1000.
TEST (OfflineSampleRoutines, RemoveCutsTheClampedRegionOut)
{
    constexpr int length = 1000;
    const auto source = writeStaircase ("remove", length, 2);

    struct Case
    {
        std::int64_t start, end;
        std::vector<std::pair<int, int>> keptRanges; // [first, last) of the source, in order
    };

    const std::vector<Case> cases = {
        {0, 250, {{250, length}}},             // only the tail is written
        {400, 600, {{0, 400}, {600, length}}}, // head and tail
        {900, 5000, {{0, 900}}},               // end clamped to the length
        {-10, 1, {{1, length}}},               // start clamped to 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "region " << c.start << ".." << c.end);
        std::vector<float> expected;

        // Builds the expected left channel from the kept ranges, whose total length is also the
        // expected frame count.
        for (const auto& [first, last] : c.keptRanges)
            for (int i = first; i < last; ++i)
                expected.push_back ((float)(i + 1));

        const auto result = writeRemovedSample (source, c.start, c.end);
        expectFloatWav (result, 2, (std::int64_t)expected.size());
        EXPECT_EQ (decodeAudioFile (result.outputFile).channels[0], expected);
        result.outputFile.deleteFile();
    }
}

// Clamping comes before both checks: -5..99999 becomes the whole file and leaves an empty result,
// while 2000..3000 lies past the end and leaves an empty region. The two cases have separate
// messages.
TEST (OfflineSampleRoutines, RemoveRefusesEmptyRegionsAndEmptyResults)
{
    const auto source = writeStaircase ("remove-refusals", 1000, 1);
    const auto filesBefore = qo::test::countTemporarySampleFiles();

    expectFailure (writeRemovedSample (source, 0, 1000), "Remove result is empty.");
    expectFailure (writeRemovedSample (source, -5, 99999), "Remove result is empty.");
    expectFailure (writeRemovedSample (source, 300, 300), "Remove region is empty.");
    expectFailure (writeRemovedSample (source, 300, 100), "Remove region is empty.");
    expectFailure (writeRemovedSample (source, 2000, 3000), "Remove region is empty.");

    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
}

// Covers four kinds of bad source: a text file with a WAV name, a path that does not exist, a file
// written without any frames, and a folder.
TEST (OfflineSampleRoutines, UnreadableSourcesLeaveNoFileBehind)
{
    const auto folder = qo::test::makeScratchFolder ("unreadable");
    const auto notAudio = folder.getChildFile ("not-audio.wav");
    notAudio.replaceWithText ("plain text, not a WAV file");
    const auto missing = folder.getChildFile ("missing.wav");
    const auto empty = qo::test::writeFloatWav (folder.getChildFile ("empty.wav"), {{}}, sourceRate);
    const auto filesBefore = qo::test::countTemporarySampleFiles();

    for (const auto& file : {notAudio, missing, empty, folder})
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        expectFailure (writeTruncatedSample (file, 0, 10, false), "Source sample could not be read.");
        expectFailure (writeTruncatedSample (file, 0, 10, true), "Source sample could not be read.");
        expectFailure (writeRemovedSample (file, 0, 5), "Source sample could not be read.");
        // The mono routine words this failure differently from the other two, which callers that
        // show or match the message must expect.
        expectFailure (writeMonoChannelSample (file, 0, 0, 10, false), "Source sample is not stereo.");
    }

    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
    // Cleaning up after a failure must not delete the source.
    EXPECT_TRUE (notAudio.existsAsFile());
}

// Compares the raw bytes of the source, so a rewritten header would be noticed as well as altered
// samples. All three renders finish before the loop body first runs.
TEST (OfflineSampleRoutines, SourceIsNeverChanged)
{
    const auto source = writeStaircase ("source-untouched", 5000, 2);
    const auto before = qo::test::readBytes (source);

    for (const auto& result :
         {writeTruncatedSample (source, 10, 4000, true), writeMonoChannelSample (source, 1, 0, 5000, true),
          writeRemovedSample (source, 100, 200)})
    {
        EXPECT_TRUE (result.ok) << result.message;
        EXPECT_NE (result.outputFile, source);
        result.outputFile.deleteFile();
    }

    EXPECT_EQ (qo::test::readBytes (source), before);
}

// The limit itself is allowed and one channel more is refused. The mono routine gives the size
// message too, although it would write only one channel.
TEST (OfflineSampleRoutines, SourcesWithTooManyChannelsAreRefused)
{
    const auto source = writeStaircase ("too-many-channels", 16, maxSampleRoutineChannels + 1);
    // Shows that the decoder really sees the extra channel, so the refusals below are due to the
    // limit and not to a badly written source.
    ASSERT_EQ ((int)decodeAudioFile (source).channels.size(), maxSampleRoutineChannels + 1);

    expectFailure (writeTruncatedSample (source, 0, 16, false), "Source sample is too large to process.");
    expectFailure (writeRemovedSample (source, 0, 4), "Source sample is too large to process.");
    expectFailure (writeMonoChannelSample (source, 0, 0, 16, false), "Source sample is too large to process.");
}
