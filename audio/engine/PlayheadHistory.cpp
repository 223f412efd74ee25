/*
 * Keeps the latest played blocks in a ring and turns a moment back into a tick by walking from the
 * newest block towards the oldest. One writer numbers the blocks; the number picks the slot and is
 * coded into its version, so a reader can tell a complete entry from one being replaced. The
 * present run's start is a second number beside the count, so ending a run erases no entries.
 */
#include "audio/engine/PlayheadHistory.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{

PlayheadHistory::PlayheadHistory()
    : entries (std::make_unique<Entry[]> (static_cast<std::size_t> (capacity)))
{
}

void PlayheadHistory::note (double startSeconds, double endSeconds, double startTicks, double endTicks,
                            bool newRun) noexcept
{
    const auto n = written.load (std::memory_order_relaxed);

    if (! std::isfinite (startSeconds) || ! std::isfinite (endSeconds) || ! std::isfinite (startTicks) ||
        ! std::isfinite (endTicks) || endSeconds < startSeconds)
    {
        // A block that cannot be placed breaks the run: nothing after it is measured from
        // blocks before it.
        runFirst.store (n, std::memory_order_release);
        return;
    }

    // The run start moves even when the block turns out empty: nothing is written then, so the
    // next block takes number n and becomes the run's first.
    if (newRun)
        runFirst.store (n, std::memory_order_release);

    // A block of no frames (a request applied without moving) was never heard.
    if (endSeconds == startSeconds)
        return;

    auto& entry = entries[static_cast<std::size_t> (n % capacity)];
    // The odd version goes in before the values, and the fence keeps that order: a reader that
    // picked up a new value finds the version changed on its second look. Block 4096 reuses slot
    // 0, whose version goes from 2 to 8193, then 8194.
    entry.version.store (2 * n + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    entry.startSeconds.store (startSeconds, std::memory_order_relaxed);
    entry.endSeconds.store (endSeconds, std::memory_order_relaxed);
    entry.startTicks.store (startTicks, std::memory_order_relaxed);
    entry.endTicks.store (endTicks, std::memory_order_relaxed);
    entry.version.store (2 * n + 2, std::memory_order_release);
    // Counted last, so a reader that sees the new count finds the entry written.
    written.store (n + 1, std::memory_order_release);
}

void PlayheadHistory::forget() noexcept
{
    runFirst.store (written.load (std::memory_order_relaxed), std::memory_order_release);
}

void PlayheadHistory::notePlayed (const Span& span, double fromFrame, double toFrame, double fromSeconds,
                                  double secondsPerFrame) noexcept
{
    if (span.forgets)
    {
        // Only the piece holding the block's first frame forgets; later pieces change nothing.
        if (fromFrame <= 0.0)
            forget();

        return;
    }

    const auto first = std::max (fromFrame, span.firstFrame);
    const auto last = std::min (toFrame, span.lastFrame);

    if (last < first)
        return; // frames before the transport moved, or after a count-in ended: nothing heard moved

    const auto frames = span.lastFrame - span.firstFrame;
    // Linear over the moving frames alone: a span of frames 128 to 512 and ticks 0 to 96, played
    // as piece 0 to 256, is clipped to 128 to 256 and gives ticks 0 to 32.
    const auto ticksAt = [&span, frames] (double frame)
    {
        return frames > 0.0 ? span.startTicks + (span.endTicks - span.startTicks) * (frame - span.firstFrame) / frames
                            : span.startTicks;
    };
    const auto secondsAt = [fromSeconds, fromFrame, secondsPerFrame] (double frame)
    { return fromSeconds + (frame - fromFrame) * secondsPerFrame; };

    // Only the piece that holds the block's first moving frame starts a run.
    note (secondsAt (first), secondsAt (last), ticksAt (first), ticksAt (last),
          span.newRun && fromFrame <= span.firstFrame);
}

std::optional<PlayheadHistory::Block> PlayheadHistory::read (std::uint64_t n) const noexcept
{
    const auto& entry = entries[static_cast<std::size_t> (n % capacity)];
    const auto version = entry.version.load (std::memory_order_acquire);

    if (version != 2 * n + 2)
        return std::nullopt;

    Block block;
    block.startSeconds = entry.startSeconds.load (std::memory_order_relaxed);
    block.endSeconds = entry.endSeconds.load (std::memory_order_relaxed);
    block.startTicks = entry.startTicks.load (std::memory_order_relaxed);
    block.endTicks = entry.endTicks.load (std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_acquire);

    if (entry.version.load (std::memory_order_relaxed) != version)
        return std::nullopt;

    return block;
}

std::optional<double> PlayheadHistory::ticksHeardAt (double seconds) const noexcept
{
    if (! std::isfinite (seconds))
        return std::nullopt;

    const auto end = written.load (std::memory_order_acquire);
    const auto first = runFirst.load (std::memory_order_acquire);
    // The subtraction is guarded because the numbers are unsigned. With 5000 blocks noted the
    // oldest kept is number 904, unless the run began later.
    const auto oldest = std::max (first, end > static_cast<std::uint64_t> (capacity) ? end - capacity : 0);
    std::optional<Block> later;

    for (auto n = end; n > oldest; --n)
    {
        const auto block = read (n - 1);

        if (! block.has_value())
            return std::nullopt; // being replaced: the writer has gone round since `end` was read

        if (seconds >= block->startSeconds)
        {
            // Between this block and the next: those frames were never heard.
            if (later.has_value() && seconds > block->endSeconds)
                return later->startTicks;

            const auto duration = block->endSeconds - block->startSeconds;
            // The newest block's speed also carries on past its end: 1.0 to 1.5 seconds over ticks
            // 0 to 480 gives 576 at 1.6 seconds.
            const auto speed = duration > 0.0 ? (block->endTicks - block->startTicks) / duration : 0.0;
            return block->startTicks + speed * (seconds - block->startSeconds);
        }

        later = block;
    }

    return std::nullopt;
}

} // namespace qo::audio
