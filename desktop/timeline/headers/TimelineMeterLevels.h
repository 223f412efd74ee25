#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/timeline/rows/TimelineRow.h"

namespace qo::desktop
{

/**
    The track list meters' ballistics and lookups, as pure functions on the
    engine's `EngineMeterSnapshot`: a new snapshot merged into the kept one
    (a rise shows at once, a fall eases), whether a snapshot shows anything,
    and the pair of levels a row's meter reads. Message thread (no state).
*/

/** Levels below this read as silence. */
inline constexpr float timelineMeterFloor = 0.001f;

/** Every level held within 0..1 and below 0.001 read as 0; where the kept (shown) value is
    higher the shown one falls to kept x 0.82 + new x 0.18, else it is the new one. Pads, groups
    and the first min(count, 64) tracks, whose kept values are found by track id (0 when
    absent); the kept count becomes the new one held within 0..64. */
void mergeMeterSnapshot (audio::EngineMeterSnapshot& kept, const audio::EngineMeterSnapshot& latest) noexcept;

/** Whether any pad, group or (of the first min(count, 64)) track level is above 0.001. */
bool meterSnapshotHasSignal (const audio::EngineMeterSnapshot& snapshot) noexcept;

/** What a row's meter shows: a group header its group's pair (ids 1..8), a pad row its pad's
    (global index 0..127), a track row its track's entry; silence for anything else. */
audio::EngineMeterPair timelineRowMeterLevels (const audio::EngineMeterSnapshot& snapshot,
                                               const TimelineRow& row) noexcept;

} // namespace qo::desktop
