/*
 * Checks the tape stop effect through its output and its speed, lag and length getters. The main
 * signal is a staircase whose values equal their positions, so an output value tells where the
 * read head is and the step between two outputs is the tape speed. A unit is prepared with a
 * sample rate, then processes blocks that carry on from one another until a reset starts it
 * afresh.
 */
#include "audio/live/LiveEffectTapeStopUnit.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using qo::audio::live::LiveEffectParameterRamp;
using qo::audio::live::TapeStopUnit;

namespace
{
// Both ends of each ramp get the same value, so a and b hold still across the block.
LiveEffectParameterRamp liveEffectTapeStopUnitSteady (float a, float b, int numSamples)
{
    return {a, a, b, b, numSamples};
}

/** Runs `signal` through the unit in sub-blocks of `blockSize`, in place. */
void liveEffectTapeStopUnitRender (TapeStopUnit& unit, juce::AudioBuffer<float>& signal, int blockSize, float a,
                                   float b)
{
    // Allocated before the guard below is taken, so the guarded loop works on existing storage.
    juce::AudioBuffer<float> wet (2, blockSize);
    qo::test::ScopedRealtimeThread rendering;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 4000 samples in blocks of 128 end with one of 32.
        const auto n = std::min (blockSize, signal.getNumSamples() - start);

        for (int channel = 0; channel < 2; ++channel)
            wet.copyFrom (channel, 0, signal, channel, start, n);

        unit.process (wet, n, 2, liveEffectTapeStopUnitSteady (a, b, n));

        for (int channel = 0; channel < 2; ++channel)
            signal.copyFrom (channel, start, wet, channel, 0, n);
    }
}

/** Sample i holds i on the left and 100000 + i on the right. */
juce::AudioBuffer<float> liveEffectTapeStopUnitStaircase (int numSamples)
{
    juce::AudioBuffer<float> signal (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // Whole numbers up to 2^24 are exact in a float, so both channels can later be compared
        // for equality.
        signal.setSample (0, i, static_cast<float> (i));
        signal.setSample (1, i, 100000.0f + static_cast<float> (i));
    }

    return signal;
}
} // namespace

TEST (LiveEffectTapeStopUnit, MapsTimeAndDepthToSpeedCoefficientAndFinalSpeed)
{
    struct Case
    {
        double sampleRate;
        float a, b;
        float finalSpeed;
        double timeConstantSamples;
    };

    // The third case lies halfway between the extremes: (0.85 + 0.02) / 2 = 0.435 for the speed
    // and (0.06 + 2.5) / 2 = 1.28 s for the time constant, which is 56448 samples at 44100 Hz.
    const Case cases[] = {
        {44100.0, 0.0f, 1.0f, 0.01999998f, 2646.0}, // B = 1 glides toward 0.02; A = 0 is 0.06 s
        {48000.0, 1.0f, 0.0f, 0.85f, 120000.0},     // 2.5 s
        {44100.0, 0.5f, 0.5f, 0.435f, 56448.0},     // 1.28 s
    };

    for (const auto& c : cases)
    {
        TapeStopUnit unit;
        unit.prepare (c.sampleRate);
        EXPECT_EQ (unit.getTapeLength(), static_cast<int> (std::ceil (4.0 * c.sampleRate)) + 4);

        juce::AudioBuffer<float> wet (2, 16);
        wet.clear();
        {
            qo::test::ScopedRealtimeThread rendering;
            unit.process (wet, 16, 2, liveEffectTapeStopUnitSteady (c.a, c.b, 16));
        }

        EXPECT_NEAR (unit.getTargetSpeed(), c.finalSpeed, 1.0e-6f) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ (unit.getSpeedCoefficient(), static_cast<float> (1.0 / c.timeConstantSamples));
    }
}

TEST (LiveEffectTapeStopUnit, SlowsTheTapeExponentiallyThenRunsFourSecondsLate)
{
    constexpr double rate = 8000.0;
    constexpr int timeConstant = 480; // A = 0 at 8 kHz
    TapeStopUnit unit;
    unit.prepare (rate);
    const auto length = unit.getTapeLength();

    // The length is 32004 here. Once the tape has slowed, the lag grows by about 0.98 per sample,
    // so it reaches its limit of 32002 after roughly 33100 samples, well before the last 1000 that
    // are compared below.
    auto signal = liveEffectTapeStopUnitStaircase (length + 16000);
    liveEffectTapeStopUnitRender (unit, signal, 64, 0.0f, 1.0f);

    // The output is the staircase read at the slowing head: each step is the tape speed.
    EXPECT_EQ (signal.getSample (0, 0), 0.0f);
    // The speed has covered all but 1/e of the way from 1 to 0.02, which leaves about 0.38.
    const auto stepAfterOneTimeConstant = signal.getSample (0, timeConstant + 1) - signal.getSample (0, timeConstant);
    EXPECT_NEAR (stepAfterOneTimeConstant, 0.02f + 0.98f * std::exp (-1.0f), 0.01f);

    const auto stepLater = signal.getSample (0, 10 * timeConstant + 1) - signal.getSample (0, 10 * timeConstant);
    EXPECT_NEAR (stepLater, 0.02f, 0.001f);

    for (int i = 1; i < signal.getNumSamples(); ++i)
        ASSERT_GE (signal.getSample (0, i), signal.getSample (0, i - 1))
            << "the tape never runs backwards, sample " << i;

    // Once the head is L - 2 samples behind it stops falling back: normal speed, late.
    for (int i = signal.getNumSamples() - 1000; i < signal.getNumSamples(); ++i)
    {
        ASSERT_EQ (signal.getSample (0, i), static_cast<float> (i - (length - 2))) << i;
        ASSERT_EQ (signal.getSample (1, i), 100000.0f + static_cast<float> (i - (length - 2))) << i;
    }

    // The speed itself stays near 0.02; the output runs at normal pace because the lag is capped,
    // not because the tape speeds up again.
    EXPECT_EQ (unit.getLag(), static_cast<double> (length - 2));
    EXPECT_NEAR (unit.getSpeed(), 0.02f, 1.0e-4f);
}

TEST (LiveEffectTapeStopUnit, ARestartedUnitPlaysAtFullSpeedFromTheFirstSample)
{
    TapeStopUnit unit;
    unit.prepare (8000.0);

    auto first = liveEffectTapeStopUnitStaircase (4000);
    liveEffectTapeStopUnitRender (unit, first, 128, 0.0f, 1.0f);
    EXPECT_GT (unit.getLag(), 1000.0);

    unit.reset();
    auto second = liveEffectTapeStopUnitStaircase (256);
    // The first run fed values of zero and above on this channel, so with a negated input a
    // leftover from it would show as a positive output.
    second.applyGain (-1.0f);
    const auto expected = second;
    liveEffectTapeStopUnitRender (unit, second, 128, 0.0f, 1.0f);

    // Speed starts at 1 and glides down: the first samples are the input itself, and no
    // sample of the earlier run comes back.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (second.getSample (0, i), expected.getSample (0, i), 0.05f) << i;

    for (int i = 0; i < second.getNumSamples(); ++i)
        ASSERT_LE (second.getSample (0, i), 0.0f) << i;
}
