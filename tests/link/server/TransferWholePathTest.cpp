#include "tests/link/support/FakePhoneProcess.h"
#include "tests/link/support/TransferServerHarness.h"

#include <gtest/gtest.h>

namespace qo::link::test
{

/*
    The whole road of a phone, with the phone a program of its own: it asks the
    network for the service, takes address and port from the answer, pairs
    with the code the desktop shows and sends a request over the envelope.
*/
TEST (TransferWholePath, AFakePhoneProcessFindsPairsAndTalksEncrypted)
{
    ASSERT_TRUE (fakePhoneExecutable().existsAsFile());
    TransferServerHarness harness;
    const auto listening = harness.startAndWaitUntilListening();
    harness.waitFor ([] (const QOProjectTransferServerState& s)
                     { return s.discoveryStatus == "Advertising encrypted transfer"; });

    // The phone's queries go to the responder's port; its answers to the phone's own socket.
    const auto answerPort = harness.environment.discovery.destinationPort;
    harness.discovery.close();

    const auto run =
        runFakePhone ({"--discover", std::to_string (harness.environment.discovery.bindPort), "--answer-port",
                       std::to_string (answerPort), "--code", listening.pairingCode.toStdString(), "--request", "7",
                       "--request-json", R"({"protocol": 2})"});

    EXPECT_EQ (run.status, 0) << run.lines.joinIntoString ("\n");
    const auto discovered = run.event ("discovered");
    EXPECT_EQ (discovered.getProperty ("address", {}).toString(), "127.0.0.1");
    EXPECT_EQ (static_cast<int> (discovered.getProperty ("port", 0)), harness.port);
    EXPECT_EQ (discovered.getProperty ("crypto", {}).toString(), "cpace-ristretto255-hkdf-sha256-chacha20poly1305-v1");
    EXPECT_EQ (run.event ("paired").getProperty ("sessionId", {}).toString(), listening.sessionId);

    const auto reply = run.event ("reply");
    EXPECT_EQ (static_cast<int> (reply.getProperty ("type", 0)), 10);
    EXPECT_EQ (reply.getProperty ("body", {}).getProperty ("code", {}).toString(), "unexpected_frame");
    EXPECT_EQ (reply.getProperty ("body", {}).getProperty ("message", {}).toString(), "Expected transfer prepare.");
}

} // namespace qo::link::test
