#pragma once

#include "domain/Project.h"
#include "project/ProjectOperationOutcome.h"

#include <juce_core/juce_core.h>

#include <functional>

/*
    The one transaction every foreign project import runs: a private work
    folder holds a staging package, the format's reader and converter fill it
    and build the project, the manifest and "project.json" are written, the
    package is loaded and validated exactly as if the user had opened it, and
    only then moved into the project library. Any failure removes the whole
    work folder: the library never holds a partial package and no work folder
    outlives the import.

    The reader and converter throw std::runtime_error with the sentence to
    show; the transaction reports it under the format's error code. Outcomes
    always carry the operation "load".

    The caller's thread; no state of its own, so two imports may run at once
    (each in its own work folder; the free destination name and the move that
    follows are not one atomic step).
*/
namespace qo::project
{

/** The constants of one format. */
struct ForeignImportFormat
{
    /** Stem of the work folder. */
    const char* stagingPrefix;
    /** The manifest's "sourceFormat" value. */
    const char* sourceFormat;
    /** "ESPI", "Koala" or "OSTRA" in the transaction's own messages. */
    const char* label;
    /** The code of read and conversion failures. */
    const char* errorCode;
};

inline constexpr ForeignImportFormat espiImportFormat{"espi-import", "espi", "ESPI", "espi-import-failed"};
inline constexpr ForeignImportFormat koalaImportFormat{"koala-import", "koala", "Koala", "koala-import-failed"};
inline constexpr ForeignImportFormat ostraImportFormat{"ostra-import", "ostra", "OSTRA", "ostra-import-failed"};

/** The folders a converter may write to. */
struct ForeignImportFolders
{
    /** The package being built, with its "assets", "previews" and "renders". */
    juce::File stagingPackage;
    /** Scratch space beside it (private, removed with the work folder), for files that are
        read before the converter knows where they go. */
    juce::File scratch;
};

/** Reads the foreign file and builds the named project, writing its samples into the staging
    package; throws std::runtime_error with a sentence for the user. */
using ForeignProjectConverter = std::function<domain::Project (const ForeignImportFolders& folders)>;

/** Runs the transaction; on success the outcome's package is the new package in the library
    and its message "<label> project imported.". */
ProjectOperationOutcome runForeignImport (const ForeignImportFormat& format, const ForeignProjectConverter& convert);

} // namespace qo::project
