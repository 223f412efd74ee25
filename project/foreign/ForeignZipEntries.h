#pragma once

#include "project/foreign/BoundedZipArchive.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Entry access of the ".espi" and ".koala" readers: entries found by exact
    name, JSON documents read within a size bound and checked for depth and
    for the size of the tree the parser would build before it runs, samples
    streamed into a file. Every failure throws std::runtime_error with the
    sentence the import shows ("Could not read <entry> from the ESPI
    project."); `label` names the project kind in it ("ESPI project",
    "Koala project").

    The caller's thread; each import uses its own archive.
*/
namespace qo::project
{

/** Throws "Selected <label> is empty or unreadable." or "<label> is too large to import."
    unless the archive opened. */
void requireOpenedArchive (const BoundedZipArchive& archive, const juce::String& label);

/** Index of the first entry whose name (with "/" separators) equals `path` exactly, or -1. */
int findZipEntry (const BoundedZipArchive& archive, const juce::String& path);

/** The entry's bytes. Throws "<label> is missing <path>" (no full stop) when there is no such
    entry, "<label> is too large to import." past `maxBytes`, and "Could not read <path> from
    the <label>." when it cannot be read or is empty. */
juce::MemoryBlock readZipEntry (BoundedZipArchive& archive, const juce::String& entryPath, const juce::String& label,
                                std::int64_t maxBytes);

/** `readZipEntry` parsed as JSON; throws "Could not parse <path> from the <label>." for text
    that is no JSON, nests too deeply, would build an outsized tree, or is only "null". */
juce::var readZipJson (BoundedZipArchive& archive, const juce::String& entryPath, const juce::String& label,
                       std::int64_t maxBytes);

/** Streams entry `index` into `target`; throws "Could not read <path> from the <label>." when
    it cannot be read, is empty, or is not exactly its declared size, and `writeFailure` when
    the file cannot be written. */
void copyZipEntryToFile (BoundedZipArchive& archive, int index, const juce::File& target, const juce::String& label,
                         const juce::String& writeFailure);

/** UTF-8 JSON text parsed by JUCE's reader when it is within the nesting and tree bounds;
    void otherwise and for a parse error. */
juce::var parseBoundedJson (const juce::MemoryBlock& bytes);

} // namespace qo::project
