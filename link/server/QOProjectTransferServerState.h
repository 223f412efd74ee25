#pragma once

#include "link/server/QOTransferManifest.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Everything the user sees of the transfer server: one record the server
    publishes by value after every change (status texts are short phrases,
    error texts sentences).
*/
namespace qo::link
{

struct QOProjectTransferServerState
{
    static QOTransferManifest unnamedManifest()
    {
        QOTransferManifest unnamed;
        unnamed.projectName.clear();
        return unnamed;
    }

    /** The server thread is serving. */
    bool running = false;
    /** A manifest waits for the user's IMPORT or REJECT. */
    bool awaitingDecision = false;
    /** The last transfer was imported. */
    bool importComplete = false;
    /** The desktop's IPv4 address, shown for a manual connection. */
    juce::String address = "0.0.0.0";
    /** The bound TCP port. */
    int port = 0;
    /** Six digits; empty once expired. */
    juce::String pairingCode;
    juce::String serverStatus;
    juce::String discoveryStatus;
    /** The advertised instance name. */
    juce::String serverName;
    /** The advertiser's failure text or the manual-connection hint. */
    juce::String discoveryDetail;
    /** 32 lower-case hexadecimal digits, new at every start. */
    juce::String sessionId;
    juce::String transferStatus;
    juce::String secureStatus;
    juce::String cryptoSuite;
    /** The device name from the phone's hello. */
    juce::String clientDeviceName;
    int pairingAttemptsRemaining = 3;
    std::uint64_t receivedBytes = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t committedOffset = 0;
    int lastAckedChunk = -1;
    bool resumeAvailable = false;
    juce::String resumeStatus;
    /** ISO 8601 local time with its UTC offset. */
    juce::String resumeExpiresAt;
    juce::String transferId;
    /** The current transfer's manifest; before any, one without a project name (the panel shows
        a project only once a phone announced one). */
    QOTransferManifest manifest = unnamedManifest();
    /** The package the import created. */
    juce::String importedPath;
    /** The last error shown to the user. */
    juce::String errorMessage;
};

} // namespace qo::link
