/*
 * Answers whether a sample file is still in use, by comparing references on the pads and by
 * searching the sequencer state as plain text.
 */
#include "runtime/PadAssetUsage.h"

#include <juce_core/juce_core.h>

namespace qo::runtime
{

bool isSameAsset (const domain::AudioAssetReference& a, const domain::AudioAssetReference& b) noexcept
{
    return a.assetId == b.assetId && a.packageRelativeAssetPath == b.packageRelativeAssetPath;
}

bool isAssetReferencedByPads (const domain::Project& project, const domain::AudioAssetReference& reference)
{
    // Without this, an incomplete reference could match a pad whose texts are just as empty.
    if (reference.assetId.empty() || reference.packageRelativeAssetPath.empty())
        return false;

    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (const auto& sample = pad.source().audioSample;
                sample.has_value() && isSameAsset (sample->asset, reference))
                return true;

    return false;
}

bool isAssetPathNamedBySequencerState (const std::string& sequencerStateJson, const std::string& path)
{
    if (path.empty())
        return false;

    // A substring search without parsing: a path inside a longer one also counts as named.
    if (sequencerStateJson.find (path) != std::string::npos)
        return true;

    // For example, a/b.wav is searched again as a\/b.wav.
    const auto escaped = juce::String (path).replace ("/", "\\/").toStdString();
    return sequencerStateJson.find (escaped) != std::string::npos;
}

} // namespace qo::runtime
