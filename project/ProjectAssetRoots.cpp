/*
 * Chooses one root folder for a project's assets and turns stored relative paths into files below
 * it. The directory lookup and the resolver both ask `winningRoot`, so they agree on where assets
 * live. Resolving tests the text of the path first and the file system second, and answers an
 * empty file when either test refuses.
 */
#include "project/ProjectAssetRoots.h"

#include "project/PackageDirectoryOperations.h"
#include "project/Utf8Text.h"

#include <utility>

namespace qo::project
{
namespace
{
    constexpr std::string_view assetsPrefix = "assets/";
    // The prefix has 7 characters, so "assets/a" (8) is a safe path but not an acceptable stored
    // one; "assets/ab" (9) is.
    constexpr std::size_t minimumStoredPathLength = 9;
} // namespace

bool isSafeAssetPath (std::string_view packageRelativePath) noexcept
{
    // ".." is refused anywhere, even inside a name: "assets/a..b.wav" fails.
    return packageRelativePath.size() > assetsPrefix.size() && packageRelativePath.starts_with (assetsPrefix) &&
           packageRelativePath.find ("..") == std::string_view::npos &&
           packageRelativePath.find ('\\') == std::string_view::npos &&
           packageRelativePath.find ('\0') == std::string_view::npos;
}

bool isAcceptableStoredAssetPath (std::string_view packageRelativePath) noexcept
{
    return packageRelativePath.size() >= minimumStoredPathLength && isSafeAssetPath (packageRelativePath);
}

ProjectAssetRoots::ProjectAssetRoots (juce::File working, juce::File package)
    : workingDirectory (std::move (working))
    , packageDirectory (std::move (package))
{
}

juce::File ProjectAssetRoots::winningRoot() const
{
    // `exists` follows links, so a dangling link needs its own test; without it assets would
    // silently go to the working folder.
    if (packageDirectory.getFullPathName().isNotEmpty() &&
        (packageDirectory.exists() || packageDirectory.isSymbolicLink()))
        return packageDirectory;

    return workingDirectory;
}

juce::File ProjectAssetRoots::assetsDirectory() const
{
    const auto root = winningRoot();
    return root.getFullPathName().isEmpty() ? juce::File() : root.getChildFile ("assets");
}

juce::File ProjectAssetRoots::resolveAssetFile (const domain::AudioAssetReference& reference) const
{
    const auto root = winningRoot();

    if (root.getFullPathName().isEmpty() || ! isSafeAssetPath (reference.packageRelativeAssetPath))
        return {};

    const auto file = root.getChildFile (toJuceString (reference.packageRelativeAssetPath));

    // A link inside "assets" (or "assets" itself being one) must not lead the caller, who may
    // read, replace or delete the file, anywhere outside the project.
    if (! isWithinDirectory (file, root))
        return {};

    return file;
}

} // namespace qo::project
