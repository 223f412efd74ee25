/*
 * Creates, copies, deletes and moves package folders and tests whether one path lies inside
 * another, mainly through std::filesystem calls that report by error code. The copy walks one
 * folder, calls itself for sub-folders and hands files to a callback; the move falls back on that
 * copy and on deleteRecursively when a rename cannot cross file systems. Existence and folder
 * tests go through symlink_status, which describes a link itself, so a link does not pass for its
 * target. The public functions report failure as false, and a failed copy is cleaned up only
 * inside a move.
 */
#include "project/PackageDirectoryOperations.h"

#include "project/AtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace qo::project
{
namespace
{
    namespace fs = std::filesystem;

    fs::path toPath (const juce::File& file)
    {
        return fs::path (file.getFullPathName().toStdString());
    }

    juce::File toFile (const fs::path& path)
    {
        return juce::File (juce::String::fromUTF8 (path.c_str()));
    }

    bool createDirectory (const juce::File& folder)
    {
        std::error_code error;
        // The call's own result is not used, as it is false for a folder that already exists.
        // Testing the outcome accepts that case and refuses a link or file standing at the path.
        fs::create_directories (toPath (folder), error);
        return isRealDirectory (folder);
    }

    /** The path with every link resolved; for a missing path, its nearest existing ancestor's
        resolved path followed by the missing names. */
    fs::path resolvedPath (const fs::path& path)
    {
        std::error_code error;
        auto existing = path;
        fs::path missingPart;

        // symlink_status makes a dangling link count as existing, so the walk stops at it and
        // canonical then fails, instead of the link being taken for a plain missing name.
        while (! fs::exists (fs::symlink_status (existing, error)))
        {
            if (! existing.has_parent_path() || existing.parent_path() == existing)
                return {};

            // Names are put in front as the walk climbs: if /b/x/y is asked for and only /b
            // exists, this collects y, then x/y, which is later joined to the resolved /b.
            missingPart = existing.filename() / missingPart;
            existing = existing.parent_path();
        }

        auto resolved = fs::canonical (existing, error);

        if (error)
            return {};

        return missingPart.empty() ? resolved : (resolved / missingPart).lexically_normal();
    }
} // namespace

bool isRealDirectory (const juce::File& path)
{
    std::error_code error;
    return fs::is_directory (fs::symlink_status (toPath (path), error));
}

bool createPackageDirectories (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! createDirectory (folder))
        return false;

    for (const auto* child : {"assets", "previews", "renders"})
        if (! createDirectory (folder.getChildFile (child)))
            return false;

    return true;
}

bool copyDirectoryRecursively (const juce::File& source, const juce::File& destination)
{
    return copyDirectoryRecursively (source, destination, createDirectory, copyFileAtomically);
}

bool copyDirectoryRecursively (const juce::File& source, const juce::File& destination,
                               const std::function<bool (const juce::File& folder)>& makeFolder,
                               const std::function<bool (const juce::File& from, const juce::File& to)>& copyFile)
{
    if (! isRealDirectory (source) || ! makeFolder (destination))
        return false;

    std::error_code error;
    fs::directory_iterator entries (toPath (source), error);

    if (error)
        return false;

    for (const fs::directory_iterator end; entries != end; entries.increment (error))
    {
        if (error)
            return false;

        const auto& entry = *entries;
        const auto status = entry.symlink_status (error);

        if (error)
            return false;

        const auto target = destination.getChildFile (juce::String::fromUTF8 (entry.path().filename().c_str()));

        if (fs::is_directory (status))
        {
            if (! copyDirectoryRecursively (toFile (entry.path()), target, makeFolder, copyFile))
                return false;
        }
        else if (fs::is_regular_file (status))
        {
            if (! copyFile (toFile (entry.path()), target))
                return false;
        }
    }

    // A failed increment turns the iterator into the end iterator, so the loop stops as it does
    // after the last entry; the error code tells a cut-short listing from a complete one.
    return ! error;
}

bool deleteRecursively (const juce::File& path)
{
    // Nothing exists at an empty path, so without this test the check at the end would report
    // success.
    if (path.getFullPathName().isEmpty())
        return false;

    std::error_code error;
    fs::remove_all (toPath (path), error);
    return ! fs::exists (fs::symlink_status (toPath (path), error));
}

bool movePath (const juce::File& source, const juce::File& destination)
{
    std::error_code error;
    const auto from = toPath (source);
    const auto to = toPath (destination);

    if (! fs::exists (fs::symlink_status (from, error)) || fs::exists (fs::symlink_status (to, error)))
        return false;

    if (std::rename (from.c_str(), to.c_str()) == 0)
        return syncDirectory (destination.getParentDirectory());

    // errno has to be read right after rename, before another call can change it. Errors other
    // than EXDEV end the move with the source still in place.
    if (errno != EXDEV)
        return false;

    // Different file systems: copy, then remove the source only once the copy is whole.
    const bool copied = isRealDirectory (source) ? copyDirectoryRecursively (source, destination)
                                                 : copyFileAtomically (source, destination);

    if (! copied)
    {
        deleteRecursively (destination);
        return false;
    }

    return deleteRecursively (source) && syncDirectory (destination.getParentDirectory());
}

bool isWithinDirectory (const juce::File& file, const juce::File& folder)
{
    if (file.getFullPathName().isEmpty() || folder.getFullPathName().isEmpty())
        return false;

    const auto resolvedFolder = resolvedPath (toPath (folder));
    const auto resolvedFile = resolvedPath (toPath (file));

    if (resolvedFolder.empty() || resolvedFile.empty())
        return false;

    auto folderPart = resolvedFolder.begin();
    auto filePart = resolvedFile.begin();

    for (; folderPart != resolvedFolder.end(); ++folderPart, ++filePart)
    {
        if (filePart == resolvedFile.end())
            return false;

        // A trailing separator shows up as an empty last element.
        if (folderPart->empty())
            continue;

        if (*folderPart != *filePart)
            return false;
    }

    // The folder's names are used up here, so a name left over in the file's path means it lies
    // below. For folder /a/b, the file /a/b/c gives true and /a/b itself false, while /a/bc fails
    // earlier because whole names are compared.
    return filePart != resolvedFile.end();
}

} // namespace qo::project
