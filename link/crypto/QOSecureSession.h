#pragma once

#include "link/crypto/CpacePairing.h"
#include "link/crypto/SessionKeyDerivation.h"
#include "link/wire/TransferFrame.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/*
    The secure channel of one phone connection, desktop side. The handshake
    (plain JSON frames: ClientHello, ServerHello, ClientProof, Ready) pairs the
    phone through the six-digit code by CPace, derives the session keys and
    proves on both sides that the same code and handshake values were used;
    afterwards every message is an inner frame sealed with ChaCha20-Poly1305
    (IETF) inside a SecureEnvelope frame, numbered from 0 in each direction.

        QOSecureSession session;
        if (! session.handleClientHello (hello, sessionId, serverName, code, serverHello, error)) ...
        // send serverHello, read the ClientProof
        if (! session.verifyClientProof (proof, readyObject, error)) ...
        // send readyObject; then readSecureFrame / sendSecureJson

    Error codes are the wire codes ("secure_invalid_nonce", "secure_decrypt_failed" …).
    A session belongs to the transfer server's thread and its one connection;
    its destructor wipes every secret.
*/
namespace qo::link
{

/** An inner frame opened where its envelope arrived: `data` points into the session's receive
    buffer and stays valid until the session's next read (or its end). */
struct SecureFrameView
{
    std::uint32_t type = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

class QOSecureSession
{
public:
    QOSecureSession();
    ~QOSecureSession();

    QOSecureSession (const QOSecureSession&) = delete;
    QOSecureSession& operator= (const QOSecureSession&) = delete;

    /** Checks the hello, agrees the keys and builds the ServerHello with the server proof. */
    bool handleClientHello (const juce::var& clientHello, const juce::String& serverSessionId,
                            const juce::String& serverName, const juce::String& pairingCode, juce::var& serverHello,
                            juce::String& error);

    /** Accepts the client proof (hexadecimal in either case): the session is then ready and
        `readyObject` is {"ok": true}. */
    bool verifyClientProof (const juce::var& clientProof, juce::var& readyObject, juce::String& error);

    /** Reads one envelope and opens it in place: the inner frame is not copied. For the
        reception's chunks, a megabyte each. */
    bool readSecureFrame (TransferSocket& socket, SecureFrameView& frame, int timeoutMs,
                          const std::atomic<bool>& stopFlag, juce::String& error,
                          const TransferClock& clock = systemTransferClock());
    /** The same, the inner payload copied into `frame` (for requests kept past the next read). */
    bool readSecureFrame (TransferSocket& socket, TransferFrame& frame, int timeoutMs,
                          const std::atomic<bool>& stopFlag, juce::String& error,
                          const TransferClock& clock = systemTransferClock());
    bool writeSecureFrame (TransferSocket& socket, std::uint32_t innerType, const void* payload,
                           std::size_t payloadSize, const std::atomic<bool>& stopFlag, juce::String& error);
    bool sendSecureJson (TransferSocket& socket, std::uint32_t innerType, const juce::var& value,
                         const std::atomic<bool>& stopFlag, juce::String& error);

    bool isReady() const noexcept { return ready; }
    const juce::String& getCryptoSuite() const noexcept { return cryptoSuite; }

private:
    bool deriveSessionKeys (const juce::String& pairingCode, juce::String& error);
    Bytes buildFrameAad (std::string_view directionLabel, std::uint64_t sequence) const;
    void wipeSecrets() noexcept;

    juce::String sessionId;
    juce::String cryptoSuite;
    CpaceKeyPair localKeys;
    Bytes peerPublicValue;
    Bytes clientNonce;
    Bytes serverNonce;
    SessionKeyMaterial keys;
    std::uint64_t sendSequence = 0;
    std::uint64_t receiveSequence = 0;
    bool ready = false;

    // Reused between envelopes: a transfer moves hundreds of megabytes through them. An
    // envelope is opened where it was read, so after a read `envelope` holds plaintext.
    Bytes sealBuffer;
    TransferFrame envelope;
};

/** Writes a plain HandshakeError frame {"ok": false, "code", "message"}; whether it was written. */
bool sendErrorFrame (TransferSocket& socket, const juce::String& code, const juce::String& message,
                     const std::atomic<bool>& stopFlag);

/** Writes a plain frame holding the value as JSON; whether it was written. */
bool sendJsonFrame (TransferSocket& socket, std::uint32_t type, const juce::var& value,
                    const std::atomic<bool>& stopFlag);

} // namespace qo::link
