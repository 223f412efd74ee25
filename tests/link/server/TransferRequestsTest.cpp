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

    constexpr std::int64_t mebibyte = 1048576;

    TransferImportOutcome importedAt (const juce::File& file)
    {
        TransferImportOutcome outcome;
        outcome.succeeded = true;
        outcome.package = file.getSiblingFile ("imported.qostudio");
        return outcome;
    }
} // namespace

TEST (TransferRequests, ManifestsThatCannotBeTakenAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::DynamicObject&)> change;
    };

    const Case cases[] = {
        {"protocol 1", [] (auto& m) { m.setProperty ("protocol", 1); }},
        {"no protocol", [] (auto& m) { m.removeProperty ("protocol"); }},
        {"transfer protocol 3", [] (auto& m) { m.setProperty ("transferProtocol", 3); }},
        {"no bytes", [] (auto& m) { m.setProperty ("packageBytes", 0); }},
        {"no hash", [] (auto& m) { m.removeProperty ("packageSha256"); }},
        {"1e300 bytes", [] (auto& m) { m.setProperty ("packageBytes", 1e300); }},
        {"-5 bytes", [] (auto& m) { m.setProperty ("packageBytes", -5); }},
        {"2.5 bytes", [] (auto& m) { m.setProperty ("packageBytes", 2.5); }},
    };

    TransferServerHarness harness;
    harness.answerDecisionsWith (1);
    harness.startAndWaitUntilListening();

    for (const auto& [name, change] : cases)
    {
        PairedTransfer phone (harness);
        ASSERT_TRUE (phone.paired) << name;
        auto manifest = PackageManifest().toJson (patternedBytes (100));
        change (*manifest.getDynamicObject());
        const auto reply = phone.transfer.request (protocol::prepare, manifest);
        ASSERT_TRUE (reply.has_value()) << name;
        EXPECT_EQ (fakephone::jsonText (reply->body), R"({"accepted": false, "reason": "invalid_manifest"})") << name;
        harness.waitFor (
            [] (const State& s)
            { return s.transferStatus == "Import failed" && s.errorMessage == "Invalid transfer manifest."; });
        harness.waitFor ([] (const State& s) { return s.transferStatus == "Waiting for app"; });
    }

    PairedTransfer phone (harness);
    ASSERT_TRUE (phone.session.sendSecure (*phone.connection, protocol::prepare, {'[', '1', ']'}));
    const auto array = phone.transfer.readReply();
    ASSERT_TRUE (array.has_value());
    EXPECT_EQ (array->type, static_cast<std::uint32_t> (protocol::error));
    EXPECT_EQ (fakephone::jsonText (array->body),
               R"({"code": "invalid_json", "message": "Invalid transfer request."})");
}

TEST (TransferRequests, TheUsersAnswerDecidesANewTransfer)
{
    struct Case
    {
        const char* name;
        int answer;
        bool codeExpires;
        const char* message;
    };

    const Case cases[] = {
        {"REJECT", -1, true, ""},
        {"no answer in time", 0, false, "Import confirmation timed out."},
    };

    for (const auto& [name, answer, codeExpires, message] : cases)
    {
        TransferServerHarness harness ([] (TransferServerEnvironment& e) { e.waits.decisionMs = 300; });
        harness.answerDecisionsWith (answer);
        harness.startAndWaitUntilListening();
        PairedTransfer phone (harness);
        const auto reply = phone.transfer.prepare ({}, patternedBytes (100));
        ASSERT_TRUE (reply.has_value()) << name;
        EXPECT_EQ (fakephone::jsonText (reply->body), R"({"accepted": false, "reason": "user_rejected"})") << name;
        const auto decided =
            harness.waitFor ([] (const State& s) { return ! s.awaitingDecision && s.totalBytes == 100; });
        EXPECT_EQ (decided.errorMessage, message) << name;
        EXPECT_EQ (harness.server->getState().pairingCode.isEmpty(), codeExpires) << name;
    }
}

TEST (TransferRequests, AClickWhileNothingWaitsOrASecondClickAnswersNoLaterTransfer)
{
    TransferServerHarness harness ([] (TransferServerEnvironment& e) { e.waits.decisionMs = 300; });
    harness.startAndWaitUntilListening();
    harness.server->acceptImport();
    harness.server->acceptImport();

    PairedTransfer first (harness);
    const auto waited = first.transfer.prepare ({}, patternedBytes (100));
    ASSERT_TRUE (waited.has_value());
    EXPECT_EQ (waited->text ("reason"), "user_rejected") << "the earlier clicks did not count";

    // A double click on IMPORT accepts one transfer, not the next.
    harness.reactToStates (
        [&harness] (const State& state)
        {
            if (state.awaitingDecision && state.transferId == "phone-transfer-1")
            {
                harness.server->acceptImport();
                harness.server->acceptImport();
            }
        });
    PairedTransfer second (harness);
    const auto accepted = second.transfer.prepare ({}, patternedBytes (100));
    ASSERT_TRUE (accepted.has_value());
    EXPECT_TRUE (accepted->flag ("accepted"));
    ASSERT_TRUE (second.session.sendSecureJson (*second.connection, protocol::cancel, fakephone::object ({})));
    second.connection->waitForClose (10000);

    PairedTransfer third (harness);
    PackageManifest other;
    other.transferId = "phone-transfer-3";
    const auto next = third.transfer.prepare (other, patternedBytes (100));
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->text ("reason"), "user_rejected");
}

TEST (TransferRequests, ATransferNeedsItsSizeAndSixtyFourMegabytesFree)
{
    const std::pair<std::int64_t, bool> cases[] = {{100 * mebibyte, false}, {105 * mebibyte, true}, {0, true}};

    for (const auto& [free, accepted] : cases)
    {
        TransferServerHarness harness;
        harness.answerDecisionsWith (1);
        harness.freeBytes = free;
        harness.startAndWaitUntilListening();
        PairedTransfer phone (harness);
        auto manifest = PackageManifest().toJson (patternedBytes (100));
        manifest.getDynamicObject()->setProperty ("packageBytes", static_cast<juce::int64> (40 * mebibyte));
        const auto reply = phone.transfer.request (protocol::prepare, manifest);
        ASSERT_TRUE (reply.has_value());
        EXPECT_EQ (reply->flag ("accepted"), accepted) << free;

        if (! accepted)
        {
            EXPECT_EQ (reply->text ("reason"), "not_enough_space");
            const auto shown =
                harness.waitFor ([] (const State& s) { return s.errorMessage == "Not enough disk space."; });
            EXPECT_EQ (shown.transferStatus, "Import failed");
        }
    }
}

TEST (TransferRequests, AnOlderPhonesManifestIsReceivedWithoutAcknowledgements)
{
    TransferServerHarness harness;
    harness.answerDecisionsWith (1);
    harness.importer = importedAt;
    harness.startAndWaitUntilListening();
    const auto package = patternedBytes (2500);
    PackageManifest manifest;
    manifest.chunkSize = 1000;
    auto announced = manifest.toJson (package, 1);
    announced.getDynamicObject()->removeProperty ("packageSha256");

    PairedTransfer phone (harness);
    const auto reply = phone.transfer.request (protocol::manifest, announced);
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->type, static_cast<std::uint32_t> (protocol::manifestReply));
    EXPECT_EQ (fakephone::jsonText (reply->body), R"({"accepted": true})");
    const auto waiting = harness.waitFor ([] (const State& s) { return s.awaitingDecision; });
    EXPECT_EQ (waiting.serverStatus, "Receiving encrypted manifest");

    ASSERT_TRUE (phone.transfer.sendChunks (manifest, package, 0, false));
    ASSERT_TRUE (
        phone.session.sendSecure (*phone.connection, protocol::commit, {'n', 'o', 't', ' ', 'J', 'S', 'O', 'N'}));
    const auto result = phone.transfer.readReply();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->type, static_cast<std::uint32_t> (protocol::commitResult))
        << "no acknowledgement came before it";
    EXPECT_EQ (result->text ("reason"), "hash_mismatch") << "a manifest without a hash never verifies";
    EXPECT_TRUE (harness.imports().empty());
}

TEST (TransferRequests, AnOlderPhoneThatGetsNoAnswerIsToldTheUserCancelled)
{
    TransferServerHarness harness ([] (TransferServerEnvironment& e) { e.waits.decisionMs = 300; });
    harness.startAndWaitUntilListening();
    PairedTransfer phone (harness);
    const auto reply = phone.transfer.request (protocol::manifest, PackageManifest().toJson (patternedBytes (10), 1));
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (fakephone::jsonText (reply->body), R"({"accepted": false, "reason": "user_cancelled"})");
}

TEST (TransferRequests, AnOstraProjectWithoutANameIsImportedUnderADefaultName)
{
    TransferServerHarness harness;
    harness.answerDecisionsWith (1);
    harness.importer = importedAt;
    harness.startAndWaitUntilListening();
    const auto package = patternedBytes (3000);
    PackageManifest manifest;
    manifest.sourceFormat = "OSTRA";
    manifest.projectName = "";

    PairedTransfer phone (harness);
    ASSERT_TRUE (phone.transfer.prepare (manifest, package)->flag ("accepted"));
    ASSERT_TRUE (phone.transfer.sendChunks (manifest, package, 0, true));
    const auto committed = phone.transfer.commit (manifest, package);
    ASSERT_TRUE (committed.has_value() && committed->flag ("ok"));

    const auto imports = harness.imports();
    ASSERT_EQ (imports.size(), 1u);
    EXPECT_EQ (imports.front().getFileName(), "OSTRA Project.ostra");
    EXPECT_EQ (harness.importedBytes.front(), 3000);
    EXPECT_FALSE (imports.front().exists()) << "the copy made for the import is gone";
}

} // namespace qo::link::test
