/*
 * Checks the ring modulator, stereo spin and phaser units through one shared runner. The runner
 * builds its input sample by sample from a function, hands it to the unit in sub-blocks of 128
 * unless told otherwise, and collects what the unit leaves in the same buffer, so a test states
 * just its signal and its expectation. Unit state carries over between sub-blocks, and the test
 * that runs one unit twice resets it in between.
 */
#include "audio/live/LiveEffectModulationUnits.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace qo::audio::live;

namespace
{
// Gives a ramp whose start and end values match, so both parameters hold still during a sub-block.
LiveEffectParameterRamp liveEffectModulationUnitsSteady (float a, float b, int numSamples)
{
    return {a, a, b, b, numSamples};
}

/** Runs a stereo signal through `process` in sub-blocks; returns both channels. */
std::vector<std::vector<float>>
liveEffectModulationUnitsRun (const std::function<void (juce::AudioBuffer<float>&, int)>& process,
                              const std::function<float (int channel, int n)>& signal, int length,
                              int bufferChannels = 2, int block = 128)
{
    std::vector<std::vector<float>> output (static_cast<std::size_t> (bufferChannels),
                                            std::vector<float> (static_cast<std::size_t> (length)));
    // All storage exists before the thread is marked as rendering below; the loop then reuses this
    // one buffer.
    juce::AudioBuffer<float> wet (bufferChannels, block);

    qo::test::ScopedRealtimeThread rendering;

    for (int start = 0; start < length; start += block)
    {
        // The last piece may be shorter: 4410 samples make 34 full sub-blocks and one of 58.
        const int count = std::min (block, length - start);
        for (int c = 0; c < bufferChannels; ++c)
            for (int n = 0; n < count; ++n)
                wet.setSample (c, n, signal (c, start + n));

        process (wet, count);

        for (int c = 0; c < bufferChannels; ++c)
            for (int n = 0; n < count; ++n)
                output[static_cast<std::size_t> (c)][static_cast<std::size_t> (start + n)] = wet.getSample (c, n);
    }

    return output;
}

// Stays within 0.8 in size; the channel number shifts the phase of the first sine by one radian,
// so left and right differ.
float testSignal (int channel, int n)
{
    return 0.6f * std::sin (0.031f * n + channel) + 0.2f * std::sin (0.0017f * n);
}

std::vector<float> expectedSignal (int channel, int length)
{
    std::vector<float> values;
    for (int n = 0; n < length; ++n)
        values.push_back (testSignal (channel, n));
    return values;
}
} // namespace

TEST (LiveEffectModulationUnits, RingModWithNoMixPassesTheSignalUnchanged)
{
    RingModUnit unit;
    unit.prepare (44100.0);
    const auto output = liveEffectModulationUnitsRun (
        [&] (auto& wet, int n) { unit.process (wet, n, 2, liveEffectModulationUnitsSteady (0.8f, 0.0f, n)); },
        testSignal, 4410);

    // Whole vectors are compared exactly, so with no mix the samples must come back unaltered, not
    // merely close.
    EXPECT_EQ (output[0], expectedSignal (0, 4410));
    EXPECT_EQ (output[1], expectedSignal (1, 4410));
}

TEST (LiveEffectModulationUnits, RingModCarrierRunsAtItsFrequency)
{
    // A = 1: 0.25 x 16800 = 4200 Hz; on a constant input at full mix the output is the
    // carrier itself, crossing zero twice per cycle.
    struct Case
    {
        float a;
        double frequency;
    };

    // The frequency is 0.25 x 16800^A, so A = 0.5 gives about 32.4 Hz.
    const Case cases[] = {{1.0f, 4200.0}, {0.5f, 0.25 * std::sqrt (16800.0)}};

    for (const auto& testCase : cases)
    {
        RingModUnit unit;
        unit.prepare (48000.0);
        const auto output = liveEffectModulationUnitsRun (
            [&] (auto& wet, int n) { unit.process (wet, n, 2, liveEffectModulationUnitsSteady (testCase.a, 1.0f, n)); },
            [] (int, int) { return 1.0f; }, 48000 * 2);

        // Counts sign changes over the second second alone: about 8400 for 4200 Hz and 65 for 32.4
        // Hz, with 3 either way for where the count begins and ends.
        int crossings = 0;
        for (std::size_t n = 48001; n < output[0].size(); ++n)
            crossings += (output[0][n - 1] < 0.0f) != (output[0][n] < 0.0f) ? 1 : 0;

        EXPECT_NEAR (crossings, 2.0 * testCase.frequency, 3.0) << testCase.a;
    }
}

TEST (LiveEffectModulationUnits, StereoSpinLeavesFewerThanTwoChannelsUnchanged)
{
    struct Case
    {
        const char* what;
        int bufferChannels;
        int channels;
    };

    // Either limit is enough: a stereo buffer handled as one channel, or a one-channel buffer in a
    // call that names two.
    const Case cases[] = {{"mono rack", 2, 1}, {"mono buffer", 1, 2}};

    for (const auto& testCase : cases)
    {
        StereoSpinUnit unit;
        unit.prepare (48000.0);
        const auto output = liveEffectModulationUnitsRun (
            [&] (auto& wet, int n)
            { unit.process (wet, n, testCase.channels, liveEffectModulationUnitsSteady (1.0f, 1.0f, n)); },
            testSignal, 4800, testCase.bufferChannels);

        EXPECT_EQ (output[0], expectedSignal (0, 4800)) << testCase.what;
    }
}

TEST (LiveEffectModulationUnits, StereoSpinMovesTheImageWithinBounds)
{
    StereoSpinUnit unit;
    unit.prepare (48000.0);
    const auto output = liveEffectModulationUnitsRun (
        [&] (auto& wet, int n) { unit.process (wet, n, 2, liveEffectModulationUnitsSteady (1.0f, 1.0f, n)); },
        [] (int c, int n) { return c == 0 ? 1.9f * std::sin (0.01f * n) : -1.9f * std::sin (0.013f * n); }, 48000);

    // The input itself stays under 2, so an untouched signal would meet the bound; the change of
    // more than 0.5 is what proves that the image moves.
    float largestChange = 0.0f;
    for (std::size_t n = 0; n < output[0].size(); ++n)
    {
        ASSERT_LE (std::abs (output[0][n]), 2.0f);
        ASSERT_LE (std::abs (output[1][n]), 2.0f);
        largestChange =
            std::max (largestChange, std::abs (output[0][n] - 1.9f * std::sin (0.01f * static_cast<float> (n))));
    }
    EXPECT_GT (largestChange, 0.5f);
}

TEST (LiveEffectModulationUnits, PhaserPassesASteadyLevelAndOffsetsItsChannels)
{
    PhaserUnit unit;
    unit.prepare (48000.0);

    // All-pass sections pass a constant whatever their coefficient.
    const auto level = liveEffectModulationUnitsRun (
        [&] (auto& wet, int n) { unit.process (wet, n, 2, liveEffectModulationUnitsSteady (0.0f, 0.0f, n)); },
        [] (int, int) { return 0.5f; }, 48000);
    // Just the last sample is checked, one second in, when the filters have settled.
    EXPECT_NEAR (level[0].back(), 0.5f, 0.001f);

    // The right channel's LFO runs a quarter cycle ahead, so equal inputs come out apart.
    unit.reset();
    const auto tone = liveEffectModulationUnitsRun (
        [&] (auto& wet, int n) { unit.process (wet, n, 2, liveEffectModulationUnitsSteady (0.2f, 0.8f, n)); },
        [] (int, int n) { return 0.5f * std::sin (0.05f * n); }, 48000);
    // The largest gap over the whole run counts, since two shifted sines still meet where they
    // cross.
    float difference = 0.0f;
    for (std::size_t n = 0; n < tone[0].size(); ++n)
        difference = std::max (difference, std::abs (tone[0][n] - tone[1][n]));
    EXPECT_GT (difference, 0.05f);
}
