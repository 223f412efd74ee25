#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

#include <sys/types.h>

/*
    Writing a zip file so that a failure is seen and leaves nothing behind:
    juce::ZipFile::Builder ignores the results of its own writes, so the
    builder writes into a stream that remembers every failure, and the stream
    writes through replaceFileAtomicallyFrom (AtomicFileWriter): a fresh
    temporary sibling of the target created exclusively (an existing file or
    link at that name is never reused or followed) with the mode asked for,
    synced, then renamed over the target in one step. Readers see the old
    target or the new one, never half a file; a failed write removes the
    temporary file.

    Both the portable project archive and the support bundle write through it.
    No state; runs on the caller's thread.
*/
namespace qo::project
{

enum class ZipWriteResult
{
    written,
    /** The temporary file could not be created, written or synced. */
    writeFailed,
    /** The zip would have passed the byte limit; writing stopped there. */
    passedLimit,
    /** The finished temporary file could not be renamed over the target. */
    renameFailed,
};

/** Writes the builder's entries into `target` through a temporary sibling made with
    `fileMode`, stopping once the zip would pass `byteLimit` bytes. */
ZipWriteResult writeZipFileChecked (const juce::ZipFile::Builder& builder, const juce::File& target,
                                    std::int64_t byteLimit, mode_t fileMode);

} // namespace qo::project
