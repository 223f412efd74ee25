/*
 * Checks a compressor, a bit and rate crusher and a rhythmic gate against values computed from
 * their expected curves and timings. A helper generates a signal sample by sample, sends it
 * through a unit in sub-blocks and hands back the left output as one vector, so that tests can
 * look at single sample positions. The gate also needs a song position and a sync state that the
 * test owns and passes to each call. That state carries the armed, running and stopping flags from
 * one sub-block to the next, so it has to outlive the whole run.
 */
#include "audio/live/LiveEffectDynamicsUnits.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

using namespace qo::audio::live;

namespace
{
LiveEffectParameterRamp liveEffectDynamicsUnitsSteady (float a, float b, int numSamples)
{
    return {a, a, b, b, numSamples};
}

/** Runs `length` samples of a signal through `process` in sub-blocks and returns channel 0. */
std::vector<float> run (const std::function<void (juce::AudioBuffer<float>&, int)>& process,
                        const std::function<float (int)>& signal, int length, int block = 128)
{
    // Both buffers are allocated before the ScopedRealtimeThread object exists, which keeps their
    // allocation out of its scope.
    std::vector<float> output (static_cast<std::size_t> (length));
    juce::AudioBuffer<float> wet (2, block);

    qo::test::ScopedRealtimeThread rendering;

    for (int start = 0; start < length; start += block)
    {
        // A run shorter than the block, such as 4 samples with a block of 128, makes one short
        // pass; process must go by count, not by the buffer's size.
        const int count = std::min (block, length - start);
        for (int n = 0; n < count; ++n)
            for (int c = 0; c < 2; ++c)
                wet.setSample (c, n, signal (start + n));

        process (wet, count);

        for (int n = 0; n < count; ++n)
            output[static_cast<std::size_t> (start + n)] = wet.getSample (0, n);
    }

    return output;
}
} // namespace

//==============================================================================
TEST (LiveEffectDynamicsUnits, CompressorSettlesWhereItsCurveSays)
{
    struct Case
    {
        const char* what;
        float amount;
        float input;
        float settled;
    };

    // Above the threshold t the output is t x (input / t)^(1 / ratio). For t = 0.5, ratio 4 and
    // input 1 that is 0.5 x 2^0.25 = 0.5946. At full amount t = 0.02 and ratio 30 give 0.02278,
    // then 5 times make-up gives 0.1139.
    const Case cases[] = {
        {"below the threshold passes", 0.0f, 0.25f, 0.25f},
        {"1.0 at ratio 4 over 0.5", 0.0f, 1.0f, 0.59460f},          // 0.5^0.75
        {"full amount with make-up", 1.0f, 1.0f, 5.0f * 0.022781f}, // 5 x 0.02^(29/30)
        {"negative input is gained alike", 0.0f, -1.0f, -0.59460f},
    };

    for (const auto& testCase : cases)
    {
        CompressorUnit unit;
        unit.prepare (48000.0);
        unit.reset();
        const auto output =
            run ([&] (auto& wet, int n)
                 { unit.process (wet, n, 2, liveEffectDynamicsUnitsSteady (testCase.amount, 0.0f, n)); },
                 [&] (int) { return testCase.input; }, 48000);

        // The last of 48000 equal samples is used, when the envelope has had a full second to
        // settle.
        EXPECT_NEAR (output.back(), testCase.settled, 1.0e-4f) << testCase.what;
    }
}

TEST (LiveEffectDynamicsUnits, CompressorOutputIsLimitedWhileTheEnvelopeCatchesUp)
{
    CompressorUnit unit;
    unit.prepare (48000.0);
    const auto output =
        run ([&] (auto& wet, int n) { unit.process (wet, n, 2, liveEffectDynamicsUnitsSteady (1.0f, 0.0f, n)); },
             [] (int) { return 1.0f; }, 4);

    EXPECT_EQ (output[0], 1.5f); // make-up 5 on an ungained first sample, clamped
}

TEST (LiveEffectDynamicsUnits, CrusherAtFullBitsAndNoHoldRoundsToHalfSteps)
{
    CrusherUnit unit;
    // The peak of 1.1 lies outside the steps on purpose: 2 x 1.1 rounds to 2, so the output still
    // ends at 1.
    const auto input = [] (int n) { return std::sin (n * 0.01f) * 1.1f; };
    const auto output =
        run ([&] (auto& wet, int n) { unit.process (wet, n, 2, liveEffectDynamicsUnitsSteady (1.0f, 0.0f, n)); }, input,
             2000);

    // The set compares by value, so -0 from small negative inputs and +0 count as one entry.
    std::set<float> values (output.begin(), output.end());
    EXPECT_EQ (values, (std::set<float>{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}));

    for (std::size_t n = 0; n < output.size(); ++n)
        ASSERT_EQ (output[n], std::round (2.0f * input (static_cast<int> (n))) / 2.0f) << n;
}

TEST (LiveEffectDynamicsUnits, CrusherHoldsEachValueForItsRateInSamples)
{
    // B = 1 holds for 32 samples; A = 0 quantises finely (32768 levels).
    CrusherUnit unit;
    // The ramp gives each sample its own value, so the output tells which sample was held. Integer
    // division finds it: sample 100 gives 100 / 32 x 32 = 96. The block of 100 is no multiple of
    // 32, so a hold that starts at 96 must carry on into the next sub-block.
    const auto input = [] (int n) { return n * 0.001f; };
    const auto output =
        run ([&] (auto& wet, int n) { unit.process (wet, n, 2, liveEffectDynamicsUnitsSteady (0.0f, 1.0f, n)); }, input,
             256, 100);

    for (std::size_t n = 0; n < output.size(); ++n)
        ASSERT_NEAR (output[n], input (static_cast<int> (n / 32 * 32)), 1.0e-4f) << n;
}

//==============================================================================
TEST (LiveEffectDynamicsUnits, TranceGatePeriodFollowsRate)
{
    struct Case
    {
        float a;
        double period;
    };

    // Periods are in beats. 0.24 and 0.25 sit on either side of a step, and A = 1 shares the last
    // step with 0.8.
    const Case cases[] = {{0.0f, 1.0}, {0.24f, 1.0}, {0.25f, 0.5}, {0.6f, 0.25}, {0.8f, 0.125}, {1.0f, 0.125}};

    for (const auto& testCase : cases)
        EXPECT_EQ (TranceGateUnit::periodFor (testCase.a), testCase.period) << testCase.a;
}

TEST (LiveEffectDynamicsUnits, FreeRunningTranceGateOpensForTheFirstShareOfEachPeriod)
{
    // A = 0.6: quarter-of-a-beat periods, 6000 samples at 120 BPM and 48 kHz; B = 0 keeps
    // each open for its first 12 % (720 samples). The gate's gain glides with 6 ms.
    TranceGateUnit unit;
    unit.prepare (48000.0);
    LiveEffectSlotSync sync;
    // Position 5.3 lies on no grid line. With the song stopped the gate must ignore it and begin a
    // period at its first sample.
    const LiveEffectPositionInfo stopped{120.0, 5.3, false, false};

    const auto output =
        run ([&] (auto& wet, int n)
             { unit.process (wet, n, 2, liveEffectDynamicsUnitsSteady (0.6f, 0.0f, n), stopped, sync, true); },
             [] (int) { return 1.0f; }, 13000);

    struct Probe
    {
        int sample;
        float minimum;
        float maximum;
    };

    // Sample 700 is just before the gate closes at 720, 1500 well after, and 5999 the last before
    // it reopens at 6000. With 6 ms as an exponential time constant, 700 samples reach 1 - e^-2.43
    // = 0.91, just over the 0.9 asked for.
    const Probe probes[] = {
        {0, 0.0f, 0.01f},   {700, 0.9f, 1.0f},  {1500, 0.0f, 0.1f},  {5999, 0.0f, 0.001f},
        {6700, 0.9f, 1.0f}, {7500, 0.0f, 0.1f}, {12700, 0.9f, 1.0f},
    };

    for (const auto& probe : probes)
    {
        EXPECT_GE (output[static_cast<std::size_t> (probe.sample)], probe.minimum) << probe.sample;
        EXPECT_LE (output[static_cast<std::size_t> (probe.sample)], probe.maximum) << probe.sample;
    }

    EXPECT_TRUE (sync.armed && sync.running);
}

TEST (LiveEffectDynamicsUnits, SyncedTranceGateWaitsForTheSongGridThenFollowsIt)
{
    TranceGateUnit unit;
    unit.prepare (48000.0);
    LiveEffectSlotSync sync;
    const int block = 128;
    // 94 blocks of 128, since the loop runs past 12000 to finish its last block.
    std::vector<float> output (12032);
    juce::AudioBuffer<float> wet (2, block);

    qo::test::ScopedRealtimeThread rendering;

    // From ppq 0.1 the next quarter-of-a-beat line (0.25) is 3600 samples away.
    for (int start = 0; start < 12000; start += block)
    {
        for (int n = 0; n < block; ++n)
            for (int c = 0; c < 2; ++c)
                wet.setSample (c, n, 1.0f);

        // Advances the song by 128 / 24000 of a beat per block. The line at sample 3600 falls 16
        // samples into a block, so the gate has to open mid-block.
        const LiveEffectPositionInfo playing{120.0, 0.1 + start / 24000.0, true, true};
        unit.process (wet, block, 2, liveEffectDynamicsUnitsSteady (0.6f, 0.0f, block), playing, sync, true);

        for (int n = 0; n < block; ++n)
            output[static_cast<std::size_t> (start + n)] = wet.getSample (0, n);
    }

    // Before the line the output must be exactly 0. The later probes repeat around 3600 and 9600,
    // the lines at 0.25 and 0.5.
    EXPECT_EQ (*std::max_element (output.begin(), output.begin() + 3600), 0.0f);
    EXPECT_GT (output[3600 + 700], 0.9f);
    EXPECT_LT (output[3600 + 5990], 0.001f);
    EXPECT_GT (output[9600 + 700], 0.9f);
}

TEST (LiveEffectDynamicsUnits, TranceGateSwitchedOffWhileRunningClosesThenStops)
{
    TranceGateUnit unit;
    unit.prepare (48000.0);
    LiveEffectSlotSync sync;
    const LiveEffectPositionInfo stopped{120.0, 0.0, false, false};

    // A = 0 gives a period of one beat, 24000 samples, so these 1000 end inside the first one with
    // the gate running.
    run ([&] (auto& wet, int n)
         { unit.process (wet, n, 2, liveEffectDynamicsUnitsSteady (0.0f, 1.0f, n), stopped, sync, true); },
         [] (int) { return 1.0f; }, 1000);
    ASSERT_TRUE (sync.running);

    // The last argument is now false. One sub-block later the gate is still closing, not cut off.
    run ([&] (auto& wet, int n)
         { unit.process (wet, n, 2, liveEffectDynamicsUnitsSteady (0.0f, 1.0f, n), stopped, sync, false); },
         [] (int) { return 1.0f; }, 128);
    EXPECT_TRUE (sync.stopping);

    // 100 ms is many times the 6 ms glide, so the gain has faded and the flags are cleared.
    const auto tail =
        run ([&] (auto& wet, int n)
             { unit.process (wet, n, 2, liveEffectDynamicsUnitsSteady (0.0f, 1.0f, n), stopped, sync, false); },
             [] (int) { return 1.0f; }, 4800);
    EXPECT_FALSE (sync.running || sync.stopping || sync.armed);
    EXPECT_LT (tail.back(), 0.0001f);
}
