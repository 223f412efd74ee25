#include "audio/live/LiveEffectBeatRepeatUnit.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

using qo::audio::live::BeatRepeatUnit;
using qo::audio::live::LiveEffectParameterRamp;
using qo::audio::live::LiveEffectPositionInfo;
using qo::audio::live::LiveEffectSlotSync;

namespace
{
/** One slot's view of a song: the unit, its start/stop record and the transport. */
struct Slot
{
    double sampleRate = 48000.0;
    double bpm = 120.0;
    double startPpq = 0.0; // song position of sample 0
    bool playing = false;
    int blockSize = 480;

    BeatRepeatUnit unit;
    LiveEffectSlotSync sync;

    /** Runs samples [from, to) of `signal` through the unit, in place, as the rack would. */
    void render (juce::AudioBuffer<float>& signal, int from, int to, float a, float b, bool enabled)
    {
        juce::AudioBuffer<float> wet (2, blockSize);
        qo::test::ScopedRealtimeThread rendering;

        for (int start = from; start < to; start += blockSize)
        {
            const auto n = std::min (blockSize, to - start);

            for (int channel = 0; channel < 2; ++channel)
                wet.copyFrom (channel, 0, signal, channel, start, n);

            LiveEffectPositionInfo position;
            position.bpm = bpm;
            position.ppqPosition = startPpq + start * bpm / (60.0 * sampleRate);
            position.isPlaying = playing;
            position.isAdvancing = playing;
            unit.process (wet, n, 2, LiveEffectParameterRamp{a, a, b, b, n}, position, sync, enabled);

            for (int channel = 0; channel < 2; ++channel)
                signal.copyFrom (channel, start, wet, channel, 0, n);
        }
    }
};

/** Sample i holds i on the left and -i on the right. */
juce::AudioBuffer<float> staircase (int numSamples)
{
    juce::AudioBuffer<float> signal (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        signal.setSample (0, i, static_cast<float> (i));
        signal.setSample (1, i, -static_cast<float> (i));
    }

    return signal;
}

/** Checks that output samples [from, to) replay the input from `sliceStart` in a loop.
    The mix smoother settles a hair below 1 in single precision (1 - 1.4e-5 at 48 kHz), so
    a replayed sample lies off by that share of its distance from the input.
*/
void expectLoop (const juce::AudioBuffer<float>& output, int from, int to, int sliceStart, int sliceLength)
{
    for (int i = from; i < to; ++i)
    {
        const auto expected = static_cast<float> (sliceStart + (i - sliceStart) % sliceLength);
        const auto tolerance = 0.01f + 2.0e-5f * (static_cast<float> (i) - expected);
        ASSERT_NEAR (output.getSample (0, i), expected, tolerance) << "sample " << i;
        ASSERT_NEAR (output.getSample (1, i), -expected, tolerance) << "sample " << i;
    }
}

void expectUnchanged (const juce::AudioBuffer<float>& output, int from, int to)
{
    for (int i = from; i < to; ++i)
        ASSERT_EQ (output.getSample (0, i), static_cast<float> (i)) << "sample " << i;
}
} // namespace

TEST (LiveEffectBeatRepeatUnit, SliceLengthFollowsSizeAndTempo)
{
    struct Case
    {
        double sampleRate;
        double bpm;
        float a;
        int expectedLength;
    };

    const Case cases[] = {
        {48000.0, 120.0, 0.1f, 48000}, // 2 quarter notes
        {48000.0, 120.0, 0.3f, 24000}, // 1
        {48000.0, 120.0, 0.5f, 12000}, // 1/2: round (0.5 x 0.5 x 48000)
        {48000.0, 120.0, 0.7f, 6000},  // 1/4
        {48000.0, 120.0, 1.0f, 3000},  // 1/8
        {48000.0, 20.0, 0.1f, 144000}, // tempo read as at least 40 BPM
        {44100.0, 133.0, 0.5f, 9947},  // round (60 / 133 x 0.5 x 44100) = round (9947.37)
    };

    for (const auto& c : cases)
    {
        Slot slot;
        slot.sampleRate = c.sampleRate;
        slot.bpm = c.bpm;
        slot.unit.prepare (c.sampleRate);
        auto signal = staircase (64);
        slot.render (signal, 0, 64, c.a, 1.0f, true);
        EXPECT_EQ (slot.unit.getTargetLength(), c.expectedLength) << c.bpm << " BPM, A " << c.a;
    }

    struct MinimumCase
    {
        double sampleRate;
        int minimumSlice;
    };

    const MinimumCase minimums[] = {{8000.0, 64}, {21000.0, 64}, {22050.0, 66}, {48000.0, 144}};

    for (const auto& m : minimums)
    {
        BeatRepeatUnit unit;
        unit.prepare (m.sampleRate);
        EXPECT_EQ (unit.getMinimumSliceLength(), m.minimumSlice) << m.sampleRate;
        EXPECT_EQ (unit.getRepeatLength(), m.minimumSlice);
    }
}

TEST (LiveEffectBeatRepeatUnit, SwitchedOnWhilePlayingLoopsTheSliceFromTheNextEighthLine)
{
    Slot slot;
    slot.startPpq = 0.25;
    slot.playing = true;
    slot.unit.prepare (48000.0);

    // 120 BPM at 48 kHz: 24000 samples a quarter note; the next 1/8 line (ppq 0.5) is
    // 6000 samples in. The slice is 12000 samples.
    constexpr int lineSample = 6000;
    constexpr int slice = 12000;
    auto signal = staircase (lineSample + 4 * slice);
    slot.render (signal, 0, signal.getNumSamples(), 0.5f, 1.0f, true);

    EXPECT_TRUE (slot.sync.armed);
    EXPECT_TRUE (slot.sync.running);
    expectUnchanged (signal, 0, lineSample + slice);
    expectLoop (signal, lineSample + slice, signal.getNumSamples(), lineSample, slice);
}

TEST (LiveEffectBeatRepeatUnit, SwitchedOnWhileStoppedCapturesAtOnce)
{
    Slot slot;
    slot.startPpq = 0.3;
    slot.unit.prepare (48000.0);

    auto signal = staircase (40000);
    slot.render (signal, 0, signal.getNumSamples(), 0.5f, 1.0f, true);

    expectUnchanged (signal, 0, 12000);
    expectLoop (signal, 12000, signal.getNumSamples(), 0, 12000);
}

TEST (LiveEffectBeatRepeatUnit, ANewSizeIsCapturedAfreshWhenTheLoopComesRound)
{
    Slot slot;
    slot.unit.prepare (48000.0);

    auto signal = staircase (48000);
    slot.render (signal, 0, 15000, 0.5f, 1.0f, true);     // 12000-sample slice from sample 0
    slot.render (signal, 15000, 48000, 0.7f, 1.0f, true); // 6000 from the next round on

    expectLoop (signal, 12000, 24000, 0, 12000);
    expectUnchanged (signal, 24000, 30000);
    expectLoop (signal, 30000, 48000, 24000, 6000);
}

TEST (LiveEffectBeatRepeatUnit, MixBlendsTheLoopWithTheInput)
{
    Slot slot;
    slot.unit.prepare (48000.0);

    auto signal = staircase (30000);
    slot.render (signal, 0, signal.getNumSamples(), 0.5f, 0.25f, true);

    for (int i = 20000; i < 30000; ++i)
    {
        const auto looped = static_cast<float> (i % 12000);
        const auto distance = static_cast<float> (i) - looped;
        ASSERT_NEAR (signal.getSample (0, i), static_cast<float> (i) - 0.25f * distance, 0.01f + 2.0e-5f * distance)
            << i;
    }
}

TEST (LiveEffectBeatRepeatUnit, SwitchedOffWhilePlayingHoldsToTheSliceLineThenFadesOut)
{
    Slot slot;
    slot.playing = true;
    slot.unit.prepare (48000.0);

    // Triggers on the line at sample 0 and loops 12000-sample slices (1/8 lines every
    // 12000 samples). Switched off at 30000, it holds to the line at 36000.
    auto signal = staircase (48000);
    slot.render (signal, 0, 30000, 0.5f, 1.0f, true);
    ASSERT_TRUE (slot.sync.running);

    slot.render (signal, 30000, 48000, 0.5f, 1.0f, false);

    expectLoop (signal, 24000, 36000, 0, 12000);

    // 12 ms at 48 kHz: the gain falls by 1/576 a sample after the line.
    for (int i = 36000; i < 36000 + 576; ++i)
        ASSERT_NE (signal.getSample (0, i), static_cast<float> (i)) << "still fading at " << i;

    expectUnchanged (signal, 36000 + 580, 48000);
    EXPECT_FALSE (slot.sync.running);
    EXPECT_FALSE (slot.sync.stopping);
    EXPECT_FALSE (slot.sync.armed);
    EXPECT_EQ (slot.unit.getWetGain(), 0.0f);
}

TEST (LiveEffectBeatRepeatUnit, SwitchedOffWhileStoppedFadesOutAtOnceAndRestartsOnTheNextSwitchOn)
{
    Slot slot;
    slot.unit.prepare (48000.0);

    auto signal = staircase (60000);
    slot.render (signal, 0, 20000, 0.5f, 1.0f, true);
    slot.render (signal, 20000, 30000, 0.5f, 1.0f, false);
    expectUnchanged (signal, 20000 + 580, 30000);
    EXPECT_FALSE (slot.sync.running);

    // Switched on again: a new slice from the switch-on, not the old one.
    slot.render (signal, 30000, 60000, 0.5f, 1.0f, true);
    expectUnchanged (signal, 30000, 42000);
    expectLoop (signal, 42000, 60000, 30000, 12000);
}
