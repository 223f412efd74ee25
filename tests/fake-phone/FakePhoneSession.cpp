/*
 * Plays the phone's side of pairing and of the encrypted channel that follows, using libsodium.
 * The pairing code shapes the generator of a Diffie-Hellman exchange; the shared point, both
 * nonces and the session id then yield separate keys for each direction and for each side's proof.
 * pair runs the steps in their required order: hello, server hello with its proof, client proof,
 * ready. After that sendSecure and readSecure exchange sealed envelopes, each direction counting
 * its own sequence numbers, which enter both the nonce and the authenticated data.
 */
#include "FakePhoneSession.h"

#include <sodium.h>

#include <algorithm>

namespace qo::fakephone
{
namespace
{
    std::array<std::uint8_t, 32> sha256Of (const Bytes& input)
    {
        std::array<std::uint8_t, 32> digest{};
        crypto_hash_sha256 (digest.data(), input.data(), input.size());
        return digest;
    }

    // The init, update and final calls take the key length as an argument, where libsodium's
    // one-call form expects a key of exactly 32 bytes.
    std::array<std::uint8_t, 32> hmac (const std::uint8_t* key, std::size_t keySize, const Bytes& message)
    {
        std::array<std::uint8_t, 32> mac{};
        crypto_auth_hmacsha256_state state;
        crypto_auth_hmacsha256_init (&state, key, keySize);
        crypto_auth_hmacsha256_update (&state, message.data(), message.size());
        crypto_auth_hmacsha256_final (&state, mac.data());
        return mac;
    }

    // HKDF with HMAC-SHA-256: the salt keys a first HMAC over the input key, and its result keys a
    // chain of blocks, each covering the previous block, the info and a counter. For 136 bytes the
    // loop makes five blocks of 32, 160 bytes, and drops the last 24. The one-byte counter limits
    // the length to 255 blocks, 8160 bytes.
    Bytes hkdf (const Bytes& inputKey, const std::array<std::uint8_t, 32>& salt,
                const std::array<std::uint8_t, 32>& info, std::size_t length)
    {
        const auto pseudoRandomKey = hmac (salt.data(), salt.size(), inputKey);
        Bytes output;
        Bytes previous;

        for (std::uint8_t counter = 1; output.size() < length; ++counter)
        {
            Bytes message = previous;
            message.insert (message.end(), info.begin(), info.end());
            message.push_back (counter);
            const auto block = hmac (pseudoRandomKey.data(), pseudoRandomKey.size(), message);
            previous.assign (block.begin(), block.end());
            output.insert (output.end(), block.begin(), block.end());
        }

        output.resize (length);
        return output;
    }

    // Four prefix bytes and the sequence as eight big-endian bytes fill the 12-byte nonce. Within
    // one key the prefix is fixed, so the nonce is unique only while no sequence number is used
    // twice.
    std::array<std::uint8_t, 12> nonceFor (const std::array<std::uint8_t, 4>& prefix, std::uint64_t sequence)
    {
        std::array<std::uint8_t, 12> nonce{};
        std::copy (prefix.begin(), prefix.end(), nonce.begin());
        Bytes counter;
        putBigEndian (counter, sequence, 8);
        std::copy (counter.begin(), counter.end(), nonce.begin() + 4);
        return nonce;
    }

    // The array's own size decides how much is copied. There is no bounds check, so the source
    // must hold at least `at` plus that many bytes.
    template <std::size_t size> void take (std::array<std::uint8_t, size>& into, const Bytes& from, std::size_t at)
    {
        std::copy_n (from.begin() + static_cast<std::ptrdiff_t> (at), size, into.begin());
    }
} // namespace

FakePhoneSession::FakePhoneSession()
{
    // sodium_init returns 1 when the library is already set up, so creating several sessions is
    // fine; only a negative result is a failure.
    if (sodium_init() < 0)
        jassertfalse;
}

FakePhoneSession::~FakePhoneSession()
{
    // A plain fill just before the object dies could be optimised away; sodium_memzero is not.
    sodium_memzero (scalar.data(), scalar.size());
}

bool FakePhoneSession::sendHello (Connection& connection, const juce::String& code, const HelloOptions& options)
{
    // The nonce must be drawn before the hash below, which covers it: the same code gives a
    // different generator in each hello.
    clientNonce.assign (32, 0);
    randombytes_buf (clientNonce.data(), clientNonce.size());

    // G = from_hash (SHA-512 (generator label ‖ code ‖ client nonce)); Y_c = s·G.
    Bytes input;
    putText (input, protocol::generatorLabel);
    putText (input, code);
    putBytes (input, clientNonce);
    // The 64 bytes of a SHA-512 digest are exactly what the mapping to a ristretto255 point takes.
    std::array<std::uint8_t, 64> hash{};
    crypto_hash_sha512 (hash.data(), input.data(), input.size());
    std::array<std::uint8_t, 32> generator{};
    crypto_core_ristretto255_from_hash (generator.data(), hash.data());
    crypto_core_ristretto255_scalar_random (scalar.data());

    if (crypto_scalarmult_ristretto255 (publicValue.data(), scalar.data(), generator.data()) != 0)
        return false;

    juce::Array<juce::var> suites;

    for (const auto& suite : options.suites)
        suites.add (suite);

    // The options replace only what is sent. The nonce and public value held by the session stay
    // as generated, and deriveKeys goes on using those, so a test can send altered values without
    // changing the local state.
    auto hello = object ({
        {"protocol", options.protocolNumber},
        {"role", options.role},
        {"supportedCrypto", suites},
        {"clientNonce", options.clientNonceText.isNotEmpty() ? options.clientNonceText : base64 (clientNonce)},
        {"clientEphemeralPublicKey", options.publicValueText.isNotEmpty()
                                         ? options.publicValueText
                                         : base64 (Bytes (publicValue.begin(), publicValue.end()))},
        {"deviceName", options.deviceName},
    });

    return connection.writeFrame (protocol::clientHello, jsonBytes (hello));
}

// Turns the server's public value and nonce into the session's keys. Needs the scalar, nonce and
// public value left by sendHello, and a session id that is already set, because the id enters the
// salt, the info and the transcript.
bool FakePhoneSession::deriveKeys (const juce::String& code, const Bytes& serverNonce, const Bytes& serverPublic)
{
    std::array<std::uint8_t, 32> shared{};

    // The size is tested first because the multiplication reads 32 bytes whatever the vector
    // holds. It fails on an invalid point encoding or when the result is the identity.
    if (serverPublic.size() != 32 ||
        crypto_scalarmult_ristretto255 (shared.data(), scalar.data(), serverPublic.data()) != 0)
        return false;

    const Bytes clientPublic (publicValue.begin(), publicValue.end());

    Bytes saltInput;
    putText (saltInput, protocol::saltLabel);
    putText (saltInput, sessionId);
    putBytes (saltInput, clientNonce);
    putBytes (saltInput, serverNonce);
    putText (saltInput, code);

    // Info and transcript cover the same fields in the same order; the label alone keeps their
    // digests apart.
    const auto publicValues = [&] (const juce::String& label)
    {
        Bytes input;
        putText (input, label);
        putBytes (input, clientPublic);
        putBytes (input, serverPublic);
        putBytes (input, clientNonce);
        putBytes (input, serverNonce);
        putText (input, sessionId);
        putText (input, protocol::suite);
        return input;
    };

    const auto okm = hkdf (Bytes (shared.begin(), shared.end()), sha256Of (saltInput),
                           sha256Of (publicValues (protocol::infoLabel)), 136);
    // The 136 bytes are cut without gaps: two 32-byte cipher keys up to 64, two 4-byte nonce
    // prefixes up to 72, then two 32-byte proof keys up to 136. The offsets and the length asked
    // of hkdf must change together.
    take (clientToServerKey, okm, 0);
    take (serverToClientKey, okm, 32);
    take (clientToServerPrefix, okm, 64);
    take (serverToClientPrefix, okm, 68);
    take (clientProofKey, okm, 72);
    take (serverProofKey, okm, 104);
    transcript = sha256Of (publicValues (protocol::transcriptLabel));
    return true;
}

bool FakePhoneSession::readServerHello (Connection& connection, const juce::String& code, PairingOutcome& outcome)
{
    const auto frame = connection.readFrame (20000);

    if (! frame.has_value())
    {
        outcome.failure = "no-server-hello";
        return false;
    }

    const auto body = parseJson (frame->payload);

    // Tested before the fields are read, so that a refusal keeps the desktop's error body and is
    // told apart from a malformed hello.
    if (frame->type == protocol::handshakeError)
    {
        outcome.failure = "hello-refused";
        outcome.handshakeError = body;
        return false;
    }

    outcome.serverHello = body;
    // Must be set before deriveKeys runs in the condition below, which hashes it.
    sessionId = body.getProperty ("sessionId", {}).toString();
    const auto serverNonce = fromBase64 (body.getProperty ("serverNonce", {}).toString());
    const auto serverPublic = fromBase64 (body.getProperty ("serverEphemeralPublicKey", {}).toString());

    // The order matters: both decoded values are known to exist before they are dereferenced for
    // the derivation.
    if (frame->type != protocol::serverHello || ! serverNonce.has_value() || ! serverPublic.has_value() ||
        ! deriveKeys (code, *serverNonce, *serverPublic))
    {
        outcome.failure = "no-server-hello";
        return false;
    }

    // The desktop proves first: a phone that typed a wrong code learns it here and says nothing more.
    Bytes message;
    putText (message, protocol::serverProofLabel);
    message.insert (message.end(), transcript.begin(), transcript.end());
    const auto expected = hmac (serverProofKey.data(), serverProofKey.size(), message);
    const auto presented = fromHex (body.getProperty ("serverProof", {}).toString());

    // sodium_memcmp compares in constant time but reads 32 bytes from both sides, hence the length
    // test before it.
    if (! presented.has_value() || presented->size() != 32 ||
        sodium_memcmp (presented->data(), expected.data(), expected.size()) != 0)
    {
        outcome.failure = "server-proof-mismatch";
        return false;
    }

    return true;
}

// Authenticates the client label and the transcript with the client's proof key, so it gives a
// meaningful value only after deriveKeys has succeeded.
juce::String FakePhoneSession::getClientProofHex() const
{
    Bytes message;
    putText (message, protocol::clientProofLabel);
    message.insert (message.end(), transcript.begin(), transcript.end());
    const auto proof = hmac (clientProofKey.data(), clientProofKey.size(), message);
    return hex (proof.data(), proof.size());
}

// An empty text sends the real proof; any other text goes out in its place. The upper-case option
// applies to both.
bool FakePhoneSession::sendProof (Connection& connection, const juce::String& proofText, bool upperCase)
{
    auto proof = proofText.isNotEmpty() ? proofText : getClientProofHex();

    if (upperCase)
        proof = proof.toUpperCase();

    return connection.writeFrame (protocol::clientProof, jsonBytes (object ({{"clientProof", proof}})));
}

bool FakePhoneSession::readReady (Connection& connection, PairingOutcome& outcome)
{
    const auto frame = connection.readFrame (20000);

    if (! frame.has_value())
    {
        outcome.failure = "no-ready";
        return false;
    }

    const auto body = parseJson (frame->payload);

    // A missing "ok" counts as false, so only an explicit acceptance makes the pairing ready.
    if (frame->type != protocol::ready || ! static_cast<bool> (body.getProperty ("ok", false)))
    {
        outcome.failure = "proof-refused";
        outcome.handshakeError = body;
        return false;
    }

    outcome.ready = true;
    return true;
}

PairingOutcome FakePhoneSession::pair (Connection& connection, const juce::String& code, const HelloOptions& options)
{
    PairingOutcome outcome;

    if (! sendHello (connection, code, options))
    {
        outcome.failure = "no-server-hello";
        return outcome;
    }

    // The short circuit keeps the client proof unsent when the desktop's own proof did not hold.
    if (readServerHello (connection, code, outcome) && sendProof (connection))
        readReady (connection, outcome);

    return outcome;
}

// This text is authenticated but not sent: the receiver rebuilds it. An envelope moved to another
// session, direction or sequence number therefore fails to decrypt.
Bytes FakePhoneSession::additionalData (const char* direction, std::uint64_t sequence) const
{
    Bytes aad;
    putText (aad, protocol::frameLabel);
    putText (aad, sessionId);
    putText (aad, direction);
    putBigEndian (aad, sequence, 8);
    return aad;
}

// Puts the 12-byte inner header, type and payload size, before the payload and seals the whole. A
// given sequence number overrides the session's counter.
Bytes FakePhoneSession::seal (std::uint32_t innerType, const Bytes& payload, std::optional<std::uint64_t> sequence)
{
    Bytes plain;
    putBigEndian (plain, innerType, 4);
    putBigEndian (plain, payload.size(), 8);
    putBytes (plain, payload);
    return sealPlain (plain, sequence);
}

Bytes FakePhoneSession::sealPlain (const Bytes& plain, std::optional<std::uint64_t> sequence)
{
    // The counter is read here but not advanced; sendSecure advances it once its write has
    // succeeded.
    const auto number = sequence.value_or (sendSequence);
    Bytes envelope;
    envelope.push_back (1);
    putBigEndian (envelope, number, 8);
    const auto headerSize = envelope.size();
    // Makes room for the 16-byte tag that the cipher appends. Five payload bytes give 17 plain
    // bytes with the inner header, and an envelope of 9 + 17 + 16 = 42.
    envelope.resize (headerSize + plain.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
    const auto nonce = nonceFor (clientToServerPrefix, number);
    const auto aad = additionalData ("c2s", number);
    unsigned long long sealedSize = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt (envelope.data() + headerSize, &sealedSize, plain.data(), plain.size(),
                                               aad.data(), aad.size(), nullptr, nonce.data(), clientToServerKey.data());
    envelope.resize (headerSize + static_cast<std::size_t> (sealedSize));
    return envelope;
}

bool FakePhoneSession::sendSecure (Connection& connection, std::uint32_t innerType, const Bytes& payload)
{
    return sendSecure (connection, innerType, nullptr, 0, payload.data(), payload.size());
}

// Builds the whole frame in one reused buffer, so head and body are joined without a temporary
// copy and leave in a single write. A body of 100 bytes without a head gives 112 plain bytes, an
// envelope of 137, which is the length written in the frame header, and 149 bytes in total.
bool FakePhoneSession::sendSecure (Connection& connection, std::uint32_t innerType, const std::uint8_t* head,
                                   std::size_t headSize, const std::uint8_t* body, std::size_t bodySize)
{
    // frame header (type, length) | version | sequence | inner header and data, sealed in place | tag
    constexpr std::size_t frameHeader = 12, envelopeHeader = 9, innerHeader = 12;
    const auto plainSize = innerHeader + headSize + bodySize;
    const auto envelopeSize = envelopeHeader + plainSize + crypto_aead_chacha20poly1305_ietf_ABYTES;
    outgoing.clear();
    outgoing.reserve (frameHeader + envelopeSize);
    putBigEndian (outgoing, protocol::secureEnvelope, 4);
    putBigEndian (outgoing, envelopeSize, 8);
    outgoing.push_back (1);
    putBigEndian (outgoing, sendSequence, 8);
    putBigEndian (outgoing, innerType, 4);
    putBigEndian (outgoing, headSize + bodySize, 8);

    if (headSize > 0)
        outgoing.insert (outgoing.end(), head, head + headSize);
    if (bodySize > 0)
        outgoing.insert (outgoing.end(), body, body + bodySize);

    // Adds the tag's 16 bytes at the end. The pointer below is taken after this, as resizing a
    // vector may move its data.
    outgoing.resize (frameHeader + envelopeSize);
    auto* plain = outgoing.data() + frameHeader + envelopeHeader;
    const auto nonce = nonceFor (clientToServerPrefix, sendSequence);
    const auto aad = additionalData ("c2s", sendSequence);
    unsigned long long sealedSize = 0;
    // Source and destination are the same memory, which this libsodium call permits.
    crypto_aead_chacha20poly1305_ietf_encrypt (plain, &sealedSize, plain, plainSize, aad.data(), aad.size(), nullptr,
                                               nonce.data(), clientToServerKey.data());

    if (! connection.writeBytes (outgoing.data(), outgoing.size()))
        return false;

    // Reached only after a successful write, so the number moves on once per frame sent, in step
    // with the count the receiver keeps.
    ++sendSequence;
    return true;
}

bool FakePhoneSession::sendSecureJson (Connection& connection, std::uint32_t innerType, const juce::var& value)
{
    return sendSecure (connection, innerType, jsonBytes (value));
}

std::optional<Frame> FakePhoneSession::readSecure (Connection& connection, int timeoutMs)
{
    const auto frame = connection.readFrame (timeoutMs);

    // The minimum of 37 bytes is version and sequence (9), inner header (12) and tag (16). It also
    // guarantees the 12 decrypted bytes that are skipped below.
    if (! frame.has_value() || frame->type != protocol::secureEnvelope || frame->payload.size() < 9 + 12 + 16 ||
        frame->payload[0] != 1)
        return std::nullopt;

    const auto number = getBigEndian (frame->payload.data() + 1, 8);

    // Only the next expected number is accepted, so a repeated, skipped or reordered envelope is
    // refused before decryption.
    if (number != receiveSequence)
        return std::nullopt;

    Bytes plain (frame->payload.size() - 9 - crypto_aead_chacha20poly1305_ietf_ABYTES);
    const auto nonce = nonceFor (serverToClientPrefix, number);
    const auto aad = additionalData ("s2c", number);
    unsigned long long plainSize = 0;

    if (crypto_aead_chacha20poly1305_ietf_decrypt (plain.data(), &plainSize, nullptr, frame->payload.data() + 9,
                                                   frame->payload.size() - 9, aad.data(), aad.size(), nonce.data(),
                                                   serverToClientKey.data()) != 0)
        return std::nullopt;

    // Advanced only after the tag has been verified, so a rejected envelope does not shift the
    // expected number.
    ++receiveSequence;
    Frame inner;
    inner.type = static_cast<std::uint32_t> (getBigEndian (plain.data(), 4));
    // The payload is whatever follows the 12-byte inner header, and is empty when the envelope
    // carried the header alone.
    inner.payload.assign (plain.begin() + 12, plain.begin() + static_cast<std::ptrdiff_t> (plainSize));
    return inner;
}

} // namespace qo::fakephone
