/*
 * Turns a stream of encrypted frames into a checked package file and hands that file to the
 * project importer. `receivePackage` loops over the frames: a commit leads to `finishReception`, a
 * lost connection or a stop to `endReceptionAsLost`, and a bad chunk or a failed write to
 * `failReception`. They share `record`, which describes the files and the progress, and
 * `receiveStream`, which must be closed before the file is hashed. The result is true only after a
 * successful import; a resumable transfer may end with false and still keep its partial package.
 */
#include "link/server/QOProjectTransferServer.h"

#include "link/crypto/Sha256.h"
#include "link/wire/TransferJson.h"

namespace qo::link
{
namespace
{
    // 128 KiB of buffering in front of the file. A resumable transfer flushes after each chunk, so
    // the buffer gathers writes across chunks only for the other kind.
    constexpr int receiveBufferBytes = 131072;

    juce::String packageSuffix (const QOTransferManifest& manifest)
    {
        return manifest.isOstra() ? ".ostra" : ".qostudioprojpkg";
    }
} // namespace

// The reception of one package: chunks written at their offsets into the partial package,
// acknowledged and checkpointed in "resume.json" when the transfer is resumable, then the
// commit, the size and digest checks and the import. Server thread only.

bool QOProjectTransferServer::receivePackage (TransferSocket& connection, QOSecureSession& session,
                                              const QOTransferManifest& manifest, bool resumable, std::uint64_t offset)
{
    // Resumable callers arrive with `record` already set up for their transfer; only an older
    // phone's transfer needs a fresh temporary file here.
    if (! resumable)
        record.tempFile = makeOperationsTempFile ("phone-receive", packageSuffix (manifest));

    // Kept in a member rather than a local, because `endReceptionAsLost` and `finishReception`
    // flush and close it.
    receiveStream = std::make_unique<juce::FileOutputStream> (record.tempFile, receiveBufferBytes);

    // An existing partial package opens at its end: a resumed transfer goes back to its offset.
    if (! receiveStream->openedOk() || ! receiveStream->setPosition (static_cast<juce::int64> (offset)))
    {
        failReception (connection, session, "write_failed", "Could not create temporary package file.");
        return false;
    }

    // A manifest that gives no chunk size gets a limit of 1 MiB for each chunk.
    const auto chunkLimit = manifest.chunkSize != 0 ? manifest.chunkSize : 1048576;
    // Each chunk starts with its 8-byte offset, followed in a resumable transfer by a 4-byte
    // index. A resumable frame of 65548 bytes therefore carries 65536 bytes of package data.
    const std::size_t prefixSize = resumable ? 12 : 8;
    // Both the count of bytes held and the offset the next chunk must have. It starts at the
    // resume point, not at zero.
    auto received = offset;
    // Each chunk is written to the package straight from where its envelope was opened.
    SecureFrameView frame;
    juce::String error;

    while (! stopRequested)
    {
        if (! session.readSecureFrame (connection, frame, environment.waits.frameMs, stopRequested, error,
                                       environment.getClock()))
            return endReceptionAsLost (resumable, received, error);

        if (frame.type == frameTypeNumber (TransferFrameType::Chunk))
        {
            const auto* payload = frame.data;
            // A short frame is never read past its end, and the unsigned subtraction cannot wrap:
            // fields that are not there become 0 or, for the offset, all ones. The size test below
            // then refuses the frame whatever these values are.
            const auto dataSize = frame.size >= prefixSize ? frame.size - prefixSize : 0;
            const auto chunkOffset = frame.size >= 8 ? readBigEndian64 (payload) : ~std::uint64_t{0};
            const auto chunkIndex = resumable && frame.size >= 12 ? readBigEndian32 (payload + 8) : 0u;

            // Bytes past the announced size would let a paired phone fill the disk.
            if (frame.size < prefixSize || chunkOffset != received || dataSize > chunkLimit ||
                received + dataSize > manifest.packageBytes)
            {
                // Chunks must join without gap or repeat. With 2097152 bytes received, a chunk at
                // 2097152 goes on, while one at 1048576 or 3145728 ends the transfer here.
                failReception (connection, session, "protocol_error", "Invalid transfer chunk.");
                return false;
            }

            // Writing in order leaves the stream where the next chunk belongs, so the seek is
            // needed only if the position has drifted.
            if (receiveStream->getPosition() != static_cast<juce::int64> (chunkOffset) &&
                ! receiveStream->setPosition (static_cast<juce::int64> (chunkOffset)))
            {
                failReception (connection, session, "write_failed", "File write failed.");
                return false;
            }

            // An empty chunk at the right offset is valid: nothing is written, but it is recorded
            // and, in a resumable transfer, acknowledged.
            if (dataSize > 0 && ! receiveStream->write (payload + prefixSize, dataSize))
            {
                failReception (connection, session, "write_failed", "Could not write project package.");
                return false;
            }

            // Progress moves only after the write has succeeded, so a failed write is never
            // counted in `record`.
            received += dataSize;
            record.committedOffset = received;
            record.lastAckedChunk = static_cast<int> (chunkIndex);

            if (resumable)
            {
                // Every acknowledged byte is on disk and in "resume.json" before the phone hears of it.
                receiveStream->flush();

                // `flush` returns nothing, so a buffered write that failed shows only in the
                // stream's status. It must be checked before the checkpoint, or "resume.json"
                // could promise bytes the file lacks.
                if (receiveStream->getStatus().failed())
                {
                    failReception (connection, session, "write_failed", "Could not write project package.");
                    return false;
                }

                record.updatedAtMs = environment.getClock().epochMs();
                writeResumeState();

                // `committedOffset` is the end of this chunk, `offset` its start: chunk 2 at
                // 2097152 with 1048576 bytes is acknowledged with a committed offset of 3145728.
                if (! session.sendSecureJson (
                        connection, frameTypeNumber (TransferFrameType::ChunkAck),
                        makeJsonObject ({{"transferId", manifest.transferId},
                                         {"chunkIndex", static_cast<juce::int64> (chunkIndex)},
                                         {"offset", static_cast<juce::int64> (chunkOffset)},
                                         {"bytesReceived", static_cast<juce::int64> (dataSize)},
                                         {"committedOffset", static_cast<juce::int64> (received)},
                                         {"packageBytes", static_cast<juce::int64> (manifest.packageBytes)}}),
                        stopRequested, error))
                {
                    // The chunk is already in the checkpoint, so only the stream is closed. The
                    // partial package stays, and the phone can learn the true offset when it
                    // resumes.
                    receiveStream.reset();
                    updateState (
                        [error] (QOProjectTransferServerState& s)
                        {
                            s.transferStatus = "Connection lost";
                            s.errorMessage = error;
                        });
                    return false;
                }
            }

            const auto lastAcked = record.lastAckedChunk;
            updateState (
                [received, lastAcked, resumable] (QOProjectTransferServerState& s)
                {
                    s.receivedBytes = received;
                    s.committedOffset = received;
                    s.lastAckedChunk = lastAcked;
                    s.resumeAvailable = resumable;
                    s.resumeStatus = resumable ? juce::String ("Resume available") : juce::String();
                    s.transferStatus = "Receiving project";
                    s.serverStatus = "Receiving project";
                });
            continue;
        }

        if (frame.type == frameTypeNumber (TransferFrameType::Commit))
        {
            // Only a resumable commit has to describe its package. For an older phone the frame
            // alone is the signal, and its body is not read.
            if (resumable)
            {
                const auto body = parseJsonBytes (frame.data, frame.size);
                // The hash is accepted under either name. A hash or size the phone leaves out
                // falls back to the manifest's own value and so matches; the file itself is
                // measured and hashed in `finishReception`.
                const auto hash = getStringProperty (body, "sha256",
                                                     getStringProperty (body, "packageSha256", manifest.packageSha256));
                const auto bytes = getCountProperty (body, "packageBytes", manifest.packageBytes);

                // The transfer id has no such fallback and must be given. An empty `bytes` never
                // equals the manifest's size, so a size that could not be read as a count is
                // refused too.
                if (! isJsonObject (body) || getStringProperty (body, "transferId", {}) != manifest.transferId ||
                    bytes != std::optional<std::uint64_t> (manifest.packageBytes) ||
                    ! hash.equalsIgnoreCase (manifest.packageSha256))
                {
                    sendCommitResult (connection, session, manifest, "protocol_error");
                    cleanupTemporary (true);
                    updateState (
                        [] (QOProjectTransferServerState& s)
                        {
                            s.transferStatus = "Import failed";
                            s.errorMessage = "Invalid transfer commit.";
                        });
                    return false;
                }
            }

            return finishReception (connection, session, manifest, received);
        }

        if (frame.type == frameTypeNumber (TransferFrameType::Cancel) ||
            frame.type == frameTypeNumber (TransferFrameType::CancelTransfer))
        {
            // `Cancel` always asks for the files to be deleted. `CancelTransfer` does so unless
            // its body sets "deletePartial" to false.
            const bool deletePartial = frame.type == frameTypeNumber (TransferFrameType::Cancel) ||
                                       getBoolProperty (parseJsonBytes (frame.data, frame.size), "deletePartial", true);
            updateState (
                [] (QOProjectTransferServerState& s)
                {
                    s.transferStatus = "Cancelled";
                    s.serverStatus = "Partial transfer deleted";
                });
            cleanupTemporary (deletePartial);
            return false;
        }

        // A frame of any other type breaks the protocol and costs the partial package, even in a
        // resumable transfer.
        failReception (connection, session, "protocol_error", "Expected CHUNK or COMMIT.");
        return false;
    }

    // A stop never imports: the reception ends as a lost connection would, and `stop` then
    // removes the files.
    return endReceptionAsLost (resumable, received, "socket-read-failed");
}

// Ends a reception that got no commit, or was stopped before the import, and always returns false.
// The stream is flushed and closed first, so that the offset written to "resume.json" matches what
// the file holds.
bool QOProjectTransferServer::endReceptionAsLost (bool resumable, std::uint64_t received, const juce::String& error)
{
    if (receiveStream != nullptr)
        receiveStream->flush();

    receiveStream.reset();

    // Both conditions are needed: without a "resume.json" on disk a later connection would find
    // nothing to continue, so the files are removed instead.
    if (resumable && record.resumeFile.existsAsFile())
    {
        record.committedOffset = received;
        record.updatedAtMs = environment.getClock().epochMs();
        writeResumeState();
        updateState (
            [received] (QOProjectTransferServerState& s)
            {
                s.receivedBytes = received;
                s.committedOffset = received;
                s.resumeAvailable = true;
                s.resumeStatus = "Resume available";
                s.transferStatus = "Resumable transfer available";
                s.serverStatus = "Waiting for reconnect";
                s.errorMessage = "Connection lost. Resume available.";
            });
    }
    else
    {
        cleanupTemporary (true);
        updateState (
            [error] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Import failed";
                s.errorMessage = error;
            });
    }

    // Applies to both branches: even a transfer that can be resumed loses its pairing code after
    // such an error. The "socket-read-failed" used for a stop does not have the prefix.
    if (error.startsWith ("secure_"))
        expirePairingCode();

    return false;
}

// Checks the committed package from the cheapest test to the dearest, then imports it. Each
// failing step sends its own reason to the phone before the files are cleaned up.
bool QOProjectTransferServer::finishReception (TransferSocket& connection, QOSecureSession& session,
                                               const QOTransferManifest& manifest, std::uint64_t received)
{
    // The digest below is read from the file, so bytes still in the stream's buffer would make a
    // good package look damaged.
    if (receiveStream != nullptr)
        receiveStream->flush();

    receiveStream.reset();
    updateState (
        [] (QOProjectTransferServerState& s)
        {
            s.transferStatus = "Verifying package";
            s.serverStatus = "Verifying package";
        });

    // The chunk loop refuses bytes past the announced size, so what this catches is a commit that
    // came too early, such as 9000000 bytes of 10000000. Unlike the later failures, it leaves the
    // pairing code and the advertising alone.
    if (received != manifest.packageBytes)
    {
        sendCommitResult (connection, session, manifest, "size_mismatch");
        cleanupTemporary (true);
        // The user is told too, rather than left with "Verifying package".
        updateState (
            [] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Import failed";
                s.errorMessage = "Received package size did not match.";
            });
        return false;
    }

    // The common end of the failures after the size check: it also expires the pairing code and
    // stops advertising. The phone is not told here, so callers send their commit result first.
    const auto endWithoutImport = [this] (const juce::String& message)
    {
        cleanupTemporary (true);
        expirePairingCode();
        updateState (
            [message] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Import failed";
                s.errorMessage = message;
            });
        stopAdvertising();
        return false;
    };

    // Hashing the finished file rather than the arriving chunks also covers the bytes written by
    // earlier connections of a resumed transfer.
    const auto digest = sha256FileHex (record.tempFile);

    // An empty digest needs its own test, because it would equal an empty hash, which an older
    // phone's manifest may contain.
    if (digest.isEmpty() || ! digest.equalsIgnoreCase (manifest.packageSha256))
    {
        sendCommitResult (connection, session, manifest, "hash_mismatch");
        return endWithoutImport ("Received package hash did not match.");
    }

    // `importPath` is what the importer gets. `importCopy` is set only when an extra file was
    // made, so deleting it never touches the received package.
    auto importPath = record.tempFile;
    juce::File importCopy;

    // An OSTRA package is imported from a sibling file named after the project, so the importer
    // sees that name in the path. A name of only spaces becomes "OSTRA Project".
    if (manifest.isOstra())
    {
        const auto name =
            manifest.projectName.trim().isNotEmpty() ? manifest.projectName.trim() : juce::String ("OSTRA Project");
        const auto safeName = environment.project.sanitizeProjectName != nullptr
                                  ? environment.project.sanitizeProjectName (name)
                                  : juce::File::createLegalFileName (name);
        const auto ostraFile = record.tempFile.getSiblingFile (safeName + ".ostra");

        // If the received file already has that name it is imported as it is. Going on would
        // delete it before it could be copied.
        if (ostraFile != record.tempFile)
        {
            ostraFile.deleteFile();

            if (! record.tempFile.copyFileTo (ostraFile))
            {
                sendCommitResult (connection, session, manifest, "write_failed");
                // A copy that broke off may have left part of a file behind.
                ostraFile.deleteFile();
                return endWithoutImport ("Could not prepare .ostra import file.");
            }

            importPath = ostraFile;
            importCopy = ostraFile;
        }
    }

    // The user closed the panel while the package was checked: nothing is imported behind their back.
    if (stopRequested)
    {
        importCopy.deleteFile();
        // Passing true leaves the choice to "resume.json": if it exists the transfer is kept for a
        // resumption, otherwise the files are removed.
        return endReceptionAsLost (true, received, "socket-read-failed");
    }

    TransferImportOutcome outcome;

    if (environment.project.importPackage != nullptr)
        outcome = environment.project.importPackage (importPath);

    // The copy and the received package go whatever the outcome, so `importPackage` must have
    // finished with the file by the time it returns.
    if (importCopy != juce::File())
        importCopy.deleteFile();

    cleanupTemporary (true);

    if (outcome.succeeded)
    {
        const auto importedPath = outcome.package.getFullPathName();
        juce::String error;
        // The result of this send is ignored: the project is already imported, and a phone that
        // has gone does not undo that.
        session.sendSecureJson (
            connection, frameTypeNumber (TransferFrameType::CommitResult),
            makeJsonObject ({{"ok", true}, {"transferId", manifest.transferId}, {"importedPath", importedPath}}),
            stopRequested, error);
        expirePairingCode();
        updateState (
            [importedPath] (QOProjectTransferServerState& s)
            {
                s.importComplete = true;
                s.transferStatus = "Import complete";
                s.importedPath = importedPath;
            });
        stopAdvertising();
        return true;
    }

    sendCommitResult (connection, session, manifest, "import_failed");
    // The user gets the most specific text there is: the importer's message, else its error code,
    // else a fixed sentence. The phone is told only "import_failed".
    const auto message = outcome.message.isNotEmpty()     ? outcome.message
                         : outcome.errorCode.isNotEmpty() ? outcome.errorCode
                                                          : juce::String ("Project import failed.");
    expirePairingCode();
    updateState (
        [message] (QOProjectTransferServerState& s)
        {
            s.transferStatus = "Import failed";
            s.errorMessage = message;
        });
    stopAdvertising();
    return false;
}

// Used for failed commits only; the successful reply is built in `finishReception` because it
// carries the imported path. A send error is dropped, since the callers clean up either way.
void QOProjectTransferServer::sendCommitResult (TransferSocket& connection, QOSecureSession& session,
                                                const QOTransferManifest& manifest, const juce::String& reason)
{
    juce::String error;
    session.sendSecureJson (connection, frameTypeNumber (TransferFrameType::CommitResult),
                            makeJsonObject ({{"ok", false}, {"transferId", manifest.transferId}, {"reason", reason}}),
                            stopRequested, error);
}

// Ends a transfer that cannot go on. The partial package is deleted even if the transfer was
// resumable, whereas `endReceptionAsLost` may keep it. The Error frame is sent first, and its
// result is ignored so that a dead connection cannot prevent the cleanup.
void QOProjectTransferServer::failReception (TransferSocket& connection, QOSecureSession& session,
                                             const juce::String& code, const juce::String& message)
{
    juce::String error;
    session.sendSecureJson (connection, frameTypeNumber (TransferFrameType::Error),
                            makeJsonObject ({{"code", code}, {"message", message}}), stopRequested, error);
    // The files go first, so whoever reads the failure finds them gone.
    cleanupTemporary (true);
    updateState (
        [message] (QOProjectTransferServerState& s)
        {
            s.transferStatus = "Import failed";
            s.errorMessage = message;
        });
}

} // namespace qo::link
