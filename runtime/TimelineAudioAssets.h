#pragma once

#include "domain/AudioSampleSource.h"
#include "sequencer/SequencerArrangement.h"

#include <cstdint>

/*
    Ids and records of the song arrangement's audio assets, as the session
    makes them for imported files and for rendered (stretched, bent) clips.
    The arrangement leaves the choice of asset ids to its caller. Any thread;
    no state.
*/
namespace qo::runtime
{

/** One more than the largest audioAssetId (compared unsigned); 1 without assets; 0, meaning
    none is left, when the largest is the largest unsigned 64-bit value. */
std::uint64_t nextTimelineAudioAssetId (const sequencer::SequencerArrangement& arrangement) noexcept;

/** The asset with that id, the sample's length, rate and channel count from its metadata and
    a copy of its asset reference. */
sequencer::ArrangementAudioAsset makeTimelineAudioAsset (std::uint64_t audioAssetId,
                                                         const domain::AudioSampleSource& sample);

} // namespace qo::runtime
