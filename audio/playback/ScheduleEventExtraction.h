#pragma once

#include "audio/engine/BlockTiming.h"
#include "audio/playback/ScheduleTripleBuffer.h"
#include "audio/playback/ScheduledEvent.h"

#include <cstdint>

/*
    Turns the published playback schedule into the sequencer events of one
    rendered block.

    The transport never wraps: a looping schedule is laid onto the timeline
    pass after pass (pass k starts at k x the loop length), and every pass gets
    its own probability thinning, timing and velocity humanize. All of those
    decisions come from `fmix64` of the pass number and the record, so playing
    pass k again (after a locate, or in an offline render) gives exactly the
    same notes.

    The block renderer calls, once per block on whichever thread renders it:

        const auto result = extractBlockEvents (schedules, timing, events.data(), maxBlockEvents);
        for (int i = 0; i < result.eventCount; ++i)
            if (suppression.allows (events[i]))
                dispatch (events[i]);
*/
namespace qo::audio
{

/** The most events one block can deliver; the renderer's output array has this size. */
inline constexpr int maxBlockEvents = 512;

/**
    The 64-bit finalisation mix of MurmurHash3. The only source of randomness
    of playback: probability and humanize decisions hash the pass number with
    the record's identity.
*/
constexpr std::uint64_t fmix64 (std::uint64_t value) noexcept
{
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return value;
}

/**
    Rendering thread (device thread or render-ahead worker). Claims the schedule
    published in `schedules` for the duration of the call and writes the events
    whose firing tick lies in [timing.startTicks, timing.endTicks) into `out`,
    sorted by sample offset, note-offs before note-ons at one offset, then by
    event id.

    At most min(capacity, maxBlockEvents) events are delivered. When more fall
    into the block, the latest in block order are lost: the result is flagged
    `overflowed` and `schedules.countDroppedEvent()` is called once per lost
    event.

    Never allocates, locks, waits or throws.
*/
ScheduleExtractionResult extractBlockEvents (ScheduleTripleBuffer& schedules, const BlockTiming& timing,
                                             ScheduledEvent* out, int capacity) noexcept;

} // namespace qo::audio
