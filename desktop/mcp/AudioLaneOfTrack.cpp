/*
 * Scans the lanes in order and stops at the first one routed to the track.
 */
#include "desktop/mcp/AudioLaneOfTrack.h"

namespace qo::desktop
{

std::uint64_t findAudioLaneForTrack (const sequencer::SequencerArrangement& arrangement, std::uint64_t audioTrackId)
{
    for (const auto& lane : arrangement.audioLanes())
        if (lane.outputRouteId == audioTrackId)
            return lane.audioLaneId;

    return 0;
}

} // namespace qo::desktop
