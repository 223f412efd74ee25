/*
 * Turns the 32-byte shared secret and the handshake values into the keys of one session, and makes
 * the proofs. `deriveSessionKeyMaterial` hashes the values into a salt and an info, expands the
 * secret with HKDF and cuts the output into keys; a third hash becomes the transcript.
 * `makeHandshakeProof` then signs that transcript with one of the proof keys. Nothing is kept
 * between calls, but the order of hashing and cutting must match at both ends, or they derive
 * different keys.
 */
#include "link/crypto/SessionKeyDerivation.h"

#include "link/crypto/HmacSha256.h"
#include "link/crypto/SecureLabels.h"

#include <sodium.h>

#include <algorithm>

namespace qo::link
{
namespace
{
    // Joins the fields without lengths or separators, so their order is part of the protocol. Info
    // and transcript cover the same fields and differ only through the label.
    Sha256Digest digestOf (std::string_view label, const HandshakeValues& values, bool withPairingCode)
    {
        Bytes input;
        appendBytes (input, label.data(), label.size());

        if (withPairingCode)
        {
            appendUtf8 (input, values.sessionId);
            appendBytes (input, values.clientNonce.data(), values.clientNonce.size());
            appendBytes (input, values.serverNonce.data(), values.serverNonce.size());
            appendUtf8 (input, values.pairingCode);
        }
        else
        {
            appendBytes (input, values.clientPublic.data(), values.clientPublic.size());
            appendBytes (input, values.serverPublic.data(), values.serverPublic.size());
            appendBytes (input, values.clientNonce.data(), values.clientNonce.size());
            appendBytes (input, values.serverNonce.data(), values.serverNonce.size());
            appendUtf8 (input, values.sessionId);
            appendUtf8 (input, values.cryptoSuite);
        }

        const auto digest = sha256 (input.data(), input.size());
        // The joined input can contain the pairing code. `sodium_memzero` is not optimised away as
        // a plain fill before destruction could be.
        sodium_memzero (input.data(), input.size());
        return digest;
    }

    // The array's own size sets how much is cut, and `at` moves on, so successive calls take
    // adjacent pieces. There is no bounds check here; the caller checks the length first.
    template <std::size_t size>
    void take (std::array<std::uint8_t, size>& destination, const Bytes& okm, std::size_t& at)
    {
        std::copy_n (okm.begin() + static_cast<std::ptrdiff_t> (at), size, destination.begin());
        at += size;
    }
} // namespace

// `transcriptHash` stays, as it is a digest of public values. No destructor calls this, so the
// holder of the keys has to.
void SessionKeyMaterial::wipe() noexcept
{
    sodium_memzero (clientToServerKey.data(), clientToServerKey.size());
    sodium_memzero (serverToClientKey.data(), serverToClientKey.size());
    sodium_memzero (clientToServerNoncePrefix.data(), clientToServerNoncePrefix.size());
    sodium_memzero (serverToClientNoncePrefix.data(), serverToClientNoncePrefix.size());
    sodium_memzero (clientProofKey.data(), clientProofKey.size());
    sodium_memzero (serverProofKey.data(), serverProofKey.size());
}

std::optional<SessionKeyMaterial> deriveSessionKeyMaterial (const std::uint8_t* sharedSecret,
                                                            const HandshakeValues& values)
{
    // The only digest that includes the pairing code: a different code gives a different salt and
    // so different keys throughout.
    auto salt = digestOf (labels::salt, values, true);
    const auto info = digestOf (labels::info, values, false);
    auto okm =
        hkdfSha256 (sharedSecret, 32, salt.data(), salt.size(), info.data(), info.size(), sessionKeyMaterialSize);
    sodium_memzero (salt.data(), salt.size());

    if (okm.size() != sessionKeyMaterialSize)
    {
        if (! okm.empty())
            sodium_memzero (okm.data(), okm.size());
        return std::nullopt;
    }

    SessionKeyMaterial keys;
    std::size_t at = 0;
    // The pieces start at bytes 0, 32, 64, 68, 72 and 104 and end at 136, so swapping two calls
    // would swap keys.
    take (keys.clientToServerKey, okm, at);
    take (keys.serverToClientKey, okm, at);
    take (keys.clientToServerNoncePrefix, okm, at);
    take (keys.serverToClientNoncePrefix, okm, at);
    take (keys.clientProofKey, okm, at);
    take (keys.serverProofKey, okm, at);
    sodium_memzero (okm.data(), okm.size());
    keys.transcriptHash = digestOf (labels::transcript, values, false);
    return keys;
}

Sha256Digest makeHandshakeProof (const std::array<std::uint8_t, 32>& proofKey, std::string_view label,
                                 const Sha256Digest& transcriptHash) noexcept
{
    return hmacSha256 (proofKey.data(), proofKey.size(),
                       {{label.data(), label.size()}, {transcriptHash.data(), transcriptHash.size()}});
}

} // namespace qo::link
