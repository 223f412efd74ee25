#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/*
    How a phone announces a project package: who sends it, what it is called,
    its format, size, chunk size and SHA-256. A plain record copied by value;
    its JSON keys are its field names.
*/
namespace qo::link
{

struct QOTransferManifest
{
    int protocol = 1;
    int transferProtocol = 4;
    juce::String transferId;
    juce::String projectId;
    juce::String projectName = "QO Studio Project";
    juce::String deviceName;
    juce::String appVersion;
    /** "ostra" for an OSTRA project, otherwise a QO Studio package. */
    juce::String sourceFormat = "qostudio";
    std::uint64_t packageBytes = 0;
    std::uint64_t chunkSize = 1048576;
    /** Lower-case hexadecimal SHA-256 of the whole package. */
    juce::String packageSha256;
    /** Shown only. */
    juce::String createdAt;
    int fileCount = 0;

    /** Whether the package is an OSTRA project ("ostra" in any letter case). */
    bool isOstra() const { return sourceFormat.equalsIgnoreCase ("ostra"); }
};

/**
    The manifest in a JSON object: each key of the record read when present, the hash from
    "packageSha256", else "sha256". Nothing when a count ("protocol", "transferProtocol",
    "packageBytes", "chunkSize", "fileCount") is present but not a whole JSON number in range:
    such a value is refused, never truncated.
*/
std::optional<QOTransferManifest> parseTransferManifest (const juce::var& value);

} // namespace qo::link
