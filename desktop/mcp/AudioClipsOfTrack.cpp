/*
 * Collects the ids of the audio clips on the lanes routed to one track, once the project is known
 * to have that track.
 */
#include "desktop/mcp/AudioClipsOfTrack.h"

#include "mcp/ToolDefinition.h"

#include <algorithm>

namespace qo::desktop
{

std::vector<std::uint64_t> audioClipIdsForTrack (const domain::Project& project,
                                                 const sequencer::SequencerArrangement& arrangement,
                                                 std::uint64_t audioTrackId)
{
    const auto& tracks = project.audioTracks();

    if (std::none_of (tracks.begin(), tracks.end(),
                      [audioTrackId] (const domain::AudioTrack& track) { return track.id() == audioTrackId; }))
        throw mcp::ToolError ("Unknown audioTrackId");

    std::vector<std::uint64_t> clipIds;

    // Clip ids that the arrangement cannot resolve are skipped, so a lane may contribute fewer ids
    // than it lists. An id listed twice is returned twice.
    for (const auto& lane : arrangement.audioLanes())
        if (lane.outputRouteId == audioTrackId)
            for (const auto clipId : lane.audioClipIds)
                if (arrangement.findAudioClip (clipId) != nullptr)
                    clipIds.push_back (clipId);

    return clipIds;
}

} // namespace qo::desktop
