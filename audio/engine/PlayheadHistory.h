#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace qo::audio
{

/**
    Where the playhead was heard at any moment of the last seconds, for placing a hit by the
    time it was played when its message arrives late (a busy message thread hands over a whole
    queue of hits at once).

    The device's side notes every block as it is played: when its first and last frame are
    heard (engine clock) and its first and last tick. A block rendered ahead is noted only when
    the device plays it, piece by piece and at the moments the device took its frames: stamped
    when rendered instead, it would say where a foreseen block would have been heard, early
    when the device ran late since (a loaded machine), and never heard at all when a live hit
    dropped it and its frames were rendered again. A reader finds the block that was heard
    at the moment asked for and reads the tick inside it. Moving back from the latest block at
    the tempo's speed instead would move a hit by however far the device's frames drifted from
    the clock since it was played (a device late on a loaded machine plays fewer frames than
    the clock says); a moment between two blocks (frames that were never heard: a late or
    dropped period) is heard as the next block's first tick.

    Blocks of one run of the playhead only: a block that starts a new run (a start, a locate,
    a stop) forgets the ones before, since their ticks belong to another pass.

    `note`, `notePlayed` and `forget` on the thread that plays blocks (the device thread, or an
    offline render's); `ticksHeardAt` on any thread. Nothing here locks, waits or allocates after
    construction; a reader racing the writer skips the entries being replaced.
*/
class PlayheadHistory
{
public:
    /** Blocks kept: over ten seconds of 256-frame blocks at 96 kHz. */
    static constexpr int capacity = 4096;

    PlayheadHistory();

    PlayheadHistory (const PlayheadHistory&) = delete;
    PlayheadHistory& operator= (const PlayheadHistory&) = delete;

    /** Playing thread: a playing block heard from `startSeconds` to `endSeconds` (engine clock)
        that moved the playhead from `startTicks` to `endTicks`; `newRun` when the transport
        started or moved at its first frame. */
    void note (double startSeconds, double endSeconds, double startTicks, double endTicks, bool newRun) noexcept;

    /** Playing thread: the transport stopped; nothing before is a place for a hit any more. */
    void forget() noexcept;

    /**
        What a rendered block puts into the history once its frames are played: the playhead
        moved from `startTicks` to `endTicks` over frames `firstFrame` to `lastFrame` of the
        block (a block whose transport started inside it plays only its end; a count-in's last
        block only its start). A block of a stopped transport makes the history forget.
    */
    struct Span
    {
        double startTicks = 0.0;
        double endTicks = 0.0;
        double firstFrame = 0.0;
        double lastFrame = 0.0;
        /** The block starts a run of the playhead (see `note`). */
        bool newRun = false;
        /** The transport stood: nothing before is a place for a hit any more. */
        bool forgets = false;
    };

    /** Playing thread: frames `fromFrame` to `toFrame` of the block `span` describes were
        heard, the first at `fromSeconds` and each next one `secondsPerFrame` later. A block
        played in pieces (a device reading a larger block rendered ahead, a part at a time)
        gives its pieces in order. */
    void notePlayed (const Span& span, double fromFrame, double toFrame, double fromSeconds,
                     double secondsPerFrame) noexcept;

    /** Any thread: the tick heard at `seconds` when a block of the present run was heard then or
        the moment lies between two of them, or after the last one (moved on at its speed);
        nothing before the run's first block, when no run plays, or for a moment older than the
        entries kept. */
    std::optional<double> ticksHeardAt (double seconds) const noexcept;

private:
    struct Entry
    {
        /** 2 n + 1 while the n-th block is written into it, 2 n + 2 once written. */
        std::atomic<std::uint64_t> version{0};
        std::atomic<double> startSeconds{0.0};
        std::atomic<double> endSeconds{0.0};
        std::atomic<double> startTicks{0.0};
        std::atomic<double> endTicks{0.0};
    };

    struct Block
    {
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        double startTicks = 0.0;
        double endTicks = 0.0;
    };

    /** The n-th block noted, unless it was replaced (or is being) meanwhile. */
    std::optional<Block> read (std::uint64_t n) const noexcept;

    std::unique_ptr<Entry[]> entries;
    /** Blocks noted so far; the next is number `written`. */
    std::atomic<std::uint64_t> written{0};
    /** The number of the present run's first block; `written` itself while no run plays. */
    std::atomic<std::uint64_t> runFirst{0};

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};

} // namespace qo::audio
