#include "project/PortableArchive.h"

#include "project/AtomicFileWriter.h"
#include "project/CheckedZipWriter.h"
#include "project/PackageDirectoryOperations.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNaming.h"
#include "project/ProjectPackage.h"
#include "project/Utf8Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qo::project
{
namespace
{
    namespace fs = std::filesystem;

    constexpr int deflateLevel = 9;
    constexpr std::uint32_t endOfCentralDirectorySignature = 0x06054b50;
    constexpr std::uint32_t centralDirectoryHeaderSignature = 0x02014b50;
    constexpr int endOfCentralDirectorySize = 22;
    /** How far from the end juce::ZipFile looks for the end record. */
    constexpr std::int64_t endRecordSearchWindow = 1048576;

    const char* const tooLargeToImportMessage = "Portable project archive is too large to import.";

    fs::path toPath (const juce::File& file)
    {
        return fs::path (file.getFullPathName().toStdString());
    }

    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return file.getFullPathName().isNotEmpty() && fs::is_regular_file (fs::status (toPath (file), error));
    }

    bool somethingExistsAt (const juce::File& path)
    {
        struct stat info = {};
        return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0;
    }

    //==============================================================================
    struct ArchiveSource
    {
        juce::File file;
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
        const auto path = toPath (file);

        if (! fs::is_symlink (fs::symlink_status (path, error)))
            return file;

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
        std::vector<ArchiveSource> found;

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

        if ((std::int64_t)found.size() > limits.maxEntries)
            return CollectResult::tooManyEntries;

        for (auto& source : found)
        {
            if (! isRegularFile (source.file))
                return CollectResult::unreadable;

            const auto content = contentFileOf (source.file);

            if (! content.has_value())
                return CollectResult::unreadable;

            // Each entry's sizes live in 32-bit fields, so a file beyond the limit can never fit.
            if (content->getSize() > limits.maxArchiveBytes)
                return CollectResult::entryTooLarge;

            source.file = *content;
        }

        sources = std::move (found);
        return CollectResult::collected;
    }

    ProjectOperationOutcome exportFailure (const char* errorCode, const char* message)
    {
        return ProjectOperationOutcome::failure ("export", errorCode, message);
    }

    ProjectOperationOutcome tooLargeToExport (bool tooManyEntries)
    {
        return exportFailure ("archive-too-large",
                              tooManyEntries
                                  ? "The project has too many files for a portable project archive (at most 65,535)."
                                  : "The project is too large for a portable project archive (at most 4 GiB).");
    }

    //==============================================================================
    std::uint32_t readLittleEndian32 (const unsigned char* bytes)
    {
        return (std::uint32_t)bytes[0] | ((std::uint32_t)bytes[1] << 8) | ((std::uint32_t)bytes[2] << 16) |
               ((std::uint32_t)bytes[3] << 24);
    }

    std::uint16_t readLittleEndian16 (const unsigned char* bytes)
    {
        return (std::uint16_t) (bytes[0] | (bytes[1] << 8));
    }

    bool readAt (juce::FileInputStream& input, std::int64_t position, void* destination, int size)
    {
        return position >= 0 && input.setPosition (position) && input.read (destination, size) == size;
    }

    enum class DirectoryCheck
    {
        readable,
        unreadable,
        tooLarge
    };

    /**
        Decides, before juce::ZipFile sees the archive, what its reader would load into memory.
        That reader finds the end record the way mimicked here (backwards from the end in steps
        of 22 bytes, within the last MiB) and then reads everything from the central directory
        offset it names up to the end of the file in one piece; a file without an end record
        would be read whole. Both are refused here, as is a directory beyond the limits, so the
        reader only ever loads a bounded directory.
    */
    DirectoryCheck checkCentralDirectory (const juce::File& archive, const ArchiveImportLimits& limits)
    {
        juce::FileInputStream input (archive);

        if (input.failedToOpen())
            return DirectoryCheck::unreadable;

        const auto length = input.getTotalLength();
        const auto lowest = std::max<std::int64_t> (0, length - endRecordSearchWindow);
        auto position = length;
        unsigned char window[endOfCentralDirectorySize + 4] = {};

        while (position > lowest)
        {
            position = std::max<std::int64_t> (0, position - endOfCentralDirectorySize);
            std::memcpy (window + endOfCentralDirectorySize, window, 4);

            if (! readAt (input, position, window, endOfCentralDirectorySize))
                return DirectoryCheck::unreadable;

            for (int i = 0; i < endOfCentralDirectorySize; ++i)
            {
                if (readLittleEndian32 (window + i) != endOfCentralDirectorySignature)
                    continue;

                unsigned char record[endOfCentralDirectorySize] = {};

                if (! readAt (input, position + i, record, endOfCentralDirectorySize))
                    return DirectoryCheck::unreadable;

                const auto declaredEntries = readLittleEndian16 (record + 10);
                auto offset = (std::int64_t)readLittleEndian32 (record + 16);

                if (offset >= 4)
                {
                    unsigned char signature[4] = {};
                    const bool atOffset = readAt (input, offset, signature, 4) &&
                                          readLittleEndian32 (signature) == centralDirectoryHeaderSignature;

                    if (! atOffset && readAt (input, offset - 4, signature, 4) &&
                        readLittleEndian32 (signature) == centralDirectoryHeaderSignature)
                        offset -= 4;
                }

                if (declaredEntries == 0 || offset >= length)
                    return DirectoryCheck::unreadable;

                if (declaredEntries > limits.maxEntries || length - offset > limits.maxCentralDirectoryBytes)
                    return DirectoryCheck::tooLarge;

                return DirectoryCheck::readable;
            }
        }

        return DirectoryCheck::unreadable;
    }

    //==============================================================================
    struct PlannedEntry
    {
        int index = 0;
        juce::String name;
        std::int64_t declaredBytes = 0;
    };

    enum class PlanResult
    {
        planned,
        unsafePath,
        tooLarge
    };

    /** Every name and size is judged before the first byte is written. */
    PlanResult planExtraction (const juce::ZipFile& zip, const ArchiveImportLimits& limits,
                               std::vector<PlannedEntry>& plan)
    {
        std::int64_t totalBytes = 0;

        for (int index = 0; index < zip.getNumEntries(); ++index)
        {
            const auto* entry = zip.getEntry (index);

            if (entry == nullptr)
                continue;

            const auto name = entry->filename.replaceCharacter ('\\', '/');

            if (! isAllowedPackageArchiveEntry (name))
                return PlanResult::unsafePath;

            if (name.endsWithChar ('/'))
                continue;

            const auto declared = std::max<std::int64_t> (0, entry->uncompressedSize);
            totalBytes += declared;

            if (declared > limits.maxEntryBytes || totalBytes > limits.maxTotalBytes)
                return PlanResult::tooLarge;

            plan.push_back ({index, name, declared});
        }

        return PlanResult::planned;
    }

    enum class ExtractResult
    {
        extracted,
        folderFailed,
        entryFailed
    };

    /** Streams one entry into its file, refusing an entry that yields more or fewer bytes
        than it declared (a forged size, a damaged or truncated entry). */
    ExtractResult extractEntry (juce::ZipFile& zip, const PlannedEntry& entry, const juce::File& folder)
    {
        const auto target = folder.getChildFile (entry.name);
        const auto parent = target.getParentDirectory();

        if (! parent.createDirectory().wasOk() || ! isRealDirectory (parent) || ! isWithinDirectory (target, folder))
            return ExtractResult::folderFailed;

        std::unique_ptr<juce::InputStream> input (zip.createStreamForEntry (entry.index));

        if (input == nullptr)
            return ExtractResult::entryFailed;

        // An archive may name a file twice; the later entry wins, as in a plain unzip.
        const auto fd =
            ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (fd < 0)
            return ExtractResult::entryFailed;

        std::vector<char> buffer (1 << 16);
        std::int64_t written = 0;
        bool ok = true;

        for (;;)
        {
            const auto got = input->read (buffer.data(), (int)buffer.size());

            if (got <= 0)
                break;

            written += got;

            if (written > entry.declaredBytes || ! writeAllBytes (fd, buffer.data(), (std::size_t)got))
            {
                ok = false;
                break;
            }
        }

        ok = syncAndCloseDescriptor (fd) && ok && written == entry.declaredBytes;
        return ok ? ExtractResult::extracted : ExtractResult::entryFailed;
    }

    ProjectOperationOutcome loadFailure (const char* errorCode, const char* message)
    {
        return ProjectOperationOutcome::failure ("load", errorCode, message);
    }
} // namespace

bool isAllowedPackageArchiveEntry (const juce::String& entryName)
{
    if (entryName.isEmpty() || entryName.startsWithChar ('/') || entryName.startsWithChar ('\\'))
        return false;

    if (entryName.contains ("..") || entryName.containsChar ('\\'))
        return false;

    return entryName == "manifest.json" || entryName == "project.json" || entryName.startsWith ("assets/") ||
           entryName.startsWith ("previews/") || entryName.startsWith ("renders/");
}

ProjectOperationOutcome exportProjectArchive (const juce::File& packageDirectory, const juce::File& archiveFile,
                                              const ArchiveExportLimits& limits)
{
    auto outcome = loadProjectPackage (packageDirectory, "export");

    if (! outcome.succeeded)
        return outcome;

    const auto parent = archiveFile.getParentDirectory();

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

    for (const auto& source : sources)
        builder.addFile (source.file, deflateLevel, source.entryName);

    // One rename replaces the old archive: readers see the old file or the new one, never none.
    const bool replacing = somethingExistsAt (archiveFile);

    switch (writeZipFileChecked (builder, archiveFile, limits.maxArchiveBytes, 0644))
    {
    case ZipWriteResult::written:
        break;
    case ZipWriteResult::passedLimit:
        return tooLargeToExport (false);
    case ZipWriteResult::writeFailed:
        return exportFailure ("archive-write-failed", "Could not create the portable project archive.");
    case ZipWriteResult::renameFailed:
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

    const auto fail = [&folder] (const char* errorCode, const char* message)
    {
        deleteRecursively (folder);
        return loadFailure (errorCode, message);
    };

    if (! createPackageDirectories (folder))
        return fail ("extract-directory-failed", "Could not create a temporary extraction directory.");

    if (! isRegularFile (archiveFile))
        return fail ("archive-empty", "Selected archive is empty or unreadable.");

    switch (checkCentralDirectory (archiveFile, limits))
    {
    case DirectoryCheck::readable:
        break;
    case DirectoryCheck::tooLarge:
        return fail ("archive-too-large", tooLargeToImportMessage);
    case DirectoryCheck::unreadable:
        return fail ("archive-empty", "Selected archive is empty or unreadable.");
    }

    std::vector<PlannedEntry> plan;

    {
        juce::ZipFile zip (archiveFile);

        if (zip.getNumEntries() == 0)
            return fail ("archive-empty", "Selected archive is empty or unreadable.");

        if (zip.getNumEntries() > limits.maxEntries)
            return fail ("archive-too-large", tooLargeToImportMessage);

        switch (planExtraction (zip, limits, plan))
        {
        case PlanResult::planned:
            break;
        case PlanResult::unsafePath:
            return fail ("archive-unsafe-path", "Portable project archive contains an unsafe path.");
        case PlanResult::tooLarge:
            return fail ("archive-too-large", tooLargeToImportMessage);
        }

        std::int64_t plannedBytes = 0;

        for (const auto& entry : plan)
            plannedBytes += entry.declaredBytes;

        // 0 means the free space is unknown; the writes themselves then stop at a full disk.
        if (const auto freeBytes = folder.getBytesFreeOnVolume(); freeBytes > 0 && plannedBytes > freeBytes)
            return fail ("archive-too-large", "Not enough free disk space to import the portable project archive.");

        for (const auto& entry : plan)
        {
            switch (extractEntry (zip, entry, folder))
            {
            case ExtractResult::extracted:
                break;
            case ExtractResult::folderFailed:
                return fail ("archive-extract-failed", "Could not create an extraction directory.");
            case ExtractResult::entryFailed:
                return fail ("archive-extract-failed", "Could not extract the portable project archive.");
            }
        }
    }

    auto outcome = loadProjectPackage (folder, "load");

    if (! outcome.succeeded)
    {
        deleteRecursively (folder);
        return outcome;
    }

    const auto library = projectLibraryDirectory();

    if (! library.createDirectory().wasOk() || ! library.isDirectory())
        return fail ("library-unavailable", "Could not create the project library.");

    const auto destination = uniquePackageDirectory (library, toJuceString (outcome.project.projectName()));

    if (! movePath (folder, destination))
        return fail ("import-promote-failed", "Could not move the imported project into the library.");

    outcome.packageDirectory = destination;
    return outcome;
}

} // namespace qo::project
