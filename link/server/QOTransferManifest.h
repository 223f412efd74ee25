#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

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
};

} // namespace qo::link
