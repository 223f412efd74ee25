/*
 * Runs the desktop side of the handshake, then seals and opens numbered envelopes.
 * handleClientHello stores the hello's values and has deriveSessionKeys fill the key material;
 * verifyClientProof checks the phone's proof against it and sets ready, without which the secure
 * read and write functions refuse to work. Sending and receiving each have their own key, nonce
 * prefix, direction label and counter. The two free functions at the end write plain frames and
 * need no session.
 */
#include "link/crypto/QOSecureSession.h"

#include "link/crypto/SecureLabels.h"
#include "link/crypto/SodiumLibrary.h"
#include "link/wire/TransferJson.h"

#include <sodium.h>

namespace qo::link
{
namespace
{
    constexpr std::size_t nonceSize = 32;
    constexpr std::size_t envelopeHeaderSize = 9; // version and sequence
    constexpr std::size_t tagSize = crypto_aead_chacha20poly1305_ietf_ABYTES;
    // An envelope with an empty payload still carries the version, the sequence, an inner header
    // and the tag, so anything shorter cannot be genuine.
    constexpr std::size_t smallestEnvelope = envelopeHeaderSize + frameHeaderSize + tagSize;
    constexpr std::uint8_t envelopeVersion = 1;

    bool isInnerFrameType (std::uint32_t type) noexcept
    {
        // The frame types that may travel inside an envelope. The reader also uses this range to
        // recognise such a frame arriving unsealed.
        return type >= 5 && type <= 19;
    }

    bool offersSuite (const juce::var& supported, const juce::String& suite)
    {
        if (const auto* array = supported.getArray())
            for (const auto& entry : *array)
                if (entry.isString() && entry.toString() == suite)
                    return true;

        return false;
    }

    bool isSixDigitCode (const juce::String& code)
    {
        // The length test is needed as well: containsOnly alone would accept a shorter or longer
        // run of digits.
        return code.length() == 6 && code.containsOnly ("0123456789");
    }

    // Twelve bytes: the 4-byte prefix from the key material, then the sequence as 8 big-endian
    // bytes. Sequence 1 gives the prefix, seven zero bytes and a 1. A nonce must not repeat under
    // one key, which is why it is built from the counter.
    std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES>
    makeNonce (const std::array<std::uint8_t, 4>& prefix, std::uint64_t sequence) noexcept
    {
        std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce{};
        std::copy (prefix.begin(), prefix.end(), nonce.begin());
        writeBigEndian64 (nonce.data() + 4, sequence);
        return nonce;
    }
} // namespace

QOSecureSession::QOSecureSession()
    : cryptoSuite (juce::String (labels::cryptoSuite.data(), labels::cryptoSuite.size()))
{
}

QOSecureSession::~QOSecureSession()
{
    wipeSecrets();
}

void QOSecureSession::wipeSecrets() noexcept
{
    // The wipes below are libsodium calls. Without the library handleClientHello fails at its
    // first step, so there are no keys or opened envelopes to wipe.
    if (! ensureSodiumInitialised())
        return;

    localKeys.wipe();
    keys.wipe();

    if (! sealBuffer.empty())
        sodium_memzero (sealBuffer.data(), sealBuffer.size());
    if (! envelope.payload.empty())
        sodium_memzero (envelope.payload.data(), envelope.payload.size());
}

bool QOSecureSession::handleClientHello (const juce::var& clientHello, const juce::String& serverSessionId,
                                         const juce::String& serverName, const juce::String& pairingCode,
                                         juce::var& serverHello, juce::String& error)
{
    if (! ensureSodiumInitialised())
    {
        error = "secure_invalid_key";
        return false;
    }

    const auto protocol = getCountProperty (clientHello, "protocol", 0);

    // getCountProperty returns an optional, and an empty one compares unequal to 2, so a protocol
    // value that cannot be read is refused along with a wrong number.
    if (protocol != std::optional<std::uint64_t> (2) || getStringProperty (clientHello, "role", {}) != "ios" ||
        ! offersSuite (clientHello.getProperty ("supportedCrypto", {}), cryptoSuite))
    {
        error = "secure_unsupported_crypto";
        return false;
    }

    auto nonce = decodeBase64Exact (getStringProperty (clientHello, "clientNonce", {}), nonceSize);
    auto publicValue = decodeBase64Exact (getStringProperty (clientHello, "clientEphemeralPublicKey", {}), 32);

    if (! nonce.has_value() || ! publicValue.has_value())
    {
        error = "secure_invalid_nonce";
        return false;
    }

    // Stored before the derivation because deriveSessionKeys reads the session id, both nonces and
    // the peer's public value from the members, not from parameters.
    sessionId = serverSessionId;
    clientNonce = std::move (*nonce);
    peerPublicValue = std::move (*publicValue);
    serverNonce.assign (nonceSize, 0);
    randombytes_buf (serverNonce.data(), serverNonce.size());

    if (! deriveSessionKeys (pairingCode, error))
        return false;

    // The server proves knowledge of the derived keys first; the client answers with a proof under
    // a different key and label, so this one cannot be echoed back as the answer.
    const auto proof = makeHandshakeProof (keys.serverProofKey, labels::serverProof, keys.transcriptHash);
    serverHello = makeJsonObject ({
        {"protocol", 2},
        {"sessionId", sessionId},
        {"serverName", serverName},
        {"serverNonce", encodeBase64 (serverNonce.data(), serverNonce.size())},
        {"serverEphemeralPublicKey", encodeBase64 (localKeys.publicValue.data(), localKeys.publicValue.size())},
        {"selectedCrypto", cryptoSuite},
        {"serverProof", toLowerHex (proof.data(), proof.size())},
    });
    return true;
}

bool QOSecureSession::deriveSessionKeys (const juce::String& pairingCode, juce::String& error)
{
    // Set in advance so that each early return below reports it; only the successful end clears
    // it.
    error = "secure_invalid_key";

    if (! isSixDigitCode (pairingCode))
        return false;

    const auto generator = cpaceGenerator (pairingCode, clientNonce);
    auto pair = makeCpaceKeyPair (generator);

    if (! pair.has_value())
        return false;

    localKeys = *pair;
    pair->wipe();
    auto shared = cpaceSharedSecret (localKeys.secret, peerPublicValue);

    if (! shared.has_value())
        return false;

    // The peer is the client here and the local pair is the server. The phone must fill in the
    // same values in the same roles, or the two sides derive different keys and the proofs do not
    // match.
    HandshakeValues values;
    values.clientPublic = peerPublicValue;
    values.serverPublic.assign (localKeys.publicValue.begin(), localKeys.publicValue.end());
    values.clientNonce = clientNonce;
    values.serverNonce = serverNonce;
    values.sessionId = sessionId;
    values.pairingCode = pairingCode;
    values.cryptoSuite = cryptoSuite;

    auto derived = deriveSessionKeyMaterial (shared->data(), values);
    // Wiped before the derivation's result is looked at, so the failing path leaves no shared
    // secret either.
    sodium_memzero (shared->data(), shared->size());
    // The scalar has done its work: nothing later needs it.
    sodium_memzero (localKeys.secret.data(), localKeys.secret.size());

    if (! derived.has_value())
        return false;

    keys = *derived;
    // The assignment above made a copy, so the temporary has to be wiped separately; the member
    // lives on until wipeSecrets.
    derived->wipe();
    error.clear();
    return true;
}

bool QOSecureSession::verifyClientProof (const juce::var& clientProof, juce::var& readyObject, juce::String& error)
{
    const auto presented = decodeHex (getStringProperty (clientProof, "clientProof", {}));

    // The size must be exactly 32 before the comparison, which reads as many bytes from the
    // presented proof as the expected one has.
    if (clientNonce.empty() || ! presented.has_value() || presented->size() != 32)
    {
        error = "secure_invalid_client_proof";
        return false;
    }

    auto expected = makeHandshakeProof (keys.clientProofKey, labels::clientProof, keys.transcriptHash);
    // sodium_memcmp takes the same time wherever the bytes differ, so timing does not tell how
    // much of a guessed proof was right.
    const bool matches = sodium_memcmp (expected.data(), presented->data(), expected.size()) == 0;
    sodium_memzero (expected.data(), expected.size());

    if (! matches)
    {
        error = "secure_invalid_client_proof";
        return false;
    }

    ready = true;
    readyObject = makeJsonObject ({{"ok", true}});
    return true;
}

Bytes QOSecureSession::buildFrameAad (std::string_view directionLabel, std::uint64_t sequence) const
{
    // Additional data is covered by the tag but not sent. Both ends rebuild it, so an envelope
    // sealed for another session id, direction or sequence fails to open.
    Bytes aad;
    appendBytes (aad, labels::frame.data(), labels::frame.size());
    appendUtf8 (aad, sessionId);
    appendBytes (aad, directionLabel.data(), directionLabel.size());
    appendBigEndian64 (aad, sequence);
    return aad;
}

bool QOSecureSession::writeSecureFrame (TransferSocket& socket, std::uint32_t innerType, const void* payload,
                                        std::size_t payloadSize, const std::atomic<bool>& stopFlag, juce::String& error)
{
    if (! ready)
    {
        error = "secure_not_ready";
        return false;
    }

    if (! isFramePayloadSizeAllowed (innerType, payloadSize))
    {
        error = "secure_frame_too_large";
        return false;
    }

    // version | sequence | inner header and payload, sealed in place | tag
    const auto plainSize = frameHeaderSize + payloadSize;
    // For a 100-byte payload this is 9 bytes, the inner header, 100 bytes and a 16-byte tag. The
    // tag's room must be there beforehand, because encryption writes it straight after the
    // ciphertext. Shrinking keeps the capacity, so later envelopes rarely allocate.
    sealBuffer.resize (envelopeHeaderSize + plainSize + tagSize);
    auto* plain = sealBuffer.data() + envelopeHeaderSize;
    writeBigEndian32 (plain, innerType);
    writeBigEndian64 (plain + 4, payloadSize);

    // memcpy must not be given a null pointer even for zero bytes, and an empty payload may come
    // with one.
    if (payloadSize > 0)
        std::memcpy (plain + frameHeaderSize, payload, payloadSize);

    const auto sequence = sendSequence;
    sealBuffer[0] = envelopeVersion;
    writeBigEndian64 (sealBuffer.data() + 1, sequence);
    const auto nonce = makeNonce (keys.serverToClientNoncePrefix, sequence);
    const auto aad = buildFrameAad (labels::serverToClient, sequence);
    unsigned long long sealedSize = 0;

    // Source and destination are the same address, so the inner header and payload are replaced by
    // their ciphertext. sealedSize comes back as plainSize plus the tag.
    if (crypto_aead_chacha20poly1305_ietf_encrypt (plain, &sealedSize, plain, plainSize, aad.data(), aad.size(),
                                                   nullptr, nonce.data(), keys.serverToClientKey.data()) != 0)
    {
        error = "secure_encrypt_failed";
        return false;
    }

    if (! writeFrame (socket, frameTypeNumber (TransferFrameType::SecureEnvelope), sealBuffer.data(),
                      envelopeHeaderSize + static_cast<std::size_t> (sealedSize), stopFlag))
    {
        error = "socket-write-failed";
        return false;
    }

    ++sendSequence;
    return true;
}

bool QOSecureSession::sendSecureJson (TransferSocket& socket, std::uint32_t innerType, const juce::var& value,
                                      const std::atomic<bool>& stopFlag, juce::String& error)
{
    const auto bytes = jsonToBytes (value);
    // The size limit for innerType is applied to the encoded JSON bytes, inside writeSecureFrame.
    return writeSecureFrame (socket, innerType, bytes.data(), bytes.size(), stopFlag, error);
}

bool QOSecureSession::readSecureFrame (TransferSocket& socket, TransferFrame& frame, int timeoutMs,
                                       const std::atomic<bool>& stopFlag, juce::String& error,
                                       const TransferClock& clock)
{
    SecureFrameView opened;

    if (! readSecureFrame (socket, opened, timeoutMs, stopFlag, error, clock))
        return false;

    // The view points into the receive buffer, which the next read overwrites, hence the copy into
    // the caller's frame.
    frame.type = opened.type;
    frame.payload.assign (opened.data, opened.data + opened.size);
    return true;
}

bool QOSecureSession::readSecureFrame (TransferSocket& socket, SecureFrameView& frame, int timeoutMs,
                                       const std::atomic<bool>& stopFlag, juce::String& error,
                                       const TransferClock& clock)
{
    if (! ready)
    {
        error = "secure_not_ready";
        return false;
    }

    if (! readFrame (socket, envelope, timeoutMs, stopFlag, error, clock))
        return false;

    if (envelope.type != frameTypeNumber (TransferFrameType::SecureEnvelope))
    {
        // An inner type outside an envelope means the peer sent a message unsealed after the
        // handshake; other types are merely out of place.
        error = isInnerFrameType (envelope.type) ? "secure_plaintext_after_ready" : "unexpected-frame";
        return false;
    }

    auto& sealed = envelope.payload;

    // Has to come before the header is read. It also keeps the cipherSize subtraction from
    // wrapping and guarantees a full inner header once the envelope is opened.
    if (sealed.size() < smallestEnvelope)
    {
        error = "secure_frame_too_large";
        return false;
    }

    if (sealed[0] != envelopeVersion)
    {
        error = "secure_unsupported_crypto";
        return false;
    }

    const auto sequence = readBigEndian64 (sealed.data() + 1);

    // Only the exact next number passes. After 0 and 1 have been accepted, a repeated 1 and an
    // early 3 are both refused. The number arrives unencrypted, but it also enters the nonce and
    // the additional data, so changing it makes decryption fail.
    if (sequence != receiveSequence)
    {
        error = "secure_sequence_mismatch";
        return false;
    }

    // Opened in place (libsodium allows the plaintext exactly over the ciphertext); the tag is
    // checked before anything is written, so a rejected envelope leaves the buffer as it came.
    auto* cipher = sealed.data() + envelopeHeaderSize;
    const auto cipherSize = sealed.size() - envelopeHeaderSize;
    const auto nonce = makeNonce (keys.clientToServerNoncePrefix, sequence);
    const auto aad = buildFrameAad (labels::clientToServer, sequence);
    unsigned long long plainSize = 0;

    if (crypto_aead_chacha20poly1305_ietf_decrypt (cipher, &plainSize, nullptr, cipher, cipherSize, aad.data(),
                                                   aad.size(), nonce.data(), keys.clientToServerKey.data()) != 0)
    {
        error = "secure_decrypt_failed";
        return false;
    }

    const auto* plain = cipher;
    const auto innerType = readBigEndian32 (plain);
    const auto innerLength = readBigEndian64 (plain + 4);

    // The size test comes first so that the subtraction cannot wrap. The inner length must then
    // match the opened bytes exactly, leaving neither missing nor trailing data.
    if (plainSize < frameHeaderSize || innerLength != plainSize - frameHeaderSize ||
        innerLength > maxEnvelopePayloadBytes || ! isInnerFrameType (innerType) ||
        ! isFramePayloadSizeAllowed (innerType, innerLength))
    {
        error = "secure_frame_too_large";
        return false;
    }

    frame.type = innerType;
    frame.data = plain + frameHeaderSize;
    frame.size = static_cast<std::size_t> (innerLength);
    // Counted only once every check has passed, so a refused envelope does not move the expected
    // number.
    ++receiveSequence;
    return true;
}

bool sendJsonFrame (TransferSocket& socket, std::uint32_t type, const juce::var& value,
                    const std::atomic<bool>& stopFlag)
{
    return writeFrame (socket, type, jsonToBytes (value), stopFlag);
}

bool sendErrorFrame (TransferSocket& socket, const juce::String& code, const juce::String& message,
                     const std::atomic<bool>& stopFlag)
{
    // Goes out unsealed, so it can report a handshake that failed before there were any keys.
    return sendJsonFrame (socket, frameTypeNumber (TransferFrameType::HandshakeError),
                          makeJsonObject ({{"ok", false}, {"code", code}, {"message", message}}), stopFlag);
}

} // namespace qo::link
