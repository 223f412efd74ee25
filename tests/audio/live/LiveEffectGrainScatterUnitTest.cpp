/*
 * Checks the grain unit against known audio: how long grains are, when they start, which part of
 * the captured past they read, how loud the result gets and what a reset forgets. Tests prepare a
 * unit, fill its capture ring where history matters, then render by capturing a sub-block before
 * processing it. That order matters because the reference counter is measured in captured samples,
 * so the first rendered sub-block already counts as past. Expectations are held against grain
 * state read through getters as well as against the output.
 */
#include "audio/live/LiveEffectGrainScatterUnit.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qo::audio::live::GrainScatterUnit;
using qo::audio::live::LiveEffectParameterRamp;

namespace
{
/** Runs `signal` through the unit as the rack does: every sub-block is appended to the
    capture ring first, then processed in place.
*/
void liveEffectGrainScatterUnitRender (GrainScatterUnit& unit, juce::AudioBuffer<float>& signal, int blockSize, float a,
                                       float b)
{
    // Allocated before the thread is marked as rendering. The last sub-block may fill just the
    // first n samples of it.
    juce::AudioBuffer<float> wet (2, blockSize);
    qo::test::ScopedRealtimeThread rendering;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, signal.getNumSamples() - start);

        for (int channel = 0; channel < 2; ++channel)
            wet.copyFrom (channel, 0, signal, channel, start, n);

        unit.capture (wet, n, 2);
        unit.process (wet, n, 2, LiveEffectParameterRamp{a, a, b, b, n});

        for (int channel = 0; channel < 2; ++channel)
            signal.copyFrom (channel, start, wet, channel, 0, n);
    }
}

// Adds history without processing it. The reference counter moves on while no grain starts, which
// lets a test decide what the first grain will find in the ring.
void captureOnly (GrainScatterUnit& unit, const juce::AudioBuffer<float>& signal)
{
    qo::test::ScopedRealtimeThread rendering;
    unit.capture (signal, signal.getNumSamples(), 2);
}

juce::AudioBuffer<float> silence (int numSamples)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    signal.clear();
    return signal;
}

juce::AudioBuffer<float> noise (int numSamples, float level, int seed)
{
    // A fixed seed makes the signal repeatable. Left is drawn completely before right, so the
    // channels differ; values run from -level up to level.
    juce::Random random (seed);
    juce::AudioBuffer<float> signal (2, numSamples);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample (channel, i, level * (2.0f * random.nextFloat() - 1.0f));

    return signal;
}
} // namespace

TEST (LiveEffectGrainScatterUnit, GrainLengthsFollowSizeWithinTheirLimits)
{
    struct Case
    {
        double sampleRate;
        float size;
        int expectedLength;
    };

    // Size moves the length by a constant ratio, not by a constant number of milliseconds: 350 /
    // 15 is 23.33, so size 0.5 gives 15 ms x 4.83, about 72.5 ms, which is 3477 samples at 48 kHz.
    const Case cases[] = {
        {44100.0, 0.0f, 661},   // int (0.015 x 44100)
        {44100.0, 1.0f, 15434}, // 350 ms, held to the maximum int (0.35 x 44100) = 15434
        {48000.0, 0.0f, 720},
        {48000.0, 0.5f, 3477}, // int (sqrt (23.333334) x 15 ms x 48000)
    };

    for (const auto& c : cases)
    {
        GrainScatterUnit unit;
        unit.prepare (c.sampleRate);
        EXPECT_EQ (unit.getRingLength(), static_cast<int> (std::ceil (1.2 * c.sampleRate)) + 4);
        EXPECT_EQ (unit.getMinimumGrainLength(), static_cast<int> (0.015 * c.sampleRate));
        EXPECT_EQ (unit.getMaximumGrainLength(), static_cast<int> (0.35 * c.sampleRate));

        captureOnly (unit, noise (unit.getRingLength(), 0.5f, 1));
        auto signal = silence (64);
        liveEffectGrainScatterUnitRender (unit, signal, 64, c.size, 0.0f);

        EXPECT_TRUE (unit.getGrain (0).active) << c.sampleRate << " size " << c.size;
        EXPECT_EQ (unit.getGrain (0).length, c.expectedLength) << c.sampleRate << " size " << c.size;
        // The first grain starts on the first rendered sample and sets the countdown to half its
        // length. After the 64 samples of this block, a 661-sample grain leaves 330 - 64 = 266.
        EXPECT_EQ (unit.getSpawnCountdown(), c.expectedLength / 2 - 64);
    }
}

TEST (LiveEffectGrainScatterUnit, WithoutScatterEveryGrainReplaysTheSameMomentEvery330Samples)
{
    // 44.1 kHz, SIZE 0: 661-sample grains, a new one every 330 samples, each replaying the
    // 661 samples captured just before the unit started. An impulse 100 samples into
    // that stretch therefore comes back 100 samples into every grain.
    GrainScatterUnit unit;
    unit.prepare (44100.0);

    constexpr int blockSize = 128;
    auto history = silence (2000);
    const auto reference = 2000 + blockSize; // the first sub-block is captured before the start
    // Index 2128 - 661 + 100 = 1567, inside the 2000 samples of history. The right channel gets
    // the opposite sign so that swapped or merged channels would show.
    history.setSample (0, reference - 661 + 100, 1.0f);
    history.setSample (1, reference - 661 + 100, -1.0f);
    captureOnly (unit, history);

    auto output = silence (5000);
    liveEffectGrainScatterUnitRender (unit, output, blockSize, 0.0f, 0.0f);
    EXPECT_EQ (unit.getReferenceCounter(), reference);

    std::vector<int> echoes;

    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        if (output.getSample (0, i) != 0.0f)
        {
            echoes.push_back (i);
            EXPECT_FLOAT_EQ (output.getSample (1, i), -output.getSample (0, i));
            EXPECT_GT (output.getSample (0, i), 0.0f);
        }
    }

    std::vector<int> expected;

    for (int i = 100; i < output.getNumSamples(); i += 330)
        expected.push_back (i);

    // The comparison is exact in both directions: 15 echoes at 100, 430 and so on up to 4720, with
    // no other nonzero sample between them.
    EXPECT_EQ (echoes, expected);

    // Grains overlap by half: two play at once, each 661 samples long.
    int activeGrains = 0;

    // After 5000 samples the grains started at 4620 and 4950 are still sounding; the one from 4290
    // played its last sample at 4950.
    for (int g = 0; g < GrainScatterUnit::maximumGrains; ++g)
    {
        if (unit.getGrain (g).active)
        {
            ++activeGrains;
            EXPECT_EQ (unit.getGrain (g).length, 661);
            EXPECT_EQ (unit.getGrain (g).amplitude, 1.0f);
            EXPECT_EQ (unit.getGrain (g).step, 1.0);
        }
    }

    EXPECT_EQ (activeGrains, 2);
}

TEST (LiveEffectGrainScatterUnit, ScatteredGrainsStayInsideTheCapturedPastAndAreReproducibleFromTheSeed)
{
    const auto history = noise (60000, 0.5f, 7);

    auto renderWithSeed = [&] (std::uint32_t seed, bool checkGrains)
    {
        GrainScatterUnit unit (seed);
        unit.prepare (44100.0);
        captureOnly (unit, history);

        auto output = noise (44100, 0.1f, 3);
        juce::AudioBuffer<float> wet (2, 1);
        // At 44.1 kHz this is 52924 - 661 - 4 = 52259 samples: the ring less one shortest grain
        // and four more samples.
        const auto furthest = unit.getRingLength() - 661 - 4;
        bool sawBackwards = false;
        bool sawForwards = false;

        // One-sample sub-blocks, so every grain is seen right after it starts.
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
                wet.setSample (channel, 0, output.getSample (channel, i));

            {
                // The marked scope covers just the two unit calls, since a failing check below
                // builds a message and may allocate.
                qo::test::ScopedRealtimeThread rendering;
                unit.capture (wet, 1, 2);
                unit.process (wet, 1, 2, LiveEffectParameterRamp{0.0f, 0.0f, 1.0f, 1.0f, 1});
            }

            for (int channel = 0; channel < 2; ++channel)
                output.setSample (channel, i, wet.getSample (channel, 0));

            if (! checkGrains)
                continue;

            const auto reference = static_cast<double> (unit.getReferenceCounter());

            for (int g = 0; g < GrainScatterUnit::maximumGrains; ++g)
            {
                const auto& grain = unit.getGrain (g);

                if (! grain.active)
                    continue;

                // Winds the read position back to where the grain began, then forward to its last
                // sample. A backwards grain has its newest sample first (step -1 over 661 samples
                // ends 660 earlier), so the limits apply to the smaller and the larger of the two.
                const auto first = grain.position - grain.step * grain.age;
                const auto last = first + grain.step * (grain.length - 1);
                EXPECT_GE (std::min (first, last), reference - furthest);
                EXPECT_LE (std::max (first, last), reference);
                EXPECT_GE (grain.amplitude, 0.6f);
                EXPECT_LE (grain.amplitude, 1.0f);
                (grain.step < 0.0 ? sawBackwards : sawForwards) = true;
            }
        }

        if (checkGrains)
        {
            EXPECT_TRUE (sawBackwards);
            EXPECT_TRUE (sawForwards);
        }

        return output;
    };

    const auto first = renderWithSeed (GrainScatterUnit::defaultSeed, true);
    const auto again = renderWithSeed (GrainScatterUnit::defaultSeed, false);
    const auto otherSeed = renderWithSeed (99u, false);

    int differences = 0;

    for (int i = 0; i < first.getNumSamples(); ++i)
    {
        ASSERT_EQ (first.getSample (0, i), again.getSample (0, i)) << i;
        differences += first.getSample (0, i) != otherSeed.getSample (0, i) ? 1 : 0;
    }

    EXPECT_GT (differences, first.getNumSamples() / 2);
}

TEST (LiveEffectGrainScatterUnit, OutputStaysWithinOneAndAHalf)
{
    GrainScatterUnit unit;
    unit.prepare (48000.0);

    auto loud = noise (96000, 8.0f, 11);
    liveEffectGrainScatterUnitRender (unit, loud, 256, 0.3f, 0.5f);

    // The input peaks near 8, so the limit is really put to work. The second check keeps a very
    // quiet result from passing; the first second is left out of both.
    EXPECT_LE (loud.getMagnitude (48000, 48000), 1.5f + 1.0e-5f);
    EXPECT_GT (loud.getMagnitude (48000, 48000), 1.0f);
}

TEST (LiveEffectGrainScatterUnit, AudioCapturedBeforeAResetIsNeverHeard)
{
    GrainScatterUnit unit;
    unit.prepare (48000.0);

    auto before = noise (90000, 0.8f, 5);
    liveEffectGrainScatterUnitRender (unit, before, 256, 0.5f, 1.0f);

    // The slot reset keeps the ring's contents; only what is captured afterwards counts.
    unit.reset();
    // 60000 samples is longer than the ring of 57604, so the render covers more than one full turn
    // of it, and a single audible old sample would break the exact zero.
    auto after = silence (60000);
    liveEffectGrainScatterUnitRender (unit, after, 256, 0.5f, 1.0f);

    EXPECT_EQ (after.getMagnitude (0, after.getNumSamples()), 0.0f);
}
