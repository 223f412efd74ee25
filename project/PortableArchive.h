#pragma once

#include "project/ProjectOperationOutcome.h"
#include "project/foreign/BoundedZipArchive.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Portable project archives: a saved package packed into one zip file
    (".qostudio"), so that a project can move to another machine, and the
    import of such an archive into a new package in the project library.

    The archive holds "manifest.json", "project.json" and every file below
    "assets", "previews" and "renders", each deflated and named by its path
    relative to the package with "/" separators. Only names that
    `isAllowedPackageArchiveEntry` accepts are written or read.

    Archives arrive from other machines (the phone transfer hands them over),
    so an import trusts nothing in them: every name is checked before anything
    is written, the declared sizes and the entry count are bounded before
    extraction starts, every entry is streamed to disk and stops as soon as it
    yields more than it declared, and all of it happens in a private work
    folder that is removed on any failure. A package enters the library only
    by the final move.

    An export writes a temporary sibling of the archive and renames it over the
    old one, so a failed export leaves the old archive as it was. The zip
    format without its 64-bit extension (all JUCE writes) holds at most 65,535
    entries and 4 GiB; a package beyond that is refused instead of being
    written as a corrupt archive.

    No state, no locks, never throws; runs on the caller's thread (the message
    thread for the session, the phone transfer service's thread for received
    projects).
*/
namespace qo::project
{

/** What an export may write. The defaults are the zip format's own limits. */
struct ArchiveExportLimits
{
    std::int64_t maxEntries = 65535;
    /** Bounds the whole archive and therefore every entry, offset and size inside it. */
    std::int64_t maxArchiveBytes = 0xffffffffLL;
};

/** What an import accepts before it writes anything: the bounds of the zip reader. */
using ArchiveImportLimits = ZipReadLimits;

/**
    True when `entryName` may appear in an archive: not empty, not beginning with "/" or "\",
    containing neither ".." nor "\", and either "manifest.json", "project.json" or a name
    beginning "assets/", "previews/" or "renders/". Case-sensitive.
*/
bool isAllowedPackageArchiveEntry (const juce::String& entryName);

/**
    Loads and validates the package (operation "export") and writes it into `archiveFile`,
    replacing an existing archive only once the new one is complete. On success the outcome
    carries the loaded project, its warnings, `archiveFile` and the message "Project exported.".
*/
ProjectOperationOutcome exportProjectArchive (const juce::File& packageDirectory, const juce::File& archiveFile,
                                              const ArchiveExportLimits& limits = {});

/**
    Extracts the archive into a work folder, loads and validates it and moves it into the
    project library under the project's own name (numbered when taken). Operation "load"; on
    success `packageDirectory` is the new package.
*/
ProjectOperationOutcome importProjectArchive (const juce::File& archiveFile, const ArchiveImportLimits& limits = {});

} // namespace qo::project
