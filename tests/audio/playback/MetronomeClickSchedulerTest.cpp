/*
 * Checks which metronome clicks a block of audio triggers, at which sample they start, and with
 * which pitch and level. A test builds the timing of a block, hands it to scheduleMetronomeClicks
 * with a voice bank, and reads the outcome back from the bank's voices. Longer runs go through
 * listenFromTickZero, which turns voices into clicks in ticks, Hz and level, and expectClicks
 * compares those with a list. Ticks count 96 to the quarter, so a sixteenth is 24 ticks and a 4/4
 * bar is 384.
 */
#include "audio/playback/MetronomeClickScheduler.h"

#include "audio/playback/ClickVoiceBank.h"
#include "tests/audio/support/RenderingSideTest.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qo::audio::BlockTiming;
using qo::audio::ClickVoiceBank;
using qo::audio::MetronomeSettings;
using qo::audio::scheduleMetronomeClicks;

namespace
{
constexpr double metronomeClickSchedulerRate = 48000.0;
constexpr double ticksPerSample = 120.0 * 96.0 / (metronomeClickSchedulerRate * 60.0); // 0.004: 24 ticks = 6000 samples

/** One click as the voice that plays it describes it. */
struct MetronomeClickSchedulerHeardClick
{
    double tick;
    double frequencyHz;
    float level;
};

/** A playing block from `startTicks` over `numSamples` samples (120 BPM by default). */
BlockTiming playingBlock (double startTicks, int numSamples, double blockTicksPerSample = ticksPerSample)
{
    // The tick range follows from the length: 480 samples x 0.004 give a block from 0 to 1.92,
    // with whole-tick bounds 0 and 2. The start is rounded down and the end up, so the whole ticks
    // enclose the exact range. The bpm stays 120 even when a test passes another tick rate.
    BlockTiming timing;
    timing.playing = true;
    timing.startTicks = startTicks;
    timing.endTicks = startTicks + numSamples * blockTicksPerSample;
    timing.startTick = static_cast<qo::sequencer::Tick> (std::floor (startTicks));
    timing.endTickCeil = static_cast<qo::sequencer::Tick> (std::ceil (timing.endTicks));
    timing.ticksPerSample = blockTicksPerSample;
    timing.bpm = 120.0;
    timing.numSamples = numSamples;
    return timing;
}

/**
    Plays the metronome from tick 0 in blocks of `blockSize` samples until
    `untilTick`, and collects every click from the voices it triggers: where it
    starts (block start + offset, in ticks), its pitch and its level.
*/
std::vector<MetronomeClickSchedulerHeardClick> listenFromTickZero (const MetronomeSettings& settings, int numerator,
                                                                   double untilTick)
{
    std::vector<MetronomeClickSchedulerHeardClick> heard;
    heard.reserve (256);
    // 480 samples are 1.92 ticks, far less than the 24 between two sixteenths, so a block holds
    // one click at most and the order of voices within the bank cannot disturb the list.
    constexpr int blockSize = 480;
    ClickVoiceBank bank;

    for (double start = 0.0; start < untilTick; start += blockSize * ticksPerSample)
    {
        // Without this, a voice started in an earlier block could still be active and would be
        // counted again with the wrong block start.
        bank.clear();

        {
            // The guard covers the scheduling call alone. It ends with the inner scope, before the
            // collecting below, where push_back may allocate.
            qo::test::ScopedRealtimeThread rendering;
            scheduleMetronomeClicks (playingBlock (start, blockSize), true, settings, numerator,
                                     metronomeClickSchedulerRate, bank);
        }

        for (int v = 0; v < ClickVoiceBank::voiceCount; ++v)
        {
            const auto& voice = bank.getVoice (v);

            // Turns stored voice values back into what was asked for. For the click at tick 24 the
            // block starts at 23.04 and the delay is 240 samples: 23.04 + 240 x 0.004 = 24.
            if (voice.active)
                heard.push_back (
                    {start + voice.startDelaySamples * ticksPerSample,
                     voice.phaseIncrement * metronomeClickSchedulerRate / juce::MathConstants<double>::twoPi,
                     voice.amplitude / ClickVoiceBank::amplitudePerLevel});
        }
    }

    return heard;
}

MetronomeSettings distinctLevels (std::uint8_t division)
{
    // The order is division, bar, quarter, eighth, sixteenth. Four different levels show from the
    // level alone which accent a click was given.
    return {division, 1.0f, 0.8f, 0.6f, 0.4f};
}

void expectClicks (const std::vector<MetronomeClickSchedulerHeardClick>& heard,
                   const std::vector<MetronomeClickSchedulerHeardClick>& expected)
{
    // Returns before the loop when the counts differ, because the loop reads `heard` up to the
    // size of `expected`.
    ASSERT_EQ (heard.size(), expected.size());

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "click " << i << " expected at tick " << expected[i].tick);
        // The tolerance absorbs the rounding from adding 1.92 again and again, yet lies far below
        // one sample (0.004 ticks), so a click that is one sample off still fails.
        EXPECT_NEAR (heard[i].tick, expected[i].tick, 1.0e-6);
        EXPECT_NEAR (heard[i].frequencyHz, expected[i].frequencyHz, 1.0e-6);
        EXPECT_FLOAT_EQ (heard[i].level, expected[i].level);
    }
}
} // namespace

/** Plays the rendering side (see RenderingSideTest). */
class MetronomeClickSchedulerTest : public qo::test::RenderingSideTest
{
};

TEST_F (MetronomeClickSchedulerTest, DivisionSixteenAccentsBarQuarterEighthAndSixteenth)
{
    // Stopping near tick 400 takes in the next bar's first click at 384 but not the sixteenth at
    // 408, which makes 17 clicks.
    const auto heard = listenFromTickZero (distinctLevels (16), 4, 400.0);

    std::vector<MetronomeClickSchedulerHeardClick> expected;

    for (int step = 0; step <= 16; ++step)
    {
        // The coarsest accent is tested first, since a bar start is also a multiple of 4 and 2.
        // Step 8 (tick 192) is a quarter, step 2 (tick 48) an eighth.
        if (step % 16 == 0)
            expected.push_back ({step * 24.0, 1760.0, 1.0f});
        else if (step % 4 == 0)
            expected.push_back ({step * 24.0, 1320.0, 0.8f});
        else if (step % 2 == 0)
            expected.push_back ({step * 24.0, 1120.0, 0.6f});
        else
            expected.push_back ({step * 24.0, 990.0, 0.4f});
    }

    expectClicks (heard, expected);
}

TEST_F (MetronomeClickSchedulerTest, DivisionEightOffBeatsSoundAsSixteenths)
{
    const auto heard = listenFromTickZero (distinctLevels (8), 4, 100.0);
    // Tick 48 has the sixteenth's pitch and level here, while at division 16 the same tick has the
    // eighth's.
    expectClicks (heard, {{0.0, 1760.0, 1.0f}, {48.0, 990.0, 0.4f}, {96.0, 1320.0, 0.8f}});
}

TEST_F (MetronomeClickSchedulerTest, BarsAreCountedInQuartersWhateverTheSignature)
{
    struct Case
    {
        std::uint8_t division;
        int numerator;
    };

    // 6/8 accents every sixth quarter; 0 behaves as 1 (every quarter a bar);
    // an unknown division clicks quarters.
    const Case cases[] = {{4, 6}, {4, 3}, {4, 7}, {4, 0}, {5, 4}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "division " << int (c.division) << " numerator " << c.numerator);
        // The extra tick is needed because the last quarter, at 1440, falls on a block start (750
        // x 1.92). Stopping at 1440 itself could leave that block out.
        const auto heard = listenFromTickZero (distinctLevels (c.division), c.numerator, 15.0 * 96.0 + 1.0);

        std::vector<MetronomeClickSchedulerHeardClick> expected;

        for (int quarter = 0; quarter <= 15; ++quarter)
        {
            // Raising the numerator to at least 1 also keeps the remainder defined for the row
            // with 0.
            const auto bar = quarter % std::max (c.numerator, 1) == 0;
            expected.push_back ({quarter * 96.0, bar ? 1760.0 : 1320.0, bar ? 1.0f : 0.8f});
        }

        expectClicks (heard, expected);
    }
}

TEST_F (MetronomeClickSchedulerTest, AClickOnABlockBoundaryBelongsToTheLaterBlock)
{
    // A quarter tick per sample keeps the arithmetic exact: blocks of 96 samples
    // span 24 ticks, so every sixteenth falls on a block start.
    ClickVoiceBank first;
    scheduleMetronomeClicks (playingBlock (0.0, 96, 0.25), true, distinctLevels (16), 4, metronomeClickSchedulerRate,
                             first);
    ASSERT_EQ (first.getActiveVoiceCount(), 1) << "the click at 24 ends the block, it does not sound in it";
    EXPECT_EQ (first.getVoice (0).startDelaySamples, 0);

    ClickVoiceBank second;
    scheduleMetronomeClicks (playingBlock (24.0, 96, 0.25), true, distinctLevels (16), 4, metronomeClickSchedulerRate,
                             second);
    ASSERT_EQ (second.getActiveVoiceCount(), 1);
    EXPECT_EQ (second.getVoice (0).startDelaySamples, 0);
    // The level shows that tick 24 counts as the second sixteenth of the bar. Counting from the
    // block start would make it a bar click at level 1.0.
    EXPECT_FLOAT_EQ (second.getVoice (0).amplitude, 0.4f * ClickVoiceBank::amplitudePerLevel);
}

TEST_F (MetronomeClickSchedulerTest, OffsetsFollowTheExactPlayheadWithinTheBlock)
{
    ClickVoiceBank bank;
    // The block starts 0.5 ticks before the quarter at 96: 125 samples in.
    scheduleMetronomeClicks (playingBlock (95.5, 512), true, distinctLevels (4), 4, metronomeClickSchedulerRate, bank);

    // 0.5 / 0.004 = 125. Measured from the whole tick 95 instead of 95.5, the offset would be 250.
    ASSERT_EQ (bank.getActiveVoiceCount(), 1);
    EXPECT_EQ (bank.getVoice (0).startDelaySamples, 125);
}

TEST_F (MetronomeClickSchedulerTest, StaysSilentWhenOffStoppedOrNotAdvancing)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool playing;
        double ticksPerSample;
        int numSamples;
    };

    // Each row changes one condition of a block that would otherwise click at tick 0.
    const Case cases[] = {
        {"switched off", false, true, ticksPerSample, 480},
        {"transport stopped", true, false, ticksPerSample, 480},
        {"no advance", true, true, 0.0, 480},
        {"no samples", true, true, ticksPerSample, 0},
    };

    for (const auto& c : cases)
    {
        auto timing = playingBlock (0.0, 480);
        // Only these fields are overwritten. The end stays at tick 1.92, so the silence has to
        // come from the changed field and not from an empty tick range.
        timing.playing = c.playing;
        timing.ticksPerSample = c.ticksPerSample;
        timing.numSamples = c.numSamples;

        ClickVoiceBank bank;
        scheduleMetronomeClicks (timing, c.enabled, distinctLevels (16), 4, metronomeClickSchedulerRate, bank);
        EXPECT_EQ (bank.getActiveVoiceCount(), 0) << c.name;
    }
}

TEST_F (MetronomeClickSchedulerTest, StoredSettingsAndCountInLengthsAreClamped)
{
    struct BeatsCase
    {
        int requested;
        int stored;
    };

    const BeatsCase beats[] = {{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {64, 64}, {100, 64}};

    for (const auto& c : beats)
        EXPECT_EQ (qo::audio::clampCountInBeats (c.requested), c.stored) << c.requested;

    // Accents are held to 0..1, and a NaN becomes 0. NaN needs its own row because it compares
    // false with both limits, so a plain comparison would let it through.
    const auto stored = qo::audio::clampMetronomeSettings ({16, -0.5f, 1.5f, std::nanf (""), 0.25f});
    EXPECT_EQ (stored.division, 16);
    EXPECT_EQ (stored.barAccent, 0.0f);
    EXPECT_EQ (stored.quarterAccent, 1.0f);
    EXPECT_EQ (stored.eighthAccent, 0.0f);
    EXPECT_EQ (stored.sixteenthAccent, 0.25f);

    EXPECT_EQ (qo::audio::clampMetronomeSettings ({3, 1.0f, 1.0f, 1.0f, 1.0f}).division, 3)
        << "the division is stored as given; unknown values click quarters";
}
