#include "link/crypto/Sha256.h"
#include "tests/link/support/PairedTransfer.h"
#include "tests/link/support/PhonePackages.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    using State = QOProjectTransferServerState;
    using fakephone::Bytes;
    using fakephone::PackageManifest;
    namespace protocol = fakephone::protocol;

    constexpr std::size_t eightMegabytes = 8388608;

    /** An 8 MiB transfer of which three chunks were acknowledged before the phone went away. */
    struct InterruptedTransfer
    {
        explicit InterruptedTransfer (TransferServerHarness& harnessToUse)
            : harness (harnessToUse)
        {
            harness.answerDecisionsWith (1);
            harness.startAndWaitUntilListening();
            PairedTransfer phone (harness);

            if (! phone.paired)
                return;

            const auto prepared = phone.transfer.prepare (manifest, package);

            if (! prepared.has_value() || ! prepared->flag ("accepted"))
                return;

            token = prepared->text ("resumeToken");
            interrupted = phone.transfer.sendChunks (manifest, package, 0, true, 3);
            phone.connection->close();
            lost = harness.waitFor ([] (const State& s) { return s.serverStatus == "Waiting for reconnect"; });
        }

        /** A RESUME on a new connection, with the request's fields as `adjust` leaves them. */
        std::optional<fakephone::Reply> resume (const std::function<void (juce::DynamicObject&)>& adjust = {})
        {
            PairedTransfer phone (harness);
            auto body = fakephone::object ({{"transferId", manifest.transferId},
                                            {"packageBytes", static_cast<juce::int64> (package.size())},
                                            {"packageSha256", fakephone::sha256Hex (package)},
                                            {"chunkSize", static_cast<juce::int64> (manifest.chunkSize)},
                                            {"resumeToken", token}});

            if (adjust != nullptr)
                adjust (*body.getDynamicObject());

            return phone.paired ? phone.transfer.request (protocol::resume, body) : std::nullopt;
        }

        juce::File folder() const { return transferDirectoryFor (harness.transfersFolder(), manifest.transferId); }

        TransferServerHarness& harness;
        PackageManifest manifest;
        Bytes package = patternedBytes (eightMegabytes);
        juce::String token;
        bool interrupted = false;
        State lost;
    };
} // namespace

TEST (TransferResume, ALostConnectionLeavesAResumeStateThatTheSamePhoneContinues)
{
    TransferServerHarness harness;
    juce::String importedDigest;
    harness.importer = [&] (const juce::File& file)
    {
        importedDigest = sha256FileHex (file);
        TransferImportOutcome outcome;
        outcome.succeeded = true;
        outcome.package = file.getSiblingFile ("imported");
        return outcome;
    };
    InterruptedTransfer transfer (harness);
    ASSERT_TRUE (transfer.interrupted);

    const auto& lost = transfer.lost;
    EXPECT_EQ (lost.resumeStatus, "Resume available");
    EXPECT_EQ (lost.transferStatus, "Resumable transfer available");
    EXPECT_EQ (lost.errorMessage, "Connection lost. Resume available.");
    EXPECT_EQ (lost.committedOffset, 3145728u);
    EXPECT_TRUE (lost.resumeAvailable);

    const auto resumeFile = transfer.folder().getChildFile ("resume.json");
    const auto stored = resumeFile.loadFileAsString();
    EXPECT_FALSE (stored.trimEnd().containsAnyOf ("\r\n"));
    EXPECT_EQ (static_cast<juce::int64> (juce::JSON::parse (stored).getProperty ("committedOffset", {})), 3145728);
    // Only the token's digest is kept.
    EXPECT_EQ (juce::JSON::parse (stored).getProperty ("resumeTokenHash", {}).toString(),
               sha256TextHex (transfer.token));

    for (const auto& file : transfer.folder().findChildFiles (juce::File::findFiles, true))
        EXPECT_FALSE (file.loadFileAsString().contains (transfer.token)) << file.getFileName();

    PairedTransfer phone (harness);
    ASSERT_TRUE (phone.paired);
    const auto resumed = phone.transfer.resume (transfer.manifest, transfer.package, transfer.token);
    ASSERT_TRUE (resumed.has_value());
    EXPECT_EQ (fakephone::jsonText (resumed->body),
               R"({"accepted": true, "committedOffset": 3145728, "nextChunkIndex": 3, "reason": "resume_ready"})");
    const auto resuming = harness.waitFor ([] (const State& s) { return s.resumeStatus == "Resume accepted"; });
    EXPECT_EQ (resuming.serverStatus, "Resuming from 37.5%");
    EXPECT_EQ (resuming.receivedBytes, 3145728u);
    EXPECT_EQ (resuming.lastAckedChunk, 2);

    ASSERT_TRUE (phone.transfer.sendChunks (transfer.manifest, transfer.package, 3145728, true));
    EXPECT_EQ (phone.transfer.acks.front().count ("chunkIndex"), 3);
    const auto committed = phone.transfer.commit (transfer.manifest, transfer.package);
    ASSERT_TRUE (committed.has_value());
    EXPECT_TRUE (committed->flag ("ok")) << committed->text ("reason");
    EXPECT_TRUE (harness.waitFor ([] (const State& s) { return s.importComplete; }).importComplete);
    EXPECT_EQ (importedDigest, fakephone::sha256Hex (transfer.package)) << "the resumed package is whole";
}

TEST (TransferResume, ACheckpointRewrittenOverALongerOneKeepsNothingOfIt)
{
    TransferServerHarness harness;
    InterruptedTransfer transfer (harness);
    ASSERT_TRUE (transfer.interrupted);

    // The checkpoint is rewritten where it stands: one that was longer must not leave its tail.
    const auto resumeFile = transfer.folder().getChildFile ("resume.json");
    ASSERT_TRUE (resumeFile.replaceWithText (resumeFile.loadFileAsString() + juce::String::repeatedString (" ", 400)));

    PairedTransfer phone (harness);
    ASSERT_TRUE (phone.paired);
    const auto resumed = phone.transfer.resume (transfer.manifest, transfer.package, transfer.token);
    ASSERT_TRUE (resumed.has_value() && resumed->flag ("accepted"));
    ASSERT_TRUE (phone.transfer.sendChunks (transfer.manifest, transfer.package, 3145728, true, 1));

    const auto stored = resumeFile.loadFileAsString();
    EXPECT_LE (stored.length() - stored.trimEnd().length(), 1) << "a tail of the longer checkpoint is left";
    EXPECT_EQ (static_cast<juce::int64> (juce::JSON::parse (stored).getProperty ("committedOffset", {})), 4194304);
}

TEST (TransferResume, RefusalsComeInTheirOrderAndOnlyAnExpiredStateIsDeleted)
{
    struct Case
    {
        const char* reason;
        std::function<void (InterruptedTransfer&)> before;
        std::function<void (juce::DynamicObject&)> request;
        bool folderKept;
    };

    ManualTransferClock clock;
    // Each case breaks its own check and every later one: the earliest broken check answers.
    const auto wrongToken = [] (juce::DynamicObject& r) { r.setProperty ("resumeToken", "AAAA"); };
    const auto wrongChunk = [=] (juce::DynamicObject& r)
    {
        wrongToken (r);
        r.setProperty ("chunkSize", 2048);
    };
    const auto wrongSize = [=] (juce::DynamicObject& r)
    {
        wrongChunk (r);
        r.setProperty ("packageBytes", 5);
    };
    const auto wrongHash = [=] (juce::DynamicObject& r)
    {
        wrongSize (r);
        r.setProperty ("packageSha256", juce::String::repeatedString ("0", 64));
    };

    const Case cases[] = {
        {"unknown_transfer",
         {},
         [=] (juce::DynamicObject& r)
         {
             wrongHash (r);
             r.setProperty ("transferId", "another-transfer");
         },
         true},
        {"expired", [&] (InterruptedTransfer&) { clock.advance (1800001); }, wrongHash, false},
        {"temp_file_missing",
         [] (InterruptedTransfer& t) { t.folder().getChildFile ("package.qostudioprojpkg.partial").deleteFile(); },
         wrongHash, true},
        {"hash_mismatch", {}, wrongHash, true},
        {"size_mismatch", {}, wrongSize, true},
        {"protocol_error", {}, wrongChunk, true},
        {"token_invalid", {}, wrongToken, true},
    };

    for (const auto& [reason, before, request, folderKept] : cases)
    {
        TransferServerHarness harness ([&] (TransferServerEnvironment& environment) { environment.clock = &clock; });
        InterruptedTransfer transfer (harness);
        ASSERT_TRUE (transfer.interrupted) << reason;

        if (before != nullptr)
            before (transfer);

        const auto refused = transfer.resume (request);
        ASSERT_TRUE (refused.has_value()) << reason;
        EXPECT_EQ (fakephone::jsonText (refused->body),
                   juce::String (R"({"accepted": false, "committedOffset": 0, "reason": ")") + reason + "\"}");
        const auto shown = harness.waitFor ([] (const State& s) { return s.transferStatus == "Resume rejected"; });
        EXPECT_EQ (shown.resumeStatus, reason);
        EXPECT_EQ (transfer.folder().getChildFile ("resume.json").existsAsFile(), folderKept) << reason;
    }
}

TEST (TransferResume, ARefusedResumeOfAnEarlierRunsFolderLeavesTheDesktopFreeForAnotherTransfer)
{
    TransferServerHarness harness;
    harness.answerDecisionsWith (1);
    harness.startAndWaitUntilListening();

    // What a process that ended without stopping left behind.
    TransferRecord left;
    left.transferDirectory = transferDirectoryFor (harness.transfersFolder(), "earlier");
    left.transferDirectory.createDirectory();
    left.resumeFile = left.transferDirectory.getChildFile ("resume.json");
    left.tempFile = left.transferDirectory.getChildFile (partialPackageName ("qostudio"));
    left.tempFile.replaceWithText ("partial");
    left.transferId = "earlier";
    left.packageBytes = 100;
    left.chunkSize = 1048576;
    left.packageSha256 = juce::String::repeatedString ("ab", 32);
    left.resumeTokenHash = sha256TextHex ("the earlier token");
    left.expiresAtMs = juce::Time::currentTimeMillis() + 600000;
    ASSERT_TRUE (left.resumeFile.replaceWithText (resumeJsonText (left)));

    {
        PairedTransfer phone (harness);
        const auto refused =
            phone.transfer.request (protocol::resume, fakephone::object ({{"transferId", "earlier"},
                                                                          {"packageBytes", 100},
                                                                          {"packageSha256", left.packageSha256},
                                                                          {"chunkSize", 1048576},
                                                                          {"resumeToken", "a guess"}}));
        ASSERT_TRUE (refused.has_value());
        EXPECT_EQ (refused->text ("reason"), "token_invalid");
    }

    PairedTransfer phone (harness);
    const auto prepared = phone.transfer.prepare ({}, patternedBytes (10));
    ASSERT_TRUE (prepared.has_value());
    EXPECT_TRUE (prepared->flag ("accepted")) << prepared->text ("reason");
}

TEST (TransferResume, ANewTransferWhileOneWaitsForItsResumptionIsTurnedAway)
{
    TransferServerHarness harness;
    InterruptedTransfer transfer (harness);
    ASSERT_TRUE (transfer.interrupted);

    PairedTransfer phone (harness);
    PackageManifest other;
    other.transferId = "another";
    const auto refused = phone.transfer.prepare (other, patternedBytes (10));
    ASSERT_TRUE (refused.has_value());
    EXPECT_EQ (fakephone::jsonText (refused->body), R"({"accepted": false, "reason": "busy"})");
    const auto busy = harness.waitFor ([] (const State& s) { return s.transferStatus == "Desktop is busy"; });
    EXPECT_EQ (busy.errorMessage, "A resumable transfer is waiting. Resume or cancel it first.");
}

TEST (TransferResume, TheSweepRemovesWhatCanNoLongerBeResumedAndFollowsNoLink)
{
    ManualTransferClock clock;
    TransferServerHarness harness ([&] (TransferServerEnvironment& environment) { environment.clock = &clock; });
    const auto transfers = harness.transfersFolder();
    ASSERT_TRUE (project::createPrivateDirectory (transfers));
    const auto now = clock.epochMs();
    const auto hours = [] (int count) { return static_cast<std::int64_t> (count) * 3600000; };

    const auto withResume = [&] (const char* name, std::int64_t expiresAtMs, bool partial)
    {
        TransferRecord record;
        record.transferDirectory = transfers.getChildFile (name);
        record.transferDirectory.createDirectory();
        record.resumeFile = record.transferDirectory.getChildFile ("resume.json");
        record.tempFile = record.transferDirectory.getChildFile (partialPackageName ("qostudio"));
        record.transferId = name;
        record.expiresAtMs = expiresAtMs;
        // A planted path does not save a folder whose own partial package is gone.
        record.tempFile = partial ? record.tempFile : juce::File ("/etc/hostname");

        if (partial)
            record.tempFile.replaceWithText ("bytes");

        record.resumeFile.replaceWithText (resumeJsonText (record));
        return record.transferDirectory;
    };
    const auto withoutResume = [&] (const char* name, std::int64_t ageMs)
    {
        const auto folder = transfers.getChildFile (name);
        folder.createDirectory();
        folder.getChildFile ("package.qostudioprojpkg.partial").replaceWithText ("bytes");
        folder.setLastModificationTime (juce::Time (now - ageMs));
        return folder;
    };

    const auto fresh = withResume ("fresh", now + 600000, true);
    const auto expired = withResume ("expired", now - 1, true);
    const auto partialGone = withResume ("partial-gone", now + 600000, false);
    const auto young = withoutResume ("young", hours (23));
    const auto old = withoutResume ("old", hours (25));
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("outside-target");
    outside.createDirectory();
    outside.getChildFile ("keep.txt").replaceWithText ("keep");
    const auto link = transfers.getChildFile ("link");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    harness.server->start();
    harness.server->stop();

    EXPECT_TRUE (fresh.isDirectory());
    EXPECT_FALSE (expired.exists());
    EXPECT_FALSE (partialGone.exists());
    EXPECT_TRUE (young.isDirectory());
    EXPECT_FALSE (old.exists());
    EXPECT_FALSE (link.exists() || link.isSymbolicLink());
    EXPECT_TRUE (outside.getChildFile ("keep.txt").existsAsFile()) << "the sweep follows no link";
    outside.deleteRecursively();
}

} // namespace qo::link::test
