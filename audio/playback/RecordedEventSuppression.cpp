/*
 * Decides from a small table of id and tick pairs whether an event about to be dispatched may
 * sound. The message thread writes an entry's tick first and its id last, and the rendering thread
 * reads them the other way round; this release and acquire pairing lets the two share the table
 * without a lock. Id 0 marks a free slot, so the id alone tells whether an entry counts.
 */
#include "audio/playback/RecordedEventSuppression.h"

namespace qo::audio
{

bool RecordedEventSuppression::remember (std::uint64_t eventId, std::int64_t notBeforeTick) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (eventId == 0 || notBeforeTick <= 0)
        return false;

    Slot* firstEmpty = nullptr;
    Slot* oldest = nullptr;
    Slot* target = nullptr;

    for (auto& slot : slots)
    {
        const auto held = slot.eventId.load (std::memory_order_relaxed);

        if (held == eventId)
        {
            target = &slot;
            break;
        }

        // An empty slot does not end the scan: the id may be held further on, and `allows` stops
        // at the first match, so an id must not get two entries.
        if (held == 0)
        {
            if (firstEmpty == nullptr)
                firstEmpty = &slot;
        }
        else if (oldest == nullptr || held < oldest->eventId.load (std::memory_order_relaxed))
        {
            oldest = &slot;
        }
    }

    if (target == nullptr)
        target = firstEmpty != nullptr ? firstEmpty : oldest;

    // The tick goes first and the id is published after it, so the rendering
    // thread never pairs a new id with an emptied entry's stale tick.
    target->notBeforeTick.store (notBeforeTick, std::memory_order_relaxed);
    target->eventId.store (eventId, std::memory_order_release);
    return true;
}

void RecordedEventSuppression::clear() noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    for (auto& slot : slots)
    {
        slot.eventId.store (0, std::memory_order_relaxed);
        slot.notBeforeTick.store (0, std::memory_order_relaxed);
    }
}

bool RecordedEventSuppression::allows (const ScheduledEvent& event) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (event.eventId == 0)
        return true;

    for (auto& slot : slots)
    {
        auto held = slot.eventId.load (std::memory_order_acquire);

        if (held != event.eventId)
            continue;

        // Judged by the note's start, so a note-off follows its note. With tick 3840 held, a start
        // of 1920 is dropped and the entry stays; a start of 3840 passes and frees it.
        if (event.noteStartTick < slot.notBeforeTick.load (std::memory_order_relaxed))
            return false;

        // Only empty the entry if the message thread has not just given it to another id.
        slot.eventId.compare_exchange_strong (held, 0, std::memory_order_relaxed);
        return true;
    }

    return true;
}

RecordedEventSuppression::Entry RecordedEventSuppression::getEntry (int index) const noexcept
{
    if (index < 0 || index >= capacity)
        return {};

    const auto& slot = slots[static_cast<std::size_t> (index)];
    return {slot.eventId.load (std::memory_order_acquire), slot.notBeforeTick.load (std::memory_order_relaxed)};
}

} // namespace qo::audio
