#include "link/server/QOProjectTransferServer.h"

#include "link/crypto/Sha256.h"
#include "link/crypto/SodiumLibrary.h"
#include "link/server/TransferTime.h"
#include "link/wire/TransferJson.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qo::link
{
namespace
{
    /**
        Replaces the file's content with `text` where the file stands (created when missing).

        The checkpoint is rewritten after every chunk. A new file renamed over the old one each
        time costs the file system an inode, a rename and a forced write-out per chunk, all of
        which the next chunk's sync of the package then waits for; in place, the checkpoint
        costs a page. The chunk's bytes are synced before the checkpoint is written, so even a
        checkpoint cut short by a power failure never claims bytes that are not on disk: at
        worst it no longer reads as JSON and the phone has to start over. A link in the file's
        place is not followed (the caller then replaces it).
    */
    bool rewriteCheckpointInPlace (const juce::File& file, const juce::String& text)
    {
        const auto utf8 = text.toUTF8();
        const auto size = utf8.sizeInBytes() - 1;
        const auto handle =
            ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (handle < 0)
            return false;

        std::size_t written = 0;

        while (written < size)
        {
            const auto result =
                ::pwrite (handle, utf8.getAddress() + written, size - written, static_cast<off_t> (written));

            if (result < 0 && errno == EINTR)
                continue;
            if (result <= 0)
                break;

            written += static_cast<std::size_t> (result);
        }

        const bool complete = written == size && ::ftruncate (handle, static_cast<off_t> (size)) == 0;
        return ::close (handle) == 0 && complete;
    }

    /** Deletes a file, or a folder with everything in it; a link is removed, never followed. */
    void deleteWithoutFollowingLinks (const juce::File& file)
    {
        if (file.isSymbolicLink() || ! file.isDirectory())
            file.deleteFile();
        else
            file.deleteRecursively (false);
    }
} // namespace

// The transfer's files: the transfers folder, the record with its "resume.json", the sweep of
// what earlier runs left and the clean-up. Server thread, and `start`/`stop` once it ended.

juce::File QOProjectTransferServer::getTransfersFolder() const
{
    const auto folder = environment.project.operationsFolder.getChildFile ("QO Studio Transfers");

    if (environment.project.createPrivateFolder != nullptr)
        environment.project.createPrivateFolder (folder);
    else
        folder.createDirectory();

    return folder;
}

juce::File QOProjectTransferServer::makeOperationsTempFile (const juce::String& prefix,
                                                            const juce::String& suffix) const
{
    const auto folder = environment.project.operationsFolder;

    if (environment.project.createPrivateFolder != nullptr)
        environment.project.createPrivateFolder (folder);
    else
        folder.createDirectory();

    const auto now = static_cast<juce::uint64> (environment.getClock().epochMs());
    const auto random = static_cast<juce::uint64> (juce::Random::getSystemRandom().nextInt64());
    return folder.getChildFile (prefix + "-" + juce::String::toHexString (static_cast<juce::int64> (now)) + "-" +
                                juce::String::toHexString (static_cast<juce::int64> (random)) + suffix);
}

bool QOProjectTransferServer::createResumeState (const QOTransferManifest& manifest, juce::String& resumeToken)
{
    cleanupTemporary (true);

    const auto folder = transferDirectoryFor (getTransfersFolder(), manifest.transferId);

    if (folder.exists() || folder.isSymbolicLink())
        deleteWithoutFollowingLinks (folder);

    if (! folder.createDirectory())
        return false;

    record.transferDirectory = folder;
    record.transferId = manifest.transferId;
    record.projectId = manifest.projectId;
    record.projectName = manifest.projectName;
    record.packageSha256 = manifest.packageSha256;
    record.packageBytes = manifest.packageBytes;
    record.sourceFormat = manifest.sourceFormat.isNotEmpty() ? manifest.sourceFormat : juce::String ("qostudio");
    record.chunkSize = manifest.chunkSize != 0 ? manifest.chunkSize : 1048576;
    record.tempFile = folder.getChildFile (partialPackageName (record.sourceFormat));
    record.resumeFile = folder.getChildFile ("resume.json");
    record.committedOffset = 0;
    record.lastAckedChunk = -1;

    const auto now = environment.getClock().epochMs();
    record.createdAtMs = now;
    record.updatedAtMs = now;
    record.expiresAtMs = now + environment.waits.resumeLifetimeMs;

    resumeToken = makeRandomBytes (32);
    record.resumeTokenHash = sha256TextHex (resumeToken);
    record.tempFile.deleteFile();

    const auto expires = formatTransferTime (record.expiresAtMs);
    const auto transferId = record.transferId;
    updateState (
        [expires, transferId] (QOProjectTransferServerState& s)
        {
            s.resumeAvailable = true;
            s.resumeStatus = "Resume available";
            s.resumeExpiresAt = expires;
            s.transferId = transferId;
            s.committedOffset = 0;
            s.lastAckedChunk = -1;
        });

    return writeResumeState();
}

bool QOProjectTransferServer::writeResumeState()
{
    if (record.resumeFile == juce::File() || record.transferId.isEmpty())
        return false;

    record.resumeFile.getParentDirectory().createDirectory();
    const auto text = resumeJsonText (record);
    return rewriteCheckpointInPlace (record.resumeFile, text) ||
           record.resumeFile.replaceWithText (text, false, false, nullptr);
}

void QOProjectTransferServer::removeExpiredResumeStates()
{
    const auto now = environment.getClock().epochMs();
    const auto folders = getTransfersFolder().findChildFiles (juce::File::findFilesAndDirectories, false);

    for (const auto& folder : folders)
    {
        // The sweep follows no link: a link found here is removed, whatever it points at.
        if (folder.isSymbolicLink() || ! folder.isDirectory())
        {
            folder.deleteFile();
            continue;
        }

        const auto resumeFile = folder.getChildFile ("resume.json");

        if (resumeFile.existsAsFile() && ! resumeFile.isSymbolicLink())
        {
            const auto json = readResumeJson (resumeFile);
            const auto expires = parseTransferTime (getStringProperty (json, "expiresAt", {}));
            const auto partial =
                folder.getChildFile (partialPackageName (getStringProperty (json, "sourceFormat", "qostudio")));

            if (expires <= 0 || expires < now || ! partial.existsAsFile())
                deleteWithoutFollowingLinks (folder);
        }
        else if (now - folder.getLastModificationTime().toMilliseconds() > environment.waits.orphanFolderLifetimeMs)
        {
            deleteWithoutFollowingLinks (folder);
        }
    }
}

void QOProjectTransferServer::cleanupTemporary (bool deleteFiles)
{
    receiveStream.reset();

    if (deleteFiles)
    {
        if (record.tempFile.existsAsFile())
            record.tempFile.deleteFile();

        if (record.transferDirectory != juce::File() && record.transferDirectory.exists())
            deleteWithoutFollowingLinks (record.transferDirectory);
    }

    record = {};

    if (deleteFiles)
        updateState (
            [] (QOProjectTransferServerState& s)
            {
                s.resumeAvailable = false;
                s.resumeStatus.clear();
                s.resumeExpiresAt.clear();
                s.committedOffset = 0;
                s.lastAckedChunk = -1;
            });
}

} // namespace qo::link
