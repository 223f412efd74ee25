/*
 * Moves each tile request from the queue through a render on the worker to delivery on the message
 * thread. takeNextJob shifts a job from the queue to the in-flight table, renderJob draws it
 * without holding a lock and parks the result, and finishJob closes the in-flight entry.
 * handleAsyncUpdate then hands the parked tiles to the callback. Running work is not interrupted
 * by force: cancelling sets a shared flag, and the epoch and ticket are compared again before a
 * result is kept.
 */
#include "desktop/timeline/waveforms/TimelineWaveformTileRenderService.h"

#include "desktop/timeline/waveforms/TimelineWaveformDrawing.h"

#include <algorithm>
#include <utility>

namespace qo::desktop
{
namespace
{
    // Asks a render to stop. It takes effect when the render or renderJob next reads the flag.
    void flag (const std::shared_ptr<std::atomic<bool>>& cancelled)
    {
        if (cancelled != nullptr)
            cancelled->store (true);
    }
} // namespace

TimelineWaveformTileRenderService::TimelineWaveformTileRenderService (std::size_t queueCapacity, bool startNow,
                                                                      TileRenderer rendererToUse)
    : capacity (std::max<std::size_t> (queueCapacity, 1))
    , renderer (rendererToUse != nullptr ? std::move (rendererToUse) : TileRenderer (renderTile))
    , wake (false)
{
    // Pushes happen only below capacity, so the queue does not reallocate after this.
    queue.reserve (capacity);
    worker = std::make_unique<Worker> (*this);

    if (startNow)
        startWorker();
}

TimelineWaveformTileRenderService::~TimelineWaveformTileRenderService()
{
    shutdown();
}

void TimelineWaveformTileRenderService::startWorker()
{
    // The running check makes a repeated call harmless, and after shutdown the worker is not
    // started again.
    if (! stopping.load() && worker != nullptr && ! worker->isThreadRunning())
        worker->startThread (juce::Thread::Priority::low);
}

void TimelineWaveformTileRenderService::setTileReadyCallback (TileReadyCallback callback)
{
    const std::lock_guard<std::mutex> guard (requestLock);
    tileReady = std::move (callback);
}

TimelineWaveformTileRenderService::EnqueueResult
TimelineWaveformTileRenderService::requestTile (TileRequest request, std::int32_t priority, std::uint64_t ticket)
{
    EnqueueResult result;
    // Preset to the shutting-down code for the two early returns below.
    result.code = 7;

    if (stopping.load())
        return result;

    // Replaces whatever epoch the caller filled in, so isStale compares against the service's own
    // count.
    request.epoch = epoch.load();
    const std::lock_guard<std::mutex> guard (requestLock);

    // Checked again under the lock: shutdown sets the flag before it empties the queue under this
    // same lock, so no request can slip in after that.
    if (stopping.load())
        return result;

    // Folds the new request into an existing entry. Both comparisons are made before the entry
    // changes, and a lower number is the higher priority: 2 arriving for an entry at 5 raises it
    // and gives code 3, or 5 if the version is upgraded too.
    const auto mergeInto = [&] (QueuedRequest& entry, bool running)
    {
        result.merged = true;
        result.priorityRaised = priority < entry.priority;
        result.upgraded = request.version.strictlyDominates (entry.request.version);

        if (result.priorityRaised)
            entry.priority = priority;

        if (result.upgraded)
        {
            entry.request.version = request.version;
            entry.request.peaks = request.peaks;
        }

        // Keeping the newest ticket lets a queued entry that the current view asked for again
        // survive the next advanceTicket.
        entry.ticket = std::max (entry.ticket, ticket);
        result.code = result.priorityRaised && result.upgraded ? 5
                      : result.priorityRaised                  ? 3
                      : result.upgraded                        ? 4
                      : running                                ? 2
                                                               : 1;
    };

    // A key sits in the queue or in the in-flight table, never in both, so a match here settles
    // the request.
    const auto queued =
        std::find_if (queue.begin(), queue.end(),
                      [&request] (const QueuedRequest& entry) { return entry.request.key == request.key; });

    if (queued != queue.end())
    {
        mergeInto (*queued, false);
        wake.signal();
        return result;
    }

    if (const auto running = inFlight.find (request.key); running != inFlight.end())
    {
        mergeInto (running->second.job, true);

        // The running render draws from the older peaks: stop it and render again.
        if (result.upgraded)
        {
            // finishJob reads this once the flagged render has returned and queues the entry,
            // which by now holds the new version and peaks.
            running->second.requeue = true;
            flag (running->second.job.cancelled);
        }

        wake.signal();
        return result;
    }

    // Tested after the merges, so a request for a known key is taken even when the queue is full.
    // Running jobs do not count towards the capacity.
    if (queue.size() >= capacity)
    {
        result.code = 6;
        result.full = true;
        return result;
    }

    queue.push_back ({std::move (request), priority, ticket, sequenceCounter.fetch_add (1),
                      std::make_shared<std::atomic<bool>> (false)});
    result.code = 0;
    result.queued = true;
    wake.signal();
    return result;
}

std::size_t TimelineWaveformTileRenderService::queuedCount() const
{
    const std::lock_guard<std::mutex> guard (requestLock);
    return queue.size();
}

void TimelineWaveformTileRenderService::cancelAll()
{
    // The epoch moves first, so a render that ends during this call already counts as stale, and
    // finishJob will not queue it again.
    epoch.fetch_add (1);

    {
        const std::lock_guard<std::mutex> guard (requestLock);

        for (auto& entry : queue)
            flag (entry.cancelled);

        queue.clear();

        for (auto& running : inFlight)
            flag (running.second.job.cancelled);
    }

    {
        // handleAsyncUpdate delivers what it finds without a staleness check, so waiting tiles are
        // removed here.
        const std::lock_guard<std::mutex> guard (completedLock);
        completed.clear();
    }

    wake.signal();
}

void TimelineWaveformTileRenderService::cancelSource (const std::string& sourceKey)
{
    {
        // The epoch stays as it is, because work for other sources must go on. Only matching
        // entries are flagged and dropped.
        const std::lock_guard<std::mutex> guard (requestLock);
        queue.erase (std::remove_if (queue.begin(), queue.end(),
                                     [&sourceKey] (QueuedRequest& entry)
                                     {
                                         if (entry.request.key.sourceKey != sourceKey)
                                             return false;

                                         flag (entry.cancelled);
                                         return true;
                                     }),
                     queue.end());

        for (auto& running : inFlight)
        {
            if (running.first.sourceKey == sourceKey)
            {
                // Without this, finishJob would render the source again if an upgrade had been
                // waiting.
                running.second.requeue = false;
                flag (running.second.job.cancelled);
            }
        }
    }

    {
        const std::lock_guard<std::mutex> guard (completedLock);
        completed.erase (std::remove_if (completed.begin(), completed.end(),
                                         [&sourceKey] (const CompletedTile& tile)
                                         { return tile.key.sourceKey == sourceKey; }),
                         completed.end());
    }

    wake.signal();
}

std::uint64_t TimelineWaveformTileRenderService::advanceTicket()
{
    // fetch_add returns the old value, hence the extra 1: the first call returns 2, and jobs with
    // ticket 1 become stale.
    const auto newMinimum = minimumTicket.fetch_add (1) + 1;

    {
        const std::lock_guard<std::mutex> guard (requestLock);
        pruneStaleLocked();
    }

    wake.signal();
    return newMinimum;
}

void TimelineWaveformTileRenderService::setEpoch (std::uint64_t newEpoch)
{
    // Stored before pruning, since isStale compares with the current value.
    epoch.store (newEpoch);

    {
        const std::lock_guard<std::mutex> guard (requestLock);
        pruneStaleLocked();
    }

    wake.signal();
}

void TimelineWaveformTileRenderService::pruneStaleLocked()
{
    // Running entries are only flagged. They stay in the table until finishJob removes them.
    for (auto& running : inFlight)
        if (isStale (running.second.job))
            flag (running.second.job.cancelled);

    queue.erase (std::remove_if (queue.begin(), queue.end(),
                                 [this] (QueuedRequest& entry)
                                 {
                                     if (! isStale (entry))
                                         return false;

                                     flag (entry.cancelled);
                                     return true;
                                 }),
                 queue.end());
}

bool TimelineWaveformTileRenderService::isStale (const QueuedRequest& job) const noexcept
{
    // The epoch must match exactly, while a ticket only has to reach the minimum: with a minimum
    // of 4, ticket 5 is kept and 3 is stale.
    return job.request.epoch != epoch.load() || job.ticket < minimumTicket.load();
}

void TimelineWaveformTileRenderService::shutdown()
{
    // The exchange lets only the first caller through, so the destructor may follow an explicit
    // shutdown.
    if (stopping.exchange (true))
        return;

    {
        const std::lock_guard<std::mutex> guard (requestLock);
        tileReady = nullptr;

        for (auto& entry : queue)
            flag (entry.cancelled);

        queue.clear();

        for (auto& running : inFlight)
            flag (running.second.job.cancelled);
    }

    wake.signal();

    if (worker != nullptr)
    {
        // Ends the loop in run after the current job. The wake signals cut short an idle wait.
        worker->signalThreadShouldExit();

        // A render stops within 32 columns; should one take longer, keep waiting: a worker
        // killed mid-render could die holding the request lock.
        while (! worker->waitForThreadToExit (stopTimeoutMilliseconds))
            wake.signal();
    }

    // Done after the worker has ended, when renderJob can no longer trigger another update.
    cancelPendingUpdate();

    {
        const std::lock_guard<std::mutex> guard (requestLock);
        inFlight.clear();
    }

    const std::lock_guard<std::mutex> guard (completedLock);
    completed.clear();
}

void TimelineWaveformTileRenderService::handleAsyncUpdate()
{
    // Tiles are moved out under the lock and delivered after it is released, so the worker is not
    // held up by the callback.
    std::vector<CompletedTile> tiles;

    {
        const std::lock_guard<std::mutex> guard (completedLock);
        tiles.reserve (completed.size());

        for (auto& tile : completed)
            tiles.push_back (std::move (tile));

        completed.clear();
    }

    // The list may have been emptied by a cancel after the update was triggered.
    if (tiles.empty() || stopping.load())
        return;

    TileReadyCallback callback;

    {
        const std::lock_guard<std::mutex> guard (requestLock);
        // Copied under the lock but called without it, so the callback can request more tiles or
        // replace itself without deadlocking on this non-recursive mutex.
        callback = tileReady;
    }

    if (callback != nullptr)
        callback (std::move (tiles));
}

bool TimelineWaveformTileRenderService::takeNextJob (QueuedRequest& job)
{
    const std::lock_guard<std::mutex> guard (requestLock);

    if (stopping.load() || queue.empty())
        return false;

    // Among priority 2 with sequence 7, priority 1 with sequence 9 and priority 1 with sequence 8,
    // the last one is taken.
    const auto next =
        std::min_element (queue.begin(), queue.end(),
                          [] (const QueuedRequest& a, const QueuedRequest& b)
                          { return a.priority != b.priority ? a.priority < b.priority : a.sequence < b.sequence; });
    job = std::move (*next);
    queue.erase (next);
    // The table gets its own copy, which merges may change under the lock while the worker reads
    // its copy without one. Both copies share the same cancel flag.
    inFlight.insert_or_assign (job.request.key, InFlight{job, false});
    return true;
}

void TimelineWaveformTileRenderService::renderJob (const QueuedRequest& job)
{
    // Asked before the render to skip useless work and after it to discard a result that went
    // stale meanwhile.
    const auto dropped = [this, &job] { return job.cancelled->load() || isStale (job); };

    if (dropped())
        return;

    // The renderer receives a raw pointer to the flag, which the job keeps alive for the length of
    // the call.
    auto tile = renderer (job.request, {job.cancelled.get(), cancelCheckInterval});

    if (dropped() || ! tile.image.isValid() || stopping.load())
        return;

    // These come from the worker's copy, so they are the values the job had when it was taken.
    tile.priority = job.priority;
    tile.ticket = job.ticket;

    {
        const std::lock_guard<std::mutex> guard (completedLock);
        completed.push_back (std::move (tile));
    }

    // Triggers made before the message thread gets round to it collapse into one call, which is
    // why handleAsyncUpdate takes the whole list.
    triggerAsyncUpdate();
}

void TimelineWaveformTileRenderService::finishJob (const QueuedRequest& job)
{
    const std::lock_guard<std::mutex> guard (requestLock);
    const auto running = inFlight.find (job.request.key);

    if (running == inFlight.end())
        return;

    auto entry = std::move (running->second);
    inFlight.erase (running);

    // An upgraded job is queued again only while it is still current and the queue has room.
    if (! entry.requeue || stopping.load() || queue.size() >= capacity || isStale (entry.job))
        return;

    // A new sequence number puts the job behind waiting ones of equal priority. The old flag is
    // already set and would drop the new render at once, so it needs a fresh one.
    entry.job.sequence = sequenceCounter.fetch_add (1);
    entry.job.cancelled = std::make_shared<std::atomic<bool>> (false);
    queue.push_back (std::move (entry.job));
    wake.signal();
}

TimelineWaveformTileRenderService::Worker::Worker (TimelineWaveformTileRenderService& owner)
    : juce::Thread (workerName)
    , service (&owner)
{
}

TimelineWaveformTileRenderService::Worker::~Worker()
{
    // The service has waited for the thread before it lets this go.
    jassert (! isThreadRunning());
}

void TimelineWaveformTileRenderService::Worker::run()
{
    while (! threadShouldExit())
    {
        QueuedRequest job;

        if (! service->takeNextJob (job))
        {
            // The wait is bounded, so the exit request is noticed within about 50 ms even without
            // a signal.
            service->wake.wait (idleWaitMilliseconds);
            continue;
        }

        service->renderJob (job);
        // Must follow renderJob even when that returned early. Otherwise the key would stay in
        // flight, and later requests would merge into a job that nobody runs.
        service->finishJob (job);
    }
}

} // namespace qo::desktop
