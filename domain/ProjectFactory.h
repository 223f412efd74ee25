#pragma once

#include "domain/PadTrack.h"
#include "domain/PadTrackId.h"
#include "domain/Project.h"

#include <cstdint>
#include <string>

/*
    Builders of new documents: a default project with its pad groups and the
    empty pad every new group holds.

    Message thread (the new-project counter is process-wide).
*/
namespace qo::domain
{

/** The format version a new project carries. */
inline constexpr ProjectFormatVersion newProjectFormatVersion{0, 9};

/**
    A new project: a fresh id, the name "NEW PROJECT", 120 BPM, sequence 1 as
    playback target, a zero master mix, empty bus chains, no tracks and no
    mappings, and `groupCount` groups ("GROUP A", "GROUP B" ...) of 16 empty
    pads named "EMPTY". A count of 0 or less gives no groups.

    The id is "project-" + a steady-clock nanosecond count + "-" + a counter
    that advances by one per project; the counter starts at a random value in
    each process, so projects made by different runs do not share ids.
*/
Project makeNewProject (int groupCount);
Project makeNewProjectWithFourGroups();
Project makeNewProjectWithEightGroups();

/** A pad with automatic naming, an empty source, the zero mix routed to its group, no
    inserts, no automation and no custom colour. */
PadTrack makeEmptyPadTrack (PadTrackId id, std::uint16_t index, std::string name);

} // namespace qo::domain
