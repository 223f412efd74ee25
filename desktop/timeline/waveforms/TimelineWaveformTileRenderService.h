#pragma once

#include "desktop/timeline/waveforms/TimelineWaveformDrawing.h"
#include "desktop/timeline/waveforms/TimelineWaveformTiles.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace qo::desktop
{

/**
    Renders timeline waveform tiles on one low-priority worker thread,
    "Timeline Waveform Tile Renderer", and hands them back in batches on the
    message thread through the tile-ready callback.

    Requests wait in a queue of bounded capacity ordered by priority (lower
    first), then by acceptance. A request for a key already queued or being
    rendered merges into it: its priority can only rise, and a version that
    strictly dominates replaces the older one (a running render is then
    cancelled and queued again with the new peaks). Each request carries the
    view's ticket (`advanceTicket`) and the service's epoch (`setEpoch`);
    queued and running work of an older ticket or epoch is dropped and never
    delivered, so scrolling and zooming discard what no longer shows.

    Threads: every public call and the delivery on the message thread; the
    worker only takes, renders and finishes jobs. The request lock guards the
    queue, the in-flight table and the callback; the completed lock guards the
    finished tiles; the two are never held together. Each job's cancel flag is
    shared between its entry and its render and read by the render without a
    lock, every 32 columns. `shutdown` waits for the worker to end and never
    kills it.
*/
class TimelineWaveformTileRenderService final : public juce::AsyncUpdater
{
public:
    using TileKey = TimelineWaveformTileKey;
    using TileVersion = TimelineWaveformTileVersion;
    using TileRequest = TimelineWaveformTileRequest;
    using CompletedTile = TimelineWaveformCompletedTile;
    using TileReadyCallback = std::function<void (std::vector<CompletedTile>)>;
    /** What the worker renders a job with: `renderTile`; tests hand in one they can hold. */
    using TileRenderer = std::function<CompletedTile (const TileRequest&, TimelineWaveformCancelCheck)>;

    static constexpr const char* workerName = "Timeline Waveform Tile Renderer";
    static constexpr int cancelCheckInterval = 32;
    static constexpr int idleWaitMilliseconds = 50;
    static constexpr int stopTimeoutMilliseconds = 5000;

    struct EnqueueResult
    {
        /** 0 queued, 1 merged (nothing changed), 2 merged into a running render (nothing
            changed), 3 priority raised, 4 upgraded, 5 both, 6 queue full, 7 shutting down. */
        std::int32_t code = 0;
        bool queued = false;
        bool merged = false;
        bool priorityRaised = false;
        bool upgraded = false;
        bool full = false;
    };

    /** A capacity below 1 becomes 1. `startNow` starts the worker at low priority. Message thread. */
    explicit TimelineWaveformTileRenderService (std::size_t queueCapacity, bool startNow = true,
                                                TileRenderer renderer = renderTile);
    /** Shuts down first: the worker has ended before any member goes. */
    ~TimelineWaveformTileRenderService() override;

    /** Starts the worker when the constructor did not. Message thread. */
    void startWorker();

    void setTileReadyCallback (TileReadyCallback callback);

    /** Queues or merges a request for the view of `ticket`. Message thread. */
    EnqueueResult requestTile (TileRequest request, std::int32_t priority, std::uint64_t ticket);

    std::size_t queuedCount() const;
    std::size_t getQueueCapacity() const noexcept { return capacity; }

    /** A new epoch: every queued, running and finished tile is dropped. */
    void cancelAll();
    /** Drops every queued, running and finished tile of one source. */
    void cancelSource (const std::string& sourceKey);
    /** The view changed: older tickets are dropped; the new minimum is returned. */
    std::uint64_t advanceTicket();
    /** Sets the epoch and drops work of another epoch or an older ticket. */
    void setEpoch (std::uint64_t epoch);
    std::uint64_t getEpoch() const noexcept { return epoch.load(); }
    std::uint64_t getMinimumTicket() const noexcept { return minimumTicket.load(); }

    /** Stops the worker once: callback cleared, work flagged and dropped, the worker waited
        for (up to 5 s, then waited for again: it is never killed). Every later request gets 7. */
    void shutdown();

    void handleAsyncUpdate() override;

private:
    struct QueuedRequest
    {
        TileRequest request;
        std::int32_t priority = 0;
        std::uint64_t ticket = 0;
        std::uint64_t sequence = 0;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    struct InFlight
    {
        QueuedRequest job;
        bool requeue = false;
    };

    class Worker final : public juce::Thread
    {
    public:
        explicit Worker (TimelineWaveformTileRenderService& owner);
        ~Worker() override;
        void run() override;

    private:
        TimelineWaveformTileRenderService* service;
    };

    bool takeNextJob (QueuedRequest& job);
    bool isStale (const QueuedRequest& job) const noexcept;
    void finishJob (const QueuedRequest& job);
    void renderJob (const QueuedRequest& job);
    /** Flags and drops the work of an older epoch or ticket; request lock held. */
    void pruneStaleLocked();

    const std::size_t capacity;
    const TileRenderer renderer;
    mutable std::mutex requestLock;
    juce::WaitableEvent wake;
    std::vector<QueuedRequest> queue;
    std::unordered_map<TileKey, InFlight, TimelineWaveformTileKeyHash> inFlight;
    std::mutex completedLock;
    std::deque<CompletedTile> completed;
    TileReadyCallback tileReady;
    std::atomic<std::uint64_t> epoch{1};
    std::atomic<std::uint64_t> minimumTicket{1};
    std::atomic<std::uint64_t> sequenceCounter{0};
    std::atomic<bool> stopping{false};
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (TimelineWaveformTileRenderService)
};

} // namespace qo::desktop
