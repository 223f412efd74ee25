#include "project/ProjectPackage.h"

#include "domain/JsonNesting.h"
#include "project/AtomicFileWriter.h"
#include "project/JsonProjectSerializer.h"
#include "project/JsonTreeBound.h"
#include "project/PackageDirectoryOperations.h"
#include "project/ProjectAssetRoots.h"
#include "project/ProjectAssetStorage.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNaming.h"
#include "project/ProjectValidation.h"
#include "project/StagedPackageWriter.h"
#include "project/Utf8Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace qo::project
{
namespace
{
    namespace fs = std::filesystem;

    bool somethingExistsAt (const juce::File& path)
    {
        struct stat info = {};
        return path.getFullPathName().isNotEmpty() && ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0;
    }

    /**
        The text of the document's bytes as juce::File::loadFileAsString gives it: a byte-order
        mark chooses UTF-8 or UTF-16, and the text ends at the first NUL. Valid UTF-8, the
        form every save writes, is taken as it is, in the string that holds the bytes, instead
        of through a juce::String.
    */
    std::string documentText (std::string bytes)
    {
        const auto* unsignedData = reinterpret_cast<const juce::uint8*> (bytes.data());
        const auto size = bytes.size();

        if (size >= 2 && ! juce::CharPointer_UTF16::isByteOrderMarkBigEndian (unsignedData) &&
            ! juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (unsignedData))
        {
            const std::size_t start = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (unsignedData) ? 3 : 0;

            const auto text = std::string_view (bytes).substr (start);

            if (isAsciiWithoutNul (text))
            {
                bytes.erase (0, start);
                return bytes;
            }

            if (juce::CharPointer_UTF8::isValidString (text.data(), static_cast<int> (text.size())))
            {
                bytes.resize (start + ::strnlen (text.data(), text.size()));
                bytes.erase (0, start);
                return bytes;
            }
        }

        return toStdString (juce::String::createStringFromData (bytes.data(), static_cast<int> (size)));
    }

    /**
        Hands the serialiser's pieces to the file as `writeTextFileAtomically` would store the
        whole text: through juce::String (valid UTF-8 passes unchanged, so only other bytes take
        that way), ending at the first NUL, every line feed not after a carriage return stored
        as CR LF. Refuses a piece that would take the file past the limit.
    */
    class ProjectDocumentBytes
    {
    public:
        ProjectDocumentBytes (const FileBytesWriter& fileWriter, std::int64_t byteLimit)
            : write (fileWriter)
            , limit (static_cast<std::uint64_t> (byteLimit))
        {
        }

        bool take (std::string& piece)
        {
            if (ended)
                return true;

            // The writers escape every byte outside ASCII and every line end inside strings, so
            // a piece is nearly always plain ASCII on one line: it goes to the file as it is.
            if (isAsciiWithoutNul (piece) && std::memchr (piece.data(), '\n', piece.size()) == nullptr)
            {
                if (! piece.empty())
                    previous = piece.back();

                return writeChecked (piece.data(), piece.size());
            }

            auto length = ::strnlen (piece.data(), piece.size());
            ended = length < piece.size();

            if (! juce::CharPointer_UTF8::isValidString (piece.data(), static_cast<int> (length)))
            {
                piece = toStdString (toJuceString (std::string_view (piece.data(), length)));
                length = piece.size();
            }

            converted.clear();

            for (std::size_t index = 0; index < length; ++index)
            {
                if (piece[index] == '\n' && previous != '\r')
                    converted.push_back ('\r');

                converted.push_back (piece[index]);
                previous = piece[index];
            }

            return writeChecked (converted.data(), converted.size());
        }

        bool tooLarge = false;

    private:
        bool writeChecked (const char* data, std::size_t size)
        {
            written += size;

            if (written > limit)
            {
                tooLarge = true;
                return false;
            }

            return write (data, size);
        }

        const FileBytesWriter& write;
        const std::uint64_t limit;
        std::string converted;
        std::uint64_t written = 0;
        char previous = 0;
        bool ended = false;
    };

    enum class DocumentWrite
    {
        /** In one pass: the document holds the one-line layout of the project's state text. */
        written,
        /** Through the state's tree, for a state text the engine does not write. */
        writtenThroughTheTree,
        tooLarge,
        failed,
    };

    /** Writes a whole file with the bytes `produce` hands over: through a temporary file beside
        it, or as a new file of a staging folder. */
    using FileWrite =
        std::function<bool (const juce::File& target, const std::function<bool (const FileBytesWriter&)>& produce)>;

    DocumentWrite writeDocument (const juce::File& packageDirectory, const domain::Project& project,
                                 std::int64_t byteLimit, const FileWrite& writeFile)
    {
        const auto target = packageDirectory.getChildFile ("project.json");
        bool tooLarge = false;
        bool notPlain = false;

        try
        {
            // One pass: the sequencer state is laid out on one line as it streams into the file.
            auto written = writeFile (target,
                                      [&project, &tooLarge, &notPlain, byteLimit] (const FileBytesWriter& write)
                                      {
                                          ProjectDocumentBytes bytes (write, byteLimit);
                                          const auto result = streamProjectJson (project, [&bytes] (std::string& piece)
                                                                                 { return bytes.take (piece); });
                                          tooLarge = bytes.tooLarge;
                                          notPlain = result == JsonTextWrite::notPlain;
                                          return result == JsonTextWrite::written;
                                      });

            if (written)
                return DocumentWrite::written;

            // A state the engine did not write (made by hand, or by an importer) is laid out
            // through its tree instead, into a file started again.
            if (notPlain && writeFile (target,
                                       [&project, &tooLarge, byteLimit] (const FileBytesWriter& write)
                                       {
                                           ProjectDocumentBytes bytes (write, byteLimit);
                                           const auto done = writeProjectJson (project, [&bytes] (std::string& piece)
                                                                               { return bytes.take (piece); });
                                           tooLarge = bytes.tooLarge;
                                           return done;
                                       }))
                return DocumentWrite::writtenThroughTheTree;
        }
        catch (const std::exception&)
        {
        }

        return tooLarge ? DocumentWrite::tooLarge : DocumentWrite::failed;
    }

    /** How much one read asks of the file. */
    constexpr std::size_t readChunkBytes = 64 * 1024 * 1024;

    /** The bytes of "project.json", or a failure sentence. Only a regular file inside the
        package is read: a link out of it or a device would make the load read elsewhere. */
    std::optional<std::string> readProjectDocument (const juce::File& packageDirectory, std::string& failure)
    {
        const auto file = packageDirectory.getChildFile ("project.json");
        std::error_code error;

        if (! isWithinDirectory (file, packageDirectory) ||
            ! fs::is_regular_file (fs::status (fs::path (file.getFullPathName().toStdString()), error)))
        {
            failure = "Project document must be a file inside the project package.";
            return std::nullopt;
        }

        if (file.getSize() > maxProjectDocumentBytes)
        {
            failure = "Project document is too large.";
            return std::nullopt;
        }

        juce::FileInputStream input (file);

        if (input.failedToOpen())
        {
            failure = "Could not read the project document.";
            return std::nullopt;
        }

        // Read into one string of the size the file has, so the text is neither grown nor copied
        // on its way; a file growing meanwhile is read on, to one byte past the limit.
        std::string bytes (
            static_cast<std::size_t> (std::clamp<juce::int64> (file.getSize(), 0, maxProjectDocumentBytes)), '\0');
        std::size_t filled = 0;

        while (filled < bytes.size())
        {
            const auto read =
                input.read (bytes.data() + filled, static_cast<int> (std::min (bytes.size() - filled, readChunkBytes)));

            if (read <= 0)
                break;

            filled += static_cast<std::size_t> (read);
        }

        bytes.resize (filled);
        char more[4096];

        for (int read = 0; (read = input.read (more, static_cast<int> (sizeof (more)))) > 0;)
        {
            bytes.append (more, static_cast<std::size_t> (read));

            if (bytes.size() > static_cast<std::size_t> (maxProjectDocumentBytes))
            {
                failure = "Project document is too large.";
                return std::nullopt;
            }
        }

        return documentText (std::move (bytes));
    }

    std::optional<juce::File> newestBackupOf (const juce::File& packageDirectory)
    {
        const auto prefix = backupNamePrefix (packageDirectory);
        const auto parent = packageDirectory.getParentDirectory();
        std::optional<juce::File> newest;
        std::uint64_t newestTime = 0;
        std::error_code error;

        for (fs::directory_iterator entries (fs::path (parent.getFullPathName().toStdString()), error), end;
             ! error && entries != end; entries.increment (error))
        {
            const auto name = juce::String::fromUTF8 (entries->path().filename().c_str());

            if (! name.startsWith (prefix) || ! fs::is_directory (entries->symlink_status (error)))
                continue;

            const auto stamp = name.substring (prefix.length());

            if (stamp.isEmpty() || stamp.length() > 16 || ! stamp.containsOnly ("0123456789abcdef"))
                continue;

            const auto time = (std::uint64_t)stamp.getHexValue64();

            if (! newest.has_value() || time >= newestTime)
            {
                newest = parent.getChildFile (name);
                newestTime = time;
            }
        }

        return newest;
    }

    ProjectOperationOutcome saveFailure (const char* errorCode, const char* message)
    {
        return ProjectOperationOutcome::failure ("save", errorCode, message);
    }

    bool createStagingFolder (const juce::File& staging, StagedPackageWriter& writer)
    {
        if (somethingExistsAt (staging) && ! deleteRecursively (staging))
            return false;

        // Private to the user until it becomes the package.
        if (::mkdir (staging.getFullPathName().toRawUTF8(), 0700) != 0)
            return false;

        for (const auto* child : {"", "assets", "previews", "renders"})
            if (! writer.createFolder (staging.getChildFile (child)))
                return false;

        return true;
    }

    bool carryOverPreviousContent (const juce::File& previousPackage, StagedPackageWriter& staging)
    {
        if (previousPackage.getFullPathName().isEmpty() || ! previousPackage.isDirectory())
            return true;

        for (const auto* child : {"assets", "previews", "renders"})
        {
            const auto source = previousPackage.getChildFile (child);

            if (isRealDirectory (source) && ! staging.carryFolder (source, staging.folder().getChildFile (child)))
                return false;
        }

        return true;
    }

    /** A rename to a name where nothing is: rename() would replace an empty folder there. */
    bool renameToFreeName (const PackageFileSystem& fileSystem, const juce::File& from, const juce::File& to)
    {
        return ! somethingExistsAt (to) &&
               fileSystem.rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    }

    /**
        Loads and validates the package. `writtenState`, for the check of a save, is the sequencer
        state text the save wrote: the document's state is then only checked to read back as
        JSON, and the project takes that text instead of one laid out again from the file.
    */
    ProjectOperationOutcome readPackage (const juce::File& packageDirectory, const std::string& operationName,
                                         const std::shared_ptr<const std::string>* writtenState)
    {
        if (packageDirectory.getFullPathName().isNotEmpty() && ! somethingExistsAt (packageDirectory))
            restoreInterruptedSave (packageDirectory);

        if (packageDirectory.getFullPathName().isEmpty() || ! packageDirectory.isDirectory())
            return ProjectOperationOutcome::failure (operationName, "not-package-directory",
                                                     "Project package is not a directory.");

        if (! packageDirectory.getChildFile ("manifest.json").existsAsFile())
            return ProjectOperationOutcome::failure (operationName, "missing-manifest",
                                                     "Project package is missing manifest.json.");

        if (! packageDirectory.getChildFile ("project.json").existsAsFile())
            return ProjectOperationOutcome::failure (operationName, "missing-project-json",
                                                     "Project package is missing project.json.");

        if (! packageDirectory.getChildFile ("assets").isDirectory())
            return ProjectOperationOutcome::failure (operationName, "missing-assets",
                                                     "Project package is missing its assets directory.");

        std::string readFailure;
        auto text = readProjectDocument (packageDirectory, readFailure);

        if (! text.has_value())
            return ProjectOperationOutcome::failure (operationName, "project-read-failed", readFailure);

        // JUCE's JSON reader recurses per level: a document nested deeper than any real project
        // is refused before it can exhaust the stack.
        if (! domain::jsonNestsWithinLimit (*text))
            return ProjectOperationOutcome::failure (operationName, "project-read-failed", invalidProjectJsonMessage);

        // Nor may a document of nothing but tiny values make the reader's tree many times its size.
        if (! jsonTreeIsBounded (*text))
            return ProjectOperationOutcome::failure (operationName, "project-read-failed",
                                                     "Project document is too large.");

        ProjectOperationOutcome outcome;

        try
        {
            std::vector<ProjectValidationProblem> findings;

            // The sequencer state, most of a song's document, is checked straight from the text
            // and kept as stored; only the rest is read into a tree. Other forms take the whole-tree way.
            if (auto plain = readPlainProjectDocument (*text, writtenState != nullptr ? SequencerStateText::checkedOnly
                                                                                      : SequencerStateText::asStored))
            {
                if (writtenState != nullptr && plain->hasSequencerState)
                    plain->project.setSequencerStateJson (*writtenState);

                findings =
                    validateProjectWithSongAudioAssets (plain->project, packageDirectory, plain->songAudioAssets);
                outcome.project = std::move (plain->project);
            }
            else
            {
                auto read = qo::project::readProjectDocument (*text);
                findings = validateProject (read.project, packageDirectory, read.sequencerState);
                outcome.project = std::move (read.project);
            }

            outcome.succeeded = true;

            for (const auto& finding : findings)
            {
                if (finding.isWarning)
                {
                    outcome.problems.push_back (finding.text);
                }
                else
                {
                    outcome.succeeded = false;
                    outcome.message = finding.text;
                }
            }
        }
        catch (const std::exception& exception)
        {
            return ProjectOperationOutcome::failure (operationName, "project-read-failed", exception.what());
        }
        catch (...)
        {
            return ProjectOperationOutcome::failure (operationName, "project-read-failed",
                                                     "Could not read the project document.");
        }

        outcome.operation = operationName;
        outcome.packageDirectory = packageDirectory;

        if (outcome.message.empty())
            outcome.message = outcome.succeeded ? "Project package is valid." : "Project package is invalid.";

        return outcome;
    }
} // namespace

juce::String packageManifestText (const juce::String& sourceFormat)
{
    juce::String text;
    text << "{\n"
         << "  \"kind\": \"qostudio-package\",\n"
         << "  \"formatMajor\": 0,\n";

    if (sourceFormat.isEmpty())
        text << "  \"formatMinor\": 8\n";
    else
        text << "  \"formatMinor\": 8,\n"
             << "  \"sourceFormat\": " << juce::JSON::toString (sourceFormat) << "\n";

    text << "}\n";
    return text;
}

bool writePackageManifest (const juce::File& packageDirectory, const juce::String& sourceFormat)
{
    return writeTextFileAtomically (packageDirectory.getChildFile ("manifest.json"),
                                    packageManifestText (sourceFormat));
}

bool writeProjectDocument (const juce::File& packageDirectory, const domain::Project& project)
{
    const auto written = writeDocument (packageDirectory, project, maxProjectDocumentBytes, writeFileAtomicallyFrom);
    return written == DocumentWrite::written || written == DocumentWrite::writtenThroughTheTree;
}

ProjectOperationOutcome saveProjectPackage (const domain::Project& project, const juce::File& targetDirectory,
                                            const juce::File& workingDirectory, const juce::File& previousPackage)
{
    return saveProjectPackage (project, targetDirectory, workingDirectory, previousPackage, maxProjectDocumentBytes);
}

ProjectOperationOutcome saveProjectPackage (const domain::Project& project, const juce::File& targetDirectory,
                                            const juce::File& workingDirectory, const juce::File& previousPackage,
                                            std::int64_t documentByteLimit)
{
    PackageSaveOptions options;
    options.documentByteLimit = documentByteLimit;
    return saveProjectPackage (project, targetDirectory, workingDirectory, previousPackage, options);
}

ProjectOperationOutcome saveProjectPackage (const domain::Project& project, const juce::File& targetDirectory,
                                            const juce::File& workingDirectory, const juce::File& previousPackage,
                                            const PackageSaveOptions& options)
{
    const auto stepDone = [&options] (PackageSaveStep step)
    {
        if (options.stepDone)
            options.stepDone (step);
    };

    if (targetDirectory.getFullPathName().isEmpty())
        return saveFailure ("library-unavailable", "Could not create the project library.");

    // An earlier save of the previous package that was cut off between its renames left it under
    // its backup name: put it back first, so its content is carried over. A backup of a package
    // that merely shares the target's name belongs to another project and is left alone.
    if (previousPackage.getFullPathName().isNotEmpty())
        restoreInterruptedSave (previousPackage);

    const auto parent = targetDirectory.getParentDirectory();

    if (! createDirectoryWithAncestors (parent))
        return saveFailure ("library-unavailable", "Could not create the project library.");

    const auto staging = uniqueWorkDirectory (parent, targetDirectory.getFileNameWithoutExtension() + ".saving");
    StagedPackageWriter writer (staging, options.fileSystem);

    if (! createStagingFolder (staging, writer))
    {
        deleteRecursively (staging);
        return saveFailure ("package-create-failed", "Could not create a temporary project package.");
    }

    stepDone (PackageSaveStep::stagingCreated);

    const auto failAndClean = [&staging] (const char* errorCode, const char* message)
    {
        deleteRecursively (staging);
        return saveFailure (errorCode, message);
    };

    if (! carryOverPreviousContent (previousPackage, writer))
        return failAndClean ("asset-copy-failed", "Could not preserve existing project assets.");

    stepDone (PackageSaveStep::previousContentCarried);

    if (! copyPackageAssets (ProjectAssetRoots (workingDirectory, {}), writer))
        return failAndClean ("asset-copy-failed", "Could not copy staged project assets.");

    stepDone (PackageSaveStep::workingAssetsGathered);

    const auto manifest = withCrLfLineEnds (packageManifestText());

    if (! writer.writeNewFile (staging.getChildFile ("manifest.json"), [&manifest] (const FileBytesWriter& write)
                               { return write (manifest.toRawUTF8(), manifest.getNumBytesAsUTF8()); }))
        return failAndClean ("manifest-write-failed", "Could not write the project manifest.");

    stepDone (PackageSaveStep::manifestWritten);

    const FileWrite writeNewFile = [&writer] (const juce::File& target, const auto& produce)
    { return writer.writeNewFile (target, produce); };

    const auto documentWrite = writeDocument (staging, project, options.documentByteLimit, writeNewFile);

    switch (documentWrite)
    {
    case DocumentWrite::written:
    case DocumentWrite::writtenThroughTheTree:
        break;
    case DocumentWrite::tooLarge:
        return failAndClean ("project-too-large", projectTooLargeMessage);
    case DocumentWrite::failed:
        return failAndClean ("project-write-failed", "Could not write project state.");
    }

    stepDone (PackageSaveStep::documentWritten);

    // The check proves the package loads, reading the document once: a state streamed in one
    // pass is checked to read back, not laid out again, and the outcome keeps the text streamed.
    auto outcome = readPackage (
        staging, "save", documentWrite == DocumentWrite::written ? &project.sharedSequencerStateJson() : nullptr);

    if (! outcome.succeeded)
    {
        deleteRecursively (staging);
        return outcome;
    }

    stepDone (PackageSaveStep::stagingChecked);

    // Everything below the staging folder reaches the disk before it takes the package's name.
    if (! writer.flushFolders())
        return failAndClean ("project-write-failed", "Could not write project state.");

    stepDone (PackageSaveStep::stagingFlushed);

    const auto backup = backupDirectoryFor (targetDirectory);
    const bool targetExisted = somethingExistsAt (targetDirectory);

    if (targetExisted)
    {
        if (! renameToFreeName (options.fileSystem, targetDirectory, backup))
            return failAndClean ("package-promote-failed", "Could not promote the saved project package.");

        stepDone (PackageSaveStep::targetMovedAside);
    }

    if (! renameToFreeName (options.fileSystem, staging, targetDirectory))
    {
        if (targetExisted && renameToFreeName (options.fileSystem, backup, targetDirectory))
            writer.flushFolder (parent);

        return failAndClean ("package-promote-failed", "Could not promote the saved project package.");
    }

    stepDone (PackageSaveStep::stagingPromoted);

    // Both renames reach the disk together. Should this flush fail, a crash could still bring
    // back the old package (under its name or its backup's, which a load restores): whole
    // either way, so the save stands, but the backup stays until the renames are on disk, or
    // a crash could bring back the old package's folder with its files already removed.
    const auto renamesFlushed = writer.flushFolder (parent);

    if (targetExisted && renamesFlushed)
    {
        deleteRecursively (backup);
        stepDone (PackageSaveStep::backupRemoved);
    }

    outcome.packageDirectory = targetDirectory;
    return outcome;
}

ProjectOperationOutcome loadProjectPackage (const juce::File& packageDirectory, const std::string& operationName)
{
    return readPackage (packageDirectory, operationName, nullptr);
}

ProjectOperationOutcome openProjectPackage (const juce::File& packageDirectory)
{
    return loadProjectPackage (packageDirectory, "load");
}

bool restoreInterruptedSave (const juce::File& packageDirectory)
{
    if (packageDirectory.getFullPathName().isEmpty() || somethingExistsAt (packageDirectory))
        return false;

    const auto backup = newestBackupOf (packageDirectory);
    return backup.has_value() && movePath (*backup, packageDirectory);
}

int restoreInterruptedSaves (const juce::File& folder)
{
    juce::StringArray packageNames;
    std::error_code error;

    for (fs::directory_iterator entries (fs::path (folder.getFullPathName().toStdString()), error), end;
         ! error && entries != end; entries.increment (error))
    {
        const auto name = juce::String::fromUTF8 (entries->path().filename().c_str());
        const auto marker = name.lastIndexOf (".backup-");

        if (marker > 0)
            packageNames.addIfNotAlreadyThere (name.substring (0, marker));
    }

    int restored = 0;

    for (const auto& name : packageNames)
        if (restoreInterruptedSave (folder.getChildFile (name)))
            ++restored;

    return restored;
}

} // namespace qo::project
