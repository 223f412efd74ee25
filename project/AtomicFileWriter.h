#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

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
    target each leave one complete file, the later rename winning.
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

/** Writes `text` as UTF-8 without a byte-order mark, every line feed not already preceded by a
    carriage return stored as CR LF (the layout of the package's text files). */
bool writeTextFileAtomically (const juce::File& target, const juce::String& text);

/** `text` with every "\n" that does not follow a "\r" turned into "\r\n"; other bytes as given. */
juce::String withCrLfLineEnds (const juce::String& text);

/** Copies the content of `source` (links in its own path followed) over `target` as above. */
bool copyFileAtomically (const juce::File& source, const juce::File& target);

/** Flushes the folder's entries (created, renamed or removed names) to disk. */
bool syncDirectory (const juce::File& folder);

} // namespace qo::project
