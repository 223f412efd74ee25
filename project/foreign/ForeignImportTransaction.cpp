/*
 * Runs one import from an empty work folder to a finished package in the library.
 * `runForeignImport` lets the converter fill the staging package, writes manifest and document,
 * loads the result as a check and moves it into the library as the last step that can fail.
 * Earlier returns and caught exceptions leave the library without a new package, and `WorkFolder`
 * cleans up on each path.
 */
#include "project/foreign/ForeignImportTransaction.h"

#include "project/PackageDirectoryOperations.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNaming.h"
#include "project/ProjectPackage.h"
#include "project/Utf8Text.h"

#include <exception>
#include <new>
#include <optional>

#include <sys/stat.h>

namespace qo::project
{
namespace
{
    ProjectOperationOutcome loadFailure (const juce::String& errorCode, const juce::String& message)
    {
        return ProjectOperationOutcome::failure ("load", errorCode.toStdString(), message.toStdString());
    }

    /** Removes the work folder when the transaction ends, whichever way it ends. */
    struct WorkFolder
    {
        // Empty when no work folder could be created; then there is nothing to remove.
        std::optional<juce::File> folder;

        ~WorkFolder()
        {
            if (folder.has_value())
                deleteRecursively (*folder);
        }
    };
} // namespace

ProjectOperationOutcome runForeignImport (const ForeignImportFormat& format, const ForeignProjectConverter& convert)
{
    const juce::String label (format.label);
    const auto library = projectLibraryDirectory();

    if (! createDirectoryWithAncestors (library))
        return loadFailure ("library-unavailable", "Could not create the project library.");

    // Declared outside the try block so that it lives until the function returns. After a
    // successful move the package is no longer inside, so the cleanup removes only what is left.
    WorkFolder work{createWorkFolder (format.stagingPrefix)};
    const auto staging = work.folder.has_value() ? work.folder->getChildFile ("package") : juce::File();
    const auto scratch = work.folder.has_value() ? work.folder->getChildFile ("incoming") : juce::File();

    // The check for the work folder comes first, because without one both paths are empty. `mkdir`
    // creates a single level and fails if the folder exists, and 0700 limits it to the current
    // user.
    if (! work.folder.has_value() || ! createPackageDirectories (staging) ||
        ::mkdir (scratch.getFullPathName().toRawUTF8(), 0700) != 0)
        return loadFailure ("package-create-failed", "Could not create a temporary " + label + " import package.");

    try
    {
        const auto project = convert ({staging, scratch});

        // What was read but not converted goes now, before the package is loaded.
        deleteRecursively (scratch);

        if (! writePackageManifest (staging, format.sourceFormat))
            return loadFailure ("manifest-write-failed", "Could not write imported " + label + " project manifest.");

        if (! writeProjectDocument (staging, project))
            return loadFailure ("project-write-failed", "Could not write imported " + label + " project state.");

        auto outcome = loadProjectPackage (staging, "load");

        if (! outcome.succeeded)
            return outcome;

        // The name comes from the converted project, so the destination can only be chosen now.
        const auto destination = uniquePackageDirectory (library, toJuceString (project.projectName()));

        if (! movePath (staging, destination))
            return loadFailure ("import-promote-failed",
                                "Could not move the imported " + label + " project into the library.");

        // The package was loaded from the staging path, which no longer exists after the move.
        outcome.packageDirectory = destination;
        outcome.message = (label + " project imported.").toStdString();
        return outcome;
    }
    catch (const std::bad_alloc&)
    {
        return loadFailure (format.errorCode, label + " project is too large to import.");
    }
    catch (const std::exception& error)
    {
        return ProjectOperationOutcome::failure ("load", format.errorCode, error.what());
    }
}

} // namespace qo::project
