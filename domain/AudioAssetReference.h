#pragma once

#include <cstdint>
#include <string>

namespace qo::domain
{

/**
    Reference to one audio file stored in the project package, used by pad
    samples and by the song arrangement's audio assets.

    A plain record: the storage layer fills and checks it, the model only
    carries it. `displayName` is also what a pad in automatic name mode is
    called after its sample.
*/
struct AudioAssetReference
{
    std::string assetId;
    /** Relative to the package folder, under "assets/". */
    std::string packageRelativeAssetPath;
    std::string displayName;
    std::string fileExtension;
    std::string contentHash;

    bool operator== (const AudioAssetReference&) const = default;
};

/** Facts of a decoded audio file; all zero when unknown. */
struct AudioSampleMetadata
{
    double sampleRate = 0.0;
    std::uint16_t numChannels = 0;
    std::int64_t lengthInSamples = 0;
    double durationSeconds = 0.0;

    bool operator== (const AudioSampleMetadata&) const noexcept = default;
};

} // namespace qo::domain
