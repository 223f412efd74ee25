#pragma once

#include "audio/engine/ThreeSlotExchange.h"
#include "audio/playback/PlaybackSchedule.h"
#include "domain/ThreadContract.h"

#include <atomic>
#include <cstdint>

namespace qo::audio
{

/**
    Hands playback schedules from the message thread to the rendering thread:
    three schedule slots behind a ThreeSlotExchange. The message thread
    copies a finished schedule into a free slot and publishes it; the
    rendering thread claims the published slot for one extraction and
    releases it. Neither side waits.

    About 3.3 MB: keep it on the heap.
*/
class ScheduleTripleBuffer
{
public:
    ScheduleTripleBuffer() = default;

    ScheduleTripleBuffer (const ScheduleTripleBuffer&) = delete;
    ScheduleTripleBuffer& operator= (const ScheduleTripleBuffer&) = delete;

    /** Message thread: copies the schedule into a free slot and publishes it. */
    void publish (const PlaybackSchedule& schedule) noexcept
    {
        QO_ASSERT_OWNER_THREAD (ownerThread);
        const auto index = exchange.beginWrite();
        exchange.slot (index) = schedule;
        exchange.publish (index);
    }

    /** Message thread: nothing is published any more. */
    void clearPublished() noexcept
    {
        QO_ASSERT_OWNER_THREAD (ownerThread);
        exchange.withdraw();
    }

    /** While no block renders (a stopped device): the dropped-event count back to 0. The
        published schedule stays, so a restarted device plays on without a rebuild.
    */
    void resetDroppedEventCount() noexcept { droppedEventCount.store (0, std::memory_order_relaxed); }

    /** Any thread: events the extraction could not deliver since the last reset. */
    std::uint64_t getDroppedEventCount() const noexcept { return droppedEventCount.load (std::memory_order_relaxed); }

    /** Message thread: the published schedule, or null. For inspection (tests, tools):
        it stays valid until the next publication.
    */
    const PlaybackSchedule* peekPublished() const noexcept
    {
        const auto index = exchange.getPublishedIndex();
        return index == ThreeSlotExchange<PlaybackSchedule>::noSlot ? nullptr : &exchange.slot (index);
    }

    //==============================================================================
    // Rendering side

    /** Claims the published schedule for one extraction; null when nothing is published. */
    const PlaybackSchedule* take() noexcept
    {
        QO_ASSERT_RENDERING_THREAD();
        return exchange.claim().value;
    }

    /** Ends the claim of `take`. */
    void release() noexcept
    {
        QO_ASSERT_RENDERING_THREAD();
        exchange.release();
    }

    /** Counts an event that did not fit into the extraction's output. */
    void countDroppedEvent() noexcept { droppedEventCount.fetch_add (1, std::memory_order_relaxed); }

private:
    domain::OwnerThread ownerThread;
    ThreeSlotExchange<PlaybackSchedule> exchange;
    std::atomic<std::uint64_t> droppedEventCount{0};
};

} // namespace qo::audio
