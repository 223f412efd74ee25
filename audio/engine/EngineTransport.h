#pragma once

#include "audio/engine/BlockTiming.h"
#include "audio/engine/PlayheadHistory.h"
#include "audio/engine/TransportSnapshot.h"
#include "domain/ThreadContract.h"
#include "sequencer/TickRules.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace qo::audio
{

/** What a transport request asks for. 5 is not used; other values are ignored. */
enum class TransportCommandKind : std::int32_t
{
    play = 1,
    playFromTick = 2,
    pause = 3,
    stop = 4,
    locate = 6,
    /** A pause that follows a locate not yet applied: stops at the located tick. */
    pauseAtTick = 7,
};

/**
    The clock of the engine: tempo, play state and playhead in ticks.

    The message thread never moves the playhead. It posts a request
    (`requestPlay`, `requestLocate`, ...) into a one-entry slot; the rendering
    thread applies the latest request at the start of its next block in
    `advanceBlock`, advances the playhead by the block, and then publishes the
    result with `publishSnapshot`. Requests posted between two blocks collapse
    into the last one. The playhead only grows while playing; loops are the
    business of whoever reads the block timing.

    Threads: requests and `setTempoBpm` on the message thread (one poster at a
    time); `setSampleRate` while no block renders (device start);
    `advanceBlock`, `stampBlock` and `publishSnapshot` on the rendering thread
    (device thread or render-ahead worker, never both at once); the getters
    and `readSnapshot` on any thread. Nothing here locks, waits or allocates.
*/
class EngineTransport
{
public:
    /** The time base of snapshot stamps: seconds on a monotonic high-resolution
        counter. The UI extrapolates against the same clock, so inject one clock
        into both in tests.
    */
    class Clock
    {
    public:
        virtual ~Clock() = default;
        /** Any thread, including the rendering thread: must not lock or allocate. */
        virtual double nowSeconds() const noexcept = 0;
    };

    /** The high-resolution millisecond counter divided by 1000. */
    static const Clock& systemClock() noexcept;

    /** When a block's end will be heard, and how far a reader may extrapolate. */
    struct BlockStamp
    {
        double blockEndTimeSeconds = 0.0;
        double lookAheadWindowSeconds = 0.08;
    };

    static constexpr double defaultTempoBpm = 120.0;
    static constexpr double minTempoBpm = 30.0;
    static constexpr double maxTempoBpm = 320.0;
    static constexpr double defaultSampleRate = 44100.0;

    /** Stopped at tick 0, 120 BPM, 44100 Hz, no snapshot yet. The clock must
        outlive the transport.
    */
    explicit EngineTransport (const Clock& clock = systemClock()) noexcept;

    EngineTransport (const EngineTransport&) = delete;
    EngineTransport& operator= (const EngineTransport&) = delete;

    //==============================================================================
    /** Message thread. After a locate (applied or not) this plays from the located tick. */
    void requestPlay() noexcept;
    /** Message thread. Negative ticks start at 0. */
    void requestPlayFromTick (sequencer::Tick tick) noexcept;
    /** Message thread. Keeps the playhead. */
    void requestPause() noexcept;
    /** Message thread. Returns the playhead to 0. */
    void requestStop() noexcept;
    /** Message thread. Moves the playhead, keeping the play state; negative ticks give 0. */
    void requestLocate (sequencer::Tick tick) noexcept;

    /** Message thread. Clamped to 30..320 BPM; a value that is not a number is
        ignored. Takes effect at the next block.
    */
    void setTempoBpm (double bpm) noexcept;
    double getTempoBpm() const noexcept;

    /** While no block renders. A rate that is not a positive finite number is
        ignored; the published playhead is refreshed either way.
    */
    void setSampleRate (double sampleRate) noexcept;
    double getSampleRate() const noexcept;

    /** Any thread: the published state after the last block. */
    sequencer::Tick getPlayheadTick() const noexcept;
    double getPlayheadPositionTicks() const noexcept;
    bool isPlaying() const noexcept;

    /** The play state and playhead the latest request leads to. */
    struct RequestedState
    {
        bool playing = false;
        sequencer::Tick tick = 0;
    };

    /** Message thread: the published state once the rendering thread has taken the latest
        request, else what that request asks for (a play not taken yet counts as playing, from
        its tick; a stop not taken yet as stopped at 0). What follows playback from the message
        thread (the mix with automation at the playhead) must read this: the published state
        lags a request by up to a device period, far more on a loaded machine, and a timer tick
        in between would otherwise undo what was set up for the request. */
    RequestedState readRequestedState() const noexcept;

    //==============================================================================
    /** Rendering thread, once per block (0 samples applies a pending request
        without moving). Applies the latest request, advances the playhead and
        publishes the plain copies.
    */
    BlockTiming advanceBlock (int numSamples) noexcept;

    /** Rendering thread: plays from `tick` (negative gives 0) at once, as an applied
        play-from-tick request would. The count-in uses it when it ends; going
        through the request slot would make the rendering thread a second writer
        of a slot that has room for one.
    */
    void playFromTickNow (sequencer::Tick tick) noexcept;

    /** Rendering thread: the run that starts with the next playing block began `ticks` earlier
        (a count-in's bars, heard before the target at the same tempo), so that a hit played in
        them is placed there. */
    void extendNextRunBack (double ticks) noexcept;

    /** Rendering thread, at the start of a block: now (or the moment of the block's first
        frame, when its device tells it) + the block's duration at the given rate, and a
        window of max(3 x duration, 0.08 s).
    */
    BlockStamp stampBlock (int numSamples, double sampleRate,
                           std::optional<double> blockStartSeconds = std::nullopt) const noexcept;

    /** Rendering thread, once per rendered block: the seqlocked snapshot, and the block in the
        history of what was heard (heard as stamped: ending at `blockTimeSeconds`). */
    void publishSnapshot (const BlockTiming& timing, double blockTimeSeconds, double lookAheadSeconds) noexcept;

    /** Rendering thread, once per rendered block: the seqlocked snapshot. The block goes into
        the history of what was heard only through `noteHeard`, as the device plays its frames:
        a block rendered ahead may be heard later than foreseen (a late device) or never (a
        live hit drops it and renders its frames again). */
    PlayheadHistory::Span publishSnapshotHeardLater (const BlockTiming& timing, double blockTimeSeconds,
                                                     double lookAheadSeconds) noexcept;

    /** Rendering thread (the one that plays blocks, one writer at a time): frames `fromFrame`
        to `toFrame` of the block `span` came from were heard, the first at `fromSeconds` (the
        transport's clock) and each next one `secondsPerFrame` later. Blocks and their pieces
        in the order they were played. */
    void noteHeard (const PlayheadHistory::Span& span, double fromFrame, double toFrame, double fromSeconds,
                    double secondsPerFrame) noexcept;

    /** Any thread. Never waits: after three collisions with the writer it returns
        the all-zero snapshot.
    */
    TransportSnapshot readSnapshot() const noexcept;

    /** Any thread: the playhead heard at `playedSeconds` (the transport's clock) by the blocks
        of the present run (see `PlayheadHistory`), a count-in's bars included (ticks below its
        target); nothing for a moment before its first block or while stopped, when
        `playheadTicksHeardAt` on a snapshot answers instead. */
    std::optional<double> ticksHeardAt (double playedSeconds) const noexcept
    {
        return history.ticksHeardAt (playedSeconds);
    }

    /** Any thread: the transport's clock. */
    double nowSeconds() const noexcept { return clock.nowSeconds(); }

    /** Where the rendering side's playhead stands between two blocks, and what it last applied. */
    struct RenderPosition
    {
        double positionTicks = 0.0;
        std::uint64_t appliedSerial = 0;
        std::uint64_t locateGeneration = 0;
        std::uint64_t runGeneration = 0;
        bool running = false;
        bool runPlaying = false;
    };

    /** Rendering thread, between two blocks. */
    RenderPosition getRenderPosition() const noexcept;

    /** Rendering thread, between two blocks: moves the playhead back to `position`, taken
        earlier in the same run while playing, so that blocks rendered but never heard are
        rendered again; a transport stopped then and now that nothing moved (a count-in runs)
        is left as it is. False (nothing changed) when a request was applied, the playhead
        moved or stopped or a new run began since, or `position` lies ahead. */
    bool rewindTo (const RenderPosition& position) noexcept;

private:
    domain::OwnerThread ownerThread;
    void postRequest (TransportCommandKind kind, sequencer::Tick tick) noexcept;
    void takeLatestRequest() noexcept;
    void applyRequest (std::int32_t kind, sequencer::Tick tick) noexcept;
    void publishCopies() noexcept;

    const Clock& clock;

    std::atomic<double> bpm{defaultTempoBpm};
    std::atomic<sequencer::Tick> playheadTick{0};
    std::atomic<double> playheadPositionTicks{0.0};
    std::atomic<bool> playing{false};
    std::atomic<double> sampleRate{defaultSampleRate};

    // Snapshot: a single-writer seqlock. The sequence is odd while the
    // rendering thread writes; the fields are atomics so that a reader racing
    // the writer reads stale values, never undefined ones.
    std::atomic<std::uint64_t> snapshotSequence{0};
    std::atomic<bool> snapshotValid{false};
    std::atomic<bool> snapshotPlaying{false};
    std::atomic<double> snapshotPositionTicks{0.0};
    std::atomic<double> snapshotTicksPerSecond{0.0};
    std::atomic<double> snapshotBlockTimeSeconds{0.0};
    std::atomic<double> snapshotLookAheadSeconds{0.0};
    std::atomic<std::uint64_t> snapshotLocateGeneration{0};
    std::atomic<double> snapshotRunStartTicks{0.0};
    std::atomic<double> snapshotRunStartSeconds{0.0};

    // Request slot: also a seqlock (the message thread is its only writer), so
    // the rendering thread never pairs one request's kind with another's tick.
    // The serial grows by 2 per request and is odd while a request is written.
    std::atomic<std::uint64_t> commandSerial{0};
    std::atomic<std::int32_t> commandKind{0};
    std::atomic<sequencer::Tick> commandTick{0};
    // The serial of the request the published copies include, stored after them.
    std::atomic<std::uint64_t> publishedSerial{0};

    // Rendering thread only.
    double positionTicks = 0.0;
    bool running = false;
    std::uint64_t appliedSerial = 0;
    std::uint64_t locateGeneration = 0;
    // The run the last published block belongs to (rendering thread only).
    std::uint64_t runGeneration = 0;
    bool runPlaying = false;
    double runStartTicks = 0.0;
    double runStartSeconds = 0.0;
    double nextRunExtensionTicks = 0.0;
    // Every block of the present run heard so far, for `ticksHeardAt`.
    PlayheadHistory history;
    // The last block noted was a count-in's: the run continues through the target.
    bool historyInCountIn = false;

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};

/**
    The playhead a display should show at `nowSeconds` (same clock as the
    snapshot's stamp): the snapshot's position moved on at its speed, at most
    its look-ahead window away from the stamp in either direction. A snapshot
    that is not playing keeps its position; an invalid one gives 0. Folding the
    result into a song loop is the caller's business.
*/
double extrapolatePlayheadTicks (const TransportSnapshot& snapshot, double nowSeconds) noexcept;

/**
    The playhead that was heard at `playedSeconds` (same clock as the snapshot's stamp), for
    placing a hit by the time it was played however late its message arrives: the snapshot's
    position moved back (or on) at its speed, never before the tick at which the transport
    last started or moved. A snapshot that is not playing gives its position; an invalid one 0.
    Folding into a loop is the caller's business.
*/
double playheadTicksHeardAt (const TransportSnapshot& snapshot, double playedSeconds) noexcept;

} // namespace qo::audio
