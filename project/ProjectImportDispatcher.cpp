/*
 * Recognises what a chosen path holds and passes it to the importer for it; package folders are
 * imported here. Regular files with one of three foreign extensions are routed first, and
 * `classifyProjectSource` decides the rest. A folder import checks the source, copies it to a work
 * folder, checks the copy and moves it into the library last, so each failure after the work
 * folder exists also has to delete it.
 */
#include "project/ProjectImportDispatcher.h"

#include "project/ForeignProjectImport.h"
#include "project/PackageDirectoryOperations.h"
#include "project/PortableArchive.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNaming.h"
#include "project/ProjectPackage.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>

namespace qo::project
{
namespace
{
    namespace fs = std::filesystem;

    fs::file_status statusOf (const juce::File& path)
    {
        // The error is dropped on purpose of the callers' tests: after a failed lookup the status
        // is neither a regular file nor a folder, so no importer is chosen by it.
        std::error_code error;
        return fs::status (fs::path (path.getFullPathName().toStdString()), error);
    }

    bool isRegularFile (const juce::File& path)
    {
        return path.getFullPathName().isNotEmpty() && fs::is_regular_file (statusOf (path));
    }

    bool hasExtension (const juce::File& file, const char* extension)
    {
        return file.getFileExtension().equalsIgnoreCase (extension);
    }

    ProjectOperationOutcome loadFailure (const char* errorCode, const char* message)
    {
        return ProjectOperationOutcome::failure ("load", errorCode, message);
    }

    /** The package name of an imported folder: its file name without a final ".qostudio". */
    juce::String packageNameOf (const juce::File& sourceDirectory)
    {
        auto name = sourceDirectory.getFileName();

        // Only one ending is removed: "Beat.QOSTUDIO" becomes "Beat", but "Beat.qostudio.qostudio"
        // keeps one.
        if (name.endsWithIgnoreCase (packageExtension))
            name = name.dropLastCharacters (juce::String (packageExtension).length());

        return sanitizeProjectName (name);
    }
} // namespace

int classifyProjectSource (const juce::File& path)
{
    if (path.getFullPathName().isEmpty())
        return missingProjectSource;

    const auto status = statusOf (path);

    if (! fs::exists (status))
        return missingProjectSource;

    if (fs::is_regular_file (status))
        return fileProjectSource;

    // Both names must be files; a folder called "project.json" does not make a package.
    if (fs::is_directory (status) && path.getChildFile ("manifest.json").existsAsFile() &&
        path.getChildFile ("project.json").existsAsFile())
        return packageProjectSource;

    return otherProjectSource;
}

ProjectOperationOutcome importProjectPackage (const juce::File& sourceDirectory)
{
    // An invalid source is refused before anything is created, and its own failure goes back
    // unchanged. The loaded project is discarded here, as the copy is loaded again below.
    if (auto source = loadProjectPackage (sourceDirectory, "load"); ! source.succeeded)
        return source;

    const auto library = projectLibraryDirectory();

    if (! createDirectoryWithAncestors (library))
        return loadFailure ("library-unavailable", "Could not create the project library.");

    const auto work = createWorkFolder ("import");

    // Two cases share this failure: no work folder could be made, or the copy stopped partway and
    // left a partly filled one, which must be deleted.
    if (! work.has_value() || ! copyDirectoryRecursively (sourceDirectory, *work))
    {
        if (work.has_value())
            deleteRecursively (*work);

        return loadFailure ("import-copy-failed", "Could not import the selected project package.");
    }

    // The copy is what enters the library, so it is the copy that must pass: the source could
    // have changed since it was checked, and links were left out of the copy.
    auto outcome = loadProjectPackage (*work, "load");

    if (! outcome.succeeded)
    {
        deleteRecursively (*work);
        return outcome;
    }

    // The name comes from the source folder, since the work folder carries a generated one. It is
    // chosen only after the copy has passed.
    const auto destination = uniquePackageDirectory (library, packageNameOf (sourceDirectory));

    if (! movePath (*work, destination))
    {
        deleteRecursively (*work);
        return loadFailure ("import-promote-failed", "Could not move the imported project into the library.");
    }

    // The outcome was loaded from the work folder, whose path is no longer valid after the move,
    // so it has to point at the library package.
    outcome.packageDirectory = destination;
    return outcome;
}

ProjectOperationOutcome importProjectFromPath (const juce::File& path)
{
    // Without this test a folder named "Song.koala" would go to a file importer; instead it is
    // classified below like other folders. Letter case is ignored, so "Song.KOALA" matches.
    if (isRegularFile (path))
    {
        if (hasExtension (path, ".ostra"))
            return importOstraProject (path);

        if (hasExtension (path, ".koala"))
            return importKoalaProject (path);

        if (hasExtension (path, ".espi"))
            return importEspiProject (path);
    }

    // A regular file arriving here has none of the three extensions and is taken as an archive
    // whatever its name. The default covers `otherProjectSource`, such as a folder lacking
    // "manifest.json".
    switch (classifyProjectSource (path))
    {
    case packageProjectSource:
        return importProjectPackage (path);
    case fileProjectSource:
        return importProjectArchive (path);
    case missingProjectSource:
        return loadFailure ("missing-project", "Selected project is not available.");
    default:
        return loadFailure ("unsupported-project", "Selected item is not a QO Studio project.");
    }
}

} // namespace qo::project
