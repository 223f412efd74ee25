/*
 * Checks how a clock time is turned into the tick that was heard at that time. Blocks are noted
 * with their start and end in both seconds and ticks, and a query interpolates inside the block
 * that covers the time. Most tests note blocks by hand. One drives the transport instead,
 * stamping, advancing and publishing each block in that order, and another queries from a second
 * thread while blocks are being noted.
 */
#include "audio/engine/PlayheadHistory.h"
#include "audio/engine/EngineTransport.h"
#include "tests/audio/support/RenderingSideTest.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

using qo::audio::EngineTransport;
using qo::audio::PlayheadHistory;

namespace playheadhistorytest
{
// Blocks of 10 ms moving 2 ticks each (200 ticks a second), noted as a device heard them.
struct NotedBlock
{
    double start, end, startTicks, endTicks;
    // Set on the first block of a run, which makes the history drop the blocks noted before it.
    bool newRun = false;
};

// The tests leave this at 0: the transport test passes its block times to stampBlock explicitly,
// so no result depends on real time.
class HistoryClock final : public EngineTransport::Clock
{
public:
    double nowSeconds() const noexcept override { return now; }
    double now = 0.0;
};

class PlayheadHistoryTest : public qo::test::RenderingSideTest
{
};
} // namespace playheadhistorytest

using playheadhistorytest::HistoryClock;
using playheadhistorytest::NotedBlock;
using playheadhistorytest::PlayheadHistoryTest;

TEST_F (PlayheadHistoryTest, AMomentIsPlacedInTheBlockHeardThenAndAGapOnTheNextBlock)
{
    PlayheadHistory history;

    // A run from tick 100 at 10.0 s; the device fell behind after 10.02 s: the block of ticks
    // 104..106 was heard only from 10.05 s (30 ms of nothing heard), and from then on its frames
    // came at a rate 20 % below the clock's (12.5 ms a block).
    const NotedBlock blocks[] = {
        {10.00, 10.01, 100.0, 102.0, true},
        {10.01, 10.02, 102.0, 104.0},
        {10.05, 10.0625, 104.0, 106.0},
        {10.0625, 10.075, 106.0, 108.0},
    };

    for (const auto& b : blocks)
        history.note (b.start, b.end, b.startTicks, b.endTicks, b.newRun);

    struct Case
    {
        const char* name;
        double seconds;
        // Empty where the history must give no answer instead of a guess.
        std::optional<double> ticks;
    };

    // Inside a block the answer is proportional: 10.005 is half of 10.00 to 10.01, so 100 + 0.5 *
    // 2 = 101. In the slow block 10.05625 is 6.25 ms into 12.5 ms, giving 105. After the last
    // block its own speed carries on: 10.1 is 25 ms past 10.075, two blocks of 12.5 ms, so 108 + 4
    // = 112.
    const Case cases[] = {
        {"the run's first frame", 10.0, 100.0},
        {"inside the first block", 10.005, 101.0},
        {"a block's last frame", 10.02, 104.0},
        {"in the gap: the next block's first tick", 10.03, 104.0},
        {"inside a slow block, at its own speed", 10.05625, 105.0},
        {"after the last block, moved on at its speed", 10.1, 112.0},
        {"before the run: the caller decides", 9.99, std::nullopt},
        {"no time", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto heard = history.ticksHeardAt (c.seconds);
        // Asserted, not just expected, because the value is dereferenced below when one is due.
        ASSERT_EQ (heard.has_value(), c.ticks.has_value());

        if (c.ticks.has_value())
        {
            EXPECT_NEAR (*heard, *c.ticks, 1e-9);
        }
    }
}

TEST_F (PlayheadHistoryTest, ANewRunOrAStopForgetsTheBlocksBefore)
{
    PlayheadHistory history;
    history.note (1.0, 1.01, 0.0, 2.0, true);
    history.note (1.01, 1.02, 2.0, 4.0, false);
    // This block follows the previous one without a gap in time, so only the flag tells the
    // history that the ticks jumped. A query at 1.025, half of the block, gives 961, while 1.015,
    // which the second block would have answered with 3, now gives nothing.
    history.note (1.02, 1.03, 960.0, 962.0, true); // located to 960

    EXPECT_FALSE (history.ticksHeardAt (1.015).has_value()) << "a moment of the run before the locate";
    ASSERT_TRUE (history.ticksHeardAt (1.025).has_value());
    EXPECT_NEAR (*history.ticksHeardAt (1.025), 961.0, 1e-9);

    history.forget();
    EXPECT_FALSE (history.ticksHeardAt (1.025).has_value()) << "stopped";
}

TEST_F (PlayheadHistoryTest, OnlyTheLastCapacityBlocksAreKept)
{
    PlayheadHistory history;
    // Ten more than fit, so the first ten blocks are overwritten by the last ten.
    const auto blocks = PlayheadHistory::capacity + 10;

    for (int i = 0; i < blocks; ++i)
        history.note (i * 0.01, (i + 1) * 0.01, i * 2.0, (i + 1) * 2.0, i == 0);

    // This time lies in block 0. The history must return nothing here, not extend the oldest block
    // it still has backwards.
    EXPECT_FALSE (history.ticksHeardAt (0.005).has_value()) << "overwritten";
    // The middle of the newest block, so the expected tick is that block's start plus 1.
    const auto last = (blocks - 1) * 0.01 + 0.005;
    ASSERT_TRUE (history.ticksHeardAt (last).has_value());
    EXPECT_NEAR (*history.ticksHeardAt (last), (blocks - 1) * 2.0 + 1.0, 1e-6);
}

TEST_F (PlayheadHistoryTest, TheTransportNotesEveryPlayingBlockAndNotingNeverAllocates)
{
    HistoryClock clock;
    EngineTransport transport (clock);
    transport.setSampleRate (48000.0);
    transport.setTempoBpm (120.0);
    transport.requestPlayFromTick (960);

    // Blocks of 480 frames (10 ms) stamped 12 ms apart: a device slower than the clock.
    {
        // Covers just the per-block calls, so an allocation while noting a block is caught,
        // whereas setup and the checks stay outside the guarded scope.
        qo::test::ScopedRealtimeThread renderingThread;

        for (int i = 0; i < 4; ++i)
        {
            // The stamp comes before the advance because publishing needs both: the advanced
            // position and the end time of the block it belongs to.
            const auto stamp = transport.stampBlock (480, 48000.0, 100.0 + i * 0.012);
            transport.publishSnapshot (transport.advanceBlock (480), stamp.blockEndTimeSeconds,
                                       stamp.lookAheadWindowSeconds);
        }
    }

    // Serves as the contrast as well as the source of the tempo. Going back from the fourth
    // block's end at 100.046 s to 100.017 s is 29 ms, or 2.9 blocks at 10 ms each, which lands at
    // 1.1 blocks instead of the true 1.5. The check asks for an error above 0.2 blocks, half of
    // that difference.
    const auto snapshot = transport.readSnapshot();
    const auto ticksPerBlock = snapshot.ticksPerSecond * 0.01;
    // One whole block plus half of the next has been heard by then, hence the 1.5 blocks expected
    // after tick 960.
    const auto played = 100.0 + 0.012 + 0.005; // halfway through the second block

    ASSERT_TRUE (transport.ticksHeardAt (played).has_value());
    EXPECT_NEAR (*transport.ticksHeardAt (played), 960.0 + 1.5 * ticksPerBlock, 1e-6);
    // The latest block alone, moved back at the tempo's speed, is off by the drift since.
    EXPECT_GT (std::abs (qo::audio::playheadTicksHeardAt (snapshot, played) - (960.0 + 1.5 * ticksPerBlock)),
               0.5 * ticksPerBlock * 0.4);

    // Only a request: one more block has to be processed before the history is forgotten, so the
    // test renders it before asking again.
    transport.requestStop();
    {
        qo::test::ScopedRealtimeThread renderingThread;
        const auto stamp = transport.stampBlock (480, 48000.0, 100.1);
        transport.publishSnapshot (transport.advanceBlock (480), stamp.blockEndTimeSeconds,
                                   stamp.lookAheadWindowSeconds);
    }
    EXPECT_FALSE (transport.ticksHeardAt (played).has_value()) << "stopped";
}

TEST_F (PlayheadHistoryTest, AReaderRacingTheWriterGetsAnAnswerOfOneOfTheBlocksOrNothing)
{
    PlayheadHistory history;
    std::atomic<bool> done{false};
    // Mismatches are counted in the reader and judged on the test's thread after the join.
    std::atomic<int> wrong{0};

    // Every block moves 2 ticks in 10 ms: any answer inside the run is 200 ticks a second.
    std::thread reader (
        [&]
        {
            while (! done.load())
            {
                // Each time is the middle of a block, for example 0.505 in block 50, where the
                // right answer is 101. Times past the newest block are extended at the same speed,
                // so they fit the same formula; times already overwritten give nothing, which is
                // accepted too.
                for (const auto seconds : {0.505, 5.005, 20.005})
                    if (const auto heard = history.ticksHeardAt (seconds);
                        heard.has_value() && std::abs (*heard - seconds * 200.0) > 1e-6)
                        wrong.fetch_add (1);
            }
        });

    // Only the first block starts a run, so one straight line holds throughout. Writing 20 times
    // the capacity reuses every place in the history many times while the reader looks.
    for (int i = 0; i < 20 * PlayheadHistory::capacity; ++i)
        history.note (i * 0.01, (i + 1) * 0.01, i * 2.0, (i + 1) * 2.0, i == 0);

    done.store (true);
    reader.join();
    EXPECT_EQ (wrong.load(), 0);
}
