/*
 * Runs the delay, tape delay and reverb types on impulses and constants, and checks the rules that
 * hold for the unit as a whole: parameter clamping and gliding, resets, type changes, channel
 * counts and low sample rates. run cuts a signal of any length into blocks, and the unit keeps its
 * state between calls, so a test can stop, change something and carry on where the signal left
 * off. Impulses make echoes countable: the index of a non-zero sample is the delay, its value the
 * gain. Many comparisons are exact, because a path that should be silent or dry must not alter a
 * single bit.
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
/** Runs `input` through the unit in blocks on every channel; returns channel 0. */
std::vector<float> run (InternalEffectUnit& unit, const std::vector<float>& input, int channels = 2)
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (channels, blockSize);

    qo::test::ScopedRealtimeThread rendering;

    for (std::size_t start = 0; start < input.size(); start += blockSize)
    {
        // The last block carries only what remains, so the output has the length of the input and
        // no padding reaches the unit.
        const auto length = static_cast<int> (std::min<std::size_t> (blockSize, input.size() - start));
        // This buffer refers to the channel memory of the one above and owns no samples, so a
        // short block can be formed under the guard without allocating sample memory.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, length);

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < length; ++i)
                block.setSample (channel, i, input[start + static_cast<std::size_t> (i)]);

        unit.process (block);

        for (int i = 0; i < length; ++i)
            output[start + static_cast<std::size_t> (i)] = block.getSample (0, i);
    }

    return output;
}

// The length must be at least 1, as the first sample is written without a check.
std::vector<float> impulse (std::size_t length)
{
    std::vector<float> signal (length, 0.0f);
    signal[0] = 1.0f;
    return signal;
}
} // namespace

//==============================================================================
TEST (InternalEffectUnit, DelayEchoesAtTheTimeWithSevenTenthsOfTheMix)
{
    // Time 1 is one second, 48000 samples. The impulse is 100 samples longer than that, so the
    // echo is seen together with the samples just after it.
    auto unit = makeUnit (InsertEffectType::delay, {0.5f, 1.0f, 0.0f, 0.0f, 0.0f});
    const auto output = run (*unit, impulse (48100));

    EXPECT_EQ (output[0], 1.0f) << "the dry signal always passes";
    EXPECT_FLOAT_EQ (output[48000], 0.7f * 0.5f);

    // With feedback 0 there is one echo and nothing else; any interpolation between samples would
    // leak into the neighbours of 48000 and fail here.
    for (std::size_t i = 1; i < output.size(); ++i)
        if (i != 48000)
        {
            ASSERT_EQ (output[i], 0.0f) << i;
        }
}

TEST (InternalEffectUnit, DelayTimeZeroIsOneSampleAndFeedbackRepeats)
{
    // One sample of delay puts each repeat on the next index, so four samples are enough to read
    // the feedback: 0.7, then 0.63, then 0.567.
    auto unit = makeUnit (InsertEffectType::delay, {1.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    const auto output = run (*unit, impulse (4));

    EXPECT_FLOAT_EQ (output[1], 0.7f);
    EXPECT_FLOAT_EQ (output[2], 0.7f * 0.9f) << "feedback is at most 0.9";
    EXPECT_FLOAT_EQ (output[3], 0.7f * 0.9f * 0.9f);
}

TEST (InternalEffectUnit, DelayAfterResetPassesDryUntilTheLineHasFilled)
{
    // Time 0.01 is 480 samples, so the 2000 samples of 0.5 fill the part of the line that is read
    // several times over before the reset.
    auto unit = makeUnit (InsertEffectType::delay, {1.0f, 0.01f, 0.5f, 0.0f, 0.0f});
    run (*unit, std::vector<float> (2000, 0.5f));

    // Another insert takes the unit over: the old samples in the ring are never heard.
    unit->reset();
    // 480 samples of silence are exactly one delay time. Whatever an echo could bring in this span
    // was written before the reset, so each sample must be zero.
    const auto output = run (*unit, std::vector<float> (480, 0.0f));

    for (const auto sample : output)
        ASSERT_EQ (sample, 0.0f);
}

TEST (InternalEffectUnit, TapeDelayEchoesThroughItsToneFilter)
{
    auto unit = makeUnit (InsertEffectType::tapeDelay, {1.0f, 0.1f, 0.0f, 1.0f, 0.0f});
    const auto output = run (*unit, impulse (4900));
    // Time 0.1 is a tenth of a second, 4800 samples at 48 kHz.
    const auto delay = 4800;

    // The sample before the echo must be exactly zero: without flutter, the read position may not
    // spread the impulse to an earlier slot.
    EXPECT_EQ (output[static_cast<std::size_t> (delay - 1)], 0.0f);
    // Tone 1: the one-pole filter passes half of the echo at once, then decays by half per sample.
    EXPECT_FLOAT_EQ (output[static_cast<std::size_t> (delay)], 0.6f * 0.5f);
    // The echo's gain is 0.6, not the 0.7 of the plain delay, so the first two samples are 0.3 and
    // 0.15.
    EXPECT_FLOAT_EQ (output[static_cast<std::size_t> (delay + 1)], 0.6f * 0.25f);
}

TEST (InternalEffectUnit, ATapeDelayReadingAheadOfItsWritesHearsSilenceAfterEveryPrepare)
{
    // One sample of delay with full flutter reads up to nine slots ahead of the write
    // position: slots nothing was written to since the line was sized. A unit prepared
    // again after a loud run must sound as a new one does, whatever its memory held.
    const InternalEffectUnit::Parameters parameters{1.0f, 0.0f, 0.5f, 1.0f, 1.0f};
    auto fresh = makeUnit (InsertEffectType::tapeDelay, parameters);
    const auto expected = run (*fresh, impulse (2000));

    auto used = makeUnit (InsertEffectType::tapeDelay, parameters);
    // Three seconds of a loud constant leave non-zero samples behind, which the prepare that
    // follows has to keep out of the sound.
    run (*used, std::vector<float> (static_cast<std::size_t> (3 * sampleRate), 0.75f));
    used->prepare (sampleRate, blockSize, 2);
    const auto output = run (*used, impulse (2000));

    ASSERT_EQ (output.size(), expected.size());

    // Exact equality with a new unit means that anything surviving prepare and reaching the output
    // fails, not only leftover samples in the line.
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], expected[i]) << i;

    // Two silent outputs would also be equal, so this makes sure the comparison above had an echo
    // to compare.
    EXPECT_NE (expected[1], 0.0f) << "the echo is heard";
}

TEST (InternalEffectUnit, ReverbKeepsTheDryLevelAtUnityWhenMixLeavesZero)
{
    // Mix is only 0.05. A crossfade would lower the dry sample to 0.95, so the check on output[0]
    // tells added reverb from crossfaded reverb.
    auto unit = makeUnit (InsertEffectType::reverb, {0.05f, 0.5f, 0.5f, 1.0f, 0.0f});
    const auto output = run (*unit, impulse (3000));

    // The tail starts after the shortest comb delay; the first sample is the dry one.
    EXPECT_NEAR (output[0], 1.0f, 1.0e-6f);

    float tail = 0.0f;

    for (std::size_t i = 1; i < output.size(); ++i)
        tail = std::max (tail, std::abs (output[i]));

    // The lower limit proves that there is a tail at all, the upper one that so small a Mix keeps
    // it far below the dry impulse.
    EXPECT_GT (tail, 0.0f);
    EXPECT_LT (tail, 0.1f);
}

TEST (InternalEffectUnit, TypesWithoutProcessingAndUnpreparedUnitsPassAudioUnchanged)
{
    std::vector<float> staircase (600);

    for (std::size_t i = 0; i < staircase.size(); ++i)
        staircase[i] = static_cast<float> (i) / 1000.0f;

    // All five parameters are at 1, so these types must pass audio through even when every control
    // is fully up.
    for (const auto type : {InsertEffectType::pitch, InsertEffectType::pitchFree, InsertEffectType::timeStretch,
                            InsertEffectType::stutter})
    {
        auto unit = makeUnit (type, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
        EXPECT_EQ (run (*unit, staircase), staircase);
    }

    // prepare is never called here. The setters must still accept values, and process must leave
    // the buffer alone instead of using state that was never sized.
    InternalEffectUnit unprepared;
    unprepared.setType (InsertEffectType::ringMod);
    unprepared.setParameter (0, 1.0f);
    unprepared.setParameter (1, 1.0f);
    EXPECT_EQ (run (unprepared, staircase), staircase);
}

TEST (InternalEffectUnit, ParametersGlideOncePerBlockAndSettle)
{
    auto unit = makeUnit (InsertEffectType::delay, {0.0f, 0.5f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE (unit->isSmoothingActive()) << "not started yet";

    // One block of input is one call of process and so one step of the glide. The first step jumps
    // straight to the targets, so a new unit does not sweep in from zero.
    run (*unit, std::vector<float> (blockSize, 0.0f));
    EXPECT_FALSE (unit->isSmoothingActive()) << "the first block takes the targets";
    EXPECT_EQ (unit->getCurrentParameters()[1], 0.5f);

    unit->setParameter (0, 1.0f);
    EXPECT_TRUE (unit->isSmoothingActive());
    run (*unit, std::vector<float> (blockSize, 0.0f));

    // Each step covers the share k of the remaining distance, with a time constant of 24 ms. The
    // glide runs from 0 to 1, so after one step the value is k itself. A block of 480 samples at
    // 48 kHz would give 1 - exp(-480 / 1152), about 0.34.
    const auto k = 1.0f - std::exp (-static_cast<float> (blockSize) / (0.024f * static_cast<float> (sampleRate)));
    EXPECT_NEAR (unit->getCurrentParameters()[0], k, 1.0e-5f);

    // A plain exponential would only approach 1. The distance falls below 0.0005 after about 7.6
    // time constants, some 180 ms, so one second is ample for the snap to the exact target.
    run (*unit, std::vector<float> (48000, 0.0f));
    EXPECT_FALSE (unit->isSmoothingActive());
    EXPECT_EQ (unit->getCurrentParameters()[0], 1.0f) << "snapped within 0.0005";
}

TEST (InternalEffectUnit, ParameterValuesAreClampedAndRepeatsChangeNothing)
{
    InternalEffectUnit unit;
    unit.prepare (sampleRate, blockSize, 2);
    unit.setParameter (0, 2.0f);
    unit.setParameter (1, -1.0f);
    unit.setParameter (2, std::numeric_limits<float>::quiet_NaN());
    // Valid indices are 0 to 4. Both 5 and -1 must be ignored without touching a neighbouring
    // value.
    unit.setParameter (5, 0.5f);
    unit.setParameter (-1, 0.5f);

    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ (unit.getTargetParameters(), (InternalEffectUnit::Parameters{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));

    // Until a first block has run, the unit reports smoothing as active, so this block is needed
    // before the check below can mean anything.
    run (unit, std::vector<float> (blockSize, 0.0f));
    unit.setParameter (0, 1.0f);
    EXPECT_FALSE (unit.isSmoothingActive()) << "the same value sets nothing in motion";
}

TEST (InternalEffectUnit, TheSameTypeKeepsTheStateAnotherTypeResetsIt)
{
    auto unit = makeUnit (InsertEffectType::delay, {1.0f, 0.01f, 0.0f, 0.0f, 0.0f});
    run (*unit, impulse (100));

    unit->setType (InsertEffectType::delay);
    // The echo is due 480 samples after the impulse. 100 have already run, so it appears at index
    // 380 of this second run.
    auto output = run (*unit, std::vector<float> (480, 0.0f));
    EXPECT_FLOAT_EQ (output[380], 0.7f) << "the echo of the impulse is still on its way";

    unit = makeUnit (InsertEffectType::delay, {1.0f, 0.01f, 0.0f, 0.0f, 0.0f});
    run (*unit, impulse (100));
    // No block runs between the two type changes, so the reset must come from setType itself and
    // not from processing as another type.
    unit->setType (InsertEffectType::tapeDelay);
    unit->setType (InsertEffectType::delay);
    output = run (*unit, std::vector<float> (480, 0.0f));

    for (const auto sample : output)
        ASSERT_EQ (sample, 0.0f);
}

TEST (InternalEffectUnit, EveryTypeProcessesAndChangesParametersWithoutAllocating)
{
    for (int typeValue = 0; typeValue < qo::domain::insertEffectTypeCount; ++typeValue)
    {
        const auto type = static_cast<InsertEffectType> (typeValue);

        // The counts lie below, at and above the 2 passed to makeUnit, so a buffer may have fewer
        // or more channels than that.
        for (const auto channels : {1, 2, 3})
        {
            auto unit = makeUnit (type, {0.6f, 0.4f, 0.7f, 0.3f, 0.5f}, 2);
            juce::AudioBuffer<float> buffer (channels, blockSize);
            auto random = juce::Random (7);

            qo::test::ScopedRealtimeThread rendering;

            for (int block = 0; block < 8; ++block)
            {
                for (int channel = 0; channel < channels; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, random.nextFloat() - 0.5f);

                // Every parameter moves between blocks, so every coefficient is rebuilt.
                for (int parameter = 0; parameter < InternalEffectUnit::parameterCount; ++parameter)
                    unit->setParameter (parameter, random.nextFloat());

                unit->process (buffer);

                // The reset falls in the middle of the run, so three more blocks must still come
                // out finite from the cleared state. Setting the same type again is part of the
                // guarded calls.
                if (block == 4)
                {
                    unit->reset();
                    unit->setType (type);
                }
            }

            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)))
                        << qo::domain::insertEffectTypeId (type) << " channels " << channels;
        }
    }
}

TEST (InternalEffectUnit, LowSampleRatesKeepEveryCutoffBelowNyquist)
{
    // At 16 kHz the high cutoffs (9 kHz low-pass, 14.5 kHz vinyl tone, 9 kHz shelf)
    // lie above Nyquist; they are held just below it instead of breaking the filters.
    for (int typeValue = 0; typeValue < qo::domain::insertEffectTypeCount; ++typeValue)
    {
        const auto type = static_cast<InsertEffectType> (typeValue);
        InternalEffectUnit unit;
        unit.prepare (16000.0, blockSize, 2);
        unit.setType (type);

        for (int parameter = 0; parameter < InternalEffectUnit::parameterCount; ++parameter)
            unit.setParameter (parameter, parameter == 3 ? 0.0f : 1.0f);

        juce::AudioBuffer<float> buffer (2, blockSize);

        qo::test::ScopedRealtimeThread rendering;

        for (int block = 0; block < 4; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // The two patterns repeat every 3 and every 5 samples, about 5333 and 3200 Hz at
                // this rate. Both stay below the Nyquist limit of 8000 Hz and put the energy near
                // the top, where the limited cutoffs lie.
                buffer.setSample (0, i, (i % 3) * 0.3f - 0.3f);
                buffer.setSample (1, i, (i % 5) * 0.2f - 0.4f);
            }

            unit.process (buffer);
        }

        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << qo::domain::insertEffectTypeId (type);
    }
}
