/*
 * Tests a processor that holds input samples at a mode-dependent rate, smooths the result in the
 * modes below hifi and applies a make-up gain. The helpers prepare a processor, choose its mode
 * and feed it one continuous stream, so hold phase and filter state carry over from one call to
 * the next. The tests cover hold rate and timing, exact hifi pass-through, gain and frequency
 * response. They then check which calls clear the state and which keep it. The last test compares
 * the block interface with the per-sample path.
 */
#include "audio/effects/OstraCharacterProcessor.h"
#include "tests/audio/support/SignalVectors.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace qo::audio;
using qo::domain::OstraRateMode;
using qo::test::rmsFrom;
using qo::test::sine;
using qo::test::twoPi;

namespace
{

/** Runs `input` through the processor sample by sample on a marked rendering thread. */
std::vector<float> ostraCharacterProcessorProcessAll (OstraCharacterProcessor& processor,
                                                      const std::vector<float>& input)
{
    // The output buffer is allocated before the thread is marked, so the marked scope contains
    // only the sample loop and no allocation of its own.
    std::vector<float> output (input.size());
    qo::test::ScopedRealtimeThread rendering;

    // The processor is not reset here. Two calls in a row therefore process one uninterrupted
    // signal, which the head and tail comparison further down relies on.
    for (std::size_t i = 0; i < input.size(); ++i)
        output[i] = processor.processSample (input[i]);

    return output;
}

/** Sample i holds i + 1, so every output names the input sample it came from. */
std::vector<float> staircase (int length)
{
    // All values are distinct, and float stores whole numbers exactly up to 16777216, so any
    // change in a held output marks a new hold. A repeated value would hide one.
    std::vector<float> signal (static_cast<std::size_t> (length));

    for (int i = 0; i < length; ++i)
        signal[static_cast<std::size_t> (i)] = static_cast<float> (i + 1);

    return signal;
}

// Prepares first and selects the mode second. Setting a mode makes the next sample be held at
// once, so every processor returned here captures sample 0 of its first input.
OstraCharacterProcessor ostraCharacterProcessorMakeProcessor (double sampleRate, OstraRateMode mode)
{
    OstraCharacterProcessor processor;
    processor.prepare (sampleRate);
    processor.setRateMode (mode);
    return processor;
}
} // namespace

TEST (OstraCharacterProcessor, EachModeHoldsAtItsRateLimitedToTheOutputRate)
{
    struct RateCase
    {
        OstraRateMode mode;
        double outputRate;
        double expectedTargetRate;
    };

    // The expected rate is the smaller of the mode's own rate and the output rate, with the output
    // rate raised to at least 1. Hifi at 22050 therefore gives 22050 rather than 31250, and an
    // output rate of 0 or -5 gives 1. The value 7 names no mode and must behave as hifi.
    const RateCase cases[] = {
        {OstraRateMode::hifi, 48000.0, 31250.0},
        {OstraRateMode::standard, 48000.0, 15625.0},
        {OstraRateMode::lofi, 48000.0, 7812.5},
        {OstraRateMode::lofi2, 48000.0, 3906.25},
        {OstraRateMode::hifi, 22050.0, 22050.0},
        {OstraRateMode::lofi2, 2000.0, 2000.0},
        {static_cast<OstraRateMode> (7), 48000.0, 31250.0},
        {OstraRateMode::hifi, 0.0, 1.0},
        {OstraRateMode::lofi, -5.0, 1.0},
    };

    for (const auto& c : cases)
    {
        auto processor = ostraCharacterProcessorMakeProcessor (c.outputRate, c.mode);
        EXPECT_EQ (processor.getTargetRate(), c.expectedTargetRate)
            << static_cast<int> (c.mode) << " at " << c.outputRate;
        EXPECT_GE (processor.getHostSampleRate(), 1.0);
    }

    // An unknown mode must also read back as hifi, so the fallback is stored and not merely
    // applied when the rate is computed.
    auto unknown = ostraCharacterProcessorMakeProcessor (48000.0, static_cast<OstraRateMode> (7));
    EXPECT_EQ (unknown.getRateMode(), OstraRateMode::hifi);
}

TEST (OstraCharacterProcessor, HifiAt48kHoldsEachInputSampleFor48000Over31250Samples)
{
    auto processor = ostraCharacterProcessorMakeProcessor (48000.0, OstraRateMode::hifi);
    const auto input = staircase (48000);
    const auto output = ostraCharacterProcessorProcessAll (processor, input);

    // The first sample is held at once; after that one hold per 48000/31250 samples.
    EXPECT_EQ (output[0], 1.0f);
    // The count starts at 1 because the loop begins at index 1 and the hold at sample 0 shows no
    // change. With a phase that grows by 31250 per sample and wraps at 48000, it stands at 31250
    // after sample 0, wraps to 14500 at sample 1, reaches 45750 without a hold at sample 2, and
    // wraps to 29000 at sample 3.
    int holds = 1;
    int longestRun = 1;
    int run = 1;

    for (std::size_t i = 1; i < output.size(); ++i)
    {
        if (output[i] != output[i - 1])
        {
            // A hold takes the input sample of its own moment, unchanged.
            EXPECT_EQ (output[i], input[i]) << i;
            ++holds;
            run = 1;
        }
        else
        {
            longestRun = std::max (longestRun, ++run);
        }
    }

    // The immediate first hold, then 31250 in one second of output.
    EXPECT_EQ (holds, 31251);
    // 48000 / 31250 is 1.536, so a held value lasts one or two samples and never three.
    EXPECT_EQ (longestRun, 2);
}

TEST (OstraCharacterProcessor, HifiAtOrBelow31250PassesTheSignalBitForBit)
{
    // Neighbouring samples differ widely in size, with scale factors from 1e-6 to 1e6. Arithmetic
    // that adds and then subtracts a neighbour would lose low bits: in float, (1e-30 - 1) + 1
    // gives 0. Only a path that leaves the samples untouched passes.
    std::vector<float> input;

    for (int i = 0; i < 4000; ++i)
        input.push_back (static_cast<float> (std::sin (i * 0.37) * std::pow (10.0, (i % 13) - 6)));

    input.push_back (1.0e-30f);
    input.push_back (1.0f);
    input.push_back (1.0e-10f);

    for (const auto rate : {31250.0, 22050.0, 8000.0})
    {
        auto processor = ostraCharacterProcessorMakeProcessor (rate, OstraRateMode::hifi);
        const auto output = ostraCharacterProcessorProcessAll (processor, input);
        // Comparing bytes is stricter than comparing floats, since it also tells 0 from -0.
        EXPECT_EQ (0, std::memcmp (output.data(), input.data(), input.size() * sizeof (float))) << rate;
    }
}

TEST (OstraCharacterProcessor, HifiPassesAnImpulseWholeAndTheOtherModesSmoothIt)
{
    struct ImpulseCase
    {
        OstraRateMode mode;
        float gain;
    };

    const ImpulseCase cases[] = {
        {OstraRateMode::standard, 1.06f},
        {OstraRateMode::lofi, 1.298f},
        {OstraRateMode::lofi2, 1.56f},
    };

    auto hifi = ostraCharacterProcessorMakeProcessor (48000.0, OstraRateMode::hifi);
    // Hifi has no smoothing and a gain of 1, so the impulse must come out exactly, not just
    // closely.
    EXPECT_EQ (ostraCharacterProcessorProcessAll (hifi, {1.0f, 0.0f})[0], 1.0f);

    // The filtered modes answer an impulse at once, but with less than their gain.
    for (const auto& c : cases)
    {
        auto processor = ostraCharacterProcessorMakeProcessor (48000.0, c.mode);
        const auto first = ostraCharacterProcessorProcessAll (processor, {1.0f, 0.0f})[0];
        EXPECT_GT (first, 0.0f) << static_cast<int> (c.mode);
        EXPECT_LT (first, c.gain) << static_cast<int> (c.mode);
    }
}

TEST (OstraCharacterProcessor, EveryModeIsLinear)
{
    const auto input = sine (440.0, 48000.0, 4000, 0.25f);

    for (const auto mode : {OstraRateMode::hifi, OstraRateMode::standard, OstraRateMode::lofi, OstraRateMode::lofi2})
    {
        // Each run gets its own processor, since a shared one would start the second run with the
        // hold phase and filter state left by the first.
        auto single = ostraCharacterProcessorMakeProcessor (48000.0, mode);
        auto tripled = ostraCharacterProcessorMakeProcessor (48000.0, mode);
        std::vector<float> louder (input.size());

        for (std::size_t i = 0; i < input.size(); ++i)
            louder[i] = 3.0f * input[i];

        const auto once = ostraCharacterProcessorProcessAll (single, input);
        const auto thrice = ostraCharacterProcessorProcessAll (tripled, louder);

        // Scaling the input by 3 must scale the output by 3, within rounding. A clipping or
        // level-dependent stage would break this. The assertion stops at the first mismatch
        // instead of reporting up to 4000 of them.
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (thrice[i], 3.0f * once[i], 1.0e-5f) << static_cast<int> (mode) << " sample " << i;
    }
}

TEST (OstraCharacterProcessor, StandardHoldsTheRawInputNotTheFilteredOne)
{
    // At 31250 Hz, standard (15625 Hz) holds samples 0, 1, 3, 5 ... Every held
    // sample is 0 and the samples between them are 1. Holding the raw input keeps
    // the held level at 0, so all that reaches the output is the held difference
    // between the raw input (0) and the filtered one (above 0): the output never
    // rises above 0. Holding the filtered input would lift it.
    auto processor = ostraCharacterProcessorMakeProcessor (31250.0, OstraRateMode::standard);
    std::vector<float> input (2000, 0.0f);

    // The ones start at index 2, not 0, because sample 0 is held at once and a 1 there would be
    // captured.
    for (std::size_t i = 2; i < input.size(); i += 2)
        input[i] = 1.0f;

    const auto output = ostraCharacterProcessorProcessAll (processor, input);
    float lowest = 0.0f;

    for (std::size_t i = 0; i < output.size(); ++i)
    {
        ASSERT_LE (output[i], 0.0f) << i;
        lowest = std::min (lowest, output[i]);
    }

    // An output of pure silence would also satisfy the bound in the loop, so this proves that the
    // filtered difference really reaches the output.
    EXPECT_LT (lowest, -0.1f);
}

TEST (OstraCharacterProcessor, SteadyLevelGainIsTheModesMakeUpGain)
{
    struct GainCase
    {
        OstraRateMode mode;
        float gain;
    };

    const GainCase cases[] = {
        {OstraRateMode::hifi, 1.0f},
        {OstraRateMode::standard, 1.06f},
        {OstraRateMode::lofi, 1.298f},
        {OstraRateMode::lofi2, 1.56f},
    };

    for (const auto& c : cases)
    {
        auto processor = ostraCharacterProcessorMakeProcessor (48000.0, c.mode);
        // The last of 4800 constant samples is checked, after the filters have had time to settle.
        // A level of 0.5 should end at 0.53 in standard, 0.649 in lofi and 0.78 in lofi2.
        const auto output = ostraCharacterProcessorProcessAll (processor, std::vector<float> (4800, 0.5f));
        EXPECT_NEAR (output.back(), 0.5f * c.gain, 1.0e-4f) << static_cast<int> (c.mode);
    }
}

TEST (OstraCharacterProcessor, LowRateModesDarkenHighFrequencies)
{
    struct ResponseCase
    {
        OstraRateMode mode;
        double lowGain;
        double maximumHighToLowRatio;
    };

    // At 48 kHz, 12 kHz lies above the hold rate of lofi and lofi2 and is cut by
    // their filters; 100 Hz passes with the make-up gain.
    const ResponseCase cases[] = {
        {OstraRateMode::lofi, 1.298, 0.2},
        {OstraRateMode::lofi2, 1.56, 0.1},
    };

    for (const auto& c : cases)
    {
        auto lowProcessor = ostraCharacterProcessorMakeProcessor (48000.0, c.mode);
        auto highProcessor = ostraCharacterProcessorMakeProcessor (48000.0, c.mode);
        const auto low =
            rmsFrom (ostraCharacterProcessorProcessAll (lowProcessor, sine (100.0, 48000.0, 9600, 0.5f)), 4800);
        const auto high =
            rmsFrom (ostraCharacterProcessorProcessAll (highProcessor, sine (12000.0, 48000.0, 9600, 0.5f)), 4800);

        // A sine with peak 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. Dividing by that turns
        // the measured level into a gain.
        EXPECT_NEAR (low / (0.5 / std::sqrt (2.0)), c.lowGain, 0.1) << static_cast<int> (c.mode);
        // Dividing by the low-frequency level cancels the make-up gain, so the limit concerns the
        // loss of treble alone.
        EXPECT_LT (high / low, c.maximumHighToLowRatio) << static_cast<int> (c.mode);
    }
}

TEST (OstraCharacterProcessor, PrepareClearsStatesAndHoldsTheNextSampleAtOnce)
{
    const auto input = sine (440.0, 48000.0, 2000, 0.8f);

    for (const auto mode : {OstraRateMode::hifi, OstraRateMode::standard, OstraRateMode::lofi, OstraRateMode::lofi2})
    {
        auto fresh = ostraCharacterProcessorMakeProcessor (48000.0, mode);
        auto used = ostraCharacterProcessorMakeProcessor (48000.0, mode);
        // Leaves the filters and the held value at levels up to 777, so any state that survives
        // prepare would show up against the fresh processor.
        ostraCharacterProcessorProcessAll (used, staircase (777));

        {
            qo::test::ScopedRealtimeThread rendering;
            used.prepare (48000.0);
        }

        EXPECT_EQ (ostraCharacterProcessorProcessAll (used, input), ostraCharacterProcessorProcessAll (fresh, input))
            << static_cast<int> (mode);
        // Prepare clears the signal state but must keep the chosen mode.
        EXPECT_EQ (used.getRateMode(), mode);
    }
}

TEST (OstraCharacterProcessor, RateChangeKeepsStatesAndModeChangeHoldsAtOnce)
{
    const auto input = staircase (100);
    const std::vector<float> head (input.begin(), input.begin() + 50);
    const std::vector<float> tail (input.begin() + 50, input.end());
    auto plain = ostraCharacterProcessorMakeProcessor (48000.0, OstraRateMode::lofi);
    auto told = ostraCharacterProcessorMakeProcessor (48000.0, OstraRateMode::lofi);

    EXPECT_EQ (ostraCharacterProcessorProcessAll (plain, head), ostraCharacterProcessorProcessAll (told, head));
    {
        qo::test::ScopedRealtimeThread rendering;
        // Passing the rate already in use leaves the rate itself unchanged, so a difference in the
        // tail could only come from state being cleared. Unlike prepare, this call must not
        // disturb a running signal.
        told.setHostSampleRate (48000.0);
    }
    EXPECT_EQ (ostraCharacterProcessorProcessAll (plain, tail), ostraCharacterProcessorProcessAll (told, tail));

    // Hifi at 48 kHz holds samples 0 and 1 but not 2 (phase 14500 + 31250 stays
    // below 48000); a mode set just before sample 2 holds it at once.
    auto untouched = ostraCharacterProcessorMakeProcessor (48000.0, OstraRateMode::hifi);
    auto reset = ostraCharacterProcessorMakeProcessor (48000.0, OstraRateMode::hifi);
    EXPECT_EQ (ostraCharacterProcessorProcessAll (untouched, {1.0f, 2.0f, 3.0f}),
               (std::vector<float>{1.0f, 2.0f, 2.0f}));
    ostraCharacterProcessorProcessAll (reset, {1.0f, 2.0f});
    // Hifi is already selected, yet setting it again must still force a hold. Without this call
    // the third output would stay at 2, as in the untouched processor.
    reset.setRateMode (OstraRateMode::hifi);
    EXPECT_EQ (ostraCharacterProcessorProcessAll (reset, {3.0f})[0], 3.0f);
}

TEST (OstraCharacterProcessor, RaisingTheOutputRateRestoresTheModesHoldRate)
{
    auto processor = ostraCharacterProcessorMakeProcessor (22050.0, OstraRateMode::hifi);
    EXPECT_EQ (processor.getTargetRate(), 22050.0);

    // The limited rate must not replace the mode's own rate. After 22050 the processor has to
    // return to 31250 once the output rate allows it, whether the new rate arrives through prepare
    // or setHostSampleRate.
    processor.prepare (96000.0);
    EXPECT_EQ (processor.getTargetRate(), 31250.0);

    processor.setHostSampleRate (8000.0);
    EXPECT_EQ (processor.getTargetRate(), 8000.0);
    processor.setHostSampleRate (48000.0);
    EXPECT_EQ (processor.getTargetRate(), 31250.0);
}

TEST (OstraCharacterProcessor, BlockProcessingAndSettingsMatchTheSampleByTheSamplePath)
{
    const auto input = sine (1000.0, 44100.0, 1024, 0.7f);
    qo::domain::SampleCharacterSettings settings;
    settings.ostraRate = OstraRateMode::standard;

    OstraCharacterProcessor byBlock;
    // The calls go through the base class reference, so this also checks that the overrides are
    // reached and that the settings object selects the mode.
    CharacterProcessor& base = byBlock;
    auto bySample = ostraCharacterProcessorMakeProcessor (44100.0, OstraRateMode::standard);
    auto block = input;

    {
        qo::test::ScopedRealtimeThread rendering;
        base.prepare (44100.0);
        base.applySettings (settings);
        base.processBlock (block.data(), 1000);
        // Splitting 1024 samples into 1000 and 24 shows that hold phase and filter state carry
        // across block boundaries.
        base.processBlock (block.data() + 1000, 24);
        // A null buffer must be tolerated even with a non-zero length.
        base.processBlock (nullptr, 10);
    }

    EXPECT_EQ (byBlock.getRateMode(), OstraRateMode::standard);
    EXPECT_EQ (block, ostraCharacterProcessorProcessAll (bySample, input));

    // Neither prepare nor applySettings follows, so a matching second pass shows that reset clears
    // the signal state while keeping rate and mode. This pass is a single block, so the result
    // must not depend on block size either.
    byBlock.reset();
    auto again = input;
    base.processBlock (again.data(), static_cast<int> (again.size()));
    EXPECT_EQ (again, block);
}
