#pragma once

#include "domain/PadTrackId.h"

#include <cstdint>

/*
    Names one mixer channel of the open project whose mix or insert chain a
    session operation addresses: a pad, a group, an audio (or instrument)
    track, one of the two send returns or the master.

    A plain value, copied freely on the message thread. Only the field that
    belongs to the kind is read; the others keep their defaults.
*/
namespace qo::runtime
{

struct MixerInsertTarget
{
    /** The numeric values are what the controller, the pages and the AI tools exchange. */
    enum Kind : std::int32_t
    {
        pad = 0,
        group = 1,
        audioTrack = 2,
        sendA = 3,
        sendB = 4,
        master = 5
    };

    std::int32_t kind = master;
    /** For kind pad; made from the empty text otherwise. */
    domain::PadTrackId padTrackId;
    /** For kind group: the group's id (1..8). */
    std::uint16_t groupId = 0;
    /** For kind audio track. */
    std::uint64_t audioTrackId = 0;

    /** Kind group with that group id; the other fields keep their defaults. */
    static MixerInsertTarget forGroup (std::uint16_t groupId);
    /** Kind pad with that pad id. */
    static MixerInsertTarget forPad (const domain::PadTrackId& padTrackId);

    /** True when both name the same channel: equal kinds and, for pads, groups and tracks,
        equal pad id texts, group ids or track ids. */
    bool namesSameChannel (const MixerInsertTarget& other) const;
};

} // namespace qo::runtime
