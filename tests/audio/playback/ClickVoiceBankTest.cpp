/*
 * Exercises the click voices without an audio device: each test triggers clicks into a bank,
 * renders it into plain buffers, and checks either the samples or the state of the voices. A
 * trigger turns level, frequency, duration and offset into a waiting voice; a render first counts
 * down its delay, then adds its decaying wave to the buffer and frees it at the end. The tests
 * also pin which voice gives way to a fifth click, how a clear requested from the message side
 * meets the next render, and how tick positions become sample offsets.
 */
#include "audio/playback/ClickVoiceBank.h"
#include "tests/audio/support/RenderingSideTest.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using qo::audio::ClickVoice;
using qo::audio::ClickVoiceBank;

namespace
{
// At this rate 0.01 s is 480 samples and a 1000 Hz wave repeats every 48, which keeps the expected
// numbers below whole.
constexpr double rate = 48000.0;

/** The first frame at or after `from` whose sample in channel 0 is not zero, or -1. */
int firstSoundingFrame (const juce::AudioBuffer<float>& buffer, int from = 0)
{
    // Comparing with exactly zero works as a start detector because a click begins at its peak, so
    // its very first frame is already far from zero.
    for (int i = from; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (0, i) != 0.0f)
            return i;

    return -1;
}

/** Renders `total` frames of the bank into one buffer, in blocks of `blockSize`. */
juce::AudioBuffer<float> renderInBlocks (ClickVoiceBank& bank, int total, int blockSize)
{
    // The last block is rendered in full but copied only as far as `whole` reaches: 4096 frames in
    // blocks of 37 end with a block of which 26 frames are kept.
    juce::AudioBuffer<float> whole (1, total);
    whole.clear();
    juce::AudioBuffer<float> block (1, blockSize);

    for (int done = 0; done < total; done += blockSize)
    {
        // Rendering adds to the buffer, so without this the previous block would be heard again in
        // the next one.
        block.clear();
        bank.render (block, 0, blockSize);
        whole.copyFrom (0, done, block, 0, 0, std::min (blockSize, total - done));
    }

    return whole;
}
} // namespace

/** Plays the rendering side (see RenderingSideTest). */
class ClickVoiceBankTest : public qo::test::RenderingSideTest
{
};

TEST_F (ClickVoiceBankTest, TriggerShapesTheVoiceFromLevelFrequencyAndDuration)
{
    struct Case
    {
        float level;
        float hz;
        float seconds;
        int offset;
        double sampleRate;
        float expectedAmplitude;
        int expectedLength;
        int expectedDelay;
    };

    // Length is seconds times rate, rounded to the nearest whole sample with ties to even;
    // amplitude is the clamped level times 0.34, and a negative offset becomes 0. In the fourth
    // row 0.00001 s at 10000 Hz is 0.1 samples, which would round to 0 and is raised to 1.
    const Case cases[] = {
        {1.0f, 1760.0f, 0.05f, 0, 48000.0, 0.34f, 2400, 0},
        {0.82f, 1320.0f, 0.035f, 120, 48000.0, 0.82f * 0.34f, 1680, 120},
        {2.0f, 990.0f, 0.026f, -5, 44100.0, 0.34f, 1147, 0}, // 1146.6 rounds up; level clamps to 1
        {0.5f, 1000.0f, 0.00001f, 3, 10000.0, 0.17f, 1, 3},  // 1 sample at least
        {0.5f, 1.0f, 0.5f, 0, 5.0, 0.17f, 2, 0},             // 2.5 rounds to the even 2
        {0.5f, 1.0f, 0.5f, 0, 7.0, 0.17f, 4, 0},             // 3.5 rounds to the even 4
    };

    for (const auto& c : cases)
    {
        // A new bank for each case puts the click in voice 0, the one looked at below.
        ClickVoiceBank bank;
        bank.triggerClick (c.level, c.hz, c.seconds, c.offset, c.sampleRate);

        const auto& voice = bank.getVoice (0);
        SCOPED_TRACE (testing::Message() << "level " << c.level << " seconds " << c.seconds);
        EXPECT_TRUE (voice.active);
        EXPECT_FLOAT_EQ (voice.amplitude, c.expectedAmplitude);
        EXPECT_EQ (voice.lengthSamples, c.expectedLength);
        EXPECT_EQ (voice.startDelaySamples, c.expectedDelay);
        EXPECT_EQ (voice.position, 0);
        // A sine that starts a quarter turn in is a cosine: the first sample has the full
        // amplitude instead of zero.
        EXPECT_DOUBLE_EQ (voice.phase, juce::MathConstants<double>::halfPi);
        EXPECT_DOUBLE_EQ (voice.phaseIncrement, juce::MathConstants<double>::twoPi * c.hz / c.sampleRate);
    }
}

TEST_F (ClickVoiceBankTest, SilentLevelsAndMissingRatesTriggerNothing)
{
    struct Case
    {
        float level;
        double sampleRate;
    };

    // NaN needs its own row because it compares false with everything: a check for `level <= 0`
    // alone would let it through.
    const Case cases[] = {
        {0.0f, rate}, {-0.5f, rate}, {std::nanf (""), rate}, {1.0f, 0.0f}, {1.0f, -48000.0},
    };

    for (const auto& c : cases)
    {
        ClickVoiceBank bank;
        bank.triggerClick (c.level, 1000.0f, 0.05f, 0, c.sampleRate);
        EXPECT_EQ (bank.getActiveVoiceCount(), 0) << "level " << c.level << " rate " << c.sampleRate;
    }
}

TEST_F (ClickVoiceBankTest, RendersADecayingCosineIntoEveryChannelFromItsOffset)
{
    ClickVoiceBank bank;
    bank.triggerClick (1.0f, 1000.0f, 0.01f, 7, rate); // 480 samples
    juce::AudioBuffer<float> out (2, 1024);
    out.clear();

    {
        // Only the render runs inside the realtime scope; the buffer has been allocated before it.
        qo::test::ScopedRealtimeThread renderingThread;
        bank.render (out, 0, 1024);
    }

    const auto increment = juce::MathConstants<double>::twoPi * 1000.0 / rate;

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < 1024; ++i)
        {
            // `k` counts frames since the click began. The envelope falls from 1 at k = 0 to about
            // 0.0009 at k = 479. At k = 24, half a 48-sample cycle, the wave is -1 and the
            // envelope exp (-0.35), about 0.705, so roughly -0.24 is expected after the factor
            // 0.34.
            const auto k = i - 7;
            const auto envelope = std::exp (-7.0 * k / 480.0);
            const auto wave = std::sin (juce::MathConstants<double>::halfPi + k * increment);
            const auto expected = k < 0 || k >= 480 ? 0.0f : static_cast<float> (envelope * wave) * 0.34f;
            ASSERT_FLOAT_EQ (out.getSample (channel, i), expected) << "channel " << channel << " sample " << i;
        }
    }

    EXPECT_EQ (bank.getActiveVoiceCount(), 0) << "a finished click frees its voice";
}

TEST_F (ClickVoiceBankTest, AddsToWhatIsAlreadyInTheBufferFromTheStartSample)
{
    // A constant 0.25 in the buffer tells adding from overwriting, and shows whether a frame
    // before the start sample was touched.
    ClickVoiceBank bank;
    bank.triggerClick (1.0f, 1000.0f, 0.01f, 0, rate);
    juce::AudioBuffer<float> out (1, 64);

    for (int i = 0; i < 64; ++i)
        out.setSample (0, i, 0.25f);

    bank.render (out, 16, 1000); // the span stops at the end of the buffer

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (out.getSample (0, i), 0.25f);

    EXPECT_FLOAT_EQ (out.getSample (0, 16), 0.25f + 0.34f);
    // Only the 48 frames from 16 to 63 were rendered, so the voice moved on by 48 and not by the
    // 1000 asked for; the rest of the click is still to come.
    EXPECT_EQ (bank.getVoice (0).position, 48);
}

TEST_F (ClickVoiceBankTest, RenderingAcrossBlocksMatchesOneLongRender)
{
    struct Case
    {
        int offset;
        int blockSize;
    };

    // Offsets beyond the first block wait out whole blocks; odd block sizes cut
    // the click anywhere.
    const Case cases[] = {{0, 64}, {10, 37}, {300, 128}, {1000, 480}};

    for (const auto& c : cases)
    {
        // The reference renders everything as one block. Even the latest click fits: offset 1000
        // plus 1680 samples ends at 2680 of 4096.
        ClickVoiceBank reference;
        reference.triggerClick (0.7f, 1320.0f, 0.035f, c.offset, rate);
        const auto whole = renderInBlocks (reference, 4096, 4096);

        ClickVoiceBank blocked;
        blocked.triggerClick (0.7f, 1320.0f, 0.035f, c.offset, rate);

        // With offset 300 and blocks of 128, two blocks pass silently and the click starts at
        // frame 44 of the third. With offset 10 and blocks of 37, the first block already holds 27
        // frames of it.
        const auto pieces = renderInBlocks (blocked, 4096, c.blockSize);

        SCOPED_TRACE (testing::Message() << "offset " << c.offset << " block " << c.blockSize);
        EXPECT_EQ (firstSoundingFrame (pieces), c.offset);

        // The comparison is near rather than exact, leaving room for rounding differences between
        // the two ways of rendering.
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (pieces.getSample (0, i), whole.getSample (0, i), 1.0e-6f) << "sample " << i;
    }
}

TEST_F (ClickVoiceBankTest, TwoClicksInOneBlockEachStartAtTheirOwnOffset)
{
    ClickVoiceBank bank;
    juce::AudioBuffer<float> out (1, 512);
    out.clear();

    {
        qo::test::ScopedRealtimeThread renderingThread;
        bank.triggerClick (1.0f, 1760.0f, 0.001f, 10, rate); // 48 samples
        bank.triggerClick (0.5f, 1320.0f, 0.001f, 200, rate);
        bank.render (out, 0, 512);
    }

    EXPECT_EQ (firstSoundingFrame (out), 10);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.34f);
    // The first click covers frames 10 to 57, so a search from 58 can only find the second one.
    EXPECT_EQ (firstSoundingFrame (out, 58), 200);
    EXPECT_FLOAT_EQ (out.getSample (0, 200), 0.17f);
}

TEST_F (ClickVoiceBankTest, AFifthClickReplacesTheVoiceClosestToItsEnd)
{
    struct Case
    {
        int delays[4];
        int expectedVoice;
    };

    // Remaining = length (480) - position (0) + delay.
    const Case cases[] = {
        {{30, 20, 10, 40}, 2},
        {{5, 5, 9, 9}, 0}, // the first one on ties
        {{90, 80, 70, 60}, 3},
    };

    // The remaining lengths are 510, 500, 490, 520 in the first case, 485, 485, 489, 489 in the
    // second and 570, 560, 550, 540 in the third. The smallest one gives way, even though no voice
    // has sounded yet.
    for (const auto& c : cases)
    {
        ClickVoiceBank bank;

        for (auto delay : c.delays)
            bank.triggerClick (0.5f, 1000.0f, 0.01f, delay, rate);

        ASSERT_EQ (bank.getActiveVoiceCount(), 4);
        // Twice the length of the others (960 samples) and a delay none of them uses make the
        // replaced voice recognisable.
        bank.triggerClick (1.0f, 2000.0f, 0.02f, 3, rate);

        for (int v = 0; v < 4; ++v)
        {
            const auto& voice = bank.getVoice (v);
            const auto replaced = v == c.expectedVoice;
            EXPECT_EQ (voice.lengthSamples, replaced ? 960 : 480) << "voice " << v;
            EXPECT_EQ (voice.startDelaySamples, replaced ? 3 : c.delays[v]) << "voice " << v;
        }
    }
}

TEST_F (ClickVoiceBankTest, AFifthClickCountsWhatEachVoiceHasAlreadyRendered)
{
    ClickVoiceBank bank;
    bank.triggerClick (0.5f, 1000.0f, 0.01f, 0, rate);   // 480 samples, will have 380 left
    bank.triggerClick (0.5f, 1000.0f, 0.004f, 0, rate);  // 192 samples, will have 92 left
    bank.triggerClick (0.5f, 1000.0f, 0.01f, 150, rate); // 480 samples, still waits 50
    bank.triggerClick (0.5f, 1000.0f, 0.002f, 0, rate);  // 96 samples: ends inside the block

    // Only the progress of the voices matters here. The samples are not looked at, so the buffer
    // need not be cleared.
    juce::AudioBuffer<float> out (1, 100);
    bank.render (out, 0, 100);
    ASSERT_EQ (bank.getActiveVoiceCount(), 3) << "the 96-sample click ended and freed its voice";

    bank.triggerClick (0.5f, 1000.0f, 0.01f, 0, rate);  // takes the freed voice 3
    // Left to play are 380, 92, 530 (480 plus 50 of waiting) and 480 samples. Going by total
    // length alone would give a different picture, as voice 1 wins through what it has already
    // rendered.
    bank.triggerClick (0.5f, 1000.0f, 0.001f, 0, rate); // all four sound: replaces voice 1 (92 left)

    EXPECT_EQ (bank.getVoice (1).lengthSamples, 48);
}

TEST_F (ClickVoiceBankTest, ARequestedClearTakesEffectBeforeTheNextRender)
{
    ClickVoiceBank bank;
    bank.triggerClick (1.0f, 1000.0f, 0.05f, 0, rate);
    juce::AudioBuffer<float> out (1, 256);
    out.clear();
    // Takes 128 of the 2400 samples, so the voice is in the middle of its click when the clear is
    // requested.
    bank.render (out, 0, 128);
    ASSERT_EQ (bank.getActiveVoiceCount(), 1);

    qo::test::onMessageSide ([&] { bank.requestClear(); }); // message thread, while the voice is mid-click

    // A click triggered from a stale read of the switch in the same block is
    // silenced as well.
    bank.triggerClick (1.0f, 1000.0f, 0.05f, 0, rate);
    // Removes the 128 frames rendered above, so that any sound found below must come from the next
    // render.
    out.clear();

    {
        qo::test::ScopedRealtimeThread renderingThread;
        bank.render (out, 0, 256);
    }

    EXPECT_EQ (firstSoundingFrame (out), -1);
    EXPECT_EQ (bank.getActiveVoiceCount(), 0);

    // The request is spent: a later click sounds.
    bank.triggerClick (1.0f, 1000.0f, 0.05f, 0, rate);
    // The buffer was just found silent, so it needs no clearing before the new click is added.
    bank.render (out, 0, 256);
    EXPECT_EQ (firstSoundingFrame (out), 0);
}

TEST_F (ClickVoiceBankTest, ClearingOnTheRenderingSideSatisfiesAPendingRequest)
{
    ClickVoiceBank bank;
    qo::test::onMessageSide ([&] { bank.requestClear(); });

    {
        qo::test::ScopedRealtimeThread renderingThread;
        // A direct clear also uses up the pending request. If the request stayed, the click
        // triggered on the next line would be wiped by the next block.
        bank.clear();
        bank.triggerClick (1.0f, 1000.0f, 0.05f, 0, rate); // e.g. the first count-in click after a start
    }

    // The result tells whether a request was waiting; false leaves the voices as they are.
    EXPECT_FALSE (bank.applyPendingClear());
    EXPECT_EQ (bank.getActiveVoiceCount(), 1);

    qo::test::onMessageSide ([&] { bank.requestClear(); });
    EXPECT_TRUE (bank.applyPendingClear());
    EXPECT_EQ (bank.getActiveVoiceCount(), 0);

    // A cleared voice is reset to its zero values, not merely marked as inactive.
    const auto& voice = bank.getVoice (0);
    EXPECT_EQ (voice.lengthSamples, 0);
    EXPECT_EQ (voice.amplitude, 0.0f);
    EXPECT_EQ (voice.phaseIncrement, 0.0);
}

TEST_F (ClickVoiceBankTest, EmptySpansLeaveVoicesWaiting)
{
    ClickVoiceBank bank;
    bank.triggerClick (1.0f, 1000.0f, 0.01f, 5, rate);
    juce::AudioBuffer<float> out (1, 32);
    out.clear();

    // Neither of the first two calls may shorten the delay, since neither covers a frame of the
    // buffer. Only the third one counts: 5 - 4 = 1.
    bank.render (out, 0, 0);
    bank.render (out, 32, 16); // starts beyond the buffer
    bank.render (out, -8, 4);  // a negative start counts as 0: waits 4 of the 5 samples

    EXPECT_EQ (bank.getVoice (0).startDelaySamples, 1);
    EXPECT_EQ (firstSoundingFrame (out), -1);
}

TEST_F (ClickVoiceBankTest, OffsetsAreWholeSamplesWithinTheBlock)
{
    struct Case
    {
        double ticksIntoBlock;
        double ticksPerSample;
        int numSamples;
        int expected;
    };

    // The offset is ticks divided by ticks per sample, cut to a whole number and kept inside the
    // block: 5.0 / 0.004 = 1250 becomes 511. The third row divides to a hair below 448, where
    // plain truncation would give 447. No tempo or an empty block gives 0.
    const Case cases[] = {
        {0.5, 0.004, 512, 125},
        {1.7918, 0.004, 512, 447},                // 447.95: truncated
        {448 * 0.004 - 1.0e-12, 0.004, 512, 448}, // drift of summed playheads: still 448
        {-0.1, 0.004, 512, 0},
        {5.0, 0.004, 512, 511},
        {1.0, 0.0, 512, 0},
        {1.0, 0.004, 0, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ClickVoiceBank::offsetForTicks (c.ticksIntoBlock, c.ticksPerSample, c.numSamples), c.expected)
            << "ticks " << c.ticksIntoBlock << " per sample " << c.ticksPerSample << " samples " << c.numSamples;
}

TEST_F (ClickVoiceBankTest, PlayheadsThatDriftedOffAWholeTickSnapBackToIt)
{
    struct Case
    {
        double ticks;
        double expected;
    };

    // The snap has to reach rounding drift around 1.0e-14 but not a distance of 0.004, which is
    // one whole sample at that tempo; otherwise a beat would be taken one sample early. The
    // expected values are compared exactly, so nearly 48 is not enough.
    const Case cases[] = {
        {48.000000000000024, 48.0},
        {383.99999999999994, 384.0},
        {47.996, 47.996}, // one sample before at 120 BPM / 48 kHz stays
        {0.5, 0.5},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ClickVoiceBank::snapToWholeTick (c.ticks), c.expected) << c.ticks;
}
