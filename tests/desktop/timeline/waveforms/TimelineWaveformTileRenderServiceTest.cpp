/*
 * Drives the render service from the test's thread while its worker renders. A request is queued
 * or merged, the worker takes the most urgent one, and finished tiles reach the callback in
 * batches when the test dispatches messages. Tests of queue order fill the queue before starting
 * the worker, and tests of cancellation hold a render at a known point. To show that a tile never
 * arrives, they wait for a later one and compare the complete list of deliveries.
 */
#include "desktop/timeline/waveforms/TimelineWaveformTileRenderService.h"

#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <set>

// The tile render service: merging, capacity, order, tickets, epochs, cancellation and
// shutdown against its worker thread. Renders that must be caught running go through a
// renderer the test holds until it lets them go; nothing waits a fixed time.

using Service = qo::desktop::TimelineWaveformTileRenderService;
using qo::desktop::TimelineWaveformCancelCheck;
using qo::desktop::TimelineWaveformCompletedTile;
using qo::desktop::TimelineWaveformTileRequest;

namespace
{
const std::string fileA = "a|/a.wav|size=1|mtime=1";
const std::string fileB = "b|/b.wav|size=2|mtime=2";

TimelineWaveformTileRequest requestOf (int index, int step = 1, const std::string& source = fileA)
{
    // All requests share one read-only level, so the worker can read it without a lock, and making
    // a request costs no new peaks.
    static const auto peaks =
        std::make_shared<const qo::audio::WaveformPeakLevel> (std::size_t{4096}, qo::audio::WaveformPeak{-0.5f, 0.5f});
    TimelineWaveformTileRequest request;
    request.key.sourceKey = source;
    request.key.tileIndex = index;
    request.key.tileWidth = 32;
    request.key.tileHeight = 8;
    // The peak count is the same throughout, so the step alone decides whether one request is
    // better than another.
    request.version = {peaks->size(), step};
    request.peaks = peaks;
    request.stripWidth = 32;
    request.clipWidth = 32.0f;
    request.tileWidth = 32;
    request.tileHeight = 8;
    request.clipLengthTicks = 96;
    return request;
}

/** Renders like the real renderer, but holds the tile indices it is told to hold until they
    are released or their render is cancelled; records what it was asked to render. */
class HeldRenderer
{
public:
    Service::TileRenderer function()
    {
        // The function keeps a pointer to this object, so the renderer has to outlive the service.
        // The tests declare it first for that reason.
        return [this] (const TimelineWaveformTileRequest& request, TimelineWaveformCancelCheck cancel)
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The start is recorded before the hold begins, so a test can wait for it and know
            // that the render is still in progress.
            started.push_back ({request.key.tileIndex, request.version.columnStep});
            changed.notify_all();

            while (held.count (request.key.tileIndex) > 0 && ! cancel.cancelled())
                changed.wait_for (lock, std::chrono::milliseconds (1));

            // The lock is given up before the real render, so the test's thread can hold, release
            // or read the list meanwhile.
            lock.unlock();
            return qo::desktop::renderTile (request, cancel);
        };
    }

    void hold (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        held.insert (index);
    }

    void release (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        held.erase (index);
        changed.notify_all();
    }

    /** Waits (a minute at most) until a render of the index has started `times` times. */
    bool waitUntilStarted (int index, int times = 1)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The condition is tested before the first wait, so a render that started earlier is not
        // missed.
        return changed.wait_for (lock, std::chrono::minutes (1),
                                 [&]
                                 {
                                     return std::count_if (started.begin(), started.end(),
                                                           [index] (const auto& s)
                                                           { return s.first == index; }) >= times;
                                 });
    }

    std::vector<std::pair<int, int>> startedRenders()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return started;
    }

private:
    // Guards `held` and `started`, which the worker and the test's thread both use.
    std::mutex mutex;
    std::condition_variable changed;
    std::set<int> held;
    std::vector<std::pair<int, int>> started;
};

struct Deliveries
{
    explicit Deliveries (Service& service)
    {
        // The batch is appended in the order it arrives, which lets the tests compare the order of
        // rendering.
        service.setTileReadyCallback (
            [this] (std::vector<TimelineWaveformCompletedTile> batch)
            {
                ++batches;

                for (auto& tile : batch)
                    tiles.push_back (std::move (tile));
            });
    }

    bool has (int index) const
    {
        return std::any_of (tiles.begin(), tiles.end(),
                            [index] (const auto& tile) { return tile.key.tileIndex == index; });
    }

    /** Dispatches until the tile arrived. */
    bool waitFor (int index)
    {
        return qo::test::runMessagesUntil ([this, index] { return has (index); });
    }

    std::vector<int> indices() const
    {
        std::vector<int> result;

        for (const auto& tile : tiles)
            result.push_back (tile.key.tileIndex);

        return result;
    }

    std::vector<TimelineWaveformCompletedTile> tiles;
    int batches = 0;
};
} // namespace

TEST (TimelineWaveformTileRenderService, ARequestForAQueuedKeyMergesRaisingItsPriorityAndUpgradingItsVersion)
{
    // Without a running worker the queue stays as it was filled, so the result codes and counts do
    // not depend on timing.
    Service service (128, false);
    Deliveries delivered (service);

    EXPECT_EQ (service.requestTile (requestOf (1), 1, 1).code, 0);
    EXPECT_EQ (service.requestTile (requestOf (2, 4), 2, 1).code, 0);
    EXPECT_EQ (service.requestTile (requestOf (3, 4), 2, 1).code, 0);

    // A smaller number is more urgent, so going from 2 to 0 raises a tile. The rows build on each
    // other: the second returns 1 because the first has already raised tile 2 to priority 0.
    const struct
    {
        int index;
        int step;
        int priority;
        int code;
    } merges[] = {
        {2, 4, 0, 3}, // raised only
        {2, 4, 0, 1}, // nothing changed
        {3, 1, 0, 5}, // raised and a finer step
        {3, 8, 2, 1}, // a coarser step and a lower priority change nothing
        {1, 1, 1, 1},
    };

    for (const auto& m : merges)
    {
        const auto result = service.requestTile (requestOf (m.index, m.step), m.priority, 1);
        EXPECT_EQ (result.code, m.code) << m.index << " at " << m.priority;
        EXPECT_TRUE (result.merged);
        EXPECT_FALSE (result.queued);
    }

    // Merges take no new place: the three keys are still the only ones.
    EXPECT_EQ (service.queuedCount(), 3u);

    // Tile 2 and tile 3 now come before tile 1 (priority 1), 3 drawn with its new step.
    service.startWorker();
    // Tile 1 is now the least urgent, so when it arrives the other two have arrived as well.
    ASSERT_TRUE (delivered.waitFor (1));
    EXPECT_EQ (delivered.indices(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ (delivered.tiles[1].version.columnStep, 1);
    EXPECT_EQ (delivered.tiles[0].version.columnStep, 4);
}

TEST (TimelineWaveformTileRenderService, AFullQueueRefusesNewKeysButMergesQueuedOnesAndShutdownRefusesAll)
{
    Service service (128, false);

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (service.requestTile (requestOf (i), 2, 1).code, 0);

    // Even the most urgent new key is refused when the queue is full, and no waiting tile is
    // pushed out for it. Raising tile 5 still works, since it already has its place.
    const auto refused = service.requestTile (requestOf (128), 0, 1);
    EXPECT_EQ (refused.code, 6);
    EXPECT_TRUE (refused.full);
    EXPECT_EQ (service.queuedCount(), 128u);
    EXPECT_EQ (service.requestTile (requestOf (5), 0, 1).code, 3);

    // Shutdown empties the queue, and requests after it get code 7 with none of the flags set.
    service.shutdown();
    const auto stopped = service.requestTile (requestOf (129), 0, 1);
    EXPECT_EQ (stopped.code, 7);
    EXPECT_FALSE (stopped.queued || stopped.merged || stopped.full);
    EXPECT_EQ (service.queuedCount(), 0u);

    // A capacity of 0 is raised to 1.
    Service tiny (0, false);
    EXPECT_EQ (tiny.getQueueCapacity(), 1u);
}

TEST (TimelineWaveformTileRenderService, EqualPrioritiesRenderInTheOrderTheyWereAccepted)
{
    Service service (128, false);
    Deliveries delivered (service);

    // The indices are out of numerical order, so sorting by index could not pass for order of
    // acceptance.
    for (const auto index : {4, 2, 7, 1, 9})
        service.requestTile (requestOf (index), 1, 1);

    service.startWorker();
    ASSERT_TRUE (delivered.waitFor (9));
    EXPECT_EQ (delivered.indices(), (std::vector<int>{4, 2, 7, 1, 9}));

    for (const auto& tile : delivered.tiles)
    {
        EXPECT_EQ (tile.image.getWidth(), 32);
        EXPECT_EQ (tile.byteSize, 32u * 8u * 4u);
        EXPECT_EQ (tile.priority, 1);
        EXPECT_EQ (tile.epoch, 1u);
    }
}

TEST (TimelineWaveformTileRenderService, AStrictlyBetterRequestCancelsTheRunningRenderAndOnlyTheNewOneArrives)
{
    HeldRenderer renderer;
    // The hold is set before anything is requested, so the render cannot slip through.
    renderer.hold (1);
    Service service (128, true, renderer.function());
    Deliveries delivered (service);

    EXPECT_EQ (service.requestTile (requestOf (1, 8), 1, 1).code, 0);
    ASSERT_TRUE (renderer.waitUntilStarted (1));

    // The running render already gives what is asked, so nothing is queued. The finer step on the
    // next line cancels it and queues the key again.
    EXPECT_EQ (service.requestTile (requestOf (1, 8), 1, 1).code, 2) << "running, nothing changed";
    EXPECT_EQ (service.requestTile (requestOf (1, 1), 1, 1).code, 4);

    // Index 1 is still held, so the first render can only have ended through its cancellation. The
    // second start shows that the worker went on to the new request.
    ASSERT_TRUE (renderer.waitUntilStarted (1, 2));
    renderer.release (1);
    ASSERT_TRUE (delivered.waitFor (1));
    // Tile 2 comes last: a delivery from the cancelled render would have shown up before it.
    service.requestTile (requestOf (2), 1, 1);
    ASSERT_TRUE (delivered.waitFor (2));

    EXPECT_EQ (renderer.startedRenders(), (std::vector<std::pair<int, int>>{{1, 8}, {1, 1}, {2, 1}}));
    ASSERT_EQ (delivered.indices(), (std::vector<int>{1, 2}));
    EXPECT_EQ (delivered.tiles[0].version.columnStep, 1);
}

TEST (TimelineWaveformTileRenderService, AnAdvancedTicketDropsQueuedWorkAndSilencesTheRunningRender)
{
    HeldRenderer renderer;
    renderer.hold (1);
    Service service (128, true, renderer.function());
    Deliveries delivered (service);

    service.requestTile (requestOf (1), 0, 1);
    ASSERT_TRUE (renderer.waitUntilStarted (1));
    service.requestTile (requestOf (2), 1, 1);
    // This one is requested with the next ticket in advance, so it survives when the minimum moves
    // from 1 to 2, while tile 2 with ticket 1 is dropped.
    service.requestTile (requestOf (3), 1, 2);

    EXPECT_EQ (service.advanceTicket(), 2u);
    EXPECT_EQ (service.queuedCount(), 1u) << "ticket 2 stays";
    renderer.release (1);

    // Once tile 4 has arrived, tile 1 would have been delivered too if its render still counted.
    service.requestTile (requestOf (4), 1, 2);
    ASSERT_TRUE (delivered.waitFor (4));
    EXPECT_EQ (delivered.indices(), (std::vector<int>{3, 4}));
}

TEST (TimelineWaveformTileRenderService, TilesFinishedBeforeCancelAllAndANewEpochNeverReachTheCallback)
{
    HeldRenderer renderer;
    renderer.hold (2);
    Service service (128, true, renderer.function());
    Deliveries delivered (service);

    service.requestTile (requestOf (1), 0, 1);
    service.requestTile (requestOf (2), 1, 1);
    // Renders run one after another: once tile 2 runs, tile 1 waits in the finished list.
    ASSERT_TRUE (renderer.waitUntilStarted (2));

    // The test has not dispatched messages since tile 1 was finished, so the callback has not had
    // it yet, and cancelAll has to discard it from the finished list as well as stop tile 2.
    service.cancelAll();
    service.setEpoch (7);
    renderer.release (2);

    auto fresh = requestOf (3);
    fresh.epoch = 99; // the service stamps its own
    service.requestTile (fresh, 0, 1);
    ASSERT_TRUE (delivered.waitFor (3));
    EXPECT_EQ (delivered.indices(), (std::vector<int>{3}));
    EXPECT_EQ (delivered.tiles[0].epoch, 7u);
}

TEST (TimelineWaveformTileRenderService, CancellingASourceSparesTheTilesOfOtherFiles)
{
    HeldRenderer renderer;
    renderer.hold (1);
    Service service (128, true, renderer.function());
    Deliveries delivered (service);

    service.requestTile (requestOf (1, 1, fileA), 0, 1);
    ASSERT_TRUE (renderer.waitUntilStarted (1));
    service.requestTile (requestOf (2, 1, fileA), 1, 1);
    service.requestTile (requestOf (3, 1, fileB), 1, 1);
    service.requestTile (requestOf (4, 1, fileB), 1, 1);

    // Three things happen to the tiles of this file: tile 1 is running and loses its result, tile
    // 2 leaves the queue, and the two tiles of the other file stay.
    service.cancelSource (fileA);
    EXPECT_EQ (service.queuedCount(), 2u);
    renderer.release (1);

    ASSERT_TRUE (delivered.waitFor (4));
    EXPECT_EQ (delivered.indices(), (std::vector<int>{3, 4}));
}

TEST (TimelineWaveformTileRenderService, ShutdownStopsARunningRenderWaitsForTheWorkerAndDeliversNothing)
{
    HeldRenderer renderer;
    renderer.hold (1);
    // Held by pointer so that the test can destroy the service itself at the end, after a shutdown
    // has already been made.
    auto service = std::make_unique<Service> (128, true, renderer.function());
    Deliveries delivered (*service);

    service->requestTile (requestOf (1), 0, 1);
    service->requestTile (requestOf (2), 0, 1);
    ASSERT_TRUE (renderer.waitUntilStarted (1));

    // Held until cancelled: only the flag shutdown sets lets the render end.
    service->shutdown();
    EXPECT_EQ (service->queuedCount(), 0u);
    EXPECT_EQ (service->requestTile (requestOf (3), 0, 1).code, 7);
    // Messages posted before the shutdown are run now, so a late delivery would be seen by the
    // next check.
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_TRUE (delivered.tiles.empty());
    // Tile 2 was still queued at shutdown and its render never started.
    EXPECT_EQ (renderer.startedRenders().size(), 1u);
    service.reset();
}

TEST (TimelineWaveformTileRenderService, RequestsAndCancelsAgainstTheWorkerKeepEveryDeliveredTileWhole)
{
    // Up to 80 keys, 40 indices in two files, compete for 16 places, so the queue can fill up and
    // refuse requests too.
    Service service (16, true);
    std::vector<TimelineWaveformCompletedTile> received;
    service.setTileReadyCallback ([&received] (std::vector<TimelineWaveformCompletedTile> batch)
                                  { received.insert (received.end(), batch.begin(), batch.end()); });

    // The fixed seed repeats the same choices on every run. The timing against the worker still
    // varies.
    std::mt19937 random (55);
    auto ticket = service.getMinimumTicket();
    auto epoch = service.getEpoch();

    for (int round = 0; round < 3000; ++round)
    {
        // Out of 100 rounds about 70 request a tile, 10 advance the ticket, 8 cancel a source, 4
        // cancel everything and start a new epoch, and 8 dispatch messages.
        const auto choice = random() % 100;
        const auto index = static_cast<int> (random() % 40);
        const auto& source = random() % 2 == 0 ? fileA : fileB;

        if (choice < 70)
        {
            const auto result = service.requestTile (requestOf (index, 1 + static_cast<int> (random() % 8), source),
                                                     static_cast<int> (random() % 3), ticket);
            // Code 7 would mean that the service had shut down, so any code up to 6 is a proper
            // answer here.
            ASSERT_LE (result.code, 6);
        }
        else if (choice < 80)
            ticket = service.advanceTicket();
        else if (choice < 88)
            service.cancelSource (source);
        else if (choice < 92)
        {
            service.cancelAll();
            // The local copy moves along with the service's epoch, for the comparisons at the end.
            service.setEpoch (++epoch);
        }
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        ASSERT_LE (service.queuedCount(), 16u);
    }

    // Index 99 lies outside the random 0 to 39, so its arrival cannot be mistaken for an earlier
    // tile's.
    service.requestTile (requestOf (99), 0, ticket);
    ASSERT_TRUE (qo::test::runMessagesUntil (
        [&received]
        {
            return std::any_of (received.begin(), received.end(),
                                [] (const auto& tile) { return tile.key.tileIndex == 99; });
        }));

    for (const auto& tile : received)
    {
        ASSERT_TRUE (tile.image.isValid());
        EXPECT_EQ (tile.image.getWidth(), tile.key.tileWidth);
        EXPECT_EQ (tile.image.getHeight(), tile.key.tileHeight);
        // Tiles delivered earlier keep the epoch they were requested in, so older numbers are
        // expected, but none beyond the current one.
        EXPECT_LE (tile.epoch, epoch);
    }

    EXPECT_EQ (received.back().epoch, epoch);
    // `received` is declared after the service and so destroyed before it. Shutting down here
    // stops deliveries while the list still exists.
    service.shutdown();
}
