/*
 * Packs a project package into one zip file and unpacks such a file into a new package in the
 * project library. Export loads the package as a check, gathers its files, then writes the
 * archive. Import works in a temporary folder: it judges the archive's size, names and disk space
 * before extracting, loads the result, and only then moves it into the library. Both directions
 * use the same name rule, so export leaves out what import would refuse. Failures come back as
 * outcomes with a code and message.
 */
#include "project/PortableArchive.h"

#include "project/AtomicFileWriter.h"
#include "project/CheckedZipWriter.h"
#include "project/PackageDirectoryOperations.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNaming.h"
#include "project/ProjectPackage.h"
#include "project/Utf8Text.h"
#include "project/foreign/BoundedZipArchive.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace qo::project
{
namespace
{
    namespace fs = std::filesystem;

    // The highest zlib level: export spends more time to get a smaller archive.
    constexpr int deflateLevel = 9;

    const char* const tooLargeToImportMessage = "Portable project archive is too large to import.";

    fs::path archivePathOf (const juce::File& file)
    {
        return fs::path (file.getFullPathName().toStdString());
    }

    // Uses status, which follows links, so a link to a regular file passes while a folder, a
    // dangling link or an empty path does not. The error code overload turns a failed query into
    // false instead of an exception.
    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return file.getFullPathName().isNotEmpty() && fs::is_regular_file (fs::status (archivePathOf (file), error));
    }

    // lstat looks at the path itself, so even a link whose target is gone counts as something
    // there.
    bool somethingExistsAt (const juce::File& path)
    {
        struct stat info = {};
        return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0;
    }

    //==============================================================================
    struct ArchiveSource
    {
        // First the path inside the package; once collection is done, the resolved file if that
        // path was a link.
        juce::File file;
        // Stays relative to the package even when the content comes from elsewhere, so a linked
        // sample unpacks under the name the project knows.
        juce::String entryName;
    };

    enum class CollectResult
    {
        collected,
        unreadable,
        tooManyEntries,
        entryTooLarge
    };

    /**
        The file to hand to the zip writer for `file`: itself, or, for a link, the file it
        leads to. The writer stores a link it is given as a link entry holding the link's path,
        which no reader would take for the sample; the archive carries the content instead.
    */
    std::optional<juce::File> contentFileOf (const juce::File& file)
    {
        std::error_code error;
        const auto path = archivePathOf (file);

        // symlink_status is needed here, because status would look through the link and report its
        // target.
        if (! fs::is_symlink (fs::symlink_status (path, error)))
            return file;

        // Follows a whole chain of links to its end, and reports an error when the target is
        // missing or the links form a loop.
        const auto resolved = fs::canonical (path, error);

        if (error)
            return std::nullopt;

        return juce::File (juce::String::fromUTF8 (resolved.c_str()));
    }

    /** "manifest.json", "project.json", then the files below "assets", "previews" and
        "renders" in the order the file system lists them. */
    CollectResult collectArchiveSources (const juce::File& package, const ArchiveExportLimits& limits,
                                         std::vector<ArchiveSource>& sources)
    {
        // Filled locally and handed over at the end, so the caller's list stays untouched when
        // collection fails.
        std::vector<ArchiveSource> found;

        // Added without a look at the disk; the second loop reports a missing one as unreadable,
        // whereas an unsuitable file in the folders below is just passed over.
        for (const auto* name : {"manifest.json", "project.json"})
            found.push_back ({package.getChildFile (name), name});

        for (const auto* folder : {"assets", "previews", "renders"})
        {
            const auto files = package.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*",
                                                                             juce::File::FollowSymlinks::noCycles);

            for (const auto& file : files)
            {
                // On this system "\" is part of a file name, not a separator, so a name holding
                // one would come back under another path; the entry rule leaves it out.
                const auto name = file.getRelativePathFrom (package);

                // Only regular files: reading a FIFO or a device would never end.
                if (isAllowedPackageArchiveEntry (name) && isRegularFile (file))
                    found.push_back ({file, name});
            }
        }

        // The two JSON files count too: with a limit of 65535, at most 65533 files from the
        // folders fit.
        if ((std::int64_t)found.size() > limits.maxEntries)
            return CollectResult::tooManyEntries;

        for (auto& source : found)
        {
            // The first such test for the two JSON files, and a second one for listed files, which
            // may have vanished since the listing.
            if (! isRegularFile (source.file))
                return CollectResult::unreadable;

            const auto content = contentFileOf (source.file);

            if (! content.has_value())
                return CollectResult::unreadable;

            // Each entry's sizes live in 32-bit fields, so a file beyond the limit can never fit.
            if (content->getSize() > limits.maxArchiveBytes)
                return CollectResult::entryTooLarge;

            // Only the file changes here; entryName was taken from the unresolved path and must
            // stay so.
            source.file = *content;
        }

        sources = std::move (found);
        return CollectResult::collected;
    }

    ProjectOperationOutcome exportFailure (const char* errorCode, const char* message)
    {
        return ProjectOperationOutcome::failure ("export", errorCode, message);
    }

    // Both cases share one error code, so only the message tells which limit was hit.
    ProjectOperationOutcome tooLargeToExport (bool tooManyEntries)
    {
        return exportFailure ("archive-too-large",
                              tooManyEntries
                                  ? "The project has too many files for a portable project archive (at most 65,535)."
                                  : "The project is too large for a portable project archive (at most 4 GiB).");
    }

    //==============================================================================
    enum class PlanResult
    {
        planned,
        unsafePath,
    };

    /** Every name is judged before the first byte is written; the sizes were judged when the
        archive was opened. Returns the files to extract (folders are made as files need them). */
    PlanResult planExtraction (const BoundedZipArchive& zip, std::vector<int>& plan)
    {
        const auto& entries = zip.getEntries();

        for (size_t index = 0; index < entries.size(); ++index)
        {
            // One refused name rejects the whole archive instead of being skipped. The plan may
            // then be partly filled, and the caller drops it.
            const auto& name = entries[index].name;

            if (! isAllowedPackageArchiveEntry (name))
                return PlanResult::unsafePath;

            // A trailing slash marks a folder entry: "assets/" passes the name rule but yields
            // nothing to extract.
            if (! name.endsWithChar ('/'))
                plan.push_back (static_cast<int> (index));
        }

        return PlanResult::planned;
    }

    // The two failures differ only in the message the import gives; either one ends it.
    enum class ExtractResult
    {
        extracted,
        folderFailed,
        entryFailed
    };

    /** Streams one entry into its file; an entry that yields more or fewer bytes than it
        declared (a forged size, a damaged or truncated entry) fails. */
    ExtractResult extractEntry (BoundedZipArchive& zip, int index, const juce::File& folder)
    {
        const auto target = folder.getChildFile (zip.getEntries()[(size_t)index].name);
        const auto parent = target.getParentDirectory();

        // The order matters: the parent is created first so that it can be examined, and both
        // checks must pass before any byte is written. For "assets/kit/a.wav" this makes
        // "assets/kit" as needed.
        if (! parent.createDirectory().wasOk() || ! isRealDirectory (parent) || ! isWithinDirectory (target, folder))
            return ExtractResult::folderFailed;

        return zip.copyEntryToFile (index, target) == BoundedZipArchive::EntryCopy::copied ? ExtractResult::extracted
                                                                                           : ExtractResult::entryFailed;
    }

    ProjectOperationOutcome loadFailure (const char* errorCode, const char* message)
    {
        return ProjectOperationOutcome::failure ("load", errorCode, message);
    }
} // namespace

// The comparison is case-sensitive: "assets/kick.wav" passes, "Assets/kick.wav" does not. A bare
// "assets" fails as well, since the prefix includes the slash.
bool isAllowedPackageArchiveEntry (const juce::String& entryName)
{
    if (entryName.isEmpty() || entryName.startsWithChar ('/') || entryName.startsWithChar ('\\'))
        return false;

    // Two dots are refused anywhere, not just as a path step, so "assets/take..2.wav" is turned
    // down too.
    if (entryName.contains ("..") || entryName.containsChar ('\\'))
        return false;

    // The JSON files count only at the top level; "sub/project.json" is refused.
    return entryName == "manifest.json" || entryName == "project.json" || entryName.startsWith ("assets/") ||
           entryName.startsWith ("previews/") || entryName.startsWith ("renders/");
}

ProjectOperationOutcome exportProjectArchive (const juce::File& packageDirectory, const juce::File& archiveFile,
                                              const ArchiveExportLimits& limits)
{
    // A package that does not load is not exported. The outcome of this load, with the project in
    // it, later becomes the result of the export.
    auto outcome = loadProjectPackage (packageDirectory, "export");

    if (! outcome.succeeded)
        return outcome;

    const auto parent = archiveFile.getParentDirectory();

    // createDirectory also succeeds for a folder that already exists, so only a parent that cannot
    // be made or is no folder fails here.
    if (archiveFile.getFullPathName().isEmpty() || ! parent.createDirectory().wasOk() || ! parent.isDirectory())
        return exportFailure ("export-directory-failed", "Could not create the export location.");

    std::vector<ArchiveSource> sources;

    switch (collectArchiveSources (packageDirectory, limits, sources))
    {
    case CollectResult::collected:
        break;
    case CollectResult::tooManyEntries:
        return tooLargeToExport (true);
    case CollectResult::entryTooLarge:
        return tooLargeToExport (false);
    case CollectResult::unreadable:
        return exportFailure ("archive-write-failed", "Could not create the portable project archive.");
    }

    juce::ZipFile::Builder builder;

    // addFile only notes the file; its content is read while the archive is written, so the
    // sources must still be in place then.
    for (const auto& source : sources)
        builder.addFile (source.file, deflateLevel, source.entryName);

    // One rename replaces the old archive: readers see the old file or the new one, never none.
    const bool replacing = somethingExistsAt (archiveFile);

    // Collection compared each file with the limit on its own; files that pass singly can still
    // exceed it together, which shows only here.
    switch (writeZipFileChecked (builder, archiveFile, limits.maxArchiveBytes, 0644))
    {
    case ZipWriteResult::written:
        break;
    case ZipWriteResult::passedLimit:
        return tooLargeToExport (false);
    case ZipWriteResult::writeFailed:
        return exportFailure ("archive-write-failed", "Could not create the portable project archive.");
    case ZipWriteResult::renameFailed:
        // Relies on the look taken before writing to tell a failed replacement from a failed first
        // export.
        return replacing ? exportFailure ("archive-replace-failed", "Could not replace the selected export file.")
                         : exportFailure ("archive-promote-failed", "Could not finalize the portable project archive.");
    }

    outcome.archiveFile = archiveFile;
    outcome.packageDirectory = packageDirectory;
    outcome.message = "Project exported.";
    return outcome;
}

ProjectOperationOutcome importProjectArchive (const juce::File& archiveFile, const ArchiveImportLimits& limits)
{
    const auto workFolder = createWorkFolder ("archive-import");

    if (! workFolder)
        return loadFailure ("extract-directory-failed", "Could not create a temporary extraction directory.");

    const auto folder = *workFolder;

    // Ends the import once the work folder exists: every later failure has to remove that folder,
    // or it would be left behind.
    const auto fail = [&folder] (const char* errorCode, const char* message)
    {
        deleteRecursively (folder);
        return loadFailure (errorCode, message);
    };

    // Made up front because extraction skips folder entries and creates only the parents of files,
    // so an empty folder in the archive would not appear.
    if (! createPackageDirectories (folder))
        return fail ("extract-directory-failed", "Could not create a temporary extraction directory.");

    // Asked before opening, so a folder, a missing path or a pipe is turned away without being
    // read.
    if (! isRegularFile (archiveFile))
        return fail ("archive-empty", "Selected archive is empty or unreadable.");

    BoundedZipArchive zip (archiveFile, limits);

    // The entries and the declared total are used only once the status is opened.
    switch (zip.getStatus())
    {
    case BoundedZipArchive::Status::opened:
        break;
    case BoundedZipArchive::Status::tooLarge:
        return fail ("archive-too-large", tooLargeToImportMessage);
    case BoundedZipArchive::Status::unreadable:
        return fail ("archive-empty", "Selected archive is empty or unreadable.");
    }

    std::vector<int> plan;

    if (planExtraction (zip, plan) == PlanResult::unsafePath)
        return fail ("archive-unsafe-path", "Portable project archive contains an unsafe path.");

    // 0 means the free space is unknown; the writes themselves then stop at a full disk.
    if (const auto freeBytes = folder.getBytesFreeOnVolume(); freeBytes > 0 && zip.getTotalDeclaredBytes() > freeBytes)
        return fail ("archive-too-large", "Not enough free disk space to import the portable project archive.");

    // Stops at the first entry that fails; the files already extracted go with the work folder.
    for (const auto index : plan)
    {
        switch (extractEntry (zip, index, folder))
        {
        case ExtractResult::extracted:
            break;
        case ExtractResult::folderFailed:
            return fail ("archive-extract-failed", "Could not create an extraction directory.");
        case ExtractResult::entryFailed:
            return fail ("archive-extract-failed", "Could not extract the portable project archive.");
        }
    }

    // Extracted files prove nothing about the project, so it has to load from the work folder
    // before the library is touched.
    auto outcome = loadProjectPackage (folder, "load");

    if (! outcome.succeeded)
    {
        // Cleans up by hand instead of calling fail, which would replace the loader's own code and
        // message.
        deleteRecursively (folder);
        return outcome;
    }

    const auto library = projectLibraryDirectory();

    if (! createDirectoryWithAncestors (library))
        return fail ("library-unavailable", "Could not create the project library.");

    // Named after the project read from the package, not after the archive file, and made unique
    // so that importing the same archive twice gives two packages.
    const auto destination = uniquePackageDirectory (library, toJuceString (outcome.project.projectName()));

    if (! movePath (folder, destination))
        return fail ("import-promote-failed", "Could not move the imported project into the library.");

    // The package was loaded from the work folder, which has just moved, so the outcome must name
    // its new place.
    outcome.packageDirectory = destination;
    return outcome;
}

} // namespace qo::project
