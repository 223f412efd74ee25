#pragma once

#include "domain/Project.h"
#include "project/ProjectOperationOutcome.h"
#include "project/StagedPackageWriter.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/*
    The project package: a folder holding "manifest.json", "project.json" and
    the folders "assets", "previews" and "renders". A package is recognised by
    its content, not by its name.

    Saving writes a complete staging package beside the target, loads and
    validates it, and only then swaps it in (target to a backup name, staging
    to the target, backup deleted). A save that fails at any point leaves the
    previous package as it was; a save interrupted between the two renames
    leaves the backup, which loading the package (or
    `restoreInterruptedSaves` on the library) moves back into place.

    A save costs what changed: the files of the previous package and the
    session's imports are hard-linked into the staging folder (copied only
    across file systems, see StagedPackageWriter), the manifest and the
    document are written once each, with the sequencer state laid out as it
    streams into the file, and every new file and every folder is flushed to
    disk once, before the staging folder takes the package's name.

    Loading checks the layout, reads the document, which must be a regular
    file inside the package and of bounded size, and validates the project.
    A save whose document would pass that size fails with "project-too-large"
    before anything replaces the saved package, so a saved project can always
    be opened again. The sequencer state, most of a song's document, is
    checked to read as JSON straight from the text and kept as the document
    stores it (on one line), not read into a tree and laid out again; the
    check of a save reads the document once the same way, and its outcome
    keeps the state text the save streamed.

    Message thread (the project session) or the caller's thread for imports;
    the functions keep no state and never throw.
*/
namespace qo::project
{

/**
    The largest "project.json" a load reads (512 MiB): far above a dense song (a song of
    250,000 pad clips writes about 66 MB), yet a bound on what a hostile file can make a load
    allocate. The JSON reader also refuses nesting deeper than 256 levels.
*/
inline constexpr std::int64_t maxProjectDocumentBytes = 512 * 1024 * 1024;

/** The failure text of a save whose "project.json" would pass `maxProjectDocumentBytes`. */
inline constexpr const char* projectTooLargeMessage =
    "The project is too large to save: its document would be larger than 512 MiB, the most a project can be "
    "opened with. The saved project was left as it was.";

/** The manifest text with "\n" line ends; `sourceFormat` ("espi", "koala", "ostra") adds the
    member the importers write. */
juce::String packageManifestText (const juce::String& sourceFormat = {});

/** Writes folder/"manifest.json" (CR LF line ends, UTF-8 without byte-order mark). */
bool writePackageManifest (const juce::File& packageDirectory, const juce::String& sourceFormat = {});

/** Serialises the project and writes folder/"project.json", streaming it into the file; false
    also when it would pass `maxProjectDocumentBytes`. */
bool writeProjectDocument (const juce::File& packageDirectory, const domain::Project& project);

/**
    Saves the project as the package `targetDirectory`. `workingDirectory` is the session's
    working folder, whose imported assets join the package; `previousPackage` is the package
    the project was loaded from or last saved to (may be empty, may equal the target), whose
    "assets", "previews" and "renders" are carried over. Operation "save".
*/
ProjectOperationOutcome saveProjectPackage (const domain::Project& project, const juce::File& targetDirectory,
                                            const juce::File& workingDirectory, const juce::File& previousPackage);

/** The steps of a save, in order; `PackageSaveOptions::stepDone` is told each as it ends. */
enum class PackageSaveStep
{
    stagingCreated,
    previousContentCarried,
    workingAssetsGathered,
    manifestWritten,
    documentWritten,
    stagingChecked,
    stagingFlushed,
    targetMovedAside,
    stagingPromoted,
    backupRemoved,
};

/** What tests change of a save: the document's size limit, the file system's link and rename
    calls, and a look at each step (to end the process there, as a crash would). */
struct PackageSaveOptions
{
    std::int64_t documentByteLimit = maxProjectDocumentBytes;
    PackageFileSystem fileSystem = PackageFileSystem::system();
    std::function<void (PackageSaveStep)> stepDone;
};

/** `saveProjectPackage` refusing a document of more than `documentByteLimit` bytes instead of
    `maxProjectDocumentBytes` ("project-too-large"), so tests need no half-gigabyte project. */
ProjectOperationOutcome saveProjectPackage (const domain::Project& project, const juce::File& targetDirectory,
                                            const juce::File& workingDirectory, const juce::File& previousPackage,
                                            std::int64_t documentByteLimit);

/** `saveProjectPackage` with the test seams of `options`. */
ProjectOperationOutcome saveProjectPackage (const domain::Project& project, const juce::File& targetDirectory,
                                            const juce::File& workingDirectory, const juce::File& previousPackage,
                                            const PackageSaveOptions& options);

/** Loads and validates the package; failures are reported under `operationName`. Restores the
    package from the backup of an interrupted save when nothing is at its path. */
ProjectOperationOutcome loadProjectPackage (const juce::File& packageDirectory, const std::string& operationName);

/** `loadProjectPackage` with the operation name "load". */
ProjectOperationOutcome openProjectPackage (const juce::File& packageDirectory);

/** When nothing is at the package's path but a backup of it is (a save was interrupted between
    its two renames), moves the newest backup back. True when a package was restored. */
bool restoreInterruptedSave (const juce::File& packageDirectory);

/** `restoreInterruptedSave` for every backup folder directly in `folder` (the project library);
    returns the number of packages restored. */
int restoreInterruptedSaves (const juce::File& folder);

} // namespace qo::project
