/*
 * Picks an id for a new audio asset by scanning the arrangement's assets, and fills an asset
 * record from a sample's metadata and asset reference. Neither function adds anything to the
 * arrangement.
 */
#include "runtime/TimelineAudioAssets.h"

#include <algorithm>
#include <limits>

namespace qo::runtime
{

std::uint64_t nextTimelineAudioAssetId (const sequencer::SequencerArrangement& arrangement) noexcept
{
    std::uint64_t largest = 0;

    for (const auto& asset : arrangement.audioAssets())
        largest = std::max (largest, asset.audioAssetId);

    // Ids 3 and 9 give 10: gaps below the largest id are not filled.
    return largest == std::numeric_limits<std::uint64_t>::max() ? 0 : largest + 1;
}

sequencer::ArrangementAudioAsset makeTimelineAudioAsset (std::uint64_t audioAssetId,
                                                         const domain::AudioSampleSource& sample)
{
    sequencer::ArrangementAudioAsset asset;
    asset.audioAssetId = audioAssetId;
    asset.sourceLengthSamples = sample.metadata.lengthInSamples;
    asset.sourceSampleRate = sample.metadata.sampleRate;
    asset.numChannels = static_cast<std::int32_t> (sample.metadata.numChannels);
    asset.asset = sample.asset;
    return asset;
}

} // namespace qo::runtime
