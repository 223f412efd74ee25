/*
 * Brings audio into a project's assets in two ways: a single file under a generated name, or
 * everything gathered in the working folder, into a package being built. The single copy throws on
 * failure and returns its reference only once the file is in place, while the bulk copy answers
 * false. The bulk overload taking a folder makes its own staging writer, delegates to the other
 * overload and then flushes; a caller that passes a writer must flush the folders itself.
 */
#include "project/ProjectAssetStorage.h"

#include "project/AtomicFileWriter.h"
#include "project/PackageDirectoryOperations.h"
#include "project/ProjectNaming.h"
#include "project/Utf8Text.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qo::project
{
namespace
{
    namespace fs = std::filesystem;

    juce::String usableExtension (const juce::File& source, const juce::String& hint)
    {
        // Lower-casing has to precede the filter, which would drop capitals: " .WAV " gives "wav",
        // and "tar.gz" gives "targz". A hint with no usable character yields empty text; the
        // source's own extension is not tried then.
        auto text = (hint.isNotEmpty() ? hint : source.getFileExtension()).trim().toLowerCase();

        if (text.startsWithChar ('.'))
            text = text.substring (1);

        return text.retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
    }
} // namespace

StoredAudioAsset copyAudioIntoAssetStorage (const ProjectAssetRoots& roots, const juce::File& source,
                                            const juce::String& extensionHint)
{
    if (! source.existsAsFile())
        throw std::runtime_error ("Selected audio file is not available.");

    const auto extension = usableExtension (source, extensionHint);

    if (extension.isEmpty())
        throw std::runtime_error ("Selected audio file has no usable extension.");

    const auto assetId = makeTimeAndRandomStamp();
    // One string serves as both the location on disk and the stored path, so `resolveAssetFile`
    // finds the copy again under the same root.
    const auto relativePath = "assets/" + assetId + "." + extension;
    const auto root = roots.winningRoot();

    if (root.getFullPathName().isEmpty())
        throw std::runtime_error ("Could not create project asset storage.");

    const auto target = root.getChildFile (relativePath);

    // The assets folder must be a real folder of this project: a link there would place the
    // copy somewhere else on disk.
    if (! target.getParentDirectory().createDirectory() || ! isRealDirectory (target.getParentDirectory()) ||
        ! isWithinDirectory (target, root))
        throw std::runtime_error ("Could not create project asset storage.");

    std::error_code error;

    // `symlink_status` does not follow links, so even a dangling link at the name counts as taken.
    if (fs::exists (fs::symlink_status (fs::path (target.getFullPathName().toStdString()), error)))
        throw std::runtime_error ("Generated project asset path already exists.");

    if (! copyFileAtomically (source, target))
        throw std::runtime_error ("Could not copy audio into project asset storage.");

    StoredAudioAsset stored;
    stored.reference.assetId = toStdString (assetId);
    stored.reference.packageRelativeAssetPath = toStdString (relativePath);
    stored.reference.fileExtension = toStdString (extension);
    stored.file = target;
    return stored;
}

bool copyPackageAssets (const ProjectAssetRoots& roots, const juce::File& destinationPackage)
{
    // `createDirectory` also succeeds when the path is a link to a folder, hence the second test.
    if (! destinationPackage.createDirectory() || ! isRealDirectory (destinationPackage))
        return false;

    StagedPackageWriter staging (destinationPackage, PackageFileSystem::system());
    return copyPackageAssets (roots, staging) && staging.flushFolders();
}

bool copyPackageAssets (const ProjectAssetRoots& roots, StagedPackageWriter& staging)
{
    // Reads the working folder directly: `winningRoot` would name the package as soon as one
    // exists, and the newly imported audio would be missed.
    if (roots.workingDirectory.getFullPathName().isEmpty())
        return true;

    const auto source = roots.workingDirectory.getChildFile ("assets");

    if (! isRealDirectory (source))
        return true;

    const auto destination = staging.folder().getChildFile ("assets");

    if (! staging.createFolder (destination))
        return false;

    std::error_code error;
    fs::directory_iterator entries (fs::path (source.getFullPathName().toStdString()), error);

    if (error)
        return false;

    // `increment` sets `error` afresh each round, so a "not found" left by the status calls below
    // does not count as a failure. When it fails, the iterator becomes the end and the loop stops
    // as if finished; the final return is what reports it.
    for (const fs::directory_iterator end; entries != end; entries.increment (error))
    {
        if (error)
            return false;

        if (! fs::is_regular_file (entries->symlink_status (error)))
            continue;

        const auto name = juce::String::fromUTF8 (entries->path().filename().c_str());
        const auto target = destination.getChildFile (name);

        if (fs::exists (fs::symlink_status (fs::path (target.getFullPathName().toStdString()), error)))
            continue;

        if (! staging.carryFile (juce::File (juce::String::fromUTF8 (entries->path().c_str())), target))
            return false;
    }

    return ! error;
}

} // namespace qo::project
