/*
 * Builds channel names by setting the kind and its one matching field on a default value, and
 * compares two names by the same pairing.
 */
#include "runtime/MixerInsertTarget.h"

namespace qo::runtime
{

MixerInsertTarget MixerInsertTarget::forGroup (std::uint16_t id)
{
    MixerInsertTarget target;
    target.kind = group;
    target.groupId = id;
    return target;
}

MixerInsertTarget MixerInsertTarget::forPad (const domain::PadTrackId& padTrackId)
{
    MixerInsertTarget target;
    target.kind = pad;
    target.padTrackId = padTrackId;
    return target;
}

bool MixerInsertTarget::namesSameChannel (const MixerInsertTarget& other) const
{
    if (kind != other.kind)
        return false;

    switch (kind)
    {
    case pad:
        return padTrackId == other.padTrackId;
    case group:
        return groupId == other.groupId;
    case audioTrack:
        return audioTrackId == other.audioTrackId;
    // The sends and the master exist once each, so equal kinds already mean the same channel.
    default:
        return true;
    }
}

} // namespace qo::runtime
