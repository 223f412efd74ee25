#pragma once

#include "project/AtomicFileWriter.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/*
    Fills the private staging folder of a save. The folder is nobody's
    package until the save renames it into place, so nothing in it needs the
    replace-by-rename of AtomicFileWriter: each new file is written once under
    its own name and flushed once, each file carried over from the previous
    package (or the session's working folder) becomes a hard link to it, and
    each folder is flushed once, after everything in it, before the save
    promotes the staging folder.

    A link is used where the file system makes one; across file systems, or on
    a file system without links, the file is copied (and flushed once)
    instead. Links are safe because the files of a package are never written
    in place: an asset is a new file under a new name (ProjectAssetStorage),
    the manifest and the document are new files in every staging folder, and
    whatever replaces a package file replaces its name, not its bytes. A linked
    file therefore holds the same bytes in every package that shares it; code
    that opened one for writing would change them all. A linked file is not
    flushed again: every file reaches a package or the working folder through
    a writer that flushed it (AtomicFileWriter, this writer).

    A file that fails half-way is removed; what was carried before stays for
    the caller to delete with the staging folder. One writer per save, on the
    saving thread.
*/
namespace qo::project
{

/** The calls of a save that make or move names on disk and flush them, replaceable so a test
    can make one fail (a link across file systems, a rename refused) or count them. Each follows
    the POSIX call's contract: 0, or -1 with errno set. */
struct PackageFileSystem
{
    std::function<int (const char* existing, const char* newName)> link;
    std::function<int (const char* from, const char* to)> rename;
    /** Flushes an open file or folder to disk. */
    std::function<int (int descriptor)> flush;

    /** ::link, ::rename and ::fsync. */
    static PackageFileSystem system();
};

/** What a staging folder received and how. */
struct StagedPackageCounts
{
    int linkedFiles = 0;
    int copiedFiles = 0;
    int writtenFiles = 0;
};

class StagedPackageWriter
{
public:
    StagedPackageWriter (juce::File stagingFolder, PackageFileSystem fileSystem);

    const juce::File& folder() const noexcept { return staging; }

    /**
        Carries everything below `source` into `destination` (a folder in the staging folder,
        created when missing): sub-folders by recursion, regular files by `carryFile`; links and
        special files are skipped, so a package can never carry a file from outside itself.
        False when the source is not a real folder or anything failed.
    */
    bool carryFolder (const juce::File& source, const juce::File& destination);

    /** Links the regular file `source` at `destination`, where nothing may exist yet, or copies
        it (flushed) when no link can be made there. False for a link or anything but a regular
        file, and when the link or the copy failed. */
    bool carryFile (const juce::File& source, const juce::File& destination);

    /** Writes a new file at `target`, where nothing may exist yet, with the bytes `produce` hands
        to its writer, and flushes it. False, with nothing left at `target`, when `produce`
        answered false or a write failed. */
    bool writeNewFile (const juce::File& target, const std::function<bool (const FileBytesWriter&)>& produce);

    /** Creates `folder` (and missing parents below the staging folder) to be flushed later. */
    bool createFolder (const juce::File& folder);

    /** Flushes every folder that received an entry, each once, deepest first. */
    bool flushFolders();

    /** Flushes one folder's entries (the library's, after the save's renames). */
    bool flushFolder (const juce::File& folder) const;

    const StagedPackageCounts& counts() const noexcept { return carried; }

private:
    bool copyFile (int sourceDescriptor, const juce::File& destination);
    bool flushDescriptor (int fd) const;
    bool writeFile (const juce::File& target, const std::function<bool (const FileBytesWriter&)>& produce);
    void noteFolder (const juce::File& folder);

    juce::File staging;
    PackageFileSystem fileSystem;
    std::vector<juce::File> foldersToFlush;
    StagedPackageCounts carried;
};

} // namespace qo::project
