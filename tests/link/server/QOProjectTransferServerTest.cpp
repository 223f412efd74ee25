/*
 * Drives the real transfer server through a harness and a fake phone, from start through pairing
 * to stop. The server works on its own thread and publishes state snapshots, so the tests act,
 * then wait for a snapshot that matches a predicate, and only then check its other fields. Pairing
 * is checked from both ends: what the phone received and what the server reports. A recurring
 * question is what a failure costs: a wrong or late proof spends one of three attempts, while an
 * unsupported suite spends none.
 */
#include "link/server/QOProjectTransferServer.h"
#include "tests/link/support/TransferServerHarness.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    using State = QOProjectTransferServerState;

    bool isSixDigits (const juce::String& code)
    {
        return code.length() == 6 && code.containsOnly ("0123456789");
    }

    // Adds one and wraps, so the result always differs from the real code and keeps six digits:
    // "000041" gives "000042" and "999999" gives "000000".
    juce::String wrongCodeFor (const juce::String& code)
    {
        return juce::String ((code.getIntValue() + 1) % 1000000).paddedLeft ('0', 6);
    }

    /** A phone that pairs, sends `requestType` and reads the answer. */
    struct PairedPhone
    {
        std::unique_ptr<fakephone::Connection> connection;
        fakephone::FakePhoneSession session;
        fakephone::PairingOutcome outcome;

        // Runs the whole pairing but asserts nothing, so a test can also use it for a pairing that
        // must fail. Callers have to check outcome.ready or outcome.failure themselves.
        PairedPhone (TransferServerHarness& harness, const juce::String& code)
            : connection (harness.connect())
        {
            outcome = session.pair (*connection, code);
        }
    };
} // namespace

TEST (QOProjectTransferServer, StoppingAServerThatNeverStartedPublishesTheStoppedState)
{
    TransferServerHarness harness;
    // No start came before, yet stop() must still publish a full final state, or a view waiting
    // for "Closed" would wait forever.
    harness.server->stop();

    const auto stopped = harness.waitFor ([] (const State& s) { return s.transferStatus == "Closed"; });
    EXPECT_FALSE (stopped.running);
    EXPECT_EQ (stopped.serverStatus, "Server stopped");
    EXPECT_EQ (stopped.secureStatus, "Secure session cleaned");
    EXPECT_EQ (stopped.pairingCode, "");
}

TEST (QOProjectTransferServer, EachStartMakesANewCodeAndSessionAndTheOldCodeStopsWorking)
{
    TransferServerHarness harness;
    const auto first = harness.startAndWaitUntilListening();
    // Started again without a stop in between: the second start has to replace the running
    // session.
    const auto second = harness.startAndWaitUntilListening();

    // Both are snapshots, so the first can still be checked after the second start has replaced
    // it.
    for (const auto& state : {first, second})
    {
        EXPECT_TRUE (isSixDigits (state.pairingCode)) << state.pairingCode;
        EXPECT_EQ (state.sessionId.length(), 32);
        EXPECT_TRUE (state.sessionId.containsOnly ("0123456789abcdef")) << state.sessionId;
        EXPECT_EQ (state.cryptoSuite, "cpace-ristretto255-hkdf-sha256-chacha20poly1305-v1");
        EXPECT_EQ (state.pairingAttemptsRemaining, 3);
        EXPECT_EQ (state.address, "127.0.0.1");
        EXPECT_EQ (state.serverName, "QO Studio - Test Desk");
    }

    EXPECT_NE (first.sessionId, second.sessionId);

    // Two six-digit codes can coincide by chance. The old code would then pair rightly, so the
    // refusal is only tested when they differ.
    if (first.pairingCode != second.pairingCode)
    {
        // This phone goes out of scope with the block, so its connection is gone before the next
        // phone connects.
        PairedPhone phone (harness, first.pairingCode);
        EXPECT_EQ (phone.outcome.failure, "server-proof-mismatch");
    }

    PairedPhone phone (harness, second.pairingCode);
    EXPECT_TRUE (phone.outcome.ready) << phone.outcome.failure;
}

TEST (QOProjectTransferServer, WithEveryPortTakenItReportsTheRangeAndStops)
{
    // Three neighbouring ports stay occupied while held lives. The range below includes both ends,
    // so with a first port of 50000 the server tries 50000 to 50002 and finds each one taken.
    HeldTcpPorts held (3);
    ASSERT_GT (held.first, 0);
    TransferServerHarness harness (
        [&] (TransferServerEnvironment& environment)
        {
            environment.firstPort = held.first;
            environment.lastPort = held.first + 2;
        });
    // Plain start() is used because the helper that waits for listening would never see it happen
    // here.
    harness.server->start();

    const auto failed = harness.waitFor ([] (const State& s) { return s.serverStatus == "Import failed"; });
    EXPECT_FALSE (failed.running);
    EXPECT_EQ (failed.errorMessage, "No free transfer port in 49320-49380.");
    EXPECT_EQ (failed.port, 0);
}

TEST (QOProjectTransferServer, APairedPhoneGetsAnEncryptedAnswerToItsRequest)
{
    TransferServerHarness harness;
    const auto listening = harness.startAndWaitUntilListening();
    EXPECT_EQ (listening.serverStatus, "Secure server ready");
    EXPECT_EQ (listening.transferStatus, "Waiting for app");
    // Discovery reports through a status of its own, so it is awaited separately from the
    // listening state.
    harness.waitFor ([] (const State& s) { return s.discoveryStatus == "Advertising encrypted transfer"; });

    PairedPhone phone (harness, listening.pairingCode);
    ASSERT_TRUE (phone.outcome.ready) << phone.outcome.failure;
    const auto established =
        harness.waitFor ([] (const State& s) { return s.secureStatus == "Secure connection established"; });
    EXPECT_EQ (established.transferStatus, "Secure connection established");
    EXPECT_EQ (established.clientDeviceName, "Fake Phone");

    // A chunk before any prepare breaks the order of the transfer. The phone is already paired, so
    // the refusal comes back as an encrypted error frame, not as a handshake error.
    ASSERT_TRUE (phone.session.sendSecureJson (*phone.connection, fakephone::protocol::chunk,
                                               fakephone::object ({{"protocol", 2}})));
    const auto reply = phone.session.readSecure (*phone.connection, 10000);
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->type, static_cast<std::uint32_t> (fakephone::protocol::error));
    EXPECT_EQ (fakephone::jsonText (fakephone::parseJson (reply->payload)),
               R"({"code": "unexpected_frame", "message": "Expected transfer prepare."})");

    // A refused transfer ends this connection's work but not the session: the failure is published
    // first, then the server goes back to waiting.
    const auto refused =
        harness.waitFor ([] (const State& s) { return s.errorMessage == "Expected transfer prepare."; });
    EXPECT_EQ (refused.transferStatus, "Import failed");
    // The code is still set: the server waits for the next phone.
    const auto waiting = harness.waitFor ([] (const State& s) { return s.transferStatus == "Waiting for app"; });
    EXPECT_TRUE (waiting.running);
    EXPECT_EQ (waiting.serverStatus, "Secure server ready");
}

TEST (QOProjectTransferServer, ThreeWrongProofsExpireTheCodeAndEndServing)
{
    TransferServerHarness harness;
    const auto listening = harness.startAndWaitUntilListening();
    const auto wrongCode = wrongCodeFor (listening.pairingCode);
    // The third refusal has another code because it uses up the last attempt. The message to the
    // phone stays the same for all three; only the server's own state says that the attempts are
    // exceeded.
    const juce::String expectedCodes[] = {"secure_invalid_client_proof", "secure_invalid_client_proof",
                                          "secure_pairing_attempts_exceeded"};

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        auto connection = harness.connect();
        fakephone::FakePhoneSession session;
        fakephone::PairingOutcome outcome;
        ASSERT_TRUE (session.sendHello (*connection, wrongCode));
        // With the wrong code the phone already sees that the server's proof does not match. A
        // phone that gave up here would never have its own proof judged, so the test sends one
        // regardless.
        EXPECT_FALSE (session.readServerHello (*connection, wrongCode, outcome));
        EXPECT_EQ (outcome.failure, "server-proof-mismatch");
        // A phone that proves anyway is refused.
        ASSERT_TRUE (session.sendProof (*connection));
        EXPECT_FALSE (session.readReady (*connection, outcome));
        EXPECT_EQ (outcome.handshakeError.getProperty ("code", {}).toString(), expectedCodes[attempt]);
        EXPECT_EQ (outcome.handshakeError.getProperty ("message", {}).toString(), "Pairing code rejected.");
        // The default is true, so an answer without the "ok" key fails this check too.
        EXPECT_FALSE (static_cast<bool> (outcome.handshakeError.getProperty ("ok", true)));

        // Attempts run 0, 1, 2, so the remaining count must go 2, 1, 0. Waiting for the exact
        // count keeps a failure published by the previous round from being taken for this one.
        const auto failed = harness.waitFor (
            [attempt] (const State& s)
            { return s.secureStatus == "Secure handshake failed" && s.pairingAttemptsRemaining == 2 - attempt; },
            "one attempt fewer");
        EXPECT_EQ (failed.errorMessage,
                   attempt < 2 ? "Pairing code rejected." : "Pairing attempts exceeded. Open a new import session.");
        // The code survives the first two refusals and is cleared with the third.
        EXPECT_EQ (failed.pairingCode.isEmpty(), attempt == 2);
    }

    // No stop() was called: running out of attempts ends serving by itself, discovery included.
    const auto ended = harness.waitFor ([] (const State& s) { return ! s.running; }, "the end of serving");
    EXPECT_EQ (ended.serverStatus, "Server stopped");
    EXPECT_EQ (ended.discoveryStatus, "Discovery stopped");
    // connect() hands back an object even when nobody accepts, so the refusal shows in isOpen().
    EXPECT_FALSE (harness.connect()->isOpen()) << "nobody listens any more";

    // A new start restores all three attempts and makes a code that pairs, so the lockout belongs
    // to the session and not to the server object.
    const auto restarted = harness.startAndWaitUntilListening();
    EXPECT_EQ (restarted.pairingAttemptsRemaining, 3);
    EXPECT_TRUE (isSixDigits (restarted.pairingCode));
    PairedPhone phone (harness, restarted.pairingCode);
    EXPECT_TRUE (phone.outcome.ready) << phone.outcome.failure;
}

TEST (QOProjectTransferServer, AProofThatComesTooLateCountsAndIsAnsweredWithSilence)
{
    // Declared before the harness so that it is destroyed after it: the server keeps a pointer to
    // this clock.
    ManualTransferClock clock;
    TransferServerHarness harness ([&] (TransferServerEnvironment& environment) { environment.clock = &clock; });
    const auto listening = harness.startAndWaitUntilListening();

    auto connection = harness.connect();
    fakephone::FakePhoneSession session;
    fakephone::PairingOutcome outcome;
    // The phone uses the right code and accepts the server's proof, so lateness is the only thing
    // that can fail.
    ASSERT_TRUE (session.sendHello (*connection, listening.pairingCode));
    ASSERT_TRUE (session.readServerHello (*connection, listening.pairingCode, outcome)) << outcome.failure;

    // Fifteen seconds pass on the server's clock without a proof. The server may start its wait
    // only after a first move of the clock: the clock moves on until it has noticed.
    std::atomic<bool> noticed{false};
    std::thread time (
        [&]
        {
            while (! noticed)
            {
                // Each step is one millisecond past the fifteen-second limit, so a single step is
                // enough once the server has begun its wait.
                clock.advance (15001);
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            }
        });
    const auto failed = harness.waitFor ([] (const State& s) { return s.pairingAttemptsRemaining == 2; });
    // The flag must be set before the join, or the thread would loop forever; the join must come
    // before the thread object is destroyed, or the program would terminate.
    noticed = true;
    time.join();
    EXPECT_EQ (failed.secureStatus, "Secure handshake failed");
    EXPECT_EQ (failed.errorMessage, "socket-read-failed");

    // Sending still works on the phone's side, and even this correct proof gets no frame back,
    // neither ready nor error.
    ASSERT_TRUE (session.sendProof (*connection));
    EXPECT_FALSE (connection->readFrame (5000).has_value()) << "nothing is sent for a late proof";
}

TEST (QOProjectTransferServer, APhoneOfTheOldHandshakeIsRefusedWithoutSpendingAnAttempt)
{
    TransferServerHarness harness;
    const auto listening = harness.startAndWaitUntilListening();

    auto connection = harness.connect();
    fakephone::FakePhoneSession session;
    fakephone::HelloOptions options;
    // Only the previous suite is offered, so the two sides share none and the server refuses at
    // the hello, before any proof.
    options.suites = {fakephone::protocol::previousSuite};
    const auto outcome = session.pair (*connection, listening.pairingCode, options);

    EXPECT_EQ (outcome.failure, "hello-refused");
    EXPECT_EQ (fakephone::jsonText (outcome.handshakeError),
               R"({"ok": false, "code": "secure_unsupported_crypto", "message": "Secure transfer handshake failed."})");
    const auto failed = harness.waitFor ([] (const State& s) { return s.secureStatus == "Secure handshake failed"; });
    EXPECT_EQ (failed.errorMessage, "secure_unsupported_crypto");
    // The code was never put to the test, so neither the count nor the code may change. Otherwise
    // an outdated phone could use up the session for the right one.
    EXPECT_EQ (failed.pairingAttemptsRemaining, 3);
    EXPECT_EQ (failed.pairingCode, listening.pairingCode);
}

TEST (QOProjectTransferServer, AConnectionThatFailsWhileTheCodeHoldsLeavesTheServerWaiting)
{
    TransferServerHarness harness;
    harness.startAndWaitUntilListening();

    auto connection = harness.connect();
    // A proof as the very first frame, with no hello before it, is out of order.
    ASSERT_TRUE (
        connection->writeFrame (fakephone::protocol::clientProof, fakephone::jsonBytes (fakephone::object ({}))));
    const auto failed = harness.waitFor ([] (const State& s) { return s.transferStatus == "Import failed"; });
    EXPECT_EQ (failed.errorMessage, "unexpected-frame");

    // The server must return to waiting with the same session and also close the faulty
    // connection, which is checked last.
    const auto waiting = harness.waitFor ([] (const State& s) { return s.transferStatus == "Waiting for app"; });
    EXPECT_TRUE (waiting.running);
    EXPECT_EQ (waiting.serverStatus, "Secure server ready");
    EXPECT_TRUE (connection->waitForClose (5000));
}

TEST (QOProjectTransferServer, StopEndsAConnectionStalledInTheMiddleOfAFrame)
{
    TransferServerHarness harness;
    harness.startAndWaitUntilListening();

    auto connection = harness.connect();
    // Six bytes that stop inside the header leave the server blocked on the rest, which never
    // comes.
    const std::uint8_t partialHeader[] = {0, 0, 0, 20, 0, 0};
    ASSERT_TRUE (connection->writeBytes (partialHeader, sizeof (partialHeader)));
    // Without this wait, stop() could run before the connection is taken up and the stalled read
    // would not be tested.
    harness.waitFor ([] (const State& s) { return s.transferStatus == "App connected"; });

    // The server thread waits in slices of 250 ms; stop returns once it noticed (the limit of
    // the harness only guards against a hang).
    harness.server->stop();
    // Read without waiting: stop() returns only after the server has finished, so the final state
    // must be there already.
    const auto stopped = harness.latest();
    EXPECT_FALSE (stopped.running);
    EXPECT_EQ (stopped.serverStatus, "Server stopped");
    EXPECT_EQ (stopped.transferStatus, "Closed");
    EXPECT_EQ (stopped.discoveryStatus, "Discovery stopped");
    EXPECT_TRUE (connection->waitForClose (5000));
}

TEST (QOProjectTransferServer, ServingGoesOnWhenDiscoveryCannotBind)
{
    // The mDNS port stays occupied for the whole test, so discovery cannot bind while the transfer
    // port is unaffected.
    ExclusiveUdpPort taken;
    TransferServerHarness harness ([&] (TransferServerEnvironment& environment)
                                   { environment.discovery.bindPort = taken.port; });
    const auto listening = harness.startAndWaitUntilListening();

    const auto unavailable =
        harness.waitFor ([] (const State& s) { return s.discoveryStatus == "Discovery unavailable"; });
    EXPECT_EQ (unavailable.discoveryDetail,
               "Could not bind mDNS port " + juce::String (taken.port) + " for Auto Discovery.");
    EXPECT_TRUE (unavailable.running);

    // The phone connects directly, so pairing does not depend on discovery.
    PairedPhone phone (harness, listening.pairingCode);
    EXPECT_TRUE (phone.outcome.ready) << phone.outcome.failure;

    harness.server->stop();
    // Stopping keeps this status. "Discovery stopped" is for an advertisement that was running.
    EXPECT_EQ (harness.latest().discoveryStatus, "Discovery unavailable");
}

} // namespace qo::link::test
