#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/**
    File helpers of the diagnostics service: the order of its file lists, the
    time stamps in its file names, and writing files that may hold private
    data (paths, project names) so that only the user can read them.

    Any thread; each call touches only the files it is given.
*/

/** True when a comes before b: later modification time first, then the
    natural, case-insensitive order of the file names. */
bool newestFileFirst (const juce::File& a, const juce::File& b);

/** Sorts files with `newestFileFirst`. */
void sortNewestFirst (juce::Array<juce::File>& files);

/** A var array holding each text in order. */
juce::var toVarArray (const juce::StringArray& texts);

/** "%Y%m%d-%H%M%S" of the given local time, "-", and the first 8 hex digits
    of a fresh random UUID, so two stamps of the same second still differ. */
juce::String formatDiagnosticsTimestamp (juce::Time now);

/** Creates the folder and any missing parents; folders made here are 0700.
    Folders that already exist keep their mode. */
bool createPrivateDirectory (const juce::File& folder);

/** Creates an empty 0600 file when none exists; an existing file keeps its
    content and is restricted to 0600. */
bool createPrivateFile (const juce::File& file);

/** Replaces the file's whole content through a 0600 temporary file in the same
    folder, written, synced and renamed over it (project::replaceFileAtomicallyFrom):
    a reader and a crash see the old content or the new, and the file is 0600 from
    the moment it appears. On failure (false) the old file stays as it was and no
    temporary file is left. */
bool replacePrivateFile (const juce::File& file, const juce::MemoryBlock& content);

/** Copies a file into a new 0600 file, replacing the target. */
bool copyPrivateFile (const juce::File& source, const juce::File& target);

/** The text of a small file of the program's own (a marker, a key, the discovery file);
    empty when it is no regular file or holds more than `largestBytes`, so a pipe, a device
    or an endless file put at its path can neither block the reader nor fill memory. */
juce::String readSmallRegularFile (const juce::File& file, std::size_t largestBytes);

} // namespace qo::desktop
