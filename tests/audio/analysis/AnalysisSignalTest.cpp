/*
 * Checks loadAnalysisSignal by writing WAV files into a scratch folder, loading them and comparing
 * samples, rates and lengths. Most signals are staircases, so a wrong sample shows which frame was
 * picked instead. The tests cover decimation, channel mixing, the time limit, error texts and
 * non-finite input.
 */
#include "audio/analysis/AnalysisSignal.h"

#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qo::audio;

namespace
{
juce::File scratch()
{
    // The static makes the folder on the first call, and every test shares it after that, so a
    // file name used twice overwrites the earlier file.
    static const auto folder = qo::test::makeScratchFolder ("analysis-signal");
    return folder;
}

// Sample i of the staircase is i / 1e6: each value names its frame.
std::vector<float> staircase (int frames, float scale = 1.0f)
{
    std::vector<float> samples (static_cast<std::size_t> (frames));

    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t> (i)] = scale * static_cast<float> (i) / 1.0e6f;

    return samples;
}
} // namespace

TEST (AnalysisSignal, MonoFileIsDecimatedFromItsFirstFrame)
{
    const auto file = qo::test::writeFloatWav (scratch().getChildFile ("mono.wav"), {staircase (100000)}, 44100.0);
    const auto signal = loadAnalysisSignal (file, nullptr, 0.0);

    ASSERT_TRUE (signal.error.isEmpty()) << signal.error;
    EXPECT_DOUBLE_EQ (signal.sampleRate, 11025.0);
    EXPECT_DOUBLE_EQ (signal.totalSeconds, 100000.0 / 44100.0);
    EXPECT_DOUBLE_EQ (signal.analyzedSeconds, signal.totalSeconds);
    ASSERT_EQ (signal.samples.size(), 25000u);

    for (std::size_t k = 0; k < signal.samples.size(); ++k)
        ASSERT_FLOAT_EQ (signal.samples[k], static_cast<float> (4 * k) / 1.0e6f) << k;

    // The peak comes from the kept samples: the last of them, index 24999, is frame 99996,
    // although the file goes on to frame 99999.
    EXPECT_FLOAT_EQ (signal.peak, 99996.0f / 1.0e6f);
}

TEST (AnalysisSignal, DecimationFollowsTheFileRate)
{
    struct Case
    {
        double fileRate;
        int decimation;
    };

    // The factors match the file rate divided by 11025, rounded to the nearest whole number and at
    // least 1: 96000 / 11025 is about 8.7, giving 9, and 48000 / 11025 is about 4.35, giving 4.
    const Case cases[] = {{8000.0, 1}, {22050.0, 2}, {44100.0, 4}, {48000.0, 4}, {96000.0, 9}};

    for (const auto& c : cases)
    {
        const auto file =
            qo::test::writeFloatWav (scratch().getChildFile ("rate.wav"), {staircase (20000)}, c.fileRate);
        const auto signal = loadAnalysisSignal (file, nullptr, -1.0);

        SCOPED_TRACE (c.fileRate);
        ASSERT_TRUE (signal.error.isEmpty());
        EXPECT_DOUBLE_EQ (signal.sampleRate, c.fileRate / c.decimation);
        // The division rounds up because frame 0 is kept, so an incomplete last group still yields
        // a sample: 20000 frames at a factor of 9 give 2223.
        EXPECT_EQ (signal.samples.size(), static_cast<std::size_t> ((20000 + c.decimation - 1) / c.decimation));
    }
}

// 32768 is not a multiple of 9: restarting the spacing at every read block
// slipped one sample per block, so the signal drifted against its own rate
// (a quarter of a second over 15 minutes of a 96 kHz file).
TEST (AnalysisSignal, SpacingStaysEvenAcrossReadBlocksAt96kHz)
{
    // Three full blocks and a partial one. The second block starts at frame 32768, but the next
    // multiple of 9 is 32769, so the first frame of that block must be skipped.
    const int frames = 3 * 32768 + 1000;
    const auto file = qo::test::writeFloatWav (scratch().getChildFile ("96k.wav"), {staircase (frames)}, 96000.0);
    const auto signal = loadAnalysisSignal (file, nullptr, 0.0);

    ASSERT_TRUE (signal.error.isEmpty());
    EXPECT_NEAR (signal.sampleRate, 10666.67, 0.01);
    ASSERT_EQ (signal.samples.size(), static_cast<std::size_t> ((frames + 8) / 9));

    for (std::size_t k = 0; k < signal.samples.size(); ++k)
        ASSERT_FLOAT_EQ (signal.samples[k], static_cast<float> (9 * k) / 1.0e6f) << k;
}

TEST (AnalysisSignal, FirstTwoChannelsAreMixed)
{
    const int frames = 4000;
    const auto left = staircase (frames);
    const auto right = staircase (frames, -0.5f);
    const std::vector<float> loud (static_cast<std::size_t> (frames), 0.9f);

    // At 11025 Hz nothing is decimated, so sample i is frame i and the mix can be checked
    // directly.
    const auto stereo = qo::test::writeFloatWav (scratch().getChildFile ("stereo.wav"), {left, right}, 11025.0);
    const auto sixChannels =
        qo::test::writeFloatWav (scratch().getChildFile ("six.wav"), {left, right, loud, loud, loud, loud}, 11025.0);

    for (const auto& file : {stereo, sixChannels})
    {
        const auto signal = loadAnalysisSignal (file, nullptr, 0.0);

        SCOPED_TRACE (file.getFileName());
        ASSERT_TRUE (signal.error.isEmpty());
        ASSERT_EQ (signal.samples.size(), static_cast<std::size_t> (frames));

        // The mix is the mean of the two channels: (x - 0.5x) / 2 = 0.25x. If the loud channels of
        // the six-channel file were included, the result would be far higher.
        for (int i = 0; i < frames; ++i)
            ASSERT_NEAR (signal.samples[static_cast<std::size_t> (i)], 0.25f * static_cast<float> (i) / 1.0e6f, 1e-9)
                << i;
    }
}

TEST (AnalysisSignal, TimeLimitReadsOnlyTheStart)
{
    // Ten minutes at 8 kHz, the lowest rate read (no decimation), keep the file small.
    const double rate = 8000.0;
    const auto file =
        qo::test::writeFloatWav (scratch().getChildFile ("ten-minutes.wav"),
                                 {std::vector<float> (static_cast<std::size_t> (600 * rate), 0.25f)}, rate);
    const auto signal = loadAnalysisSignal (file, nullptr, 180.0);

    ASSERT_TRUE (signal.error.isEmpty());
    // The limit shortens the analyzed time, while the total still reports the whole file.
    EXPECT_DOUBLE_EQ (signal.analyzedSeconds, 180.0);
    EXPECT_DOUBLE_EQ (signal.totalSeconds, 600.0);
    EXPECT_EQ (signal.samples.size(), static_cast<std::size_t> (180 * rate));

    // Zero, negative, infinite and NaN limits all mean that there is no limit.
    for (const double wholeFile :
         {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        SCOPED_TRACE (wholeFile);
        EXPECT_DOUBLE_EQ (loadAnalysisSignal (file, nullptr, wholeFile).analyzedSeconds, 600.0);
    }
}

TEST (AnalysisSignal, FailuresReportTheirText)
{
    const auto good = qo::test::writeFloatWav (scratch().getChildFile ("good.wav"), {staircase (5000)}, 11025.0);
    const auto notAudio = scratch().getChildFile ("text.wav");
    notAudio.replaceWithText ("not audio at all");
    const auto noFrames =
        qo::test::writeFloatWav (scratch().getChildFile ("empty.wav"), {std::vector<float>{}}, 11025.0);

    const std::atomic<bool> cancelled{true};
    // A flag that is present but false must not cancel, so the case using it has to get past that
    // check to its own error.
    const std::atomic<bool> running{false};

    struct Case
    {
        const char* name;
        juce::File file;
        const std::atomic<bool>* cancelFlag;
        double maxSeconds;
        const char* error;
    };

    // A limit of 1e-9 seconds at 11025 Hz is far less than one frame. That gives a different text
    // from a file that has no frames, which counts as unreadable.
    const Case cases[] = {
        {"cancelled before opening", good, &cancelled, 0.0, "Audio analysis was cancelled."},
        {"missing file", scratch().getChildFile ("missing.wav"), nullptr, 0.0, "Could not read sample for analysis."},
        {"not an audio file", notAudio, nullptr, 0.0, "Could not read sample for analysis."},
        {"no frames", noFrames, nullptr, 0.0, "Could not read sample for analysis."},
        {"limit shorter than one frame", good, &running, 1.0e-9, "Sample is empty."},
    };

    for (const auto& c : cases)
    {
        const auto signal = loadAnalysisSignal (c.file, c.cancelFlag, c.maxSeconds);

        SCOPED_TRACE (c.name);
        EXPECT_EQ (signal.error, juce::String (c.error));
        EXPECT_TRUE (signal.samples.empty());
        EXPECT_EQ (signal.peak, 0.0f);
    }

    // Even with this error, the rate and the total length are filled in from the file.
    const auto empty = loadAnalysisSignal (good, nullptr, 1.0e-9);
    EXPECT_DOUBLE_EQ (empty.sampleRate, 11025.0);
    EXPECT_DOUBLE_EQ (empty.totalSeconds, 5000.0 / 11025.0);
}

TEST (AnalysisSignal, NonFiniteSamplesBecomeSilence)
{
    std::vector<float> samples (3000, 0.5f);
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    samples[20] = std::numeric_limits<float>::infinity();
    const auto file = qo::test::writeFloatWav (scratch().getChildFile ("nan.wav"), {samples}, 11025.0);
    const auto signal = loadAnalysisSignal (file, nullptr, 0.0);

    ASSERT_TRUE (signal.error.isEmpty());
    ASSERT_EQ (signal.samples.size(), samples.size());
    EXPECT_EQ (signal.samples[10], 0.0f);
    EXPECT_EQ (signal.samples[20], 0.0f);
    // Bad samples have to be replaced before the peak is taken, or the infinity would become the
    // peak.
    EXPECT_FLOAT_EQ (signal.peak, 0.5f);
}
