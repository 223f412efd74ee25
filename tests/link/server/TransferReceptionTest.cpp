/*
 * Follows a package from a paired phone through prepare, chunks and commit, and checks each reply
 * together with the published state and the files on disk. The server only imports when the size
 * and hash of what arrived match the manifest. The other tests break off at one stage each, by a
 * bad chunk, a failed commit, a cancel or a stop, and check what remains of the partial package.
 * The desktop's decision is set on the harness before the phone prepares, because prepare waits
 * for the reply that depends on it.
 */
#include "tests/link/support/PairedTransfer.h"
#include "tests/link/support/PhonePackages.h"

#include "project/ProjectFolders.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    using State = QOProjectTransferServerState;
    using fakephone::Bytes;
    using fakephone::PackageManifest;
    namespace protocol = fakephone::protocol;

    // Keeps the order in which the properties were set, so comparing the joined names checks
    // order, missing keys and extra keys at once. Anything that is not an object gives an empty
    // list.
    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;

        if (auto* dynamic = object.getDynamicObject())
            for (const auto& property : dynamic->getProperties())
                keys.add (property.name.toString());

        return keys;
    }

    /** A transfer accepted and under way: paired, prepared, IMPORT given. */
    struct AcceptedTransfer
    {
        // Asserts nothing: if pairing fails, prepare is skipped, prepared stays empty and
        // accepted() is false. Tests must therefore check accepted() before sending chunks. The
        // package is copied, so a temporary may be passed.
        AcceptedTransfer (TransferServerHarness& harness, const Bytes& packageToSend,
                          PackageManifest manifestToUse = {})
            : phone (harness)
            , package (packageToSend)
            , manifest (std::move (manifestToUse))
        {
            if (phone.paired)
                prepared = phone.transfer.prepare (manifest, package);
        }

        bool accepted() const { return prepared.has_value() && prepared->flag ("accepted"); }

        PairedTransfer phone;
        Bytes package;
        PackageManifest manifest;
        std::optional<fakephone::Reply> prepared;
    };
} // namespace

TEST (TransferReception, ThreeAndAHalfMegabytesArriveInAcknowledgedChunksAndAreImported)
{
    TransferServerHarness harness;
    harness.answerDecisionsWith (1);
    harness.startAndWaitUntilListening();

    // A real project archive of three and a half megabytes.
    const auto package = makeProjectArchive ("Phone Song", 3670016);
    // 3670016 is 3.5 times 1048576, so at that chunk size it makes three full chunks and one of
    // 524288 bytes. The four acknowledgements below rest on this exact size.
    ASSERT_EQ (package.size(), 3670016u);
    AcceptedTransfer transfer (harness, package);
    ASSERT_TRUE (transfer.accepted());

    const auto& prepared = *transfer.prepared;
    EXPECT_EQ (prepared.type, static_cast<std::uint32_t> (protocol::prepareReply));
    // The exact key list is part of the protocol, so an added or reordered key fails here.
    EXPECT_EQ (keysOf (prepared.body).joinIntoString (","),
               "accepted,mode,committedOffset,resumeToken,resumeExpiresAt");
    EXPECT_EQ (prepared.text ("mode"), "new");
    EXPECT_EQ (prepared.count ("committedOffset"), 0);
    EXPECT_EQ (prepared.text ("resumeToken").length(), 44);
    EXPECT_TRUE (prepared.text ("resumeExpiresAt").startsWith ("20"));

    ASSERT_TRUE (transfer.phone.transfer.sendChunks (transfer.manifest, package, 0, true));
    const auto& acks = transfer.phone.transfer.acks;
    ASSERT_EQ (acks.size(), 4u);

    for (std::size_t index = 0; index < acks.size(); ++index)
    {
        const auto& ack = acks[index];
        EXPECT_EQ (keysOf (ack.body).joinIntoString (","),
                   "transferId,chunkIndex,offset,bytesReceived,committedOffset,packageBytes");
        EXPECT_EQ (ack.text ("transferId"), "phone-transfer-1");
        EXPECT_EQ (ack.count ("chunkIndex"), static_cast<std::int64_t> (index));
        EXPECT_EQ (ack.count ("offset"), static_cast<std::int64_t> (index * 1048576));
        EXPECT_EQ (ack.count ("bytesReceived"), index < 3 ? 1048576 : 524288);
        // The committed offset is the end of this chunk, capped at the package size. For index 0
        // that is 1048576; for index 3 the product is 4194304 and the cap gives 3670016.
        EXPECT_EQ (ack.count ("committedOffset"),
                   std::min<std::int64_t> (static_cast<std::int64_t> (index + 1) * 1048576, 3670016));
        EXPECT_EQ (ack.count ("packageBytes"), 3670016);
    }

    const auto committed = transfer.phone.transfer.commit (transfer.manifest, package);
    ASSERT_TRUE (committed.has_value());
    EXPECT_EQ (committed->type, static_cast<std::uint32_t> (protocol::commitResult));
    EXPECT_EQ (keysOf (committed->body).joinIntoString (","), "ok,transferId,importedPath");
    EXPECT_TRUE (committed->flag ("ok"));

    // The path in the reply must lead to a real folder in the project library, named after the
    // project inside the archive.
    const juce::File imported (committed->text ("importedPath"));
    EXPECT_TRUE (imported.isDirectory());
    EXPECT_EQ (imported.getParentDirectory(), project::projectLibraryDirectory());
    EXPECT_EQ (imported.getFileName(), "Phone Song.qostudio");

    const auto complete = harness.waitFor ([] (const State& s) { return s.importComplete; });
    EXPECT_EQ (complete.transferStatus, "Import complete");
    EXPECT_EQ (complete.importedPath, imported.getFullPathName());
    // A finished import uses up the pairing code.
    EXPECT_EQ (complete.pairingCode, "");
    // Serving ends by itself after a successful import, without a stop(), and the final status
    // tells this from an ordinary stop.
    const auto ended = harness.waitFor ([] (const State& s) { return ! s.running; });
    EXPECT_EQ (ended.serverStatus, "Import complete");
    // The received package is only a staging copy, so its folder must be gone once the project is
    // in the library.
    EXPECT_FALSE (transferDirectoryFor (harness.transfersFolder(), "phone-transfer-1").exists());
}

TEST (TransferReception, InvalidChunksEndTheTransferAndDeleteThePartialPackage)
{
    struct Case
    {
        const char* name;
        // Sends the chunks of the case and leaves the reply to the last one unread, because the
        // loop below reads it as the refusal.
        std::function<bool (PairedTransfer&)> send;
    };

    // Exactly the chunk size set in the loop, so this chunk is valid in itself and only its
    // position can be wrong.
    const Bytes chunk (1024, 7);
    const Case cases[] = {
        {"a first offset of 1", [&] (PairedTransfer& p) { return p.transfer.sendChunk (1, 0, chunk); }},
        {"a chunk one byte over the chunk size",
         [&] (PairedTransfer& p) { return p.transfer.sendChunk (0, 0, Bytes (1025, 1)); }},
        {"a payload of 11 bytes",
         [&] (PairedTransfer& p) { return p.session.sendSecure (*p.connection, protocol::chunk, Bytes (11, 0)); }},
        {"bytes past the announced size",
         [&] (PairedTransfer& p)
         {
             // Two chunks of 1024 fill the announced 2048 bytes, then one more byte starts at
             // offset 2048. The first two replies are read here, or the loop would take an
             // acknowledgement for the refusal.
             return p.transfer.sendChunk (0, 0, chunk) && p.transfer.readReply().has_value() &&
                    p.transfer.sendChunk (1024, 1, chunk) && p.transfer.readReply().has_value() &&
                    p.transfer.sendChunk (2048, 2, Bytes (1, 9));
         }},
    };

    for (const auto& [name, send] : cases)
    {
        // Each case ends its transfer, so each gets a fresh server.
        TransferServerHarness harness;
        harness.answerDecisionsWith (1);
        harness.startAndWaitUntilListening();
        PackageManifest manifest;
        manifest.chunkSize = 1024;
        AcceptedTransfer transfer (harness, patternedBytes (2048), manifest);
        ASSERT_TRUE (transfer.accepted()) << name;
        const auto folder = transferDirectoryFor (harness.transfersFolder(), manifest.transferId);
        // The folder must be seen to exist first; otherwise its absence at the end would prove
        // nothing.
        ASSERT_TRUE (folder.getChildFile ("resume.json").existsAsFile()) << name;

        ASSERT_TRUE (send (transfer.phone)) << name;
        const auto reply = transfer.phone.transfer.readReply();
        ASSERT_TRUE (reply.has_value()) << name;
        EXPECT_EQ (fakephone::jsonText (reply->body),
                   R"({"code": "protocol_error", "message": "Invalid transfer chunk."})")
            << name;
        const auto failed =
            harness.waitFor ([] (const State& s) { return s.errorMessage == "Invalid transfer chunk."; });
        EXPECT_EQ (failed.transferStatus, "Import failed") << name;
        EXPECT_FALSE (folder.exists()) << name;
    }
}

TEST (TransferReception, AnEmptyChunkIsAcknowledgedAndMovesNothing)
{
    TransferServerHarness harness;
    harness.answerDecisionsWith (1);
    harness.startAndWaitUntilListening();
    AcceptedTransfer transfer (harness, patternedBytes (3000));
    ASSERT_TRUE (transfer.accepted());
    auto& phone = transfer.phone.transfer;

    ASSERT_TRUE (phone.sendChunk (0, 0, Bytes (100, 1)));
    ASSERT_TRUE (phone.readReply().has_value());
    // The empty chunk still needs the next offset and index: 100 bytes are committed, so it is
    // sent as offset 100, index 1.
    ASSERT_TRUE (phone.sendChunk (100, 1, {}));
    const auto ack = phone.readReply();
    ASSERT_TRUE (ack.has_value());
    // It gets an ordinary acknowledgement, not an error, and the committed offset stays at 100.
    EXPECT_EQ (ack->type, static_cast<std::uint32_t> (protocol::chunkAck));
    EXPECT_EQ (ack->count ("offset"), 100);
    EXPECT_EQ (ack->count ("bytesReceived"), 0);
    EXPECT_EQ (ack->count ("committedOffset"), 100);
}

TEST (TransferReception, ACommitIsCheckedAgainstWhatArrived)
{
    struct Case
    {
        const char* name;
        bool sendAll;
        bool corrupt;
        bool upperCaseHash;
        // Null marks the case that must succeed; message is then unused.
        const char* reason;
        const char* message;
        bool codeExpires;
    };

    // An early commit leaves the pairing code valid. A complete package ends it, whether the hash
    // fails or the import succeeds.
    const Case cases[] = {
        {"an early commit", false, false, false, "size_mismatch", "Received package size did not match.", false},
        {"wrong bytes", true, true, false, "hash_mismatch", "Received package hash did not match.", true},
        {"an upper-case hash", true, false, true, nullptr, nullptr, true},
    };

    for (const auto& [name, sendAll, corrupt, upperCaseHash, reason, message, codeExpires] : cases)
    {
        TransferServerHarness harness;
        harness.answerDecisionsWith (1);
        harness.importer = [] (const juce::File&)
        {
            TransferImportOutcome outcome;
            outcome.succeeded = true;
            outcome.package = juce::File ("/library/Phone Song.qostudio");
            return outcome;
        };
        harness.startAndWaitUntilListening();

        auto package = patternedBytes (5000);
        PairedTransfer phone (harness);
        ASSERT_TRUE (phone.paired);
        PackageManifest manifest;
        manifest.chunkSize = 2048;
        // The announcement is built by hand and sent with request(), so that its hash can be
        // changed before it goes out.
        auto announced = manifest.toJson (package);

        if (upperCaseHash)
            announced.getDynamicObject()->setProperty ("packageSha256", fakephone::sha256Hex (package).toUpperCase());

        const auto prepared = phone.transfer.request (protocol::prepare, announced);
        ASSERT_TRUE (prepared.has_value() && prepared->flag ("accepted")) << name;

        // The manifest and the commit keep describing the intact package; only the bytes sent
        // differ.
        auto sent = package;

        if (corrupt)
            sent[4000] ^= 0xff;

        if (sendAll)
            ASSERT_TRUE (phone.transfer.sendChunks (manifest, sent, 0, true)) << name;
        else
            ASSERT_TRUE (phone.transfer.sendChunks (manifest, sent, 0, true, 1)) << name;

        const auto committed = phone.transfer.commit (manifest, package);
        ASSERT_TRUE (committed.has_value()) << name;

        if (reason == nullptr)
        {
            // The comparison of hashes ignores case: an upper-case one in the manifest still
            // matches.
            EXPECT_TRUE (committed->flag ("ok")) << name;
            EXPECT_EQ (harness.imports().size(), 1u) << name;
            harness.waitFor ([] (const State& s) { return s.importComplete; });
        }
        else
        {
            EXPECT_EQ (fakephone::jsonText (committed->body),
                       juce::String (R"({"ok": false, "transferId": "phone-transfer-1", "reason": ")") + reason + "\"}")
                << name;
            harness.waitFor ([&] (const State& s)
                             { return s.transferStatus == "Import failed" && s.errorMessage == message; });
            EXPECT_TRUE (harness.imports().empty()) << name;
        }

        // Read directly, since both branches above have already waited for the end of the
        // transfer.
        EXPECT_EQ (harness.server->getState().pairingCode.isEmpty(), codeExpires) << name;
        // Success and failure alike remove the folder, even after the early commit, where the code
        // stays valid.
        EXPECT_FALSE (transferDirectoryFor (harness.transfersFolder(), manifest.transferId).exists()) << name;
    }
}

TEST (TransferReception, ACancelThatKeepsThePartialLeavesTheFilesAndForgetsTheTransfer)
{
    TransferServerHarness harness;
    harness.answerDecisionsWith (1);
    harness.startAndWaitUntilListening();
    PackageManifest manifest;
    manifest.chunkSize = 1000;
    AcceptedTransfer transfer (harness, patternedBytes (3000), manifest);
    ASSERT_TRUE (transfer.accepted());
    // The last argument limits the number of chunks, so 1000 of the 3000 bytes have arrived when
    // the cancel comes.
    ASSERT_TRUE (transfer.phone.transfer.sendChunks (manifest, transfer.package, 0, true, 1));
    ASSERT_TRUE (transfer.phone.session.sendSecureJson (*transfer.phone.connection, protocol::cancelTransfer,
                                                        fakephone::object ({{"deletePartial", false}})));

    const auto cancelled = harness.waitFor ([] (const State& s) { return s.transferStatus == "Cancelled"; });
    EXPECT_EQ (cancelled.serverStatus, "Partial transfer deleted");
    const auto folder = transferDirectoryFor (harness.transfersFolder(), manifest.transferId);
    EXPECT_TRUE (folder.getChildFile ("resume.json").existsAsFile());
    // The partial file still holds exactly the one acknowledged chunk.
    EXPECT_EQ (folder.getChildFile ("package.qostudioprojpkg.partial").getSize(), 1000);

    // The record is cleared: another transfer is not told the desktop is busy.
    PairedTransfer other (harness);
    PackageManifest otherManifest;
    // A different id makes this a new transfer and not a resume of the one whose files were kept.
    otherManifest.transferId = "phone-transfer-2";
    const auto prepared = other.transfer.prepare (otherManifest, patternedBytes (10));
    ASSERT_TRUE (prepared.has_value());
    EXPECT_TRUE (prepared->flag ("accepted")) << prepared->text ("reason");
}

TEST (TransferReception, AStopWhileChunksArriveImportsNothingAndLeavesNothing)
{
    TransferServerHarness harness;
    harness.answerDecisionsWith (1);
    harness.startAndWaitUntilListening();
    PackageManifest manifest;
    manifest.chunkSize = 1000;
    AcceptedTransfer transfer (harness, patternedBytes (3000), manifest);
    ASSERT_TRUE (transfer.accepted());
    // Two of three chunks arrive, so the stop falls in the middle of a transfer with data on disk.
    ASSERT_TRUE (transfer.phone.transfer.sendChunks (manifest, transfer.package, 0, true, 2));

    // By the time stop() returns the cleanup must be done, so the checks below do not wait.
    harness.server->stop();

    EXPECT_TRUE (harness.imports().empty());
    EXPECT_FALSE (transferDirectoryFor (harness.transfersFolder(), manifest.transferId).exists());
    // Searches the whole folder recursively, so files left anywhere beside the transfer's own
    // directory are found too.
    EXPECT_TRUE (harness.transfersFolder().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    const auto stopped = harness.latest();
    EXPECT_EQ (stopped.serverStatus, "Server stopped");
    // With the partial package gone there is nothing to resume, and the state must not offer it.
    EXPECT_FALSE (stopped.resumeAvailable);
}

} // namespace qo::link::test
