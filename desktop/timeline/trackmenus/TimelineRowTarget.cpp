/*
 * Maps a track list row to the group, pad or track it stands for, and compares two such targets.
 * The owner is looked up in the session first, so a row whose owner is gone yields nothing. A
 * target holds ids rather than pointers, so one that is kept has to be resolved again before use.
 */
#include "desktop/timeline/trackmenus/TimelineRowTarget.h"

#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

bool TimelineRowTarget::sameAs (const TimelineRowTarget& other) const noexcept
{
    if (kind != other.kind)
        return false;

    // Only the id that belongs to the kind counts. A pad target also carries its group id, but two
    // targets with the same pad text match even when their groups differ.
    switch (kind)
    {
    case 0:
        return groupId == other.groupId;
    case 1:
        return padTrackId.text() == other.padTrackId.text();
    default:
        return trackId == other.trackId;
    }
}

std::optional<TimelineRowTarget> rowModelTarget (const runtime::ProjectSession& session, const TimelineRow& row)
{
    const auto& project = session.getProject();
    TimelineRowTarget target;

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        if (session.findGroup (row.groupId) == nullptr)
            return std::nullopt;

        target.kind = 0;
        target.groupId = row.groupId;
        return target;
    case TimelineRowKind::padTrack:
        if (session.findPadTrack (row.padTrackId) == nullptr)
            return std::nullopt;

        target.kind = 1;
        target.groupId = row.groupId;
        target.padTrackId = row.padTrackId;
        return target;
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
    {
        const auto& tracks = project.audioTracks();

        if (std::none_of (tracks.begin(), tracks.end(),
                          [&row] (const auto& track) { return track.id() == row.trackId; }))
            return std::nullopt;

        target.kind = 2;
        target.trackId = row.trackId;
        return target;
    }
    }

    // Reached only for a row kind that no case handles.
    return std::nullopt;
}

} // namespace qo::desktop
