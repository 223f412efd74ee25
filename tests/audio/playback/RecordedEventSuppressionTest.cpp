/*
 * Exercises a table that holds back events by id until a given tick. A successful remember stores
 * an id with its tick; allows then refuses that id for note starts before the tick, and the first
 * start at or after it passes and resets the entry to id 0. Because allows can change the table,
 * the order of calls within a test matters. The tests call allows through a helper that wraps it
 * in a realtime scope, while remember and clear run outside one.
 */
#include "audio/playback/RecordedEventSuppression.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using qo::audio::RecordedEventSuppression;
using qo::audio::ScheduledEvent;

namespace
{
ScheduledEvent noteOf (std::uint64_t eventId, std::int64_t noteStartTick, bool isNoteOn = true)
{
    ScheduledEvent event;
    event.eventId = eventId;
    event.noteStartTick = noteStartTick;
    event.isNoteOn = isNoteOn;
    return event;
}

// The table is a non-const reference because a passing event can empty its entry. The guard is a
// local, so its scope ends on return and the gtest checks run outside it.
bool allowsOnRenderingThread (RecordedEventSuppression& table, const ScheduledEvent& event)
{
    qo::test::ScopedRealtimeThread rendering;
    return table.allows (event);
}

// Keeps entry order and reports 0 for an empty entry, so comparing the result checks positions as
// well as contents.
std::vector<std::uint64_t> heldIds (const RecordedEventSuppression& table)
{
    std::vector<std::uint64_t> ids;

    for (int i = 0; i < RecordedEventSuppression::capacity; ++i)
        ids.push_back (table.getEntry (i).eventId);

    return ids;
}
} // namespace

TEST (RecordedEventSuppression, RefusesAnEmptyIdOrANonPositiveTick)
{
    // Each row breaks one condition: id 0 with a valid tick, then id 5 with a zero and a negative
    // tick. Id 0 cannot be stored because it marks an empty entry.
    const struct
    {
        std::uint64_t eventId;
        std::int64_t notBeforeTick;
    } cases[] = {{0, 768}, {5, 0}, {5, -384}};

    RecordedEventSuppression table;

    for (const auto& c : cases)
        EXPECT_FALSE (table.remember (c.eventId, c.notBeforeTick)) << c.eventId << " " << c.notBeforeTick;

    EXPECT_EQ (heldIds (table), std::vector<std::uint64_t> (RecordedEventSuppression::capacity, 0));
}

TEST (RecordedEventSuppression, DropsCopiesBeforeTheTickAndLetsTheFirstLaterOneEmptyTheEntry)
{
    RecordedEventSuppression table;
    ASSERT_TRUE (table.remember (7, 768));

    // Applied in order, as the block renderer meets the events.
    const struct
    {
        const char* name;
        ScheduledEvent event;
        bool allowed;
        // Id expected in entry 0, the one a fresh table fills first.
        std::uint64_t heldAfter;
    } steps[] = {
        {"events without an id always play", noteOf (0, 100), true, 7},
        {"other ids play", noteOf (8, 100), true, 7},
        {"the current pass's note-on is dropped", noteOf (7, 500), false, 7},
        {"its note-off too: it shares the note start", noteOf (7, 500, false), false, 7},
        {"one tick early is still dropped", noteOf (7, 767), false, 7},
        {"the next pass plays and empties the entry", noteOf (7, 768), true, 0},
        {"after that nothing of the id is held back", noteOf (7, 500), true, 0},
    };

    for (const auto& s : steps)
    {
        EXPECT_EQ (allowsOnRenderingThread (table, s.event), s.allowed) << s.name;
        EXPECT_EQ (table.getEntry (0).eventId, s.heldAfter) << s.name;
    }
}

TEST (RecordedEventSuppression, ReusesTheIdsEntryThenAnEmptyOneThenReplacesTheSmallestId)
{
    RecordedEventSuppression table;

    for (std::uint64_t id = 1; id <= RecordedEventSuppression::capacity; ++id)
        ASSERT_TRUE (table.remember (id * 10, 1000));

    // Full. The same id again updates its own entry.
    ASSERT_TRUE (table.remember (300, 2000));
    // The loop put id * 10 at index id - 1, so 300 sits in entry 29.
    EXPECT_EQ (table.getEntry (29).eventId, 300u);
    EXPECT_EQ (table.getEntry (29).notBeforeTick, 2000);

    // An entry emptied by playback is the next one used.
    ASSERT_TRUE (allowsOnRenderingThread (table, noteOf (100, 1000)));
    ASSERT_TRUE (table.remember (5, 1500));
    // Id 100 sat in entry 9. Id 5 is now the smallest held, yet not in the first entry, which sets
    // up the next replacement.
    EXPECT_EQ (table.getEntry (9).eventId, 5u);

    // Full again: the smallest id goes, wherever it sits, then the next smallest.
    ASSERT_TRUE (table.remember (9000, 1500));
    EXPECT_EQ (table.getEntry (9).eventId, 9000u);
    ASSERT_TRUE (table.remember (9001, 1500));
    // With 5 gone, the smallest id left is 10, in entry 0.
    EXPECT_EQ (table.getEntry (0).eventId, 9001u);

    const auto ids = heldIds (table);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 0u), 0);
}

TEST (RecordedEventSuppression, RememberingAHeldIdNeverDuplicatesIt)
{
    RecordedEventSuppression table;
    ASSERT_TRUE (table.remember (11, 768));
    ASSERT_TRUE (table.remember (12, 768));
    ASSERT_TRUE (allowsOnRenderingThread (table, noteOf (11, 768)));

    // Entry 0 is empty now, but 12 already sits in entry 1.
    ASSERT_TRUE (table.remember (12, 1152));
    // Taking the first empty entry before searching for the id would leave 12 in both entries.
    EXPECT_EQ (table.getEntry (0).eventId, 0u);
    EXPECT_EQ (table.getEntry (1).eventId, 12u);

    // Tick 1000 lies between the old limit 768 and the new 1152, so a refusal shows the update
    // took effect.
    EXPECT_FALSE (allowsOnRenderingThread (table, noteOf (12, 1000)));
    EXPECT_TRUE (allowsOnRenderingThread (table, noteOf (12, 1152)));
    EXPECT_TRUE (allowsOnRenderingThread (table, noteOf (12, 1000))) << "no second entry holds it back";
}

TEST (RecordedEventSuppression, ClearLetsEverythingPlay)
{
    RecordedEventSuppression table;

    for (std::uint64_t id = 1; id <= 10; ++id)
        ASSERT_TRUE (table.remember (id, 5000));

    table.clear();

    EXPECT_EQ (heldIds (table), std::vector<std::uint64_t> (RecordedEventSuppression::capacity, 0));

    // Tick 0 is below 5000, so an entry that survived the clear would refuse its id here.
    for (std::uint64_t id = 1; id <= 10; ++id)
        EXPECT_TRUE (allowsOnRenderingThread (table, noteOf (id, 0)));
}
