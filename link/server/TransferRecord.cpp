/*
 * Carries a transfer's progress to "resume.json" and back. On the way out the record becomes a
 * JSON object and then one line of text, which the server's storage code writes. On the way in the
 * file is size-limited and parsed, its counts are read, and the finished record is checked against
 * the transfer asked for. Folder and package names come from the same two helpers in both
 * directions, so a resumed transfer finds the files its first run created.
 */
#include "link/server/TransferRecord.h"

#include "link/server/TransferTime.h"
#include "link/wire/TransferJson.h"

namespace qo::link
{

juce::var TransferRecord::toResumeJson() const
{
    // The unsigned counts are cast because a juce::var holds signed 64-bit integers at most. Times
    // go out as text and are parsed back by readTransferRecord.
    return makeJsonObject ({
        {"version", 1},
        {"transferId", transferId},
        {"projectId", projectId},
        {"projectName", projectName},
        {"sourceFormat", sourceFormat.isNotEmpty() ? sourceFormat : juce::String ("qostudio")},
        {"packageBytes", static_cast<juce::int64> (packageBytes)},
        {"packageSha256", packageSha256},
        {"chunkSize", static_cast<juce::int64> (chunkSize)},
        {"committedOffset", static_cast<juce::int64> (committedOffset)},
        {"lastAckedChunk", lastAckedChunk},
        {"tempFilePath", tempFile.getFullPathName()},
        {"resumeTokenHash", resumeTokenHash},
        {"createdAt", formatTransferTime (createdAtMs)},
        {"updatedAt", formatTransferTime (updatedAtMs)},
        {"expiresAt", formatTransferTime (expiresAtMs)},
    });
}

int TransferRecord::lastChunkBelow (std::uint64_t committedOffset, std::uint64_t chunkSize) noexcept
{
    // Both zero cases leave early: offset 0 would wrap around in the subtraction below, and chunk
    // size 0 would divide by zero.
    if (committedOffset == 0 || chunkSize == 0)
        return -1;

    // Subtracting 1 finds the chunk that holds the last committed byte. With chunks of 1048576,
    // offset 1048576 gives 0 and 2097152 gives 1. A package of 2500000 bytes ends in a shorter
    // third chunk, and its full offset gives 2.
    return static_cast<int> ((committedOffset - 1) / chunkSize);
}

juce::File transferDirectoryFor (const juce::File& transfersFolder, const juce::String& transferId)
{
    // Dropping dots and slashes keeps the name a single folder inside the transfers folder:
    // "../ab" becomes "ab". Two ids can therefore share a folder, which is why readTransferRecord
    // compares the full id stored in the file.
    auto name = transferId.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_")
                    .substring (0, 96);

    // The UUID differs at each call, so the caller has to keep the returned folder; asking again
    // with the same id gives another one.
    if (name.isEmpty())
        name = juce::Uuid().toString();

    return transfersFolder.getChildFile (name);
}

juce::String partialPackageName (const juce::String& sourceFormat)
{
    return sourceFormat.equalsIgnoreCase ("ostra") ? "package.ostra.partial" : "package.qostudioprojpkg.partial";
}

std::optional<TransferRecord> readTransferRecord (const juce::File& transferDirectory, const juce::String& transferId)
{
    if (transferDirectory.isSymbolicLink())
        return std::nullopt;

    const auto resumeFile = transferDirectory.getChildFile ("resume.json");
    const auto json = readResumeJson (resumeFile);

    if (! isJsonObject (json))
        return std::nullopt;

    // A missing count takes its fallback, while one that is present but malformed refuses the
    // record. A missing "packageBytes" becomes 0 and is refused by the last check.
    const auto packageBytes = getCountProperty (json, "packageBytes", 0);
    const auto chunkSize = getCountProperty (json, "chunkSize", 1048576);
    const auto committedOffset = getCountProperty (json, "committedOffset", 0);

    if (! packageBytes || ! chunkSize || ! committedOffset)
        return std::nullopt;

    TransferRecord record;
    record.transferDirectory = transferDirectory;
    record.resumeFile = resumeFile;
    record.transferId = getStringProperty (json, "transferId", {});
    record.projectId = getStringProperty (json, "projectId", {});
    record.projectName = getStringProperty (json, "projectName", {});
    record.sourceFormat = getStringProperty (json, "sourceFormat", "qostudio");
    record.packageBytes = *packageBytes;
    record.packageSha256 = getStringProperty (json, "packageSha256", {});
    record.chunkSize = *chunkSize;
    record.committedOffset = *committedOffset;
    record.tempFile = transferDirectory.getChildFile (partialPackageName (record.sourceFormat));
    record.resumeTokenHash = getStringProperty (json, "resumeTokenHash", {});
    record.createdAtMs = parseTransferTime (getStringProperty (json, "createdAt", {}));
    record.updatedAtMs = parseTransferTime (getStringProperty (json, "updatedAt", {}));
    record.expiresAtMs = parseTransferTime (getStringProperty (json, "expiresAt", {}));
    // The index is derived from the offset; a "lastAckedChunk" in the file is not believed.
    record.lastAckedChunk = TransferRecord::lastChunkBelow (record.committedOffset, record.chunkSize);

    // An offset equal to the package size is accepted: all bytes have arrived. Expiry and the
    // presence of the partial file are not judged here.
    if (record.transferId != transferId || record.packageBytes == 0 || record.packageSha256.isEmpty() ||
        record.chunkSize == 0 || record.committedOffset > record.packageBytes)
        return std::nullopt;

    return record;
}

juce::var readResumeJson (const juce::File& resumeFile)
{
    // A link in place of the file is not followed: it could name anything.
    if (! resumeFile.existsAsFile() || resumeFile.isSymbolicLink() || resumeFile.getSize() > 65536)
        return {};

    juce::MemoryBlock content;

    if (! resumeFile.loadFileAsData (content))
        return {};

    return parseJsonBytes (content.getData(), content.getSize());
}

juce::String resumeJsonText (const TransferRecord& record)
{
    return juce::JSON::toString (record.toResumeJson(), true, 15);
}

} // namespace qo::link
