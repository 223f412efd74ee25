#pragma once

#include "FakePhoneWire.h"

#include <array>

/*
    The phone's side of the pairing and of the envelope, from
    link/PROTOCOL.md: it builds the hello, checks the desktop's proof before
    proving anything itself, then seals and opens envelopes. Each step can be
    bent the way a faulty or hostile phone would bend it, for the tests.
*/
namespace qo::fakephone
{

/** The protocol's texts, copied from the description. */
namespace protocol
{
    inline const juce::String suite = "cpace-ristretto255-hkdf-sha256-chacha20poly1305-v1";
    inline const juce::String previousSuite = "x25519-hkdf-sha256-chacha20poly1305-v1";
    inline const juce::String generatorLabel = "qostudio-transfer-cpace-generator-v1";
    inline const juce::String saltLabel = "qostudio-transfer-hkdf-salt1";
    inline const juce::String infoLabel = "qostudio-transfer-hkdf-info1";
    inline const juce::String transcriptLabel = "qostudio-transfer-handshake-digest";
    inline const juce::String serverProofLabel = "server-proof";
    inline const juce::String clientProofLabel = "client-proof";
    inline const juce::String frameLabel = "qostudio-transfer-frame1";

    enum FrameType : std::uint32_t
    {
        manifest = 5,
        manifestReply = 6,
        chunk = 7,
        commit = 8,
        commitResult = 9,
        error = 10,
        cancel = 11,
        prepare = 12,
        prepareReply = 13,
        chunkAck = 14,
        resume = 15,
        resumeReply = 16,
        cancelTransfer = 18,
        clientHello = 20,
        serverHello = 21,
        clientProof = 22,
        ready = 23,
        handshakeError = 24,
        secureEnvelope = 100
    };
} // namespace protocol

/** What the hello carries; a test changes a field to make a bad hello. */
struct HelloOptions
{
    juce::var protocolNumber = 2;
    juce::String role = "ios";
    juce::StringArray suites{protocol::suite};
    /** Replace the Base64 texts as sent (empty: the real ones). */
    juce::String clientNonceText;
    juce::String publicValueText;
    juce::String deviceName = "Fake Phone";
};

/** What happened at each step of a pairing. */
struct PairingOutcome
{
    bool ready = false;
    /** "hello-refused", "no-server-hello", "server-proof-mismatch", "proof-refused", "no-ready" or empty. */
    juce::String failure;
    /** The HandshakeError body when the desktop sent one. */
    juce::var handshakeError;
    juce::var serverHello;
};

class FakePhoneSession
{
public:
    FakePhoneSession();
    ~FakePhoneSession();

    /** Sends the hello for `code` (the code picks the generator). */
    bool sendHello (Connection& connection, const juce::String& code, const HelloOptions& options = {});
    /** Reads the server hello; derives the keys for `code` and checks the server proof. A
        HandshakeError instead fills `handshakeError`. */
    bool readServerHello (Connection& connection, const juce::String& code, PairingOutcome& outcome);
    /** Sends the client proof (`proofText` replaces it when not empty). */
    bool sendProof (Connection& connection, const juce::String& proofText = {}, bool upperCase = false);
    bool readReady (Connection& connection, PairingOutcome& outcome);

    /** The whole pairing: hello, server hello checked, proof, Ready. */
    PairingOutcome pair (Connection& connection, const juce::String& code, const HelloOptions& options = {});

    /** The inner frame sealed as an envelope payload with `sequence` (the next one by default). */
    Bytes seal (std::uint32_t innerType, const Bytes& payload, std::optional<std::uint64_t> sequence = {});
    /** Any plain text sealed as an envelope payload (for inner frames a phone never sends). */
    Bytes sealPlain (const Bytes& plain, std::optional<std::uint64_t> sequence = {});
    /** Counts an envelope the test sent itself. */
    void noteSent() { ++sendSequence; }
    /** Seals and sends; the send sequence goes up. */
    bool sendSecure (Connection& connection, std::uint32_t innerType, const Bytes& payload);
    /** Seals `head` followed by `body` as one inner frame and sends the envelope frame in one
        write; the send sequence goes up. */
    bool sendSecure (Connection& connection, std::uint32_t innerType, const std::uint8_t* head, std::size_t headSize,
                     const std::uint8_t* body, std::size_t bodySize);
    bool sendSecureJson (Connection& connection, std::uint32_t innerType, const juce::var& value);
    /** The next envelope from the desktop, opened; nothing when it does not verify. */
    std::optional<Frame> readSecure (Connection& connection, int timeoutMs);

    /** Values of the finished handshake, for tests that check the derivation. */
    const Bytes& getClientNonce() const { return clientNonce; }
    const juce::String& getSessionId() const { return sessionId; }
    juce::String getClientProofHex() const;
    std::uint64_t nextSendSequence() const { return sendSequence; }

private:
    bool deriveKeys (const juce::String& code, const Bytes& serverNonce, const Bytes& serverPublic);
    Bytes additionalData (const char* direction, std::uint64_t sequence) const;

    std::array<std::uint8_t, 32> scalar{};
    std::array<std::uint8_t, 32> publicValue{};
    Bytes clientNonce;
    juce::String sessionId;
    std::array<std::uint8_t, 32> clientToServerKey{}, serverToClientKey{}, clientProofKey{}, serverProofKey{};
    std::array<std::uint8_t, 4> clientToServerPrefix{}, serverToClientPrefix{};
    std::array<std::uint8_t, 32> transcript{};
    std::uint64_t sendSequence = 0;
    std::uint64_t receiveSequence = 0;
    // The outgoing envelope frame, kept between sends: a package goes out as hundreds of 1 MiB
    // chunks, and fresh buffers of that size cost a page fault per page on every chunk.
    Bytes outgoing;
};

} // namespace qo::fakephone
