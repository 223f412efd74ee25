/*
 * Judges a reference by its text alone before touching the disk, then joins it to the root and
 * asks whether a file is there. The result starts out as invalid, so a refused reference returns
 * with its file still empty.
 */
#include "runtime/ProjectAssetResolution.h"

#include <string_view>

namespace qo::runtime
{

namespace
{
    constexpr std::string_view assetsPrefix = "assets/";

    bool isSafePathUnderAssets (std::string_view path) noexcept
    {
        // An absolute path fails the prefix test, which matters because getChildFile would take it
        // as it is and ignore the root. The ".." search is plain text, so "assets/a..b.wav" is
        // refused too.
        return path.size() >= assetsPrefix.size() && path.substr (0, assetsPrefix.size()) == assetsPrefix &&
               path.find ("..") == std::string_view::npos && path.find ('\\') == std::string_view::npos &&
               path.find ('\0') == std::string_view::npos;
    }
} // namespace

ResolvedAudioAsset resolveAudioAsset (const juce::File& root, const domain::AudioAssetReference& reference)
{
    ResolvedAudioAsset result;
    result.reference = reference;

    const auto& path = reference.packageRelativeAssetPath;

    if (reference.assetId.empty() || ! isSafePathUnderAssets (path))
        return result;

    // Without a root there is nowhere the file could be; never resolve against the file
    // system's root.
    if (root.getFullPathName().isEmpty())
    {
        result.status = ResolvedAudioAsset::missing;
        return result;
    }

    result.file = root.getChildFile (juce::String::fromUTF8 (path.data(), static_cast<int> (path.size())));
    result.status = result.file.existsAsFile() ? ResolvedAudioAsset::resolved : ResolvedAudioAsset::missing;
    return result;
}

} // namespace qo::runtime
