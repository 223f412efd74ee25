/*
 * Turns the JSON a phone announces a package with into a manifest record. The record's own
 * defaults serve as fallbacks, so a missing key keeps the value the struct starts with. The
 * numbers are read first and can refuse the whole manifest; the texts are then copied over without
 * any check of their content.
 */
#include "link/server/QOTransferManifest.h"

#include "link/wire/TransferJson.h"

#include <limits>

namespace qo::link
{
namespace
{
    // The limit test comes before the cast, so 2147483648 gives nothing instead of turning
    // negative. The fallback goes through the same test and must not be negative: -1 would become
    // a huge unsigned count and be refused.
    std::optional<int> intProperty (const juce::var& value, const char* key, int fallback)
    {
        const auto count = getCountProperty (value, key, static_cast<std::uint64_t> (fallback));

        if (! count.has_value() || *count > static_cast<std::uint64_t> (std::numeric_limits<int>::max()))
            return std::nullopt;

        return static_cast<int> (*count);
    }
} // namespace

std::optional<QOTransferManifest> parseTransferManifest (const juce::var& value)
{
    QOTransferManifest manifest;
    const auto protocol = intProperty (value, "protocol", manifest.protocol);
    const auto transferProtocol = intProperty (value, "transferProtocol", manifest.transferProtocol);
    const auto fileCount = intProperty (value, "fileCount", manifest.fileCount);
    const auto packageBytes = getCountProperty (value, "packageBytes", manifest.packageBytes);
    const auto chunkSize = getCountProperty (value, "chunkSize", manifest.chunkSize);

    // One bad count drops everything, so a caller never gets a half-filled manifest.
    if (! protocol || ! transferProtocol || ! fileCount || ! packageBytes || ! chunkSize)
        return std::nullopt;

    manifest.protocol = *protocol;
    manifest.transferProtocol = *transferProtocol;
    manifest.fileCount = *fileCount;
    manifest.packageBytes = *packageBytes;
    manifest.chunkSize = *chunkSize;
    manifest.transferId = getStringProperty (value, "transferId", manifest.transferId);
    manifest.projectId = getStringProperty (value, "projectId", manifest.projectId);
    manifest.projectName = getStringProperty (value, "projectName", manifest.projectName);
    manifest.deviceName = getStringProperty (value, "deviceName", manifest.deviceName);
    manifest.appVersion = getStringProperty (value, "appVersion", manifest.appVersion);
    manifest.sourceFormat = getStringProperty (value, "sourceFormat", manifest.sourceFormat);
    // The inner lookup is the fallback: "sha256" counts only where "packageSha256" gives no text,
    // and with neither the hash stays empty.
    manifest.packageSha256 = getStringProperty (value, "packageSha256", getStringProperty (value, "sha256", {}));
    manifest.createdAt = getStringProperty (value, "createdAt", manifest.createdAt);
    return manifest;
}

} // namespace qo::link
