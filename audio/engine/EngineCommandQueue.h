#pragma once

#include "domain/ThreadContract.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

/*
    The fixed queue through which the message thread hands commands to the
    rendering side of the engine.

    Posters (any thread except the rendering side) call `post`, which copies
    the command into a free slot under a short spin lock and answers false when
    all slots are taken. The rendering side calls `drain` at the start of a
    block and never takes the lock: it reads each command in place, then marks
    the slots free in one store, so a poster never overwrites a command that is
    being applied.

    Command is any default-constructible, copy-assignable record. Copying runs
    on the posting thread, so a record may own text or shared references: the
    slot keeps its copy until a later post overwrites it, and the rendering
    side frees nothing.
*/
namespace qo::audio
{

template <typename Command, std::size_t Capacity = 1024> class EngineCommandQueue
{
public:
    static constexpr std::size_t capacity = Capacity;

    EngineCommandQueue() = default;
    EngineCommandQueue (const EngineCommandQueue&) = delete;
    EngineCommandQueue& operator= (const EngineCommandQueue&) = delete;

    //==============================================================================
    /** Posting threads. Appends a copy; false (and one more overflow) when full. */
    bool post (const Command& command)
    {
        return post (command, [] {});
    }

    /** Posting threads. As above, and runs `whenAccepted` after the copy while the
        lock is still held, so its effect is ordered with the post (used to ask
        the render-ahead worker to step aside for a live command).
    */
    template <typename WhenAccepted> bool post (const Command& command, WhenAccepted&& whenAccepted)
    {
        QO_ASSERT_NOT_RENDERING_THREAD();
        const ScopedPostLock lock (postLock);

        const auto written = writeCount.load (std::memory_order_relaxed);

        if (written - readCount.load (std::memory_order_acquire) >= Capacity)
        {
            overflows.fetch_add (1, std::memory_order_relaxed);
            return false;
        }

        slots[static_cast<std::size_t> (written % Capacity)] = command;
        writeCount.store (written + 1, std::memory_order_release);
        whenAccepted();
        return true;
    }

    //==============================================================================
    /**
        Rendering side. Applies, in order, the commands that were queued when the
        drain began, stopping before the first one for which `mayApply` answers
        false; that one and every later one stay queued. Returns how many were
        applied. `apply` and `mayApply` receive the slot's command in place.
    */
    template <typename Apply, typename MayApply> std::size_t drain (Apply&& apply, MayApply&& mayApply)
    {
        QO_ASSERT_RENDERING_THREAD();
        const auto end = writeCount.load (std::memory_order_acquire);
        const auto start = readCount.load (std::memory_order_relaxed);
        auto position = start;

        while (position != end)
        {
            const auto& command = slots[static_cast<std::size_t> (position % Capacity)];

            if (! mayApply (command))
                break;

            apply (command);
            ++position;
        }

        readCount.store (position, std::memory_order_release);
        return static_cast<std::size_t> (position - start);
    }

    /** Rendering side. Applies every queued command. */
    template <typename Apply> std::size_t drain (Apply&& apply)
    {
        return drain (apply, [] (const Command&) { return true; });
    }

    /** Rendering side, or while nothing drains (a stopped device): drops every
        queued command unapplied.
    */
    void discardAll() noexcept
    {
        readCount.store (writeCount.load (std::memory_order_acquire), std::memory_order_release);
    }

    //==============================================================================
    /** Any thread; a moment's view. */
    std::size_t size() const noexcept
    {
        const auto read = readCount.load (std::memory_order_acquire);
        const auto written = writeCount.load (std::memory_order_acquire);
        return written >= read ? static_cast<std::size_t> (written - read) : 0;
    }

    /** Posts refused because the queue was full. */
    std::uint64_t getOverflowCount() const noexcept { return overflows.load (std::memory_order_relaxed); }
    void resetOverflowCount() noexcept { overflows.store (0, std::memory_order_relaxed); }

private:
    // A spin lock for the posting side only: try a few times, then yield the
    // processor between attempts. The rendering side never touches it.
    class ScopedPostLock
    {
    public:
        explicit ScopedPostLock (std::atomic<std::uint32_t>& w) noexcept
            : word (w)
        {
            for (int attempt = 0; ! tryLock(); ++attempt)
                if (attempt >= spinAttempts - 1)
                    std::this_thread::yield();
        }

        ~ScopedPostLock() { word.exchange (0, std::memory_order_release); }

        ScopedPostLock (const ScopedPostLock&) = delete;
        ScopedPostLock& operator= (const ScopedPostLock&) = delete;

    private:
        static constexpr int spinAttempts = 20;

        bool tryLock() noexcept
        {
            std::uint32_t expected = 0;
            return word.compare_exchange_strong (expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
        }

        std::atomic<std::uint32_t>& word;
    };

    std::array<Command, Capacity> slots{};
    std::atomic<std::uint64_t> writeCount{0};
    std::atomic<std::uint64_t> readCount{0};
    std::atomic<std::uint32_t> postLock{0};
    std::atomic<std::uint64_t> overflows{0};

    static_assert (Capacity > 0);
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};

} // namespace qo::audio
