#pragma once

#include "audio/devices/DeviceBlockFrame.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace qo::audio
{

/**
    The device's own frame-to-time pairs: for each block the device played lately, the frame of
    its clock it began at (`ScopedDeviceBlockFrame`), its length, and the moment its first frame
    was heard with the pace of its frames, exactly as the block went into the history of what
    was heard. A note that comes with its frame (a JACK MIDI event) is placed through these
    pairs, so it lands where the device played its frame whatever the server's timer said when
    the note's client converted it, and whatever stamp the engine gave a block the device
    stamped wrongly.

    `note` and `forget` on the device thread (one writer); `momentOf` on any thread. Nothing
    locks, waits or allocates after construction; a reader racing the writer skips the entries
    being replaced (as `PlayheadHistory`).
*/
class DeviceFrameTimes
{
public:
    /** Blocks kept: over five seconds of 256-frame blocks at 96 kHz. */
    static constexpr int capacity = 2048;

    DeviceFrameTimes();

    DeviceFrameTimes (const DeviceFrameTimes&) = delete;
    DeviceFrameTimes& operator= (const DeviceFrameTimes&) = delete;

    /** Device thread: the block of `frames` frames beginning at frame `firstFrame` of the
        device's clock was heard from `firstSeconds`, each next frame `secondsPerFrame` later.
        A block that does not follow the one before (a server restarted, its clock moved back)
        forgets the blocks before. */
    void note (std::uint32_t firstFrame, int frames, double firstSeconds, double secondsPerFrame) noexcept;

    /** Device thread: a block of a device without a frame clock; the pairs kept belong to
        another clock. */
    void forget() noexcept;

    /** Any thread: when `frame` of the device's clock was heard. A frame in a gap between two
        blocks kept (periods the device skipped) is heard as the next block's first frame. */
    DeviceFrameMoment momentOf (std::uint32_t frame) const noexcept;

private:
    struct Entry
    {
        /** 2 n + 1 while the n-th block is written into it, 2 n + 2 once written. */
        std::atomic<std::uint64_t> version{0};
        std::atomic<std::uint32_t> firstFrame{0};
        std::atomic<int> frames{0};
        std::atomic<double> firstSeconds{0.0};
        std::atomic<double> secondsPerFrame{0.0};
    };

    struct Block
    {
        std::uint32_t firstFrame = 0;
        int frames = 0;
        double firstSeconds = 0.0;
        double secondsPerFrame = 0.0;
    };

    std::optional<Block> read (std::uint64_t n) const noexcept;

    std::unique_ptr<Entry[]> entries;
    /** Blocks noted so far; the next is number `written`. */
    std::atomic<std::uint64_t> written{0};
    /** The first block of the present clock; `written` while none is known. */
    std::atomic<std::uint64_t> clockFirst{0};
    /** Device thread: where the last block noted ended, while a clock is known. */
    std::optional<std::uint32_t> expectedFrame;

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};

} // namespace qo::audio
