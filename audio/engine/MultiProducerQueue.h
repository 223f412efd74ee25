#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

/*
    A bounded queue of fixed records that any number of threads post to and
    one thread takes from, with no lock and no allocation on either side (after
    D. Vyukov): each cell's sequence says whose turn it is. A poster claims a
    cell by advancing the tail when the cell's sequence says it is free,
    copies its record in, then publishes it by the sequence; the taker reads a
    cell whose sequence says it is written and frees it for the next round. A
    full queue refuses the record; neither side ever waits for the other.

    `post`: any thread, rendering threads included. `take`: one thread only.
*/
namespace qo::audio
{

template <typename Record, std::size_t Capacity> class MultiProducerQueue
{
public:
    static_assert (Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");
    static_assert (std::is_trivially_copyable_v<Record>);

    static constexpr std::size_t capacity = Capacity;

    MultiProducerQueue() noexcept
    {
        for (std::size_t i = 0; i < Capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    MultiProducerQueue (const MultiProducerQueue&) = delete;
    MultiProducerQueue& operator= (const MultiProducerQueue&) = delete;

    /** False when the queue is full (the record is not kept). */
    bool post (const Record& record) noexcept
    {
        auto position = tail.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position & (Capacity - 1)];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t> (sequence) - static_cast<std::ptrdiff_t> (position);

            if (difference == 0)
            {
                if (tail.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.record = record;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = tail.load (std::memory_order_relaxed);
            }
        }
    }

    /** The oldest published record; false when there is none. */
    bool take (Record& record) noexcept
    {
        auto& cell = cells[head & (Capacity - 1)];

        if (cell.sequence.load (std::memory_order_acquire) != head + 1)
            return false;

        record = cell.record;
        cell.sequence.store (head + Capacity, std::memory_order_release);
        ++head;
        return true;
    }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        Record record{};
    };

    std::array<Cell, Capacity> cells;
    alignas (64) std::atomic<std::size_t> tail{0};
    alignas (64) std::size_t head = 0;
};

} // namespace qo::audio
