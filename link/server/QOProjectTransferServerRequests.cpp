/*
 * Decides whether a transfer may begin and, if so, calls `receivePackage` with a manifest and a
 * start offset. `handleRequest` picks the handler by frame type: new and older-style transfers
 * wait for the user's decision, while a resumption must instead match the stored record and its
 * token. Each handler answers the phone before reception starts, because chunks may follow only an
 * acceptance. For resumable transfers `record` must describe the transfer by then, as the chunk
 * loop writes its checkpoints from it.
 */
#include "link/server/QOProjectTransferServer.h"

#include "link/crypto/Sha256.h"
#include "link/server/TransferTime.h"
#include "link/wire/TransferJson.h"

namespace qo::link
{
namespace
{
    constexpr std::uint64_t spaceHeadroomBytes = 67108864; // 64 MiB beside the package

    // The reason is a short code for the phone; the sentence the user reads is set separately
    // through `updateState`.
    juce::var refusedPrepare (const juce::String& reason)
    {
        return makeJsonObject ({{"accepted", false}, {"reason", reason}});
    }

    juce::String newTransferId()
    {
        return juce::Uuid().toString();
    }

    // Two empty hashes do not match, so a stored record without a hash cannot be resumed by a
    // request that also lacks one.
    bool sameHash (const juce::String& a, const juce::String& b)
    {
        return a.isNotEmpty() && a.equalsIgnoreCase (b);
    }
} // namespace

// The one encrypted request a connection carries: a new transfer, the resumption of one, or an
// older phone's manifest. Server thread only.

bool QOProjectTransferServer::handleRequest (TransferSocket& connection, QOSecureSession& session,
                                             const TransferFrame& request)
{
    const auto type = request.type;
    // A type added to this list also needs a branch below: whatever is not Resume or Prepare falls
    // through to `handleLegacyManifest`.
    const bool known = type == frameTypeNumber (TransferFrameType::Prepare) ||
                       type == frameTypeNumber (TransferFrameType::Resume) ||
                       type == frameTypeNumber (TransferFrameType::Manifest);

    if (! known)
        return refuseRequest (connection, session, "unexpected_frame", "Expected transfer prepare.");

    const auto body = parseJsonBytes (request.payload);

    if (! isJsonObject (body))
        return refuseRequest (connection, session, "invalid_json", "Invalid transfer request.");

    if (type == frameTypeNumber (TransferFrameType::Resume))
        return handleResumeRequest (connection, session, body);

    if (type == frameTypeNumber (TransferFrameType::Prepare))
        return handleTransferPrepare (connection, session, body);

    return handleLegacyManifest (connection, session, body);
}

// Runs the tests that need no user first, then asks, and only after acceptance looks at the disk
// and creates the resume state. A refused request therefore leaves no files of its own behind.
bool QOProjectTransferServer::handleTransferPrepare (TransferSocket& connection, QOSecureSession& session,
                                                     const juce::var& body)
{
    juce::String error;
    const auto reply = [&] (const juce::var& answer)
    {
        return session.sendSecureJson (connection, frameTypeNumber (TransferFrameType::PrepareReply), answer,
                                       stopRequested, error);
    };
    // Covers only the user's side of a failure. The phone has to be answered with `reply`
    // beforehand, since the connection ends with the false returned here.
    const auto fail = [this] (const juce::String& message)
    {
        updateState (
            [message] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Import failed";
                s.errorMessage = message;
            });
        return false;
    };

    auto parsed = parseTransferManifest (body);

    // A phone may leave the id out; it then finds the generated one in each chunk acknowledgement.
    if (parsed.has_value() && parsed->transferId.isEmpty())
        parsed->transferId = newTransferId();

    // `has_value` must be tested first, as the other conditions read through `parsed`. An empty
    // package is refused as well: a resumption later divides by the size to show its progress.
    if (! parsed.has_value() || parsed->protocol != 2 || parsed->transferProtocol != 4 || parsed->packageBytes == 0 ||
        parsed->packageSha256.isEmpty())
    {
        reply (refusedPrepare ("invalid_manifest"));
        return fail ("Invalid transfer manifest.");
    }

    const auto manifest = *parsed;

    // Only a different transfer is blocked by the one that is waiting. A request with the same id
    // goes on and, once accepted, starts again from offset 0.
    if (record.resumeFile.existsAsFile() && record.transferId.isNotEmpty() && record.transferId != manifest.transferId)
    {
        reply (refusedPrepare ("busy"));
        updateState (
            [] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Desktop is busy";
                s.errorMessage = "A resumable transfer is waiting. Resume or cancel it first.";
            });
        return false;
    }

    // The lambda puts the manifest and the open question into the state and clears the counters of
    // an earlier transfer. The result tells acceptance, rejection and timeout apart.
    const auto decided = waitForDecision (
        [manifest] (QOProjectTransferServerState& s)
        {
            s.manifest = manifest;
            s.transferId = manifest.transferId;
            s.totalBytes = manifest.packageBytes;
            s.receivedBytes = 0;
            s.committedOffset = 0;
            // No chunk yet: 0 would already mean that the first chunk was acknowledged.
            s.lastAckedChunk = -1;
            s.awaitingDecision = true;
            s.transferStatus = "Waiting for import confirmation";
            s.serverStatus = "Preparing transfer";
            s.resumeStatus.clear();
        });

    // The phone gets the same reason as for a rejection, but the pairing code is not expired,
    // because nobody has actually said no.
    if (decided == Decision::timedOut)
    {
        reply (refusedPrepare ("user_rejected"));
        updateState (
            [] (QOProjectTransferServerState& s)
            {
                s.awaitingDecision = false;
                s.transferStatus = "Import failed";
                s.errorMessage = "Import confirmation timed out.";
            });
        return false;
    }

    // The code is expired before `awaitingDecision` is cleared, so whoever sees the question
    // closed does not find the rejected phone's code still valid.
    if (decided == Decision::rejected)
        expirePairingCode();

    updateState ([] (QOProjectTransferServerState& s) { s.awaitingDecision = false; });

    if (decided == Decision::rejected)
    {
        reply (refusedPrepare ("user_rejected"));
        return false;
    }

    // The project hook, if there is one, takes the place of JUCE's own measurement of the volume.
    const auto freeBytes = environment.project.freeBytes != nullptr
                               ? environment.project.freeBytes (getTransfersFolder())
                               : getTransfersFolder().getBytesFreeOnVolume();

    // A value of 0 or less means the free space is not known, and the test is skipped. A package
    // of 104857600 bytes needs more than 171966464 bytes free; exactly that many is still refused.
    if (freeBytes > 0 && static_cast<std::uint64_t> (freeBytes) <= manifest.packageBytes + spaceHeadroomBytes)
    {
        reply (refusedPrepare ("not_enough_space"));
        return fail ("Not enough disk space.");
    }

    juce::String resumeToken;

    // Comes before the acceptance, which quotes the token and the expiry time. The phone must
    // present that token to resume, and `handleResumeRequest` compares its SHA-256 with the
    // record.
    if (! createResumeState (manifest, resumeToken))
    {
        reply (refusedPrepare ("write_failed"));
        return fail ("File write failed.");
    }

    if (! reply (makeJsonObject ({{"accepted", true},
                                  {"mode", "new"},
                                  {"committedOffset", 0},
                                  {"resumeToken", resumeToken},
                                  {"resumeExpiresAt", formatTransferTime (record.expiresAtMs)}})))
        return false;

    return receivePackage (connection, session, manifest, true, 0);
}

// Continues a stored transfer without asking the user again. The request has to name the transfer,
// repeat its hash, size and chunk size, and present its token; only then is `record` replaced.
bool QOProjectTransferServer::handleResumeRequest (TransferSocket& connection, QOSecureSession& session,
                                                   const juce::var& body)
{
    const auto transferId = getStringProperty (body, "transferId", {});
    const auto packageBytes = getCountProperty (body, "packageBytes", 0);
    // Accepts the hash under either name, "packageSha256" first. A chunk size that is left out
    // counts as 1 MiB.
    const auto hash = getStringProperty (body, "packageSha256", getStringProperty (body, "sha256", {}));
    const auto chunkSize = getCountProperty (body, "chunkSize", 1048576);
    const auto token = getStringProperty (body, "resumeToken", {});

    updateState (
        [] (QOProjectTransferServerState& s)
        {
            s.transferStatus = "Resume requested";
            s.serverStatus = "Resume requested";
        });

    // Tells the phone why and shows the same code to the user as `resumeStatus`. The offset of 0
    // is only a filler, since "accepted" is false.
    const auto refuse = [&] (const juce::String& reason)
    {
        juce::String error;
        session.sendSecureJson (connection, frameTypeNumber (TransferFrameType::ResumeReply),
                                makeJsonObject ({{"accepted", false}, {"committedOffset", 0}, {"reason", reason}}),
                                stopRequested, error);
        updateState (
            [reason] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Resume rejected";
                s.resumeStatus = reason;
            });
        return false;
    };

    // The stored state is read aside and becomes the current transfer only once accepted: a
    // refused request leaves the server as it was.
    const auto loaded = transferId.isEmpty()
                            ? std::nullopt
                            : readTransferRecord (transferDirectoryFor (getTransfersFolder(), transferId), transferId);

    // Covers an empty id, for which no folder is looked up, as well as an id without a usable
    // record.
    if (! loaded.has_value())
        return refuse ("unknown_transfer");

    // The expiry moment itself already counts as expired. This is the only refusal that deletes
    // anything, and the `false` keeps the deletion from following symbolic links.
    if (loaded->expiresAtMs <= environment.getClock().epochMs())
    {
        loaded->transferDirectory.deleteRecursively (false);
        return refuse ("expired");
    }

    if (! loaded->tempFile.existsAsFile())
        return refuse ("temp_file_missing");

    // Another hash means that the phone's package has changed; appending its bytes to the old part
    // would mix two packages.
    if (! sameHash (loaded->packageSha256, hash))
        return refuse ("hash_mismatch");

    // An empty optional must be caught before it is read. A size that is left out counts as 0.
    if (! packageBytes.has_value() || *packageBytes != loaded->packageBytes)
        return refuse ("size_mismatch");

    // The next chunk index sent below is worked out from the stored chunk size, so both sides have
    // to cut the package alike.
    if (! chunkSize.has_value() || *chunkSize != loaded->chunkSize)
        return refuse ("protocol_error");

    // The record holds only a digest to compare with, so the presented token is hashed first. A
    // record without a digest cannot be resumed.
    if (loaded->resumeTokenHash.isEmpty() || ! loaded->resumeTokenHash.equalsIgnoreCase (sha256TextHex (token)))
        return refuse ("token_invalid");

    // This concerns the transfer `record` held so far, so it must run before the assignment. The
    // `false` keeps files that can still be resumed.
    cleanupTemporary (false);
    record = *loaded;

    // Rebuilt from the stored record, because `receivePackage` and `finishReception` need a
    // manifest and the request brings only part of one. The two protocol numbers are those
    // `handleTransferPrepare` insists on.
    QOTransferManifest manifest;
    manifest.protocol = 2;
    manifest.transferProtocol = 4;
    manifest.transferId = record.transferId;
    manifest.projectId = record.projectId;
    manifest.projectName = record.projectName;
    manifest.sourceFormat = record.sourceFormat.isNotEmpty() ? record.sourceFormat : juce::String ("qostudio");
    manifest.packageBytes = record.packageBytes;
    manifest.chunkSize = record.chunkSize;
    manifest.packageSha256 = record.packageSha256;

    juce::String error;

    // Tells the phone where to go on: with 3145728 bytes committed and chunks of 1048576, the next
    // index is 3.
    if (! session.sendSecureJson (
            connection, frameTypeNumber (TransferFrameType::ResumeReply),
            makeJsonObject ({{"accepted", true},
                             {"committedOffset", static_cast<juce::int64> (record.committedOffset)},
                             {"nextChunkIndex", static_cast<juce::int64> (record.committedOffset / record.chunkSize)},
                             {"reason", "resume_ready"}}),
            stopRequested, error))
        return false;

    // A percentage with one decimal: 3145728 of 10485760 bytes is shown as "Resuming from 30.0%".
    const auto share = juce::String (
        static_cast<double> (record.committedOffset) * 100.0 / static_cast<double> (record.packageBytes), 1);
    const auto committed = record.committedOffset;
    const auto lastAcked = record.lastAckedChunk;
    updateState (
        [manifest, committed, lastAcked, share] (QOProjectTransferServerState& s)
        {
            s.manifest = manifest;
            s.transferId = manifest.transferId;
            s.totalBytes = manifest.packageBytes;
            s.receivedBytes = committed;
            s.committedOffset = committed;
            s.lastAckedChunk = lastAcked;
            s.resumeAvailable = true;
            s.resumeStatus = "Resume accepted";
            s.transferStatus = "Resume accepted";
            s.serverStatus = "Resuming from " + share + "%";
        });

    // The committed offset is where the file is positioned and also the only offset accepted for
    // the first chunk.
    return receivePackage (connection, session, manifest, true, committed);
}

// The older exchange: the user is asked as for a new transfer, but no resume state or token is
// created, so a broken connection means starting over.
bool QOProjectTransferServer::handleLegacyManifest (TransferSocket& connection, QOSecureSession& session,
                                                    const juce::var& body)
{
    auto parsed = parseTransferManifest (body);

    // An older phone's manifest is not checked, but a count that is no whole number is refused,
    // never truncated.
    if (! parsed.has_value())
        return refuseRequest (connection, session, "invalid_manifest", "Invalid transfer manifest.");

    if (parsed->transferId.isEmpty())
        parsed->transferId = newTransferId();

    const auto manifest = *parsed;
    juce::String error;
    const auto reply = [&] (const juce::var& answer)
    {
        return session.sendSecureJson (connection, frameTypeNumber (TransferFrameType::ManifestReply), answer,
                                       stopRequested, error);
    };

    const auto decided = waitForDecision (
        [manifest] (QOProjectTransferServerState& s)
        {
            s.manifest = manifest;
            s.transferId = manifest.transferId;
            s.totalBytes = manifest.packageBytes;
            s.awaitingDecision = true;
            s.transferStatus = "Waiting for import confirmation";
            s.serverStatus = "Receiving encrypted manifest";
        });

    // Expired before the question is closed, for the same reason as in `handleTransferPrepare`.
    if (decided == Decision::rejected)
        expirePairingCode();

    updateState ([] (QOProjectTransferServerState& s) { s.awaitingDecision = false; });

    // Here a timeout has its own reason, "user_cancelled", while a rejection stays
    // "user_rejected". The pairing code is kept.
    if (decided == Decision::timedOut)
    {
        reply (makeJsonObject ({{"accepted", false}, {"reason", "user_cancelled"}}));
        return false;
    }

    if (decided == Decision::rejected)
    {
        reply (makeJsonObject ({{"accepted", false}, {"reason", "user_rejected"}}));
        return false;
    }

    // If the acceptance cannot be sent, the return comes before the cleanup, so whatever `record`
    // describes stays as it was.
    if (! reply (makeJsonObject ({{"accepted", true}})))
        return false;

    // A resumable transfer of an earlier connection keeps its files for its own resumption.
    cleanupTemporary (false);
    // With `false`, `receivePackage` makes its own temporary file, expects chunks without an index
    // and sends no acknowledgements.
    return receivePackage (connection, session, manifest, false, 0);
}

} // namespace qo::link
