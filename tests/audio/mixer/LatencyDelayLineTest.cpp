/*
 * Checks a delay line by pushing known sample values through it in place and comparing each output
 * with the input that many samples earlier. All tests but the capacity one build their line and
 * block first and only then open the realtime scope, so setup allocations stay outside it. The
 * line keeps its history and pending tail between process calls, so the blocks of a test form one
 * continuous stream and their order matters.
 */
#include "audio/mixer/LatencyDelayLine.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

using qo::audio::LatencyDelayLine;

namespace
{
/** Sample i of every channel holds first + i, channel c offset by 1000 x c. */
void fillStaircase (juce::AudioBuffer<float>& buffer, float first)
{
    // The 1000 step exceeds every start value and sample count used here, so a value tells both
    // its channel and its position: with first = 1, channel 1 sample 3 holds 1004.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, first + static_cast<float> (i) + 1000.0f * static_cast<float> (channel));
}
} // namespace

TEST (LatencyDelayLine, CapacityCoversTheLargestDelayPlusOneBlock)
{
    LatencyDelayLine line;
    line.prepare (2, 512);
    EXPECT_EQ (line.getCapacity(), 32768 + 513);
    EXPECT_EQ (line.getNumChannels(), 2);

    line.prepare (2, 0);
    // A block size of 0 counts as 1, giving 32768 + 1 + 1.
    EXPECT_EQ (line.getCapacity(), 32768 + 2);

    // Preparing again replaces the earlier layout: with no channels, nothing of the previous
    // capacity remains.
    line.prepare (0, 512);
    EXPECT_EQ (line.getCapacity(), 0);
    EXPECT_EQ (line.getNumChannels(), 0);
}

TEST (LatencyDelayLine, DelaysAStaircaseExactlyAcrossBlocks)
{
    LatencyDelayLine line;
    line.prepare (2, 8);
    juce::AudioBuffer<float> block (2, 8);
    constexpr int delay = 5;

    qo::test::ScopedRealtimeThread rendering;

    for (int blockIndex = 0; blockIndex < 4; ++blockIndex)
    {
        // The start value goes on from the previous block (1, 9, 17, 25), so the input at absolute
        // sample n is n + 1 on channel 0.
        fillStaircase (block, 1.0f + 8.0f * static_cast<float> (blockIndex));
        line.process (block, 0, 8, delay, true);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < 8; ++i)
            {
                const auto absolute = blockIndex * 8 + i;
                // Absolute sample 8 opens the second block and expects 8 - 5 + 1 = 4 on channel 0
                // and 1004 on channel 1, audio that was written during the first block.
                const auto expected = absolute < delay ? 0.0f
                                                       : 1.0f + static_cast<float> (absolute - delay) +
                                                             1000.0f * static_cast<float> (channel);
                EXPECT_EQ (block.getSample (channel, i), expected)
                    << "block " << blockIndex << " channel " << channel << " sample " << i;
            }
        }
    }

    // While input is active the tail stays at the full delay, because the newest sample still
    // needs that many samples to come out.
    EXPECT_EQ (line.getPendingTail(), delay);
}

TEST (LatencyDelayLine, ReadsSilenceWhereNothingWasWrittenSinceTheClearAndAudioOnceRound)
{
    // A line used before (its memory holds audio) then cleared, read with delays that change:
    // every output is the input that many samples before, or silence before the clear.
    LatencyDelayLine line;
    line.prepare (1, 512);
    const auto capacity = line.getCapacity();
    juce::AudioBuffer<float> block (1, 512);

    qo::test::ScopedRealtimeThread rendering;

    // With a capacity of 33281 this makes 195 passes, or 99840 samples, almost three times round
    // the memory. The -1 marks can't be mistaken for the positive ramp used later.
    for (int n = 0; n < 3 * capacity / 512; ++n)
    {
        block.clear();
        block.setSample (0, 7, -1.0f);
        line.process (block, 0, 512, 300, true);
    }

    line.clear();

    struct Run
    {
        int blocks;
        int delay;
    };

    // Short, then longer than anything written so far, then the longest over the first wrap.
    const Run runs[] = {{3, 5}, {2, 4000}, {150, capacity - 1}};
    int absolute = 0;

    // Delay 4000 runs from absolute 1536 to 2559, so it reads before the clear throughout and must
    // give silence. Delay 33280 then takes over at 2560 and meets its first audio at absolute
    // 33280.
    for (const auto& run : runs)
    {
        for (int n = 0; n < run.blocks; ++n)
        {
            for (int i = 0; i < 512; ++i)
                block.setSample (0, i, static_cast<float> (absolute + i + 1));

            line.process (block, 0, 512, run.delay, true);

            for (int i = 0; i < 512; ++i)
            {
                const auto source = absolute + i - run.delay;
                const auto expected = source < 0 ? 0.0f : static_cast<float> (source + 1);
                // Exact comparison works because the ramp stays below 79361, whole numbers that a
                // float holds exactly. ASSERT ends the test at the first mismatch instead of
                // reporting thousands.
                ASSERT_EQ (block.getSample (0, i), expected) << "delay " << run.delay << " at " << absolute + i;
            }

            absolute += 512;
        }
    }

    // 155 blocks of 512 make 79360 samples, against 33281 + 512 = 33793.
    EXPECT_GT (absolute, capacity + 512) << "went round";
}

TEST (LatencyDelayLine, DelaysOnlyTheGivenSegment)
{
    LatencyDelayLine line;
    line.prepare (1, 16);
    juce::AudioBuffer<float> block (1, 16);
    fillStaircase (block, 1.0f);

    qo::test::ScopedRealtimeThread rendering;
    // Start 4 and length 8 cover samples 4 to 11. Two silent samples come first, then inputs 5 to
    // 10; samples 3 and 12 keep their values.
    line.process (block, 4, 8, 2, true);

    EXPECT_EQ (block.getSample (0, 3), 4.0f);
    EXPECT_EQ (block.getSample (0, 4), 0.0f);
    EXPECT_EQ (block.getSample (0, 5), 0.0f);
    EXPECT_EQ (block.getSample (0, 6), 5.0f);
    EXPECT_EQ (block.getSample (0, 11), 10.0f);
    EXPECT_EQ (block.getSample (0, 12), 13.0f);
}

TEST (LatencyDelayLine, ZeroDelayPassesAudioAndClearsTheTail)
{
    LatencyDelayLine line;
    line.prepare (1, 8);
    juce::AudioBuffer<float> block (1, 8);
    fillStaircase (block, 1.0f);

    qo::test::ScopedRealtimeThread rendering;
    line.process (block, 0, 8, 3, true);
    ASSERT_TRUE (line.hasPendingTail());

    // The earlier call replaced the block with delayed audio, so the staircase has to be written
    // again.
    fillStaircase (block, 1.0f);
    line.process (block, 0, 8, 0, true);

    EXPECT_FALSE (line.hasPendingTail());

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (block.getSample (0, i), 1.0f + static_cast<float> (i));
}

TEST (LatencyDelayLine, TailCountsDownOnceTheInputStops)
{
    LatencyDelayLine line;
    line.prepare (1, 4);
    juce::AudioBuffer<float> block (1, 4);

    qo::test::ScopedRealtimeThread rendering;
    block.clear();
    block.setSample (0, 3, 1.0f);
    line.process (block, 0, 4, 6, true);
    EXPECT_EQ (line.getPendingTail(), 6);

    block.clear();
    // The false flag says this block brings no new input, so the tail shrinks by the block length:
    // 6 - 4 = 2.
    line.process (block, 0, 4, 6, false);
    EXPECT_EQ (line.getPendingTail(), 2);
    EXPECT_EQ (block.getMagnitude (0, 4), 0.0f);

    block.clear();
    line.process (block, 0, 4, 6, false);
    // Only 2 samples were left for a block of 4, and the count stops at 0.
    EXPECT_EQ (line.getPendingTail(), 0);
    EXPECT_FALSE (line.hasPendingTail());
    // The impulse written at absolute sample 3 leaves at 3 + 6 = 9: sample 1 of the third block.
    EXPECT_EQ (block.getSample (0, 1), 1.0f);
}

TEST (LatencyDelayLine, DelayIsLimitedToTheCapacity)
{
    LatencyDelayLine line;
    line.prepare (1, 1);
    const auto capacity = line.getCapacity();
    juce::AudioBuffer<float> block (1, 1);

    qo::test::ScopedRealtimeThread rendering;
    // A block size of 1 gives a capacity of 32770, so the request for 100000 is cut to 32769.
    line.process (block, 0, 1, 100000, true);
    EXPECT_EQ (line.getPendingTail(), capacity - 1);

    // A negative delay acts as 0, which also drops the tail.
    line.process (block, 0, 1, -5, true);
    EXPECT_EQ (line.getPendingTail(), 0);
}

TEST (LatencyDelayLine, ClearForgetsDelayedAudioAndTail)
{
    LatencyDelayLine line;
    line.prepare (1, 4);
    juce::AudioBuffer<float> block (1, 4);

    qo::test::ScopedRealtimeThread rendering;
    block.clear();
    block.setSample (0, 0, 1.0f);
    line.process (block, 0, 4, 4, true);
    line.clear();
    EXPECT_FALSE (line.hasPendingTail());

    block.clear();
    // Without the clear, the impulse from absolute sample 0 would come out at sample 0 of this
    // block.
    line.process (block, 0, 4, 4, false);
    EXPECT_EQ (block.getMagnitude (0, 4), 0.0f);
}

TEST (LatencyDelayLine, AtMostSixteenChannelsAreDelayed)
{
    LatencyDelayLine line;
    line.prepare (18, 4);
    juce::AudioBuffer<float> block (18, 4);
    fillStaircase (block, 1.0f);

    qo::test::ScopedRealtimeThread rendering;
    line.process (block, 0, 4, 2, true);

    // Channel 15 is the last one delayed; channels 16 and 17 keep their input in place.
    EXPECT_EQ (block.getSample (15, 0), 0.0f);
    EXPECT_EQ (block.getSample (15, 2), 1.0f + 15000.0f);
    EXPECT_EQ (block.getSample (16, 0), 1.0f + 16000.0f);
    EXPECT_EQ (block.getSample (17, 3), 4.0f + 17000.0f);
}

TEST (LatencyDelayLine, UnpreparedLinePassesAudio)
{
    LatencyDelayLine line;
    juce::AudioBuffer<float> block (2, 4);
    fillStaircase (block, 1.0f);

    qo::test::ScopedRealtimeThread rendering;
    // With no prepare call the requested delay of 3 has no effect and no tail is reported.
    line.process (block, 0, 4, 3, true);

    EXPECT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_FALSE (line.hasPendingTail());
}
