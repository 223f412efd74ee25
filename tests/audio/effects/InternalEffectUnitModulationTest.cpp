/*
 * Checks the ring modulator, flanger, phaser and vinyl types by feeding them signals whose correct
 * result is easy to state. runConstant supplies a constant level, so whatever varies in its output
 * comes from the effect alone. A Mix of zero must give back the dry signal, and a full Mix must
 * change it. The vinyl test feeds silence, where any output is the effect's own noise.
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
/** Processes `blocks` blocks of a constant on every channel; returns all of channel 0. */
std::vector<float> runConstant (InternalEffectUnit& unit, float value, int blocks, int channels = 2)
{
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (channels, blockSize);
    // Room for all samples is reserved before the guard starts, so push_back in the loop never has
    // to grow the vector while rendering.
    output.reserve (static_cast<std::size_t> (blocks * blockSize));

    qo::test::ScopedRealtimeThread rendering;

    for (int block = 0; block < blocks; ++block)
    {
        // process works in place, so the constant has to be written again before each block;
        // otherwise the next block would take the previous output as its input.
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, blockSize);

        unit.process (buffer);

        for (int i = 0; i < blockSize; ++i)
            output.push_back (buffer.getSample (0, i));
    }

    return output;
}
} // namespace

//==============================================================================
TEST (InternalEffectUnitModulation, RingModulatorMultipliesByItsCarrier)
{
    // Freq 0: 18 Hz; Mix 1: the carrier alone.
    auto unit = makeUnit (InsertEffectType::ringMod, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    const auto output = runConstant (*unit, 0.5f, 4);

    // The expected value starts at sin 0 = 0, so the carrier of a new unit must begin at phase
    // zero. A quarter of a cycle later, about sample 667 at 48 kHz, the output reaches 0.5.
    for (std::size_t i = 0; i < output.size(); i += 97)
        EXPECT_NEAR (output[i],
                     0.5 * std::sin (juce::MathConstants<double>::twoPi * 18.0 * static_cast<double> (i) / sampleRate),
                     1.0e-4)
            << i;
}

TEST (InternalEffectUnitModulation, RingModulatorWithMixZeroPassesTheInput)
{
    auto unit = makeUnit (InsertEffectType::ringMod, {0.7f, 0.0f, 0.0f, 0.0f, 0.0f});

    // 0.25 is exact in float and the comparison allows no tolerance, so with Mix 0 the carrier
    // must leave no rounding trace, whatever its frequency.
    for (const auto sample : runConstant (*unit, 0.25f, 3))
        ASSERT_EQ (sample, 0.25f);
}

TEST (InternalEffectUnitModulation, FlangerAndPhaserAtMixZeroPassTheDrySignal)
{
    for (const auto type : {InsertEffectType::flanger, InsertEffectType::phaser})
    {
        auto unit = makeUnit (type, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        const auto output = runConstant (*unit, 0.5f, 8);

        // Unlike the ring modulator test, this one allows a small rounding error from the mix. The
        // step of 31 samples spreads the checks over all eight blocks.
        for (std::size_t i = 0; i < output.size(); i += 31)
            ASSERT_NEAR (output[i], 0.5f, 1.0e-5f) << qo::domain::insertEffectTypeId (type) << " " << i;
    }
}

TEST (InternalEffectUnitModulation, FlangerAndPhaserColourTheSignalInMonoAndStereo)
{
    for (const auto type : {InsertEffectType::flanger, InsertEffectType::phaser})
    {
        for (const auto channels : {1, 2})
        {
            auto unit = makeUnit (type, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, 2);
            std::vector<float> output;
            juce::AudioBuffer<float> buffer (channels, blockSize);

            {
                qo::test::ScopedRealtimeThread rendering;

                for (int block = 0; block < 40; ++block)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        // The angle counts on over all blocks at 0.05 radians a sample, about 126
                        // samples per cycle, so the effect sees one unbroken sine.
                        const auto x = static_cast<float> (std::sin (0.05 * (block * blockSize + i)));

                        for (int channel = 0; channel < channels; ++channel)
                            buffer.setSample (channel, i, x);
                    }

                    unit->process (buffer);
                }
            }

            float difference = 0.0f;

            // The buffer now holds the output of block 39, the last of the 40, so the matching
            // input is computed again from its formula. The largest deviation on channel 0 is what
            // counts.
            for (int i = 0; i < blockSize; ++i)
                difference =
                    std::max (difference, std::abs (buffer.getSample (0, i) -
                                                    static_cast<float> (std::sin (0.05 * (39 * blockSize + i)))));

            EXPECT_GT (difference, 0.01f) << qo::domain::insertEffectTypeId (type) << " channels " << channels;
        }
    }
}

TEST (InternalEffectUnitModulation, VinylNoiseIsBoundedAndFollowsNoise)
{
    auto unit = makeUnit (InsertEffectType::vinylSim, {1.0f, 1.0f, 0.0f, 0.5f, 0.0f});
    // A fixed seed makes the noise repeat from run to run, so the peak check cannot pass once and
    // fail the next time.
    unit->setRandomSeed (42);
    const auto silence = runConstant (*unit, 0.0f, 200);

    float peak = 0.0f;
    double squares = 0.0;

    for (const auto sample : silence)
    {
        peak = std::max (peak, std::abs (sample));
        squares += static_cast<double> (sample) * sample;
    }

    // Hiss of at most 0.00042 plus crackles of at most 0.022, shaped by the colour stage.
    EXPECT_GT (squares, 0.0);
    // The two parts add up to at most 0.02242; the limit of 0.06 leaves the colour stage a gain of
    // a little over 2.6.
    EXPECT_LT (peak, 0.06f);

    // Without Noise, silence stays silent.
    auto clean = makeUnit (InsertEffectType::vinylSim, {1.0f, 0.0f, 0.0f, 0.5f, 0.0f});

    for (const auto sample : runConstant (*clean, 0.0f, 20))
        ASSERT_EQ (sample, 0.0f);
}
