/*
 * Checks a resonant low-pass filter and a tone-and-drive isolator in two ways. Some tests run one
 * short silent block and read back the cutoffs and resonance that the parameters led to, since
 * these do not depend on the audio. Others send a sine through for a second and judge the peak
 * that comes out. Units are prepared with a sample rate and a block size before process is called,
 * and reset must leave nothing of earlier audio behind.
 */
#include "audio/live/LiveEffectFilterUnits.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace qo::audio::live;

namespace
{
LiveEffectParameterRamp liveEffectFilterUnitsSteady (float a, float b, int numSamples)
{
    return {a, a, b, b, numSamples};
}

/** Runs a sine through a unit in 128-sample sub-blocks and returns the output peak over
    the second half of one second.
*/
template <typename Unit>
float sinePeak (Unit& unit, double sampleRate, double frequency, float amplitude, float a, float b)
{
    const int block = 128;
    // One second's worth of samples. The loop takes whole blocks only, so a remainder at the end
    // would be dropped; at 48 kHz 375 blocks fit exactly.
    const int length = static_cast<int> (sampleRate);
    juce::AudioBuffer<float> wet (2, block);
    float peak = 0.0f;

    qo::test::ScopedRealtimeThread rendering;

    for (int start = 0; start + block <= length; start += block)
    {
        for (int n = 0; n < block; ++n)
            for (int c = 0; c < 2; ++c)
                wet.setSample (c, n,
                               amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi *
                                                                         frequency * (start + n) / sampleRate)));

        unit.process (wet, block, 2, liveEffectFilterUnitsSteady (a, b, block));

        // The first half second is ignored so that the filter's start-up transient does not count
        // towards the peak.
        if (start >= length / 2)
            peak = std::max (peak, wet.getMagnitude (0, 0, block));
    }

    return peak;
}
} // namespace

TEST (LiveEffectFilterUnits, FilterCutoffFollowsCutoffParameterWithinTheRateLimit)
{
    struct Case
    {
        double sampleRate;
        float a;
        float cutoff;
    };

    // The cutoff is 120 x 100^A: 120, then 1200 at A = 0.5 and 12000 at A = 1. At 22.05 kHz the
    // last would lie above half the rate, so the limit of 0.45 times the rate takes over.
    const Case cases[] = {
        {44100.0, 0.0f, 120.0f},
        {48000.0, 0.5f, 1200.0f},
        {48000.0, 1.0f, 12000.0f},
        {22050.0, 1.0f, 9922.5f}, // 0.45 x 22050, not 12 kHz
    };

    for (const auto& testCase : cases)
    {
        FilterUnit unit;
        unit.prepare (testCase.sampleRate, 64);
        juce::AudioBuffer<float> wet (2, 64);
        wet.clear();

        // Created after prepare and the buffer, so only process runs within its scope.
        qo::test::ScopedRealtimeThread rendering;
        unit.process (wet, 64, 2, liveEffectFilterUnitsSteady (testCase.a, 0.0f, 64));

        EXPECT_NEAR (unit.getCutoffFrequency(), testCase.cutoff, testCase.cutoff * 1.0e-5f)
            << testCase.sampleRate << " " << testCase.a;
        EXPECT_FLOAT_EQ (unit.getResonance(), 0.5f);
    }
}

TEST (LiveEffectFilterUnits, FilterSweepsAcrossTheSubBlock)
{
    FilterUnit unit;
    unit.prepare (48000.0, 64);
    juce::AudioBuffer<float> wet (2, 64);
    wet.clear();

    // A and B both go from 0 to 1 within these 64 samples. A unit that took only the start values
    // would report 120 Hz and 0.5.
    unit.process (wet, 64, 1, {0.0f, 1.0f, 0.0f, 1.0f, 64});

    // The last sample is set to the end values.
    EXPECT_NEAR (unit.getCutoffFrequency(), 12000.0f, 0.1f);
    EXPECT_FLOAT_EQ (unit.getResonance(), 6.0f);
}

TEST (LiveEffectFilterUnits, FilterPassesBelowAndCutsAboveItsCutoff)
{
    struct Case
    {
        float a;
        double frequency;
        float minimumGain;
        float maximumGain;
    };

    // A second-order low-pass falls with the square of the frequency: (120 / 2000)^2 = 0.0036,
    // about -49 dB and below the 0.01 allowed.
    const Case cases[] = {
        {0.0f, 2000.0, 0.0f, 0.01f}, // 120 Hz cutoff: a 2 kHz tone is about 49 dB down
        {1.0f, 200.0, 0.97f, 1.03f}, // 12 kHz cutoff: a 200 Hz tone passes
    };

    for (const auto& testCase : cases)
    {
        FilterUnit unit;
        unit.prepare (48000.0, 128);
        const float peak = sinePeak (unit, 48000.0, testCase.frequency, 0.5f, testCase.a, 0.0f);
        EXPECT_GE (peak / 0.5f, testCase.minimumGain) << testCase.a;
        EXPECT_LE (peak / 0.5f, testCase.maximumGain) << testCase.a;
    }
}

TEST (LiveEffectFilterUnits, IsolatorToneSweepsLowPassThenHighPass)
{
    struct Case
    {
        float tone;
        float lowPass;
        float highPass;
    };

    // The lower half of the tone range opens the low-pass from 800 to 18000 Hz while the high-pass
    // rests at 20. The upper half raises the high-pass in a straight line: at 0.75 it is halfway,
    // 20 + 1180 / 2 = 610.
    const Case cases[] = {
        {0.0f, 800.0f, 20.0f},
        {0.5f, 18000.0f, 20.0f},
        {0.75f, 18000.0f, 610.0f},
        {1.0f, 18000.0f, 1200.0f},
    };

    for (const auto& testCase : cases)
    {
        IsolatorUnit unit;
        unit.prepare (44100.0, 32);
        juce::AudioBuffer<float> wet (2, 32);
        wet.clear();
        unit.process (wet, 32, 2, liveEffectFilterUnitsSteady (testCase.tone, 0.0f, 32));

        EXPECT_NEAR (unit.getLowPassCutoff(), testCase.lowPass, 0.01f) << testCase.tone;
        EXPECT_NEAR (unit.getHighPassCutoff(), testCase.highPass, 0.01f) << testCase.tone;
    }
}

TEST (LiveEffectFilterUnits, IsolatorDriveShapesTheOpenSignal)
{
    // At A = 0.5 the filters are open for a 1 kHz tone, so the peak is the drive stage's:
    // tanh (0.5) at B = 0, tanh (2) x 0.65 at B = 1.
    struct Case
    {
        float drive;
        float peak;
    };

    // The sine has amplitude 0.5, so the drive multiplies by 1 at B = 0 and by 4 at B = 1. The
    // expected peaks are about 0.462 and 0.964 x 0.65 = 0.627.
    const Case cases[] = {{0.0f, std::tanh (0.5f)}, {1.0f, std::tanh (2.0f) * 0.65f}};

    for (const auto& testCase : cases)
    {
        IsolatorUnit unit;
        unit.prepare (48000.0, 128);
        EXPECT_NEAR (sinePeak (unit, 48000.0, 1000.0, 0.5f, 0.5f, testCase.drive), testCase.peak, 0.01f)
            << testCase.drive;
    }
}

TEST (LiveEffectFilterUnits, ResetClearsFilterMemory)
{
    FilterUnit unit;
    unit.prepare (48000.0, 64);
    juce::AudioBuffer<float> wet (2, 64);
    for (int n = 0; n < 64; ++n)
        wet.setSample (0, n, 1.0f);
    // Only one channel is processed, so the second, which was not filled, is not used.
    unit.process (wet, 64, 1, liveEffectFilterUnitsSteady (0.2f, 0.5f, 64));

    unit.reset();
    // The buffer still holds the first pass's output. Once it is cleared, sound in the second pass
    // could only come from memory that reset left in the filter, so the peak must be exactly 0.
    wet.clear();
    unit.process (wet, 64, 1, liveEffectFilterUnitsSteady (0.2f, 0.5f, 64));
    EXPECT_EQ (wet.getMagnitude (0, 0, 64), 0.0f);
}
