/*
 * Checks a transport that takes play, pause, stop and locate requests and applies them on the
 * rendering side at the next block. advanceBlock() takes the waiting request, moves the playhead
 * by the block's length and returns the block's timing; stampBlock() works out when the block
 * ends, and publishSnapshot() puts both where readSnapshot() can get them from another thread.
 * Tests with a FakeClock set the time by hand. Two tests run the sides on separate threads to
 * check that neither a request nor a snapshot is seen half written.
 */
#include "audio/engine/EngineTransport.h"
#include "tests/audio/support/RenderingSideTest.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <thread>

using qo::audio::BlockTiming;
using qo::audio::EngineTransport;
using qo::audio::extrapolatePlayheadTicks;
using qo::audio::playheadTicksHeardAt;
using qo::audio::TransportSnapshot;
using qo::sequencer::Tick;

namespace
{
// Time stands still until a test changes now. Tests do so after the transport is built, and it
// reads the change, so the clock has to outlive the transport.
class FakeClock final : public EngineTransport::Clock
{
public:
    double nowSeconds() const noexcept override { return now; }
    double now = 0.0;
};

enum class Step
{
    play,
    playFrom,
    pause,
    stop,
    locate,
    block,
};

struct StepWithTick
{
    Step step;
    Tick tick = 0;
};

// Sends the steps to the transport in order. Step::block renders a block of no samples, which
// applies the waiting request without moving the playhead; steps with no block between them leave
// it to the transport to merge them.
void run (EngineTransport& transport, std::initializer_list<StepWithTick> steps)
{
    for (const auto& s : steps)
    {
        switch (s.step)
        {
        case Step::play:
            transport.requestPlay();
            break;
        case Step::playFrom:
            transport.requestPlayFromTick (s.tick);
            break;
        case Step::pause:
            transport.requestPause();
            break;
        case Step::stop:
            transport.requestStop();
            break;
        case Step::locate:
            transport.requestLocate (s.tick);
            break;
        case Step::block:
            transport.advanceBlock (0);
            break;
        }
    }
}

struct RequestCase
{
    const char* name;
    // The list only points at its elements, which live as long as the cases array they were
    // written in; a copy of a case must not outlive that array.
    std::initializer_list<StepWithTick> steps;
    bool playing;
    double startTicks;
    std::uint64_t locateGeneration;
};
} // namespace

/** Plays the rendering side (see RenderingSideTest). */
class EngineTransportTest : public qo::test::RenderingSideTest
{
};

TEST_F (EngineTransportTest, AppliesTheLatestRequestAtTheNextBlock)
{
    // The generation grows with what a block applies, not with each request. Locate and play
    // before one block add 1 together; with a block between them the play counts as a move of its
    // own and gives 2. Play, pause, play gives 0 because the pause is replaced before a block sees
    // it.
    const RequestCase cases[] = {
        {"locate then play starts at the located tick", {{Step::locate, 1000}, {Step::play}}, true, 1000.0, 1},
        {"a block between locate and play still starts there",
         {{Step::locate, 1000}, {Step::block}, {Step::play}},
         true,
         1000.0,
         2},
        {"play, pause, play before a block applies only the last play",
         {{Step::play}, {Step::pause}, {Step::play}},
         true,
         0.0,
         0},
        {"play from a negative tick starts at 0",
         {{Step::locate, 500}, {Step::block}, {Step::playFrom, -50}},
         true,
         0.0,
         2},
        {"locate to a negative tick gives 0", {{Step::playFrom, 300}, {Step::block}, {Step::locate, -5}}, true, 0.0, 2},
        {"pause keeps the playhead", {{Step::playFrom, 300}, {Step::block}, {Step::pause}}, false, 300.0, 2},
        {"stop returns to 0", {{Step::playFrom, 300}, {Step::block}, {Step::stop}}, false, 0.0, 2},
        {"play after a stop does not locate",
         {{Step::locate, 700}, {Step::block}, {Step::stop}, {Step::block}, {Step::play}},
         true,
         0.0,
         2},
        {"locate keeps the play state", {{Step::play}, {Step::block}, {Step::locate, 96}}, true, 96.0, 1},
        {"a pause right after a locate stays there", {{Step::locate, 500}, {Step::pause}}, false, 500.0, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineTransport transport;
        run (transport, c.steps);

        // The message thread knows where its request leads before the rendering side takes it.
        const auto requested = transport.readRequestedState();
        EXPECT_EQ (requested.playing, c.playing);
        EXPECT_EQ (requested.tick, static_cast<Tick> (c.startTicks));

        const auto timing = transport.advanceBlock (0);
        EXPECT_EQ (timing.playing, c.playing);
        EXPECT_DOUBLE_EQ (timing.startTicks, c.startTicks);
        EXPECT_EQ (timing.locateGeneration, c.locateGeneration);
        EXPECT_EQ (transport.isPlaying(), c.playing);
        EXPECT_EQ (transport.readRequestedState().playing, c.playing) << "and after it";
        EXPECT_EQ (transport.readRequestedState().tick, static_cast<Tick> (c.startTicks));
    }
}

TEST_F (EngineTransportTest, PauseBumpsTheLocateGenerationAndPlayDoesNot)
{
    EngineTransport transport;

    transport.requestPlay();
    const auto afterPlay = transport.advanceBlock (64).locateGeneration;
    EXPECT_EQ (afterPlay, 0u);

    // A pause adds 1 although it leaves the playhead where it is, while the play that resumes from
    // there adds nothing.
    transport.requestPause();
    const auto afterPause = transport.advanceBlock (64).locateGeneration;
    EXPECT_EQ (afterPause, afterPlay + 1);

    transport.requestPlay();
    EXPECT_EQ (transport.advanceBlock (64).locateGeneration, afterPause);
}

TEST_F (EngineTransportTest, AdvancesByTempoAndSampleRate)
{
    EngineTransport transport;
    transport.setSampleRate (48000.0);
    transport.requestPlay();

    // 480 x 120 x 96 / (48000 x 60) = 1.92 ticks per block.
    const auto first = transport.advanceBlock (480);
    EXPECT_TRUE (first.playing);
    EXPECT_DOUBLE_EQ (first.startTicks, 0.0);
    EXPECT_NEAR (first.endTicks, 1.92, 1e-12);
    EXPECT_NEAR (first.ticksPerSample, 0.004, 1e-15);
    EXPECT_EQ (first.startTick, 0);
    EXPECT_EQ (first.endTickCeil, 2);
    EXPECT_DOUBLE_EQ (first.bpm, 120.0);
    EXPECT_EQ (first.numSamples, 480);

    const auto second = transport.advanceBlock (480);
    EXPECT_NEAR (second.startTicks, 1.92, 1e-12);
    EXPECT_NEAR (second.endTicks, 3.84, 1e-12);
    // The range is widened to whole ticks: 1.92 rounds down to 1 and 3.84 up to 4. The block
    // before reached up to 2, so neighbouring ranges may overlap; the exact edges are in
    // startTicks and endTicks.
    EXPECT_EQ (second.startTick, 1);
    EXPECT_EQ (second.endTickCeil, 4);

    EXPECT_EQ (transport.getPlayheadTick(), 3);
    EXPECT_NEAR (transport.getPlayheadPositionTicks(), 3.84, 1e-12);
}

TEST_F (EngineTransportTest, AZeroSampleBlockAppliesARequestWithoutMoving)
{
    EngineTransport transport;
    transport.requestPlayFromTick (200);

    const auto timing = transport.advanceBlock (0);
    EXPECT_TRUE (timing.playing);
    EXPECT_DOUBLE_EQ (timing.startTicks, 200.0);
    EXPECT_DOUBLE_EQ (timing.endTicks, 200.0);
    // The transport plays, yet a block of no samples has a rate of 0, not the NaN that 0 / 0 would
    // give. From 200 to 200 the tick range is empty.
    EXPECT_EQ (timing.ticksPerSample, 0.0);
    EXPECT_EQ (timing.startTick, 200);
    EXPECT_EQ (timing.endTickCeil, 200);
}

TEST_F (EngineTransportTest, StoppedTransportDoesNotMove)
{
    EngineTransport transport;
    transport.requestLocate (50);

    const auto timing = transport.advanceBlock (512);
    EXPECT_FALSE (timing.playing);
    EXPECT_DOUBLE_EQ (timing.endTicks, 50.0);
    EXPECT_EQ (timing.ticksPerSample, 0.0);
}

TEST_F (EngineTransportTest, TempoIsClampedTo30Through320)
{
    struct TempoCase
    {
        double requested, stored;
    };

    // Both limits are accepted as they are, and the infinities end at the nearer limit. NaN has no
    // nearer limit and is covered by the next test.
    const TempoCase cases[] = {
        {10.0, 30.0},
        {500.0, 320.0},
        {30.0, 30.0},
        {320.0, 320.0},
        {133.5, 133.5},
        {-std::numeric_limits<double>::infinity(), 30.0},
        {std::numeric_limits<double>::infinity(), 320.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        EngineTransport transport;
        transport.setTempoBpm (c.requested);
        EXPECT_DOUBLE_EQ (transport.getTempoBpm(), c.stored);
    }
}

TEST_F (EngineTransportTest, ANaNTempoKeepsThePreviousTempoAndThePlayheadFinite)
{
    EngineTransport transport;
    transport.setTempoBpm (90.0);
    // NaN compares false against either limit, so a plain clamp would let it through, and each
    // position reckoned from it would be NaN from then on. The call is ignored and 90 stays.
    transport.setTempoBpm (std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ (transport.getTempoBpm(), 90.0);

    transport.requestPlay();
    EXPECT_TRUE (std::isfinite (transport.advanceBlock (512).endTicks));
}

TEST_F (EngineTransportTest, TempoChangeTakesEffectAtTheNextBlock)
{
    EngineTransport transport;
    transport.setSampleRate (48000.0);
    transport.requestPlay();
    transport.advanceBlock (480);

    transport.setTempoBpm (240.0);
    const auto timing = transport.advanceBlock (480);
    // Twice 120 bpm gives twice 1.92 ticks. The difference is compared because this block starts
    // at 1.92, where the first one ended at the old tempo.
    EXPECT_NEAR (timing.endTicks - timing.startTicks, 3.84, 1e-12);
    EXPECT_DOUBLE_EQ (timing.bpm, 240.0);
}

TEST_F (EngineTransportTest, SampleRateMustBePositiveAndFinite)
{
    const double rejected[] = {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};

    for (const auto rate : rejected)
    {
        SCOPED_TRACE (rate);
        EngineTransport transport;
        transport.setSampleRate (rate);
        EXPECT_DOUBLE_EQ (transport.getSampleRate(), 44100.0);
    }

    EngineTransport transport;
    transport.setSampleRate (96000.0);
    EXPECT_DOUBLE_EQ (transport.getSampleRate(), 96000.0);
}

TEST_F (EngineTransportTest, AHugeLocatedTickStaysPositive)
{
    EngineTransport transport;
    // Positions are doubles. If Tick has 64 bits, its maximum rounds up to a value Tick cannot
    // hold, and casting that back could turn negative; the ticks given out have to stay above 0.
    transport.requestLocate (std::numeric_limits<Tick>::max());

    const auto timing = transport.advanceBlock (0);
    EXPECT_GT (timing.startTick, 0);
    EXPECT_GT (timing.endTickCeil, 0);
    EXPECT_GT (transport.getPlayheadTick(), 0);
}

TEST_F (EngineTransportTest, SnapshotCarriesTheBlockAndItsStamp)
{
    FakeClock clock;
    clock.now = 5.0;
    EngineTransport transport (clock);
    transport.setSampleRate (48000.0);

    EXPECT_FALSE (transport.readSnapshot().valid);

    transport.requestPlayFromTick (96);
    // The block lasts 480 / 48000 = 0.01 s from the clock's 5.0, so it ends at 5.01. Three blocks
    // are just 0.03 s, so the window is the least one, 0.08.
    const auto stamp = transport.stampBlock (480, 48000.0);
    EXPECT_DOUBLE_EQ (stamp.blockEndTimeSeconds, 5.01);
    EXPECT_DOUBLE_EQ (stamp.lookAheadWindowSeconds, 0.08);

    const auto timing = transport.advanceBlock (480);
    transport.publishSnapshot (timing, stamp.blockEndTimeSeconds, stamp.lookAheadWindowSeconds);

    const auto snapshot = transport.readSnapshot();
    EXPECT_TRUE (snapshot.valid);
    EXPECT_TRUE (snapshot.playing);
    // 96 + 1.92 ticks is the block's end, matching the end time beside it; 120 x 96 / 60 = 192
    // ticks a second lets a reader go on from there.
    EXPECT_NEAR (snapshot.positionTicks, 97.92, 1e-12);
    EXPECT_DOUBLE_EQ (snapshot.ticksPerSecond, 192.0);
    EXPECT_DOUBLE_EQ (snapshot.blockTimeSeconds, 5.01);
    EXPECT_DOUBLE_EQ (snapshot.lookAheadSeconds, 0.08);
    EXPECT_EQ (snapshot.locateGeneration, 1u);
    // Each publication adds 2, so a finished snapshot has an even number; the second one below
    // reads 4.
    EXPECT_EQ (snapshot.sequence, 2u);

    transport.requestPause();
    transport.publishSnapshot (transport.advanceBlock (480), 5.02, 0.08);
    const auto paused = transport.readSnapshot();
    EXPECT_FALSE (paused.playing);
    EXPECT_EQ (paused.ticksPerSecond, 0.0);
    EXPECT_EQ (paused.sequence, 4u);
}

TEST_F (EngineTransportTest, StampWindowIsThreeBlocksOrAtLeast80Milliseconds)
{
    struct StampCase
    {
        int samples;
        double rate, end, window;
        /** The moment of the block's first frame its device gives, if any. */
        std::optional<double> start = std::nullopt;
    };

    // 4800 samples last 0.1 s, so three blocks are 0.3 s and exceed the 0.08 minimum. No samples,
    // or a rate of 0, leaves the end at the clock's 10.0. A device moment of 9.97 replaces the
    // clock and gives 9.98; one that is NaN is passed over for the clock.
    const StampCase cases[] = {
        {4800, 48000.0, 10.1, 0.3},       {480, 48000.0, 10.01, 0.08},
        {0, 48000.0, 10.0, 0.08},         {512, 0.0, 10.0, 0.08},
        {480, 48000.0, 9.98, 0.08, 9.97}, {480, 48000.0, 10.01, 0.08, std::numeric_limits<double>::quiet_NaN()},
    };

    FakeClock clock;
    clock.now = 10.0;
    const EngineTransport transport (clock);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.samples);
        const auto stamp = transport.stampBlock (c.samples, c.rate, c.start);
        EXPECT_NEAR (stamp.blockEndTimeSeconds, c.end, 1e-12);
        EXPECT_NEAR (stamp.lookAheadWindowSeconds, c.window, 1e-12);
    }
}

TEST_F (EngineTransportTest, SnapshotNeverCarriesNonFiniteValues)
{
    EngineTransport transport;
    BlockTiming timing;
    timing.playing = true;
    timing.bpm = std::numeric_limits<double>::infinity();
    timing.endTicks = std::numeric_limits<double>::quiet_NaN();

    // Each value that is not finite is published as 0 and the snapshot stays valid: the infinite
    // tempo gives a rate of 0, the NaN end a position of 0.
    transport.publishSnapshot (timing, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN());

    const auto snapshot = transport.readSnapshot();
    EXPECT_TRUE (snapshot.valid);
    EXPECT_EQ (snapshot.positionTicks, 0.0);
    EXPECT_EQ (snapshot.ticksPerSecond, 0.0);
    EXPECT_EQ (snapshot.blockTimeSeconds, 0.0);
    EXPECT_EQ (snapshot.lookAheadSeconds, 0.0);
}

TEST_F (EngineTransportTest, ExtrapolatesWithinTheLookAheadWindow)
{
    TransportSnapshot playing;
    playing.valid = true;
    playing.playing = true;
    playing.positionTicks = 100.0;
    playing.ticksPerSecond = 192.0;
    playing.blockTimeSeconds = 20.0;
    playing.lookAheadSeconds = 0.08;

    auto paused = playing;
    paused.playing = false;

    auto noWindow = playing;
    noWindow.lookAheadSeconds = -1.0;

    const TransportSnapshot invalid;

    struct ExtrapolationCase
    {
        const char* name;
        const TransportSnapshot* snapshot;
        double now, expected;
    };

    // At 192 ticks a second, 0.01 s adds 1.92. Time beyond the window is cut to 0.08 s, which is
    // 15.36 ticks either way: 115.36 ahead or 84.64 back.
    const ExtrapolationCase cases[] = {
        {"10 ms after the stamp", &playing, 20.01, 101.92},
        {"1 s after the stamp is capped at the window", &playing, 21.0, 115.36},
        {"1 s before the stamp is capped too", &playing, 19.0, 84.64},
        {"a paused snapshot keeps its position", &paused, 25.0, 100.0},
        {"no window keeps the position", &noWindow, 20.01, 100.0},
        {"a clock that is not finite keeps the position", &playing, std::numeric_limits<double>::infinity(), 100.0},
        {"an invalid snapshot gives 0", &invalid, 20.01, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (extrapolatePlayheadTicks (*c.snapshot, c.now), c.expected, 1e-9);
    }
}

TEST_F (EngineTransportTest, TheSnapshotSaysWhereAndWhenTheRunOfThePlayheadBegan)
{
    FakeClock clock;
    EngineTransport transport (clock);
    transport.setSampleRate (48000.0);
    // One block as the rendering side makes it: stamp, advance, publish. The stamp is taken at
    // now, and the snapshot returned is that of the block just published.
    const auto block = [&] (double now)
    {
        clock.now = now;
        const auto stamp = transport.stampBlock (480, 48000.0);
        transport.publishSnapshot (transport.advanceBlock (480), stamp.blockEndTimeSeconds,
                                   stamp.lookAheadWindowSeconds);
        return transport.readSnapshot();
    };

    transport.requestPlayFromTick (96);
    auto snapshot = block (5.0);
    EXPECT_DOUBLE_EQ (snapshot.runStartTicks, 96.0);
    // The stamp is the block's end, 5.01; the run began 480 samples, or 0.01 s, before it.
    EXPECT_NEAR (snapshot.runStartSeconds, 5.0, 1e-12) << "heard at the first sample of its block";

    snapshot = block (5.01);
    EXPECT_DOUBLE_EQ (snapshot.runStartTicks, 96.0) << "later blocks keep the run";
    EXPECT_NEAR (snapshot.runStartSeconds, 5.0, 1e-12);

    transport.requestPause();
    block (5.02);
    transport.requestPlay();
    // The two blocks played before the pause left the playhead at 96 + 2 x 1.92 = 99.84. The
    // paused time belongs to neither run, so the new one starts at 7.0.
    snapshot = block (7.0);
    EXPECT_NEAR (snapshot.runStartTicks, 99.84, 1e-9) << "a resume opens a run where the pause left it";
    EXPECT_NEAR (snapshot.runStartSeconds, 7.0, 1e-12);

    transport.requestLocate (384);
    snapshot = block (8.0);
    EXPECT_DOUBLE_EQ (snapshot.runStartTicks, 384.0) << "a move opens a run";
    EXPECT_NEAR (snapshot.runStartSeconds, 8.0, 1e-12);
}

TEST_F (EngineTransportTest, AHitIsPlacedWhereThePlayheadWasHeardWhenItWasPlayed)
{
    TransportSnapshot playing;
    playing.valid = true;
    playing.playing = true;
    playing.positionTicks = 1000.0;
    playing.ticksPerSecond = 192.0;
    playing.blockTimeSeconds = 20.0;
    playing.lookAheadSeconds = 0.08;
    playing.runStartTicks = 400.0;
    // The run fits the position: 20.0 - 16.875 = 3.125 s at 192 ticks a second is 600 ticks, from
    // 400 to 1000.
    playing.runStartSeconds = 16.875;

    auto paused = playing;
    paused.playing = false;

    const TransportSnapshot invalid;

    struct HeardCase
    {
        const char* name;
        const TransportSnapshot* snapshot;
        double played, expected;
    };

    // Unlike in extrapolatePlayheadTicks, looking back is limited by the run and not by the
    // window: 0.4 s back is 76.8 ticks, giving 923.2. At 16.0 the line would reach 232, before the
    // run, so its start of 400 is given.
    const HeardCase cases[] = {
        {"played at the block's stamp", &playing, 20.0, 1000.0},
        {"played 400 ms before: well beyond any look-ahead window", &playing, 19.6, 923.2},
        {"played 2 s before: inside the run", &playing, 18.0, 616.0},
        {"played before the run began gives its start", &playing, 16.0, 400.0},
        {"played 10 ms after the stamp", &playing, 20.01, 1001.92},
        {"a paused snapshot keeps its position", &paused, 19.0, 1000.0},
        {"a time that is not finite keeps the position", &playing, std::numeric_limits<double>::quiet_NaN(), 1000.0},
        {"an invalid snapshot gives 0", &invalid, 19.0, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (playheadTicksHeardAt (*c.snapshot, c.played), c.expected, 1e-9);
    }
}

TEST_F (EngineTransportTest, RenderingThreadOperationsDoNotAllocate)
{
    EngineTransport transport;
    transport.setSampleRate (48000.0);
    transport.requestLocate (10);
    transport.requestPlay();

    qo::test::ScopedRealtimeThread renderingThread;

    for (int block = 0; block < 8; ++block)
    {
        const auto stamp = transport.stampBlock (256, 48000.0);
        const auto timing = transport.advanceBlock (256);
        transport.publishSnapshot (timing, stamp.blockEndTimeSeconds, stamp.lookAheadWindowSeconds);
        EXPECT_TRUE (transport.readSnapshot().valid);
    }
}

TEST_F (EngineTransportTest, ARequestNeverPairsOneKindWithAnothersTick)
{
    // The poster alternates pause (tick 0) with play-from-tick (ticks from
    // 1000 up). Applying play-from-tick with a pause's tick would leave the
    // transport playing at tick 0, which no real request produces.
    constexpr int requestPairs = 100000;

    EngineTransport transport;
    std::atomic<bool> posterDone{false};
    // Plain ints are enough for the two counters: the renderer alone changes them, and they are
    // read after join().
    int mismatches = 0;
    int blocks = 0;

    std::thread renderer (
        [&]
        {
            qo::test::ScopedRealtimeThread renderingThread;

            // At least 1000 blocks are run even if the poster has finished before the renderer
            // first looks.
            while (! posterDone.load (std::memory_order_acquire) || blocks < 1000)
            {
                const auto timing = transport.advanceBlock (0);

                // Paused blocks are left out; a playing one must carry the tick of a play request,
                // and those are 1000 or more.
                if (timing.playing && timing.startTicks < 1000.0)
                    ++mismatches;

                ++blocks;
            }
        });

    for (int i = 0; i < requestPairs; ++i)
    {
        transport.requestPause();
        transport.requestPlayFromTick (1000 + i);
    }

    posterDone.store (true, std::memory_order_release);
    renderer.join();

    EXPECT_EQ (mismatches, 0);
    // The last request asked for 1000 + 99999 = 100999. Whether the renderer took it or this block
    // does, the result is the same, since blocks of no samples do not move.
    const auto final = transport.advanceBlock (0);
    EXPECT_TRUE (final.playing);
    EXPECT_DOUBLE_EQ (final.startTicks, 1000.0 + requestPairs - 1);
}

TEST_F (EngineTransportTest, ReadersNeverSeeATornSnapshot)
{
    // Every published field carries the block number, so a copy that mixes
    // two blocks shows different numbers.
    constexpr std::uint64_t publications = 100000;

    EngineTransport transport;
    std::atomic<bool> writerDone{false};

    std::thread writer (
        [&]
        {
            qo::test::ScopedRealtimeThread renderingThread;

            for (std::uint64_t n = 1; n <= publications; ++n)
            {
                BlockTiming timing;
                timing.playing = true;
                // 60 bpm makes 60 x 96 / 60 = 96 ticks a second in each block, a constant the
                // reader can check beside the numbered fields.
                timing.bpm = 60.0;
                timing.endTicks = static_cast<double> (n);
                timing.locateGeneration = n;
                transport.publishSnapshot (timing, static_cast<double> (n), static_cast<double> (n));
            }

            writerDone.store (true, std::memory_order_release);
        });

    int torn = 0;
    int validReads = 0;

    while (! writerDone.load (std::memory_order_acquire))
    {
        const auto s = transport.readSnapshot();

        if (! s.valid)
            continue;

        ++validReads;
        const auto n = static_cast<double> (s.locateGeneration);

        // Whole numbers up to 100000 are exact in a double, so plain != will do. An odd sequence
        // would mean the copy was taken while a publication was under way.
        if (s.positionTicks != n || s.blockTimeSeconds != n || s.lookAheadSeconds != n || s.ticksPerSecond != 96.0 ||
            (s.sequence & 1) != 0)
            ++torn;
    }

    writer.join();
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (transport.readSnapshot().locateGeneration, publications);
}

TEST_F (EngineTransportTest, PlayingFromATickNowLeavesAWaitingRequestForTheNextBlock)
{
    EngineTransport transport;
    transport.setSampleRate (48000.0);
    transport.advanceBlock (0);

    // Takes effect at the call, with no block needed: the play state and the playhead are read
    // back right away.
    transport.playFromTickNow (768);
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.getPlayheadTick(), 768);

    const auto first = transport.advanceBlock (480);
    EXPECT_TRUE (first.playing);
    EXPECT_DOUBLE_EQ (first.startTicks, 768.0);

    transport.playFromTickNow (0);
    transport.requestStop();
    // Called while the stop still waits, it must not use it up. The next block applies the stop
    // and starts at 0, not 384.
    transport.playFromTickNow (384);
    const auto stopped = transport.advanceBlock (480);
    EXPECT_FALSE (stopped.playing);
    EXPECT_EQ (stopped.startTick, 0);
}

TEST_F (EngineTransportTest, APauseRightAfterALocateStopsAtTheLocatedTick)
{
    EngineTransport transport;
    transport.setSampleRate (48000.0);
    transport.requestPlayFromTick (0);
    transport.advanceBlock (480);

    transport.requestLocate (768);
    transport.requestPause();
    // Being stopped, the block adds nothing to 768. A pause that replaced the locate outright
    // would have left the playhead at 1.92.
    const auto timing = transport.advanceBlock (480);

    EXPECT_FALSE (timing.playing);
    EXPECT_EQ (transport.getPlayheadTick(), 768);

    // A pause on its own keeps the playhead where it is.
    transport.requestPlay();
    transport.advanceBlock (480);
    const auto before = transport.getPlayheadPositionTicks();
    transport.requestPause();
    transport.advanceBlock (480);
    EXPECT_EQ (transport.getPlayheadPositionTicks(), before);
}

TEST_F (EngineTransportTest, GoesBackOnlyWithinTheRunItKeptThePositionIn)
{
    struct RewindCase
    {
        const char* name;
        std::initializer_list<StepWithTick> between;
        bool rewinds;
    };

    // The steps in between are sent after the position was kept, and a block applies them before
    // the rewind is tried. Even a play while already playing makes the kept position too old to go
    // back to.
    const RewindCase cases[] = {
        {"blocks of the same run go back", {}, true},
        {"a request applied since does not", {{Step::play}}, false},
        {"a locate since does not", {{Step::locate, 96}}, false},
        {"a pause since does not", {{Step::pause}}, false},
        {"a stop since does not", {{Step::stop}}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineTransport transport;
        transport.setSampleRate (48000.0);
        const auto block = [&]
        {
            const auto stamp = transport.stampBlock (480, 48000.0);
            transport.publishSnapshot (transport.advanceBlock (480), stamp.blockEndTimeSeconds,
                                       stamp.lookAheadWindowSeconds);
        };

        transport.requestPlayFromTick (0);
        block();
        // Kept after the first block, at 1.92 ticks. With nothing in between, the third block ends
        // at 5.76 and the rewind returns to 1.92.
        const auto kept = transport.getRenderPosition();
        block();
        run (transport, c.between);
        block();
        const auto reached = transport.getPlayheadPositionTicks();

        EXPECT_EQ (transport.rewindTo (kept), c.rewinds);
        // A refused rewind leaves the playhead exactly where it was.
        EXPECT_DOUBLE_EQ (transport.getPlayheadPositionTicks(), c.rewinds ? kept.positionTicks : reached);

        if (c.rewinds)
        {
            // The blocks that follow go on from the kept position, and it never lies ahead.
            EXPECT_DOUBLE_EQ (transport.advanceBlock (480).startTicks, kept.positionTicks);
            auto ahead = transport.getRenderPosition();
            // The position is fresh and from the same run, so lying ahead of the playhead is the
            // one thing left to refuse it for.
            ahead.positionTicks += 10.0;
            EXPECT_FALSE (transport.rewindTo (ahead));
        }
    }
}
