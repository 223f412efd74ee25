#include "runtime/PadAssetUsage.h"

namespace qo::runtime
{

bool isSameAsset (const domain::AudioAssetReference& a, const domain::AudioAssetReference& b) noexcept
{
    return a.assetId == b.assetId && a.packageRelativeAssetPath == b.packageRelativeAssetPath;
}

bool isAssetReferencedByPads (const domain::Project& project, const domain::AudioAssetReference& reference)
{
    if (reference.assetId.empty() || reference.packageRelativeAssetPath.empty())
        return false;

    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (const auto& sample = pad.source().audioSample;
                sample.has_value() && isSameAsset (sample->asset, reference))
                return true;

    return false;
}

} // namespace qo::runtime
