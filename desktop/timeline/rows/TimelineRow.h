#pragma once

#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qo::desktop
{

enum class TimelineRowKind : int
{
    groupHeader = 0,
    padTrack = 1,
    audioTrack = 2,
    instrumentTrack = 3,
};

/**
    One row of the song timeline: a header in the track list and a lane to
    its right. The track area holds its rows by value and replaces the whole
    list on every rebuild; whoever acts on a row looks its owner up again by
    id. Message thread.
*/
struct TimelineRow
{
    TimelineRowKind kind = TimelineRowKind::groupHeader;
    /** Group header and pad rows: the group's id; track rows: 0. */
    std::uint16_t groupId = 0;
    /** Pad rows: the pad; group headers: pad 1 of the group; track rows: the empty id. */
    domain::PadTrackId padTrackId;
    juce::String title;
    juce::String subtitle;
    int height = 0;
    /** Track rows: the track's id; other rows 0. */
    std::uint64_t trackId = 0;
    /** Audio track rows: the arrangement lane the track plays (0 when none); other rows 0. */
    std::uint64_t audioLaneId = 0;

    bool isTrack() const noexcept
    {
        return kind == TimelineRowKind::audioTrack || kind == TimelineRowKind::instrumentTrack;
    }
};

} // namespace qo::desktop
