#pragma once

#include "desktop/timeline/rows/TimelineRow.h"
#include "domain/PadTrackId.h"

#include <cstdint>
#include <optional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/** What a track list row stands for in the project: its group (kind 0), pad (1) or audio or
    instrument track (2). The colour menu, the colour preview and the row operations act on it. */
struct TimelineRowTarget
{
    int kind = 0;
    std::uint16_t groupId = 0;
    domain::PadTrackId padTrackId;
    std::uint64_t trackId = 0;

    /** Same kind and the same group id, pad id text or track id. */
    bool sameAs (const TimelineRowTarget& other) const noexcept;
};

/** The row's target while its owner exists in the session; none otherwise. Message thread. */
std::optional<TimelineRowTarget> rowModelTarget (const runtime::ProjectSession& session, const TimelineRow& row);

} // namespace qo::desktop
