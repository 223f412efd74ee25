/*
 * Joins an identity for an audio file with its path and current attributes into one text key.
 */
#include "desktop/timeline/waveforms/TimelineWaveformSourceKey.h"

namespace qo::desktop
{

std::string makeWaveformSourceKey (const domain::AudioAssetReference& asset, const juce::File& file)
{
    const auto path = file == juce::File() ? std::string() : file.getFullPathName().toStdString();
    const auto identity = ! asset.assetId.empty()                    ? asset.assetId
                          : ! asset.packageRelativeAssetPath.empty() ? asset.packageRelativeAssetPath
                                                                     : path;

    // Nothing names the source here, and the tile cache's removeSource ignores such an empty key.
    if (identity.empty())
        return {};

    // A missing file still gets a key if the asset is named: id "a1" with no file gives
    // "a1||size=0|mtime=0".
    const auto exists = file != juce::File() && file.existsAsFile();
    const auto size = exists ? file.getSize() : 0;
    const auto modified = exists ? file.getLastModificationTime().toMilliseconds() : 0;
    return identity + "|" + path + "|size=" + std::to_string (size) + "|mtime=" + std::to_string (modified);
}

} // namespace qo::desktop
