#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/*
    The transfer the server is receiving and "resume.json", the file in its
    folder that mirrors it so an interrupted upload can continue: what the
    phone announced, how far it got, and the digest of the resume token (the
    token itself is never stored).

    The partial package's path is always derived from the transfer folder and
    the source format; the "tempFilePath" a file names is written for readers
    of the format but never followed, so a planted file cannot point the server
    at another file. Pure functions and plain data: any thread.
*/
namespace qo::link
{

struct TransferRecord
{
    juce::File tempFile;
    juce::File transferDirectory;
    juce::File resumeFile;
    juce::String transferId;
    juce::String projectId;
    juce::String projectName;
    juce::String sourceFormat;
    juce::String packageSha256;
    /** Lower-case hexadecimal SHA-256 of the resume token's text. */
    juce::String resumeTokenHash;
    std::int64_t createdAtMs = 0;
    std::int64_t updatedAtMs = 0;
    std::int64_t expiresAtMs = 0;
    std::uint64_t packageBytes = 0;
    std::uint64_t chunkSize = 0;
    std::uint64_t committedOffset = 0;
    int lastAckedChunk = -1;

    /** The "resume.json" object, keys in the file's order. */
    juce::var toResumeJson() const;
    /** The index of the last whole chunk below the committed offset; -1 before the first. */
    static int lastChunkBelow (std::uint64_t committedOffset, std::uint64_t chunkSize) noexcept;
};

/** The transfer folder named after the id: only a-z, A-Z, 0-9, "-" and "_" kept, at most 96
    characters; a new UUID's 32 digits when nothing is left. Not created. */
juce::File transferDirectoryFor (const juce::File& transfersFolder, const juce::String& transferId);

/** "package.ostra.partial" for an OSTRA project, else "package.qostudioprojpkg.partial". */
juce::String partialPackageName (const juce::String& sourceFormat);

/**
    The record a transfer folder's "resume.json" holds, when it is a readable record of the
    transfer `transferId` with a size, a hash and a chunk size (counts are whole JSON numbers);
    nothing otherwise. The partial package is the folder's own, whatever the file says.
*/
std::optional<TransferRecord> readTransferRecord (const juce::File& transferDirectory, const juce::String& transferId);

/** A "resume.json" read as JSON: void when it is missing, a link, larger than 64 KiB or no JSON. */
juce::var readResumeJson (const juce::File& resumeFile);

/** One line of JSON, for "resume.json". */
juce::String resumeJsonText (const TransferRecord& record);

} // namespace qo::link
