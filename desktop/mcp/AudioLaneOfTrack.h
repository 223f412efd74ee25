#pragma once

#include "sequencer/SequencerArrangement.h"

#include <cstdint>

/*
    Which audio lane of the song plays on an audio track, as the track and
    clip tools report it. Pure; message thread in practice.
*/
namespace qo::desktop
{

/** The first audio lane, in the arrangement's order, whose output route is the track; its id,
    or 0 when no lane plays on it. */
std::uint64_t findAudioLaneForTrack (const sequencer::SequencerArrangement& arrangement, std::uint64_t audioTrackId);

} // namespace qo::desktop
