#pragma once

#include "domain/PadTrackId.h"

#include <cstdint>

/*
    One pad hit held open while the transport records: the event was written
    at the press and gets its length when the matching release arrives. The
    session keeps these on the message thread and empties the list whenever
    recording ends.
*/
namespace qo::runtime
{

struct HeldRecordHit
{
    domain::PadTrackId padTrackId;
    /** Pairs a press with its release: the audition request's key, chosen by the caller. */
    std::int32_t holdKey = 0;
    /** The key written into the event (0..127). */
    std::int32_t recordedKey = 0;
    std::uint64_t patternId = 0;
    std::uint64_t eventId = 0;
    /** Absolute song tick of the press. */
    std::int64_t pressTick = 0;
    /** The event's start tick within its pattern. */
    std::int64_t startTick = 0;
};

} // namespace qo::runtime
