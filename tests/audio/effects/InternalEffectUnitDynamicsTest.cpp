/*
 * Feeds known signals through compressor, limiter and drum compressor units and compares the
 * output with gains worked out by hand. One helper holds a constant level until the gain has
 * settled, and a table of cases turns its result into decibels. The other tests set up a unit
 * directly, with prepare first, then the type, then the parameters, to check exact bypass and the
 * speed of gain changes.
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
/** Feeds a constant `level` on both channels for `seconds`; returns the last output sample. */
float settledOutput (InsertEffectType type, InternalEffectUnit::Parameters parameters, float level,
                     double seconds = 2.0)
{
    const auto unit = makeUnit (type, parameters);

    juce::AudioBuffer<float> buffer (2, blockSize);
    // The division drops a partial last block. The duration must cover at least one whole block,
    // or the buffer would be read without having been filled.
    const auto blocks = static_cast<int> (seconds * sampleRate) / blockSize;

    qo::test::ScopedRealtimeThread rendering;

    for (int block = 0; block < blocks; ++block)
    {
        // Processing overwrites the buffer, so it is refilled for each block. Otherwise the gain
        // would be applied again to its own output.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), level, blockSize);

        unit->process (buffer);
    }

    // Both channels receive the same input, so their outputs must match exactly. The last sample
    // is read because the gain has had the longest time to settle there.
    EXPECT_EQ (buffer.getSample (0, blockSize - 1), buffer.getSample (1, blockSize - 1));
    return buffer.getSample (0, blockSize - 1);
}

float decibels (float gain)
{
    // Expects a positive ratio: 0.5 gives about -6.02 dB.
    return 20.0f * std::log10 (gain);
}
} // namespace

//==============================================================================
TEST (InternalEffectUnitDynamics, GainAtALevel)
{
    struct GainCase
    {
        const char* what;
        InsertEffectType type;
        InternalEffectUnit::Parameters parameters;
        float level;
        float expectedGainDb;
    };

    // Compressor: Threshold 0.5 = -20 dB, Ratio (4 - 1.5) / 8.5 = 4:1, Gain 0.5 = +6 dB.
    const auto ratio4 = 2.5f / 8.5f;

    // Above the threshold, the gain is the overshoot times (1 / ratio - 1): 13.98 dB at 4:1 gives
    // about -10.48 dB. Quiet cases use 0.05, about -26 dB, so makeup is measured alone. In the
    // knee the formula gives about -0.98 dB, while a hard knee would give -0.875 dB, a gap wider
    // than the tolerance used below.
    const GainCase cases[] = {
        // -6.02 dB is 13.98 dB over: 3/4 of it is taken away.
        {"compressor above threshold",
         InsertEffectType::comp,
         {0.5f, ratio4, 0.2f, 0.2f, 0.0f},
         0.5f,
         -13.9794f * 0.75f},
        {"compressor below threshold", InsertEffectType::comp, {0.5f, ratio4, 0.2f, 0.2f, 0.0f}, 0.05f, 0.0f},
        {"compressor makeup", InsertEffectType::comp, {0.5f, ratio4, 0.2f, 0.2f, 0.5f}, 0.05f, 6.0f},
        // Limiter: Ceiling 0.5 = -10 dB at 20:1; -6.02 dB is 3.98 dB over.
        {"limiter above ceiling", InsertEffectType::limit, {0.5f, 0.5f, 0.0f, 0, 0}, 0.5f, -3.9794f * 0.95f},
        {"limiter makeup", InsertEffectType::limit, {0.5f, 0.5f, 0.5f, 0, 0}, 0.1f, 10.0f},
        // Threshold or Ceiling 0: nothing at all, even with makeup.
        {"compressor threshold 0", InsertEffectType::comp, {0.0f, 1.0f, 0.0f, 0.0f, 1.0f}, 0.9f, 0.0f},
        {"limiter ceiling 0", InsertEffectType::limit, {0.0f, 0.5f, 1.0f, 0, 0}, 0.9f, 0.0f},
        // Drum compressor: Threshold 0.5 = -20 dB, Ratio 1 = 8:1, Gain 0.5 = +6 dB.
        // Below the knee only the makeup applies.
        {"drum compressor below the knee",
         InsertEffectType::drumCompressor,
         {0.5f, 1.0f, 0.1f, 0.1f, 0.5f},
         0.05f,
         6.0f},
        // -6.02 dB is 13.98 dB over: 7/8 of it is taken away.
        {"drum compressor above the knee",
         InsertEffectType::drumCompressor,
         {0.5f, 1.0f, 0.1f, 0.1f, 0.0f},
         0.5f,
         -13.9794f * 0.875f},
        // 1 dB over sits in the soft knee: (1 + 2)^2 x (1/8 - 1) / 8.
        {"drum compressor in the knee",
         InsertEffectType::drumCompressor,
         {0.5f, 1.0f, 0.1f, 0.1f, 0.0f},
         std::pow (10.0f, -19.0f / 20.0f),
         9.0f * (0.125f - 1.0f) / 8.0f},
    };

    for (const auto& gainCase : cases)
    {
        const auto output = settledOutput (gainCase.type, gainCase.parameters, gainCase.level);
        // Dividing by the input level leaves the gain alone, so cases at different levels can
        // share one tolerance in decibels.
        EXPECT_NEAR (decibels (output / gainCase.level), gainCase.expectedGainDb, 0.05f) << gainCase.what;
    }
}

TEST (InternalEffectUnitDynamics, CompressorThresholdZeroLeavesTheSignalBitIdentical)
{
    InternalEffectUnit unit;
    unit.prepare (sampleRate, blockSize, 2);
    unit.setType (InsertEffectType::comp);
    // Parameter 0 at zero must win over the full makeup gain set next, which would otherwise
    // change the samples.
    unit.setParameter (0, 0.0f);
    unit.setParameter (4, 1.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int i = 0; i < blockSize; ++i)
    {
        // The channels carry ramps of opposite sign, so many levels and both polarities are
        // covered and swapped channels would be noticed.
        buffer.setSample (0, i, static_cast<float> (i) / blockSize);
        buffer.setSample (1, i, -static_cast<float> (i) / blockSize);
    }

    // A deep copy taken before processing, since the unit works in place. Copying also allocates,
    // so it stays outside the rendering scope.
    juce::AudioBuffer<float> original (buffer);

    {
        qo::test::ScopedRealtimeThread rendering;
        unit.process (buffer);
    }

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i));
}

TEST (InternalEffectUnitDynamics, AttackIsFasterThanRelease)
{
    InternalEffectUnit unit;
    unit.prepare (sampleRate, blockSize, 1);
    unit.setType (InsertEffectType::comp);
    // Threshold -40 dB, 10:1, attack 1 ms, release 500 ms.
    unit.setParameter (0, 1.0f);
    unit.setParameter (1, 1.0f);
    unit.setParameter (2, 0.0f);
    unit.setParameter (3, 1.0f);

    juce::AudioBuffer<float> buffer (1, 480);
    qo::test::ScopedRealtimeThread rendering;

    // 10 ms loud: the gain falls within a few milliseconds.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 480);
    unit.process (buffer);
    // A full-scale input is 40 dB over, and 10:1 takes away 36 dB, for a settled gain of about
    // 0.016. The bound of 0.05 leaves room for an attack that has not quite finished.
    const auto compressed = buffer.getSample (0, 479);
    EXPECT_LT (compressed, 0.05f);

    // 10 ms quiet: the gain has barely recovered.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.001f, 480);
    unit.process (buffer);
    // The input of 0.001 is -60 dB, below the threshold, so the gain is heading back to 1. The
    // same unit carries its reduction over from the loud block, and 10 ms of a 500 ms release must
    // leave it below 0.1.
    EXPECT_LT (buffer.getSample (0, 479) / 0.001f, 0.1f);
}
