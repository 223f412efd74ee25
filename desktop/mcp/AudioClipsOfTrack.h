#pragma once

#include "domain/Project.h"
#include "sequencer/SequencerArrangement.h"

#include <cstdint>
#include <vector>

/*
    Which song audio clips play on an audio track, as the silence tools of a
    whole track find them. Pure; message thread in practice.
*/
namespace qo::desktop
{

/** The clips of every lane that plays on the track, lanes in the arrangement's order and clips
    in lane order; empty for a track without lanes. Throws mcp::ToolError "Unknown
    audioTrackId" when the project has no such track. */
std::vector<std::uint64_t> audioClipIdsForTrack (const domain::Project& project,
                                                 const sequencer::SequencerArrangement& arrangement,
                                                 std::uint64_t audioTrackId);

} // namespace qo::desktop
