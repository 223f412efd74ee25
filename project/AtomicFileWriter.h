#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

#include <sys/types.h>

/*
    The one way a file of a project package reaches the disk.

    A file is written to a hidden temporary file in the target's own folder,
    every write is checked, the data is flushed and synced, the temporary file
    is renamed over the target and the folder is synced. A reader therefore
    sees either the complete old file or the complete new one, also after a
    full disk, a file size limit or a crash; a failure removes the temporary
    file and leaves the old target as it was.

    juce::File::replaceWithText and copyFileTo are not used for package files:
    they neither report every write error nor sync to disk.

    Any thread; the functions keep no state. Two writers racing for the same
    target each leave one complete file, the later rename winning. The zip
    writer (CheckedZipWriter) and the support bundle go through the same steps.
*/
namespace qo::project
{

/** Writes `size` bytes over `target`. False when any step failed; the target is then unchanged. */
bool writeFileAtomically (const juce::File& target, const void* data, std::size_t size);

/** Hands one piece of a file's bytes to the file; false when the write failed. */
using FileBytesWriter = std::function<bool (const char* data, std::size_t size)>;

/**
    Writes over `target` the bytes that `produce` hands, piece by piece, to the writer it is
    given, so a large file never has to be held in memory whole. False when `produce` answers
    false or any step failed; the target is then unchanged.
*/
bool writeFileAtomicallyFrom (const juce::File& target, const std::function<bool (const FileBytesWriter&)>& produce);

/** How a replacement through a temporary file ended. */
enum class FileReplaceResult
{
    replaced,
    /** The temporary file could not be created, written or synced, or `produce` answered false. */
    writeFailed,
    /** The finished temporary file could not be renamed over the target. */
    renameFailed,
    /** The target was replaced, but the folder holding it could not be synced to disk. */
    replacedFolderNotSynced,
};

/**
    The steps of writeFileAtomicallyFrom, with the temporary file (and so the target) made
    with `fileMode` (before the umask; 0600 for a file only its owner may read) and each
    outcome told apart. A folder at `target` is not refused up front: its rename fails.
    The temporary file never outlives a failure.
*/
FileReplaceResult replaceFileAtomicallyFrom (const juce::File& target, mode_t fileMode,
                                             const std::function<bool (const FileBytesWriter&)>& produce);

/** Writes `text` as UTF-8 without a byte-order mark, every line feed not already preceded by a
    carriage return stored as CR LF (the layout of the package's text files). */
bool writeTextFileAtomically (const juce::File& target, const juce::String& text);

/** `text` with every "\n" that does not follow a "\r" turned into "\r\n"; other bytes as given. */
juce::String withCrLfLineEnds (const juce::String& text);

/** Copies the content of `source` (links in its own path followed) over `target` as above. */
bool copyFileAtomically (const juce::File& source, const juce::File& target);

/** Flushes the folder's entries (created, renamed or removed names) to disk. */
bool syncDirectory (const juce::File& folder);

/** Writes every byte or fails: retries interrupted writes; false on any error. The archive
    import's extraction writes its files with it too. */
bool writeAllBytes (int fd, const char* data, std::size_t size);

/** fsync, then close; true only when both succeeded (close can report a deferred write error). */
bool syncAndCloseDescriptor (int fd);

} // namespace qo::project
