#pragma once

#include "audio/playback/ScheduledEvent.h"
#include "domain/ThreadContract.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qo::audio
{

/**
    Keeps a note that was recorded live into a playing pattern from sounding
    again before the pattern comes round: the hit was already heard when it was
    played, so the copy the rebuilt schedule holds for the current pass must be
    dropped.

    The message thread `remember`s the new event's id with the tick at which the
    pattern's next pass begins, and `clear`s the table whenever the transport
    starts, stops or jumps. The block renderer asks `allows` for every event it
    is about to dispatch; the first copy at or after that tick empties the entry.

    64 entries. The two threads share it without a lock; every field is an
    atomic, and the worst a race can do is let one suppressed note sound or keep
    an entry for one more block.
*/
class RecordedEventSuppression
{
public:
    static constexpr int capacity = 64;

    /** A moment's view of one entry; `eventId` 0 means empty. */
    struct Entry
    {
        std::uint64_t eventId = 0;
        std::int64_t notBeforeTick = 0;
    };

    RecordedEventSuppression() = default;
    RecordedEventSuppression (const RecordedEventSuppression&) = delete;
    RecordedEventSuppression& operator= (const RecordedEventSuppression&) = delete;

    /** Message thread. Suppresses copies of `eventId` that start before `notBeforeTick`.
        Reuses the entry holding the id, else the first empty one, else replaces the
        entry with the smallest (oldest) id. Returns false, storing nothing, for id 0
        or a tick of 0 or less.
    */
    bool remember (std::uint64_t eventId, std::int64_t notBeforeTick) noexcept;

    /** Message thread: empties all entries. */
    void clear() noexcept;

    /** Rendering thread. False when the event must be dropped: an entry holds its id
        and the event starts before the entry's tick. An event of a held id that
        starts at or after that tick empties the entry and is allowed.
    */
    bool allows (const ScheduledEvent& event) noexcept;

    /** Any thread; for diagnostics and tests. */
    Entry getEntry (int index) const noexcept;

private:
    domain::OwnerThread ownerThread;
    struct Slot
    {
        std::atomic<std::uint64_t> eventId{0};
        std::atomic<std::int64_t> notBeforeTick{0};
    };

    std::array<Slot, capacity> slots;
};

} // namespace qo::audio
