/*
 * Runs count-ins block by block and checks when their clicks fall, when they end and what they
 * hand to the transport. A request made on the message side is picked up by `beginBlock`; each
 * `advance` then moves the clock by one block, triggers the clicks of the beats inside it and
 * reports the end once. After that the clock still counts as active until `finishHandOver`, which
 * comes after the transport has been started. Most tests go through one helper that plays the
 * engine's part and logs every click.
 */
#include "audio/playback/CountInClock.h"

#include "audio/engine/EngineTransport.h"
#include "audio/playback/ClickVoiceBank.h"
#include "tests/audio/support/RenderingSideTest.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using qo::audio::BlockTiming;
using qo::audio::ClickVoiceBank;
using qo::audio::CountInClock;
using qo::audio::EngineTransport;
using qo::sequencer::Tick;

namespace
{
constexpr double countInClockRate = 48000.0;
// The two accents differ so that amplitude, like frequency, tells a bar's first beat from the
// others: 0.9 x 0.34 = 0.306 against 0.6 x 0.34 = 0.204.
constexpr float barAccent = 0.9f;
constexpr float quarterAccent = 0.6f;

// One click as reconstructed from its voice, before any of it is rendered.
struct HeardClick
{
    std::int64_t sample; // from the start of the count-in
    double frequencyHz;
    float amplitude;
};

// What one run leaves behind for the checks. With -1 in both finish fields, a run that was
// cancelled or never ended cannot pass for one that finished in block 0 or at tick 0.
struct CountInRun
{
    std::vector<HeardClick> clicks;
    /** The block in which `advance` reported the end; -1 if it never did. */
    int finishedInBlock = -1;
    Tick finishedTarget = -1;
    /** Published remaining ticks after each block. */
    std::vector<Tick> remaining;
};

/**
    The rendering side's part of a count-in, block after block, as the engine
    runs it. Clicks are read off the voices right after `advance`: a voice that
    has not rendered anything yet was triggered in this block.
*/
CountInRun runCountIn (CountInClock& clock, int blockSize, double bpm = 120.0, int numerator = 4,
                       bool clicksEnabled = true, int maxBlocks = 20000)
{
    CountInRun run;
    // Both vectors get their full size before the realtime scope begins, so that appending inside
    // it does not allocate. A count-in has at most 64 beats, well under the 128 clicks reserved,
    // and each block adds one remaining value.
    run.clicks.reserve (128);
    run.remaining.reserve (static_cast<std::size_t> (maxBlocks));
    ClickVoiceBank bank;
    juce::AudioBuffer<float> out (2, blockSize);

    qo::test::ScopedRealtimeThread renderingThread;

    // The limit ends the loop if the clock never reports an end. The longest count-in used here,
    // 64 beats in blocks of 480, takes 3200 blocks.
    for (int block = 0; block < maxBlocks; ++block)
    {
        // Requests are taken before anything else in the block. Both a start and a cancel silence
        // the voices, or clicks of the previous count-in would ring on.
        if (const auto step = clock.beginBlock(); step.cancelled || step.started)
            bank.clear();

        // Reached after a cancel or without a start; the finish fields then keep their -1.
        if (! clock.isRunning())
            break;

        const auto finished =
            clock.advance (blockSize, countInClockRate, bpm, numerator, clicksEnabled, barAccent, quarterAccent, bank);

        // The engine starts the transport here; until it hands over, the count-in shows.
        if (finished)
        {
            EXPECT_TRUE (clock.isActive()) << "an ended count-in shows until the transport plays";
            clock.finishHandOver();
            EXPECT_FALSE (clock.isActive());
        }

        // This has to happen between `advance` and `render`: rendering moves the position on, and
        // the click would no longer look new. The position in the run is block x size + delay:
        // with blocks of 512, the second beat is found in block 46 at offset 448, and 46 x 512 +
        // 448 = 24000. Frequency is worked back from the phase step per sample.
        for (int v = 0; v < ClickVoiceBank::voiceCount; ++v)
        {
            const auto& voice = bank.getVoice (v);

            if (voice.active && voice.position == 0)
                run.clicks.push_back ({static_cast<std::int64_t> (block) * blockSize + voice.startDelaySamples,
                                       voice.phaseIncrement * countInClockRate / juce::MathConstants<double>::twoPi,
                                       voice.amplitude});
        }

        out.clear();
        // Besides making sound, this moves the voices past position 0, so the next block does not
        // log them again, and frees those that have ended.
        bank.render (out, 0, blockSize);
        // Stored before the check for the end, so the list includes the final 0.
        run.remaining.push_back (clock.getRemainingTicks());

        if (finished)
        {
            run.finishedInBlock = block;
            run.finishedTarget = clock.getFinishedTargetTick();
            break;
        }
    }

    return run;
}
} // namespace

/** Plays the rendering side (see RenderingSideTest). */
class CountInClockTest : public qo::test::RenderingSideTest
{
};

TEST_F (CountInClockTest, FourBeatsAt120BpmClickHalfASecondApartAndEndAfter384Ticks)
{
    // 120 BPM at 48 kHz: 0.004 ticks per sample, a beat every 24000 samples, the
    // whole count-in 96000 samples long.
    for (const auto blockSize : {480, 512, 1000})
    {
        // Blocks of 480 and 1000 divide a beat evenly, so every click falls on the first frame of
        // a block. With 512, the later beats and the end fall inside a block: 24000 / 512 =
        // 46.875.
        SCOPED_TRACE (testing::Message() << "block size " << blockSize);
        CountInClock clock;
        EXPECT_EQ (clock.requestStart (768, 4), 4);

        // The end is expected in the block numbered 96000 / size, rounded up, minus 1 for counting
        // from zero: 199, 187 and 95 for the three sizes.
        const auto run = runCountIn (clock, blockSize);

        ASSERT_EQ (run.clicks.size(), 4u);

        for (std::size_t beat = 0; beat < 4; ++beat)
        {
            EXPECT_EQ (run.clicks[beat].sample, 24000 * static_cast<std::int64_t> (beat)) << "beat " << beat;
            EXPECT_NEAR (run.clicks[beat].frequencyHz, beat == 0 ? 1760.0 : 1320.0, 1.0e-6);
            EXPECT_FLOAT_EQ (run.clicks[beat].amplitude,
                             (beat == 0 ? barAccent : quarterAccent) * ClickVoiceBank::amplitudePerLevel);
        }

        // The block that reaches sample 96000 is the last one of the count-in.
        EXPECT_EQ (run.finishedInBlock, (96000 + blockSize - 1) / blockSize - 1);
        EXPECT_EQ (run.finishedTarget, 768);
        EXPECT_FALSE (clock.isRunning());
        EXPECT_FALSE (clock.isActive());
        EXPECT_EQ (clock.getRemainingTicks(), 0);
    }
}

TEST_F (CountInClockTest, TheTransportPlaysFromTheTargetInTheBlockAfterTheEnd)
{
    EngineTransport transport;
    transport.setSampleRate (countInClockRate);
    CountInClock clock;
    // The bank only receives the triggers here and is never rendered; this test is about the
    // hand-over.
    ClickVoiceBank bank;
    constexpr int blockSize = 480;

    // Message thread: the locate first, then the count-in.
    transport.requestLocate (768);
    clock.requestStart (768, 4);

    std::vector<BlockTiming> timings;
    timings.reserve (256);
    int countInBlocks = 0;

    {
        qo::test::ScopedRealtimeThread renderingThread;

        // 200 blocks of count-in, 96000 / 480, and three more in which the transport plays.
        for (int block = 0; block < 203; ++block)
        {
            const auto step = clock.beginBlock();

            // Advancing by zero samples lets the transport carry out the waiting locate without
            // moving its playhead, so it shows the target during the whole count-in.
            if (step.started)
                transport.advanceBlock (0);

            if (clock.isRunning())
            {
                ++countInBlocks;

                if (clock.advance (blockSize, countInClockRate, transport.getTempoBpm(), 4, true, 1.0f, 0.82f, bank))
                {
                    // The order matters: the play request is applied by an empty block first, and
                    // only then does the count-in give up its active state. The other way round,
                    // there would be a moment in which neither the count-in nor the transport is
                    // active.
                    transport.requestPlayFromTick (clock.getFinishedTargetTick());
                    transport.advanceBlock (0);
                    clock.finishHandOver();
                }

                EXPECT_EQ (transport.getPlayheadTick(), 768) << "the locate happened when the count-in started";
                // The block that ends the count-in still belongs to it. The transport gets its
                // first real samples in the following block, which therefore starts at exactly
                // 768.
                continue;
            }

            timings.push_back (transport.advanceBlock (blockSize));
        }
    }

    EXPECT_EQ (countInBlocks, 200);
    ASSERT_EQ (timings.size(), 3u);
    EXPECT_TRUE (timings[0].playing);
    EXPECT_DOUBLE_EQ (timings[0].startTicks, 768.0);
    EXPECT_GT (timings[0].endTicks, 768.0);
}

TEST_F (CountInClockTest, BeatCountsAreClampedAndBarsFollowTheNumerator)
{
    struct Case
    {
        int requestedBeats;
        int numerator;
        int expectedBeats;
        // An empty list stands for a bar start on every fourth beat.
        std::vector<int> expectedBarBeats;
    };

    // Requests of 0 and -7 are raised to 1 beat and 100 is lowered to 64. A numerator of 0 acts
    // like 1, which makes every beat the start of a bar.
    const Case cases[] = {
        {0, 4, 1, {0}},    {-7, 4, 1, {0}},   {100, 4, 64, {}}, // every fourth beat, checked below
        {4, 3, 4, {0, 3}}, {7, 6, 7, {0, 6}}, {3, 0, 3, {0, 1, 2}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "beats " << c.requestedBeats << " numerator " << c.numerator);
        CountInClock clock;

        EXPECT_EQ (clock.requestStart (0, c.requestedBeats), c.expectedBeats);
        EXPECT_TRUE (clock.isActive());
        // The full length, 96 ticks a beat, is visible as soon as the request is made, before any
        // block has run.
        EXPECT_EQ (clock.getRemainingTicks(), c.expectedBeats * 96);

        const auto run = runCountIn (clock, 480, 120.0, c.numerator);

        ASSERT_EQ (run.clicks.size(), static_cast<std::size_t> (c.expectedBeats));
        EXPECT_EQ (run.finishedInBlock, c.expectedBeats * 50 - 1) << "480 samples are 1.92 ticks: 50 blocks a beat";

        for (int beat = 0; beat < c.expectedBeats; ++beat)
        {
            const auto isBar = c.expectedBarBeats.empty()
                                   ? beat % 4 == 0
                                   : std::find (c.expectedBarBeats.begin(), c.expectedBarBeats.end(), beat) !=
                                         c.expectedBarBeats.end();
            EXPECT_NEAR (run.clicks[static_cast<std::size_t> (beat)].frequencyHz, isBar ? 1760.0 : 1320.0, 1.0e-6)
                << "beat " << beat;
        }
    }
}

TEST_F (CountInClockTest, WithClicksOffItStillRunsItsFullLengthSilently)
{
    CountInClock clock;
    clock.requestStart (0, 4);

    // Without clicks the end must still come in block 199, as with clicks: the switch affects the
    // sound and not the time.
    const auto run = runCountIn (clock, 480, 120.0, 4, false);

    EXPECT_TRUE (run.clicks.empty());
    EXPECT_EQ (run.finishedInBlock, 199);
}

TEST_F (CountInClockTest, RemainingTicksCountDownToTheEnd)
{
    CountInClock clock;
    clock.requestStart (0, 2);

    const auto run = runCountIn (clock, 480);

    // Two beats of 50 blocks each. Remaining ticks are rounded up, so a 0 is not shown while part
    // of a tick is still to run.
    ASSERT_EQ (run.remaining.size(), 100u);
    EXPECT_EQ (run.remaining[0], 191); // ceil (192 - 1.92)
    EXPECT_EQ (run.remaining[49], 96); // exactly one beat left
    EXPECT_EQ (run.remaining[98], 2);  // ceil (1.92)
    EXPECT_EQ (run.remaining[99], 0);

    for (std::size_t i = 1; i < run.remaining.size(); ++i)
        EXPECT_LE (run.remaining[i], run.remaining[i - 1]);
}

TEST_F (CountInClockTest, RequestsTakenAtTheStartOfABlock)
{
    enum class Op
    {
        start,
        cancel,
    };

    struct Case
    {
        const char* name;
        bool runningBefore;
        std::vector<Op> ops;
        bool expectCancelled;
        bool expectStarted;
        bool expectRunning;
        bool expectActive;
    };

    // The last request before the block decides. A start after a cancel reports only the start,
    // while a cancel after a start reports a cancel even though nothing had been running.
    const Case cases[] = {
        {"start", false, {Op::start}, false, true, true, true},
        {"cancel while running", true, {Op::cancel}, true, false, false, false},
        {"start withdrawn before the block", false, {Op::start, Op::cancel}, true, false, false, false},
        {"cancel then a new start", true, {Op::cancel, Op::start}, false, true, true, true},
        {"restart while running", true, {Op::start}, false, true, true, true},
        {"nothing asked", true, {}, false, false, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CountInClock clock;
        ClickVoiceBank bank;

        if (c.runningBefore)
        {
            clock.requestStart (96, 4);
            clock.beginBlock();

            // 60 blocks of 1.92 ticks bring the clock to 115.2, beyond the second beat, so a
            // restart from 0 cannot be confused with simply running on.
            for (int block = 0; block < 60; ++block)
                clock.advance (480, countInClockRate, 120.0, 4, true, 1.0f, 1.0f, bank);

            ASSERT_TRUE (clock.isRunning());
            ASSERT_GT (clock.getPositionTicks(), 96.0);
        }

        for (const auto op : c.ops)
        {
            if (op == Op::start)
                clock.requestStart (1234, 2);
            else
                clock.requestCancel();
        }

        CountInClock::BlockStep step;
        {
            qo::test::ScopedRealtimeThread renderingThread;
            step = clock.beginBlock();
        }

        EXPECT_EQ (step.cancelled, c.expectCancelled);
        EXPECT_EQ (step.started, c.expectStarted);
        EXPECT_EQ (clock.isRunning(), c.expectRunning);
        EXPECT_EQ (clock.isActive(), c.expectActive);

        if (step.started)
        {
            EXPECT_EQ (clock.getPositionTicks(), 0.0) << "a start begins from the first beat";
            EXPECT_EQ (clock.getRemainingTicks(), 192);

            // The helper calls `beginBlock` again, but the request is already used up, so the
            // clock goes on from position 0. The helper has its own bank, which keeps the clicks
            // of the earlier run out of the count.
            const auto run = runCountIn (clock, 480);
            EXPECT_EQ (run.clicks.size(), 2u);
            EXPECT_EQ (run.finishedTarget, 1234);
        }
        else if (! c.expectRunning)
        {
            EXPECT_EQ (clock.getRemainingTicks(), 0);
            // A clock that is not running reports no end, so the caller cannot start the transport
            // by mistake.
            EXPECT_FALSE (clock.advance (480, countInClockRate, 120.0, 4, true, 1.0f, 1.0f, bank));
        }
    }
}

TEST_F (CountInClockTest, AdvanceWithoutRateTempoOrSamplesStandsStill)
{
    struct Case
    {
        int numSamples;
        double sampleRate;
        double bpm;
    };

    const Case cases[] = {{0, countInClockRate, 120.0},
                          {-5, countInClockRate, 120.0},
                          {480, 0.0, 120.0},
                          {480, countInClockRate, 0.0},
                          {480, countInClockRate, -60.0}};

    for (const auto& c : cases)
    {
        CountInClock clock;
        ClickVoiceBank bank;
        clock.requestStart (0, 4);
        clock.beginBlock();

        // The first beat is due at tick 0. If a block that cannot move the clock still triggered
        // it, the same click would come again with every such block; hence the empty bank below.
        EXPECT_FALSE (clock.advance (c.numSamples, c.sampleRate, c.bpm, 4, true, 1.0f, 1.0f, bank));
        EXPECT_TRUE (clock.isRunning());
        EXPECT_EQ (clock.getPositionTicks(), 0.0);
        EXPECT_EQ (bank.getActiveVoiceCount(), 0);
        EXPECT_EQ (clock.getRemainingTicks(), 384);
    }
}

TEST_F (CountInClockTest, RequestedTargetsBelowZeroStartAtZero)
{
    CountInClock clock;
    clock.requestStart (-50, 1);
    // The target field of a run starts at -1, so 0 also shows that the count-in really reached its
    // end.
    EXPECT_EQ (runCountIn (clock, 480).finishedTarget, 0);
}
