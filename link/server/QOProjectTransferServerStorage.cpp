#include "link/server/QOProjectTransferServer.h"

#include "link/crypto/Sha256.h"
#include "link/crypto/SodiumLibrary.h"
#include "link/server/TransferTime.h"
#include "link/wire/TransferJson.h"

namespace qo::link
{
namespace
{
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
    return record.resumeFile.replaceWithText (resumeJsonText (record), false, false, nullptr);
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
