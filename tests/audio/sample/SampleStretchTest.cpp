/*
 * Renders stretched and bent copies of generated 44.1 kHz files and checks their length, content,
 * pitch, channel count and failure messages. A stretch brings a region to a target number of
 * frames; a bend does this only to the head, from start to point, and appends the tail, from point
 * to end, unchanged. Successful renders are decoded again, so the file itself is checked and not
 * only the returned numbers, and the tests then delete it. Refused and cancelled renders must
 * leave the number of files in the private temporary folder as it was.
 */
#include "audio/sample/SampleStretch.h"
#include "audio/sample/OfflineSampleRoutines.h"
#include "tests/audio/sample/SampleRoutineTestAudio.h"
#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qo::audio;
using qo::test::decodeAudioFile;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sampleStretchSourceRate = 44100.0;

// Each channel is shifted by 0.5 radians against the one before, so the channels differ from each
// other. The level of 0.5 leaves headroom below full scale.
std::vector<std::vector<float>> sineChannels (int channels, int frames, double frequency)
{
    std::vector<std::vector<float>> data ((size_t)channels, std::vector<float> ((size_t)frames));

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            data[(size_t)c][(size_t)i] =
                0.5f * (float)std::sin (2.0 * pi * frequency * i / sampleStretchSourceRate + 0.5 * c);

    return data;
}

// The folder name keeps the sources of different tests apart, as the file itself is called
// source.wav in each of them.
juce::File writeSource (const juce::String& folderName, const std::vector<std::vector<float>>& channels)
{
    const auto folder = qo::test::makeScratchFolder (folderName);
    return qo::test::writeFloatWav (folder.getChildFile ("source.wav"), channels, sampleStretchSourceRate);
}

// Compares the returned numbers and the decoded file with the same expected values, so a header
// that disagrees with the result is noticed. A failing ASSERT ends only this helper; the calling
// test carries on after it.
void sampleStretchExpectFloatWav (const SampleRenderResult& result, int channels, std::int64_t frames)
{
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_TRUE (result.message.isEmpty());
    EXPECT_EQ (result.sampleRate, sampleStretchSourceRate);
    EXPECT_EQ (result.numChannels, channels);
    EXPECT_EQ (result.numSamples, frames);

    const auto decoded = decodeAudioFile (result.outputFile);
    ASSERT_TRUE (decoded.readable);
    EXPECT_EQ (decoded.bitsPerSample, 32);
    EXPECT_TRUE (decoded.floatingPoint);
    EXPECT_EQ (decoded.sampleRate, sampleStretchSourceRate);
    EXPECT_EQ ((int)decoded.channels.size(), channels);
    EXPECT_EQ ((std::int64_t)decoded.frames(), frames);
}

// Besides the exact message, a failure must carry a default File and no samples, so that nobody
// can pick up a path to a file that was not kept.
void sampleStretchExpectFailure (const SampleRenderResult& result, const juce::String& message)
{
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, message);
    EXPECT_EQ (result.outputFile, juce::File());
    EXPECT_EQ (result.numSamples, 0);
}

// Frequency of the strongest Hann-windowed component between low and high Hz, in 0.1 Hz steps.
double peakFrequency (const std::vector<float>& samples, size_t start, size_t count, double low, double high)
{
    // A start value below any possible power lets the first frequency win, so silence yields the
    // low limit.
    double best = low, bestPower = -1.0;

    for (double frequency = low; frequency <= high; frequency += 0.1)
    {
        double re = 0.0, im = 0.0;

        for (size_t i = 0; i < count; ++i)
        {
            // The Hann weight fades both ends of the excerpt to zero, which keeps a cut through
            // the middle of a cycle from smearing energy over neighbouring frequencies.
            const double weight = (0.5 - 0.5 * std::cos (2.0 * pi * (double)i / (double)count)) * samples[start + i];
            // Correlating with both cosine and sine and adding the squares makes the power
            // independent of the phase at which the excerpt begins.
            re += weight * std::cos (2.0 * pi * frequency * (double)i / sampleStretchSourceRate);
            im += weight * std::sin (2.0 * pi * frequency * (double)i / sampleStretchSourceRate);
        }

        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            best = frequency;
        }
    }

    return best;
}
} // namespace

TEST (SampleStretch, OutputHasExactlyTheTargetLength)
{
    const auto source = writeSource ("stretch-length", sineChannels (2, 44100, 330.0));

    struct Case
    {
        std::int64_t start, end, target, expectedFrames;
    };

    // The target is the final length whatever happens to the region. In the third case the end
    // drops to 44100, leaving 40000 frames, and the output still has the 60000 asked for; the
    // fourth turns the 20000 frames from 0 on into 30000.
    const Case cases[] = {
        {0, 44100, 66150, 66150},     // x 1.5
        {1000, 31000, 24001, 24001},  // shrink, odd length
        {4100, 999999, 60000, 60000}, // end limited to the file
        {-500, 20000, 30000, 30000},  // start clamped to 0
    };

    for (const auto& c : cases)
    {
        const auto result = writeStretchedSample (source, c.start, c.end, c.target);
        sampleStretchExpectFloatWav (result, 2, c.expectedFrames);
        result.outputFile.deleteFile();
    }
}

TEST (SampleStretch, TargetEqualToTheRegionIsBitIdenticalToTruncation)
{
    // Each frame of the staircase has its own value, so a shift by one frame would show. The
    // values run up to 5000, far beyond full scale, so clipping would show as well.
    const auto source = writeSource ("stretch-copy", qo::test::staircase (5000, 2));

    struct Case
    {
        std::int64_t start, end, target;
    };

    // The one-frame cases: an empty region and a target below 1 both mean one frame.
    const Case cases[] = {{100, 4100, 4000}, {0, 5000, 5000}, {42, 42, 1}, {42, 43, 0}};

    for (const auto& c : cases)
    {
        const auto stretched = writeStretchedSample (source, c.start, c.end, c.target);
        const auto truncated = writeTruncatedSample (source, c.start, c.end, false);
        ASSERT_TRUE (stretched.ok) << stretched.message;
        ASSERT_TRUE (truncated.ok) << truncated.message;
        EXPECT_EQ (stretched.numSamples, truncated.numSamples);
        // Vector comparison uses exact float equality, without any tolerance.
        EXPECT_EQ (decodeAudioFile (stretched.outputFile).channels, decodeAudioFile (truncated.outputFile).channels);
        stretched.outputFile.deleteFile();
        truncated.outputFile.deleteFile();
    }
}

TEST (SampleStretch, StretchedSineKeepsItsPitch)
{
    const auto source = writeSource ("stretch-pitch", sineChannels (1, 88200, 440.0));
    // Two seconds become three. Merely playing the sine slower would lower it to 440 / 1.5 = 293.3
    // Hz, outside the range searched below.
    const auto result = writeStretchedSample (source, 0, 88200, 132300);
    sampleStretchExpectFloatWav (result, 1, 132300);

    const auto decoded = decodeAudioFile (result.outputFile);
    const size_t count = 22050;
    // The half second of 22050 frames is taken from the middle, starting at (132300 - 22050) / 2 =
    // 55125, away from both ends of the stretch. The tolerance of 4.4 Hz is one percent.
    EXPECT_NEAR (peakFrequency (decoded.channels[0], (decoded.frames() - count) / 2, count, 420.0, 460.0), 440.0, 4.4);
    result.outputFile.deleteFile();
}

TEST (SampleStretch, RefusalsLeaveNoFileBehind)
{
    const auto source = writeSource ("stretch-refusals", sineChannels (1, 44100, 220.0));
    const auto missing = source.getSiblingFile ("missing.wav");
    // Taken before the first attempt, since the folder may already hold files from elsewhere; only
    // the difference matters.
    const int filesBefore = qo::test::countTemporarySampleFiles();

    struct Case
    {
        juce::File file;
        std::int64_t start, end, target;
        const char* message;
    };

    // The limit applies to the target as well as to the source: a full second shrunk to one frame
    // is refused with the same message as a source of 0.1 s.
    const Case cases[] = {
        {missing, 0, 100, 200, "Source sample could not be read."},
        {source, 0, 2600, 5200, "Source sample is too short for high-quality stretch."}, // below the input delay
        {source, 0, 4410, 4500, "Source sample is too short for high-quality stretch."}, // 0.1 s
        {source, 0, 44100, 0, "Source sample is too short for high-quality stretch."},   // target 0 counts as 1
        {source, 0, 44100, 600000000, "Source sample is too large to process."},         // past the memory budget
    };

    for (const auto& c : cases)
        sampleStretchExpectFailure (writeStretchedSample (c.file, c.start, c.end, c.target), c.message);

    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
}

TEST (SampleStretch, AnExitSignalStopsStretchAndBendWithoutAFile)
{
    // Thirty seconds of sine: without the signal this is about a thousand hops of work.
    const auto source = writeSource ("stretch-cancel", sineChannels (2, 30 * 44100, 220.0));
    const int filesBefore = qo::test::countTemporarySampleFiles();

    for (const bool bend : {false, true})
    {
        // The signal turns true at its third reading: the routine must stop right there.
        int readings = 0;
        // The signal stays true once it has turned, so a further reading cannot revoke it. The
        // counter is captured by reference and is read again after the call.
        const auto cancel = [&readings] { return ++readings >= 3; };

        // Both calls double the length of what they stretch: the bend takes a 20-second head to 40
        // seconds, the plain stretch 30 seconds to 60.
        const auto result = bend ? writeBentSample (source, 0, 20 * 44100, 30 * 44100, 40 * 44100, cancel)
                                 : writeStretchedSample (source, 0, 30 * 44100, 60 * 44100, cancel);
        sampleStretchExpectFailure (result, "The sample operation was cancelled.");
        // The bound allows one further reading after the third and no more, so work that went on
        // hop by hop would exceed it.
        EXPECT_LE (readings, 4) << bend;
    }

    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
}

TEST (SampleStretch, KeepsAtMostEightChannels)
{
    const auto source = writeSource ("stretch-ten-channels", sineChannels (10, 20000, 500.0));
    const auto result = writeStretchedSample (source, 0, 20000, 25000);
    sampleStretchExpectFloatWav (result, 8, 25000);
    result.outputFile.deleteFile();
}

TEST (SampleBend, LengthIsHeadPlusTailAndTheTailIsUntouched)
{
    const auto sourceData = qo::test::staircase (30000, 2);
    const auto source = writeSource ("bend-length", sourceData);

    struct Case
    {
        std::int64_t start, point, end, head;
    };

    // The expected length is head plus tail: with point 15000 and end 28000 the tail is 13000, so
    // a head of 18000 gives 31000 frames. In the last case the end drops to 30000, the tail is
    // 10000 and the total 35000.
    const Case cases[] = {
        {1000, 15000, 28000, 18000}, // head stretched
        {1000, 15000, 28000, 9000},  // head shrunk
        {1000, 15000, 28000, 14000}, // head unchanged: the region as it was
        {1000, 15000, 28000, 0},     // head removed: only the tail
        {0, 20000, 90000, 25000},    // end limited to the file
    };

    for (const auto& c : cases)
    {
        const auto result = writeBentSample (source, c.start, c.point, c.end, c.head);
        const auto end = std::min<std::int64_t> (c.end, 30000);
        const auto tail = end - c.point;
        sampleStretchExpectFloatWav (result, 2, c.head + tail);

        const auto decoded = decodeAudioFile (result.outputFile);

        for (size_t channel = 0; channel < 2; ++channel)
        {
            const auto& output = decoded.channels[channel];
            const auto& input = sourceData[channel];
            // Comparing from the back finds the tail whatever the length of the head, and the
            // staircase values make the match exact.
            ASSERT_TRUE (std::equal (output.end() - tail, output.end(), input.begin() + c.point)) << c.head;

            // A head that keeps its length is copied, so it too must match the source sample for
            // sample.
            if (c.head == c.point - c.start)
            {
                EXPECT_TRUE (std::equal (output.begin(), output.begin() + c.head, input.begin() + c.start));
            }
        }

        result.outputFile.deleteFile();
    }
}

TEST (SampleBend, RefusesEmptySourceOrResultWithoutLeavingFiles)
{
    const auto source = writeSource ("bend-refusals", sineChannels (1, 20000, 220.0));
    const int filesBefore = qo::test::countTemporarySampleFiles();

    struct Case
    {
        std::int64_t start, point, end, head;
        const char* message;
    };

    // An empty result needs both parts to be empty: no head and point equal to end. With a head of
    // 5000 asked for but no frames between start and point, there is nothing to stretch. The last
    // case would have to turn 2000 frames into 2500.
    const Case cases[] = {
        {1000, 20000, 20000, 0, "Bend result is empty."},
        {1000, 1000, 20000, 5000, "Bend source region is empty."},
        {1000, 500, 20000, 5000, "Bend source region is empty."},                          // point clamped to start
        {1000, 3000, 20000, 2500, "Source sample is too short for high-quality stretch."}, // the head's stretch fails
    };

    for (const auto& c : cases)
        sampleStretchExpectFailure (writeBentSample (source, c.start, c.point, c.end, c.head), c.message);

    // The head of 10 frames would be too short to stretch as well, but the unreadable file is what
    // gets reported.
    sampleStretchExpectFailure (writeBentSample (source.getSiblingFile ("missing.wav"), 0, 10, 20, 5),
                                "Source sample could not be read.");
    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
}

TEST (SampleBend, StretchedHeadOfATenChannelSourceKeepsEightChannels)
{
    const auto source = writeSource ("bend-ten-channels", sineChannels (10, 30000, 500.0));
    // Head and tail share one file, so the copied tail has to be cut to the same eight channels as
    // the stretched head. 20000 frames of head and 15000 of tail make 35000.
    const auto result = writeBentSample (source, 0, 15000, 30000, 20000);
    sampleStretchExpectFloatWav (result, 8, 35000);
    result.outputFile.deleteFile();
}
