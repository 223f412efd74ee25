/*
 * Runs the desktop half of a code-based pairing against a scripted phone over a loopback
 * connection. A test usually builds a PairedSessions, either sends one hello by hand or lets pair
 * carry both sides through the handshake, and then passes sealed frames between them. The outcome
 * is read from the return value together with an error string, so a refusal has to happen for the
 * expected reason. Both sides count envelopes, which makes the order of sends and reads within a
 * test significant. One test works on the key derivation directly and compares what a client with
 * a wrong code can compute under two key agreements.
 */
#include "link/crypto/QOSecureSession.h"
#include "link/crypto/SecureLabels.h"
#include "tests/link/support/PairedSessions.h"

#include <gtest/gtest.h>

#include <sodium.h>

namespace qo::link::test
{
namespace
{
    // Held as text because the leading zero counts: as a number this would be 42137, and five
    // digits are refused further down.
    const juce::String code ("042137");

    // One row is one deviation: change edits a default set of hello options, and error is the
    // exact text the desktop must then report.
    struct HelloCase
    {
        const char* name;
        std::function<void (fakephone::HelloOptions&)> change;
        const char* error;
    };

    // The parentheses matter. bytesOf (1, 31) gives 31 bytes of value 1, whereas braces would ask
    // for a list of two elements.
    Bytes bytesOf (std::uint8_t value, std::size_t count)
    {
        return Bytes (count, value);
    }
} // namespace

// Each hello really travels over the connection and is parsed again before the desktop judges it,
// so the refusal applies to what arrives and not to the options object.
TEST (QOSecureSession, HellosOfAnotherProtocolSuiteOrShapeAreRefused)
{
    // The nonce rows cannot be told apart by text length: 31, 32 and 33 bytes all become 44 base64
    // characters, with two, one and no padding signs. The decoded size has to be checked, and the
    // unpadded row (43 characters) shows that the padding is required too. The last two rows have
    // the right size of 32 bytes, so they must fail as keys and not as malformed fields.
    const HelloCase cases[] = {
        {"protocol 1", [] (auto& o) { o.protocolNumber = 1; }, "secure_unsupported_crypto"},
        {"protocol as text", [] (auto& o) { o.protocolNumber = "2"; }, "secure_unsupported_crypto"},
        {"role android", [] (auto& o) { o.role = "android"; }, "secure_unsupported_crypto"},
        {"no suite", [] (auto& o) { o.suites.clear(); }, "secure_unsupported_crypto"},
        {"only the X25519 suite", [] (auto& o) { o.suites = {labels::previousCryptoSuite.data()}; },
         "secure_unsupported_crypto"},
        {"31-byte nonce", [] (auto& o) { o.clientNonceText = fakephone::base64 (bytesOf (1, 31)); },
         "secure_invalid_nonce"},
        {"33-byte nonce", [] (auto& o) { o.clientNonceText = fakephone::base64 (bytesOf (1, 33)); },
         "secure_invalid_nonce"},
        {"unpadded nonce",
         [] (auto& o) { o.clientNonceText = fakephone::base64 (bytesOf (1, 32)).trimCharactersAtEnd ("="); },
         "secure_invalid_nonce"},
        {"31-byte public value", [] (auto& o) { o.publicValueText = fakephone::base64 (bytesOf (1, 31)); },
         "secure_invalid_nonce"},
        {"identity public value", [] (auto& o) { o.publicValueText = fakephone::base64 (bytesOf (0, 32)); },
         "secure_invalid_key"},
        {"no point", [] (auto& o) { o.publicValueText = fakephone::base64 (bytesOf (0xff, 32)); },
         "secure_invalid_key"},
    };

    for (const auto& [name, change, error] : cases)
    {
        // Built anew for each row, so a hello that was refused leaves no state behind for the next
        // one.
        PairedSessions sessions;
        // An ASSERT leaves the whole test, skipping the remaining rows, while the EXPECT checks
        // below only record the row's name and go on.
        ASSERT_TRUE (sessions.connection.isConnected());
        fakephone::HelloOptions options;
        change (options);
        ASSERT_TRUE (sessions.phone.sendHello (*sessions.connection.phone, code, options));
        const auto hello = readDesktopJson (*sessions.connection.desktop, fakephone::protocol::clientHello);
        juce::var serverHello;
        juce::String failure;

        EXPECT_FALSE (sessions.desktop.handleClientHello (hello, PairedSessions::sessionId, PairedSessions::serverName,
                                                          code, serverHello, failure))
            << name;
        EXPECT_EQ (failure, error) << name;
    }
}

// Checks both ends of a good pairing: the phone's outcome and the desktop's own readiness, then
// the fields of the server hello the phone received.
TEST (QOSecureSession, TheRightCodePairsAndTheServerProvesFirst)
{
    PairedSessions sessions;
    const auto outcome = sessions.pair (code, code, true);

    EXPECT_TRUE (outcome.ready) << outcome.failure;
    EXPECT_TRUE (sessions.desktop.isReady());
    const auto proof = sessions.serverHello.getProperty ("serverProof", {}).toString();
    // 32 proof bytes written as hex give 64 digits.
    EXPECT_EQ (proof.length(), 64);
    // Upper-case digits would fail here. An empty text would pass containsOnly, which is why the
    // length is checked as well.
    EXPECT_TRUE (proof.containsOnly ("0123456789abcdef")) << proof;
    EXPECT_EQ (sessions.serverHello.getProperty ("selectedCrypto", {}).toString(),
               "cpace-ristretto255-hkdf-sha256-chacha20poly1305-v1");
    EXPECT_EQ (sessions.serverHello.getProperty ("sessionId", {}).toString(), PairedSessions::sessionId);
    EXPECT_EQ (sessions.serverHello.getProperty ("serverName", {}).toString(), PairedSessions::serverName);
}

TEST (QOSecureSession, AWrongCodeFailsBothProofs)
{
    PairedSessions sessions;
    const auto outcome = sessions.pair (code, "042138");

    EXPECT_EQ (outcome.failure, "server-proof-mismatch") << "the phone sees the wrong code before it proves";
    EXPECT_FALSE (sessions.desktop.isReady());
    EXPECT_EQ (sessions.error, "secure_invalid_client_proof");

    juce::var ready;
    juce::String error;
    // This session has seen no hello and so has nothing to compare a proof with. The 64 zeros have
    // the length of a real proof, so a length check alone would not turn them away, and the error
    // is the same one a wrong proof gets.
    QOSecureSession fresh;
    EXPECT_FALSE (fresh.verifyClientProof (
        fakephone::object ({{"clientProof", juce::String::repeatedString ("0", 64)}}), ready, error))
        << "no proof before a hello";
    EXPECT_EQ (error, "secure_invalid_client_proof");
}

// The phone sends a hello made with a good code each time; only the code given to the desktop is
// malformed, so the refusal comes from the desktop's check of its own code.
TEST (QOSecureSession, ACodeThatIsNotSixDigitsMakesNoKeys)
{
    // Five and seven digits sit on either side of the required length, and "12345a" has the right
    // length, so only a check of the characters themselves can refuse it.
    for (const char* desktopCode : {"", "12345", "1234567", "12345a"})
    {
        PairedSessions sessions;
        ASSERT_TRUE (sessions.phone.sendHello (*sessions.connection.phone, code));
        const auto hello = readDesktopJson (*sessions.connection.desktop, fakephone::protocol::clientHello);
        juce::var serverHello;
        juce::String error;
        EXPECT_FALSE (sessions.desktop.handleClientHello (hello, PairedSessions::sessionId, PairedSessions::serverName,
                                                          desktopCode, serverHello, error));
        EXPECT_EQ (error, "secure_invalid_key") << desktopCode;
    }
}

/*
    The fault the pairing mends: with plain X25519 a client that connects with any code learns
    enough from the server hello to find the code offline. With CPace, a client that guessed
    wrong holds a shared secret no candidate code reproduces.
*/
TEST (QOSecureSession, AServerHelloConfirmsNoCodeOfflineButAPlainKeyAgreementGivesItAway)
{
    // sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on
    // failure, hence "at least 0" and not "equal to 0".
    ASSERT_GE (sodium_init(), 0);
    const juce::String rightCode ("731904");
    // Both halves of the test use this nonce, and proofMatches captures it by reference, so it
    // must not change once a generator or a proof has been made from it.
    Bytes clientNonce (32);
    randombytes_buf (clientNonce.data(), clientNonce.size());

    std::vector<juce::String> candidates;

    // Yields a repeatable spread of six-digit codes: index 0 gives "001234", index 1 gives
    // "009153". 7919 shares no factor with 1000000, so no two of the thousand codes are equal.
    for (int index = 0; index < 1000; ++index)
        candidates.push_back (juce::String ((index * 7919 + 1234) % 1000000).paddedLeft ('0', 6));

    // Replaces "887257", the code the loop put there. The loop does not produce 731904 itself, so
    // the list holds the right code exactly once, which the final comparison relies on.
    candidates[617] = rightCode;

    // Tests one candidate as an offline search would: it repeats the key derivation with that
    // code, makes the server's proof from the result and compares it with the proof that was
    // received. Apart from the code and the shared secret, its inputs are values that travel in
    // the hellos.
    const auto proofMatches = [&] (const std::uint8_t* shared, const juce::String& candidate, const Bytes& clientPublic,
                                   const Bytes& serverPublic, const Bytes& serverNonce, const juce::String& suite,
                                   const juce::String& serverProof)
    {
        // Filled by position, and the neighbouring Bytes members would swap without a compiler
        // error. The order must match serverValues below, or the second half could no longer find
        // its code.
        HandshakeValues values{clientPublic, serverPublic, clientNonce, serverNonce, "00112233445566778899aabbccddeeff",
                               candidate,    suite};
        auto keys = deriveSessionKeyMaterial (shared, values);
        const auto proof = makeHandshakeProof (keys->serverProofKey, labels::serverProof, keys->transcriptHash);
        return toLowerHex (proof.data(), proof.size()) == serverProof;
    };

    // The attacker's CPace attempt with a wrong code and a scalar of its own.
    const auto attackerGenerator = cpaceGenerator ("000000", clientNonce);
    // The generator comes from the code "000000" and clientNonce, so the hello below has to carry
    // this same nonce along with this pair's public value.
    const auto attackerPair = makeCpaceKeyPair (attackerGenerator);
    ASSERT_TRUE (attackerPair.has_value());
    const Bytes attackerPublic (attackerPair->publicValue.begin(), attackerPair->publicValue.end());

    QOSecureSession desktop;
    juce::var serverHello;
    juce::String error;
    const auto hello =
        fakephone::object ({{"protocol", 2},
                            {"role", "ios"},
                            {"supportedCrypto", juce::Array<juce::var>{juce::var (labels::cryptoSuite.data())}},
                            {"clientNonce", encodeBase64 (clientNonce.data(), clientNonce.size())},
                            {"clientEphemeralPublicKey", encodeBase64 (attackerPublic.data(), 32)}});
    // Succeeds although the client used another code: a hello alone does not show the mismatch.
    // The session id must equal the literal in proofMatches, otherwise a count of zero would say
    // nothing about the code.
    ASSERT_TRUE (
        desktop.handleClientHello (hello, "00112233445566778899aabbccddeeff", "Desk", rightCode, serverHello, error))
        << error;

    const auto serverPublic = *decodeBase64 (serverHello.getProperty ("serverEphemeralPublicKey", {}).toString());
    const auto serverNonce = *decodeBase64 (serverHello.getProperty ("serverNonce", {}).toString());
    const auto serverProof = serverHello.getProperty ("serverProof", {}).toString();
    // All the attacker can compute is a·Y_s; it equals the desktop's s·Y_c only for the code it used.
    const auto attackerShared = cpaceSharedSecret (attackerPair->secret, serverPublic);
    ASSERT_TRUE (attackerShared.has_value());

    // The loop counts and does not stop at a match. Zero therefore covers the right code at index
    // 617 as well: even with that code, the shared secret is not the desktop's.
    int confirmed = 0;

    for (const auto& candidate : candidates)
        confirmed += proofMatches (attackerShared->data(), candidate, attackerPublic, serverPublic, serverNonce,
                                   labels::cryptoSuite.data(), serverProof)
                         ? 1
                         : 0;

    EXPECT_EQ (confirmed, 0);

    // Positive control: the same derivation over a plain X25519 agreement, as the handshake was.
    std::array<std::uint8_t, 32> clientSecret{}, clientPublicX{}, serverSecret{}, serverPublicX{}, sharedX{};
    // Argument order differs between the two libsodium calls: crypto_box_keypair takes the public
    // key first, crypto_scalarmult takes the secret before the other side's public key.
    crypto_box_keypair (clientPublicX.data(), clientSecret.data());
    crypto_box_keypair (serverPublicX.data(), serverSecret.data());
    ASSERT_EQ (crypto_scalarmult (sharedX.data(), serverSecret.data(), clientPublicX.data()), 0);
    const Bytes clientPublicBytes (clientPublicX.begin(), clientPublicX.end());
    const Bytes serverPublicBytes (serverPublicX.begin(), serverPublicX.end());
    // Plays the server with the right code. The result stands for the proof a server hello would
    // carry after a plain agreement.
    HandshakeValues serverValues{clientPublicBytes,
                                 serverPublicBytes,
                                 clientNonce,
                                 serverNonce,
                                 "00112233445566778899aabbccddeeff",
                                 rightCode,
                                 labels::previousCryptoSuite.data()};
    const auto serverKeys = deriveSessionKeyMaterial (sharedX.data(), serverValues);
    const auto plainProof =
        makeHandshakeProof (serverKeys->serverProofKey, labels::serverProof, serverKeys->transcriptHash);
    const auto plainProofText = toLowerHex (plainProof.data(), plainProof.size());

    std::array<std::uint8_t, 32> attackerSharedX{};
    // The client's secret with the server's public key gives the same 32 bytes as sharedX,
    // whatever code was typed. The code is then the only unknown left in the proof.
    ASSERT_EQ (crypto_scalarmult (attackerSharedX.data(), clientSecret.data(), serverPublicX.data()), 0);
    std::vector<juce::String> found;

    for (const auto& candidate : candidates)
        if (proofMatches (attackerSharedX.data(), candidate, clientPublicBytes, serverPublicBytes, serverNonce,
                          labels::previousCryptoSuite.data(), plainProofText))
            found.push_back (candidate);

    // Equality with a one-element list demands two things: the right code is found, and none of
    // the other 999 candidates matches. It also shows that proofMatches can succeed at all,
    // without which the zero above would prove little.
    EXPECT_EQ (found, std::vector<juce::String>{rightCode});
}

// One envelope goes to the desktop before two come back. The phone must still open the first reply
// as number 0, so the desktop's sending count does not move with its receiving count.
TEST (QOSecureSession, EnvelopesAreNumberedFromZeroInEachDirection)
{
    PairedSessions sessions;
    ASSERT_TRUE (sessions.pair (code, code).ready);
    auto& phone = sessions.phone;
    auto& connection = *sessions.connection.phone;

    ASSERT_TRUE (phone.sendSecure (connection, 12, {'{', '}'}));
    TransferFrame frame;
    ASSERT_TRUE (sessions.readOnDesktop (frame)) << sessions.error;
    EXPECT_EQ (frame.type, 12u);
    // The extra parentheses keep the macro from splitting its arguments at the comma, since the
    // preprocessor does not treat braces as grouping.
    EXPECT_EQ (frame.payload, (Bytes{'{', '}'}));

    ASSERT_TRUE (sessions.desktop.sendSecureJson (*sessions.connection.desktop, 10, makeJsonObject ({{"code", "x"}}),
                                                  sessions.stop, sessions.error));
    ASSERT_TRUE (sessions.desktop.sendSecureJson (*sessions.connection.desktop, 14,
                                                  makeJsonObject ({{"chunkIndex", 0}}), sessions.stop, sessions.error));
    const auto first = phone.readSecure (connection, 5000);
    const auto second = phone.readSecure (connection, 5000);
    ASSERT_TRUE (first.has_value() && second.has_value()) << "the phone opens sequence 0, then 1";
    EXPECT_EQ (first->type, 10u);
    EXPECT_EQ (second->type, 14u);
}

// Every row gets its own freshly paired sessions, so the desktop expects sequence 0 and the row's
// single deviation is the only thing that can be wrong.
TEST (QOSecureSession, EveryTamperedOrMisplacedEnvelopeEndsTheRead)
{
    struct TamperCase
    {
        const char* name;
        std::function<void (PairedSessions&)> send;
        const char* error;
    };

    // Writes the envelope bytes as they are, bypassing sendSecure, so a row can send something an
    // ordinary send would not produce.
    const auto sendEnvelope = [] (PairedSessions& s, const Bytes& envelope)
    { s.connection.phone->writeFrame (fakephone::protocol::secureEnvelope, envelope); };

    // The size rows sit one byte past a limit: 2097153 is 2 MiB plus one for type 7, 1048577 is 1
    // MiB plus one for type 12. An envelope adds 25 bytes to its inner frame, so 24 bytes cannot
    // even hold an empty one.
    const TamperCase cases[] = {
        {"sequence 1 first",
         [&] (auto& s) {
             // Properly sealed, but as number 1 while the desktop still waits for 0. A gap is
             // refused just as a repeat is.
             sendEnvelope (s, s.phone.seal (12, {'{', '}'}, 1));
         },
         "secure_sequence_mismatch"},
        {"a flipped ciphertext bit",
         [&] (auto& s)
         {
             auto envelope = s.phone.seal (12, {'{', '}'});
             // Changes a single bit after sealing. The authentication tag no longer fits, so
             // opening fails and no altered payload is handed on.
             envelope[15] ^= 0x01;
             sendEnvelope (s, envelope);
         },
         "secure_decrypt_failed"},
        {"a plain prepare",
         [] (auto& s) {
             s.connection.phone->writeFrame (12, {'{', '}'});
         },
         "secure_plaintext_after_ready"},
        {"a plain proof",
         [] (auto& s) {
             // Type 22 gets the general error, unlike type 12 above, which is reported as
             // plaintext after the session became ready.
             s.connection.phone->writeFrame (22, {'{', '}'});
         },
         "unexpected-frame"},
        {"24 bytes", [&] (auto& s) { sendEnvelope (s, Bytes (24, 1)); }, "secure_frame_too_large"},
        {"version 2",
         [&] (auto& s)
         {
             auto envelope = s.phone.seal (12, {});
             // The first byte is the version. It is overwritten after sealing, and the expected
             // error names the version and not a failed decryption.
             envelope[0] = 2;
             sendEnvelope (s, envelope);
         },
         "secure_unsupported_crypto"},
        {"an inner chunk of 2,097,153 bytes", [&] (auto& s) { sendEnvelope (s, s.phone.seal (7, Bytes (2097153, 3))); },
         "secure_frame_too_large"},
        {"an inner prepare over 1 MiB", [&] (auto& s) { sendEnvelope (s, s.phone.seal (12, Bytes (1048577, ' '))); },
         "secure_frame_too_large"},
        {"an inner type outside 5..19", [&] (auto& s) { sendEnvelope (s, s.phone.seal (22, {})); },
         "secure_frame_too_large"},
        {"an inner length one too long",
         [&] (auto& s)
         {
             // Built by hand because the length has to lie: four bytes of type, eight bytes of
             // length, then the payload. The length says 3 while two bytes follow.
             Bytes plain;
             fakephone::putBigEndian (plain, 12, 4);
             fakephone::putBigEndian (plain, 3, 8);
             plain.push_back ('{');
             plain.push_back ('}');
             sendEnvelope (s, s.phone.sealPlain (plain));
         },
         "secure_frame_too_large"},
        {"an inner length one too short",
         [&] (auto& s)
         {
             Bytes plain;
             fakephone::putBigEndian (plain, 12, 4);
             // Here the length says 1 while two bytes follow. A leftover byte is refused like a
             // missing one, so the length must match exactly.
             fakephone::putBigEndian (plain, 1, 8);
             plain.push_back ('{');
             plain.push_back ('}');
             sendEnvelope (s, s.phone.sealPlain (plain));
         },
         "secure_frame_too_large"},
    };

    for (const auto& [name, send, error] : cases)
    {
        PairedSessions sessions;
        ASSERT_TRUE (sessions.pair (code, code).ready) << name;
        // Envelopes of megabytes outgrow the socket buffers: the phone writes while the desktop reads.
        std::thread phone ([&] { send (sessions); });
        TransferFrame frame;
        // Only EXPECT may stand between starting the thread and joining it. An ASSERT would return
        // early and destroy a joinable std::thread, which ends the whole program.
        EXPECT_FALSE (sessions.readOnDesktop (frame)) << name;
        EXPECT_EQ (sessions.error, error) << name;
        // Must come before the join. The desktop may refuse a large envelope without reading all
        // of it, leaving the phone blocked in its write; closing this end releases it.
        sessions.connection.desktop->close();
        phone.join();
    }
}

// The desktop accepts envelopes 0 and 1 here, the second with the largest allowed payload, and
// then receives the bytes of envelope 0 again.
TEST (QOSecureSession, AReplayedEnvelopeIsRefusedAndTheLimitsHoldExactly)
{
    PairedSessions sessions;
    ASSERT_TRUE (sessions.pair (code, code).ready);
    auto& phone = *sessions.connection.phone;

    // 37 bytes: an inner frame with an empty payload.
    const auto empty = sessions.phone.seal (11, {});
    // 37 is the 12-byte inner header (four for the type, eight for the length) plus the envelope's
    // own 25 bytes.
    EXPECT_EQ (empty.size(), 37u);
    ASSERT_TRUE (phone.writeFrame (fakephone::protocol::secureEnvelope, empty));
    // The envelope was written by hand, so the phone has to be told to count it. Otherwise the
    // next sendSecure would use number 0 again and the desktop would refuse it.
    sessions.phone.noteSent();
    TransferFrame frame;
    ASSERT_TRUE (sessions.readOnDesktop (frame)) << sessions.error;
    EXPECT_EQ (frame.type, 11u);
    EXPECT_TRUE (frame.payload.empty());

    // The largest chunk fits in its envelope.
    const Bytes largest (2097152, 9);
    std::thread writer ([&] { EXPECT_TRUE (sessions.phone.sendSecure (phone, 7, largest)); });
    // The result is kept and asserted only after the join, because a failed ASSERT at this point
    // would leave the writer thread unjoined.
    const bool largestRead = sessions.readOnDesktop (frame);
    writer.join();
    ASSERT_TRUE (largestRead) << sessions.error;
    EXPECT_EQ (frame.payload.size(), largest.size());

    // Byte for byte the envelope that was accepted before. It still carries number 0 while the
    // desktop now expects 2, so an intact seal does not help it.
    ASSERT_TRUE (phone.writeFrame (fakephone::protocol::secureEnvelope, empty));
    EXPECT_FALSE (sessions.readOnDesktop (frame));
    EXPECT_EQ (sessions.error, "secure_sequence_mismatch");
}

TEST (QOSecureSession, ChunksOpenedWhereTheyArrivedKeepEveryByteAndTheirOrder)
{
    PairedSessions sessions;
    ASSERT_TRUE (sessions.pair (code, code).ready);
    auto& phone = *sessions.connection.phone;

    Bytes first (1048576 + 12), second (333);

    // The index / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte
    // 256 is 1793 & 0xff = 1. A block that was shifted or copied twice would therefore show.
    for (std::size_t index = 0; index < first.size(); ++index)
        first[index] = static_cast<std::uint8_t> ((index * 7 + index / 251) & 0xff);

    for (std::size_t index = 0; index < second.size(); ++index)
        second[index] = static_cast<std::uint8_t> (255 - index % 256);

    std::thread writer (
        [&]
        {
            EXPECT_TRUE (sessions.phone.sendSecure (phone, 7, first));
            EXPECT_TRUE (sessions.phone.sendSecure (phone, 7, second));
            EXPECT_TRUE (sessions.phone.sendSecure (phone, 8, {'{', '}'}));
        });

    // The smaller chunk lands in the buffer the larger one left behind: only its own bytes count.
    SecureFrameView opened;
    // The view is reused for all three reads and only points at the opened bytes, so each payload
    // is copied into this list before the next read can overwrite it.
    std::vector<Bytes> read;
    std::vector<std::uint32_t> types;

    // Ends after three frames or at the first failed read. Either way control reaches the join
    // before the assertion on the count.
    while (read.size() < 3 &&
           sessions.desktop.readSecureFrame (*sessions.connection.desktop, opened, 5000, sessions.stop, sessions.error))
    {
        types.push_back (opened.type);
        read.emplace_back (opened.data, opened.data + opened.size);
    }

    writer.join();
    ASSERT_EQ (read.size(), 3u) << sessions.error;
    EXPECT_EQ (types, (std::vector<std::uint32_t>{7, 7, 8}));
    EXPECT_EQ (read[0], first);
    EXPECT_EQ (read[1], second);
    EXPECT_EQ (read[2], (Bytes{'{', '}'}));
}

// The session is used without any hello or proof. Both directions must report that it is not
// ready, and since stop stays false, a requested stop cannot be the cause.
TEST (QOSecureSession, NothingTravelsBeforeTheProofIsAccepted)
{
    QOSecureSession session;
    LoopbackConnection connection;
    std::atomic<bool> stop{false};
    juce::String error;
    TransferFrame frame;

    EXPECT_FALSE (session.writeSecureFrame (*connection.desktop, 12, nullptr, 0, stop, error));
    EXPECT_EQ (error, "secure_not_ready");
    EXPECT_FALSE (session.readSecureFrame (*connection.desktop, frame, 100, stop, error));
    EXPECT_EQ (error, "secure_not_ready");
}

} // namespace qo::link::test
