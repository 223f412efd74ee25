/*
 * Measures how the filter and equaliser types of the effect unit change level, using sines and
 * exact sample comparisons. gainAt builds a new unit for each measurement, feeds it a sine block
 * by block and compares input and output energy once the start has passed, so no state leaks
 * between cases. The table test holds each gain between two limits in dB. The other two tests call
 * the unit directly: one finds the gain at which the equaliser starts to act, the other moves
 * cutoff and type while blocks run.
 */
#include "audio/effects/InternalEffectUnit.h"
#include "tests/audio/support/InternalEffectUnitFixture.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using qo::audio::InternalEffectUnit;
using qo::domain::InsertEffectType;
using qo::test::internal_effect::blockSize;
using qo::test::internal_effect::makeUnit;
using qo::test::internal_effect::sampleRate;

namespace
{
/** The steady-state gain of a sine at `frequency` through a fresh unit, in dB
    (RMS ratio over the second half of one second of signal). */
float gainAt (InsertEffectType type, InternalEffectUnit::Parameters parameters, double frequency)
{
    auto unit = makeUnit (type, parameters);
    const int length = 48000;
    juce::AudioBuffer<float> buffer (2, blockSize);
    double inputSquares = 0.0;
    double outputSquares = 0.0;

    // The unit and buffer are made above this guard, so their allocations fall outside its scope
    // and only the rendering loop lies within it.
    qo::test::ScopedRealtimeThread rendering;

    for (int start = 0; start < length; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase comes from start + i, so the sine runs on across block borders; restarting
            // it in each block would add clicks whose energy spoils the measurement.
            const auto x = static_cast<float> (
                0.25 * std::sin (juce::MathConstants<double>::twoPi * frequency * (start + i) / sampleRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);

            // The same test on start gates both sums, so they cover exactly the same samples and
            // the sample count cancels in the ratio.
            if (start >= length / 2)
                inputSquares += static_cast<double> (x) * x;
        }

        unit->process (buffer);

        if (start >= length / 2)
            for (int i = 0; i < blockSize; ++i)
                outputSquares += static_cast<double> (buffer.getSample (0, i)) * buffer.getSample (0, i);
    }

    // Squares are already power, hence 10 and not 20 times the logarithm: an output at half the
    // amplitude gives a ratio of 0.25, or about -6.02 dB.
    return static_cast<float> (10.0 * std::log10 (outputSquares / inputSquares));
}
} // namespace

//==============================================================================
TEST (InternalEffectUnitFilters, ResponsesAtChosenFrequencies)
{
    struct ResponseCase
    {
        const char* what;
        InsertEffectType type;
        InternalEffectUnit::Parameters parameters;
        double frequency;
        float minimumDb;
        float maximumDb;
    };

    // The -200 dB floors still reject a dead output, because zero energy gives minus infinity. The
    // drive case expects 1 + 1.2 = 2.2 times the level, about 6.8 dB, and the band-pass peak of
    // 3.2 is about 10.1 dB.
    const ResponseCase cases[] = {
        // Low-pass at Cutoff 0: 220 Hz, Q 0.2.
        {"low-pass passes the lows", InsertEffectType::filterLowPass, {0.0f, 0.0f, 0.0f, 0, 0}, 10.0, -0.5f, 0.1f},
        {"low-pass cuts the highs", InsertEffectType::filterLowPass, {0.0f, 0.0f, 0.0f, 0, 0}, 8000.0, -200.0f, -40.0f},
        // Drive adds up to 1.2 times the band below the body cutoff (92 Hz here).
        {"drive lifts the body", InsertEffectType::filterLowPass, {0.0f, 0.0f, 1.0f, 0, 0}, 10.0, 5.0f, 8.0f},
        // Band-pass at Cutoff 0.5: 2340 Hz; its peak gain is its Q, 3.2 at full Resonance.
        {"band-pass centre", InsertEffectType::filterBandPass, {0.5f, 1.0f, 0, 0, 0}, 2340.0, 9.6f, 10.6f},
        {"band-pass skirt", InsertEffectType::filterBandPass, {0.5f, 1.0f, 0, 0, 0}, 100.0, -200.0f, -20.0f},
        // High-pass at Cutoff 0.5: 24 + 8176 x 0.5^1.7 = 2540 Hz.
        {"high-pass cuts the lows", InsertEffectType::filterHighPass, {0.5f, 0.0f, 0, 0, 0}, 200.0, -200.0f, -30.0f},
        {"high-pass passes the highs", InsertEffectType::filterHighPass, {0.5f, 0.0f, 0, 0, 0}, 15000.0, -1.0f, 0.5f},
        // Equalisers at full gain: +15 dB inside the band, untouched far away.
        {"low shelf boosts", InsertEffectType::eqLow, {1.0f, 0.0f, 0.5f, 0, 0}, 10.0, 14.0f, 16.0f},
        {"low shelf leaves the highs", InsertEffectType::eqLow, {1.0f, 0.0f, 0.5f, 0, 0}, 10000.0, -0.5f, 0.5f},
        {"peak at its centre", InsertEffectType::eqMid, {0.0f, 0.5f, 0.5f, 0, 0}, 1200.0, -15.5f, -14.5f},
        {"peak leaves the lows", InsertEffectType::eqMid, {0.0f, 0.5f, 0.5f, 0, 0}, 30.0, -0.5f, 0.5f},
        {"high shelf boosts", InsertEffectType::eqHigh, {1.0f, 0.0f, 0.5f, 0, 0}, 20000.0, 14.0f, 16.0f},
        {"high shelf leaves the lows", InsertEffectType::eqHigh, {1.0f, 0.0f, 0.5f, 0, 0}, 100.0, -0.5f, 0.5f},
    };

    for (const auto& response : cases)
    {
        const auto db = gainAt (response.type, response.parameters, response.frequency);
        EXPECT_GE (db, response.minimumDb) << response.what;
        EXPECT_LE (db, response.maximumDb) << response.what;
    }
}

TEST (InternalEffectUnitFilters, EqualiserSkipsUnderFiveHundredthsOfADecibel)
{
    // Steps of 1/512 are exact in float and no two samples are equal, so an exact comparison also
    // notices a shifted sample.
    std::vector<float> staircase (blockSize);

    for (std::size_t i = 0; i < staircase.size(); ++i)
        staircase[i] = static_cast<float> (i) / 512.0f;

    // Gain 0.5 is the middle, 0 dB. On a linear scale from -15 to +15 dB, 0.5017 is 0.0017 x 30 =
    // 0.051 dB, just over the limit in the test's name.
    for (const auto& [gain, changes] : {std::pair{0.5f, false}, std::pair{0.5017f, true}})
    {
        auto unit = makeUnit (InsertEffectType::eqMid, {gain, 0.5f, 0.5f, 0.0f, 0.0f});
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, staircase[static_cast<std::size_t> (i)]);

        {
            qo::test::ScopedRealtimeThread rendering;
            unit->process (buffer);
        }

        bool identical = true;

        for (int i = 0; i < blockSize; ++i)
            identical = identical && buffer.getSample (0, i) == staircase[static_cast<std::size_t> (i)];

        EXPECT_EQ (identical, ! changes) << gain;
    }
}

TEST (InternalEffectUnitFilters, CutoffGlidesAcrossBlocksWithoutAllocating)
{
    // The silent first block lets the unit take its starting values, so the changes in the loop
    // are glides and not first values.
    auto unit = makeUnit (InsertEffectType::filterLowPass, {1.0f, 0.3f, 0.5f, 0.0f, 0.0f});
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();

    qo::test::ScopedRealtimeThread rendering;
    unit->process (buffer);

    for (int block = 0; block < 50; ++block)
    {
        // Cutoff jumps between its two ends on each block, while the type changes after every
        // fifth, so both kinds of change also fall on the same block.
        unit->setParameter (0, block % 2 == 0 ? 0.0f : 1.0f);
        unit->setType (block % 10 < 5 ? InsertEffectType::filterLowPass : InsertEffectType::filterBandPass);

        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, (i % 7) * 0.1f);

        unit->process (buffer);
    }

    for (int i = 0; i < blockSize; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}
