/*
 * Keeps a ring of recent blocks that one writer fills and readers on other threads search without
 * locking, each entry guarded by its own version number. Noting a block first checks that it
 * continues the device clock, then writes the entry and publishes the new count. A lookup reads
 * that count, walks back from the newest block, and gives up with a default answer when an entry
 * changes under it.
 */
#include "audio/engine/DeviceFrameTimes.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    /** How far `frame` lies after `from` on a clock that wraps (negative: before it). */
    std::int64_t framesAfter (std::uint32_t frame, std::uint32_t from) noexcept
    {
        // The unsigned difference wraps and the signed cast gives it a direction: frame 5 after
        // 4294967290 yields 11, the reverse -11.
        return static_cast<std::int64_t> (static_cast<std::int32_t> (frame - from));
    }

    /** A later block beginning further on than this is another clock (a server restarted). */
    constexpr std::int64_t largestFrameJump = std::int64_t{1} << 24;
    /** A frame this many of the last block's lengths after it is not about to be played. */
    constexpr std::int64_t blocksNotYetPlayed = 4;
} // namespace

DeviceFrameTimes::DeviceFrameTimes()
    : entries (std::make_unique<Entry[]> (static_cast<std::size_t> (capacity)))
{
}

void DeviceFrameTimes::note (std::uint32_t firstFrame, int frames, double firstSeconds, double secondsPerFrame) noexcept
{
    const auto n = written.load (std::memory_order_relaxed);

    if (frames <= 0 || ! std::isfinite (firstSeconds) || ! std::isfinite (secondsPerFrame) || secondsPerFrame <= 0.0)
    {
        forget();
        return;
    }

    if (expectedFrame.has_value())
    {
        // Zero means the block follows directly; a positive gap within the limit is skipped frames
        // on the same clock.
        const auto jump = framesAfter (firstFrame, *expectedFrame);

        if (jump < 0 || jump > largestFrameJump)
            clockFirst.store (n, std::memory_order_release);
    }

    auto& entry = entries[static_cast<std::size_t> (n % capacity)];
    // An odd version marks the entry as being replaced; the fence keeps the field writes from
    // being seen before it.
    entry.version.store (2 * n + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    entry.firstFrame.store (firstFrame, std::memory_order_relaxed);
    entry.frames.store (frames, std::memory_order_relaxed);
    entry.firstSeconds.store (firstSeconds, std::memory_order_relaxed);
    entry.secondsPerFrame.store (secondsPerFrame, std::memory_order_relaxed);
    entry.version.store (2 * n + 2, std::memory_order_release);
    written.store (n + 1, std::memory_order_release);
    expectedFrame = firstFrame + static_cast<std::uint32_t> (frames);
}

void DeviceFrameTimes::forget() noexcept
{
    // With the two counts equal, lookups find no blocks until the next note.
    clockFirst.store (written.load (std::memory_order_relaxed), std::memory_order_release);
    expectedFrame.reset();
}

std::optional<DeviceFrameTimes::Block> DeviceFrameTimes::read (std::uint64_t n) const noexcept
{
    const auto& entry = entries[static_cast<std::size_t> (n % capacity)];
    const auto version = entry.version.load (std::memory_order_acquire);

    // Block 3 expects version 8; once block 2051 has reused its slot, the version is 4104.
    if (version != 2 * n + 2)
        return std::nullopt;

    Block block;
    block.firstFrame = entry.firstFrame.load (std::memory_order_relaxed);
    block.frames = entry.frames.load (std::memory_order_relaxed);
    block.firstSeconds = entry.firstSeconds.load (std::memory_order_relaxed);
    block.secondsPerFrame = entry.secondsPerFrame.load (std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_acquire);

    // An unchanged version after the copy proves the fields belong to one block.
    if (entry.version.load (std::memory_order_relaxed) != version)
        return std::nullopt;

    return block;
}

DeviceFrameMoment DeviceFrameTimes::momentOf (std::uint32_t frame) const noexcept
{
    const auto end = written.load (std::memory_order_acquire);
    const auto first = clockFirst.load (std::memory_order_acquire);
    // After 3000 blocks the oldest still kept is 952, unless the clock began later.
    const auto oldest = std::max (first, end > static_cast<std::uint64_t> (capacity) ? end - capacity : 0);

    if (end <= oldest)
        return {};

    const auto newest = read (end - 1);

    if (! newest.has_value())
        return {};

    // With a newest block of 256 frames, a frame 0 to 1023 past its end is not yet played; from
    // 1024 on it gets the default answer.
    if (const auto after = framesAfter (frame, newest->firstFrame) - newest->frames; after >= 0)
        return after < blocksNotYetPlayed * newest->frames ? DeviceFrameMoment{DeviceFrameMoment::Heard::notYet, 0.0}
                                                           : DeviceFrameMoment{};

    std::optional<Block> later;

    for (auto n = end; n > oldest; --n)
    {
        const auto block = n == end ? newest : read (n - 1);

        if (! block.has_value())
            return {}; // being replaced: the writer has gone round since `end` was read

        const auto offset = framesAfter (frame, block->firstFrame);

        // Past this block's end yet before the later one already visited, so the frame fell
        // between them.
        if (offset >= block->frames && later.has_value())
            return {DeviceFrameMoment::Heard::at, later->firstSeconds}; // frames the device skipped

        if (offset >= 0 && offset < block->frames)
            return {DeviceFrameMoment::Heard::at,
                    block->firstSeconds + static_cast<double> (offset) * block->secondsPerFrame};

        later = block;
    }

    return {};
}

} // namespace qo::audio
