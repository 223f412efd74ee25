/*
 * Carries out the arithmetic of the pairing in three steps: hash the code and nonce to a
 * generator, multiply it by a fresh random scalar for the public value, then multiply the peer's
 * public value by that same scalar. Two sides reach the same secret when they started from the
 * same code and nonce. A multiplication that fails wipes its results and returns nothing.
 */
#include "link/crypto/CpacePairing.h"

#include "link/crypto/SecureLabels.h"

#include <sodium.h>

namespace qo::link
{

RistrettoPoint cpaceGenerator (const juce::String& pairingCode, const Bytes& clientNonce)
{
    Bytes input;
    appendBytes (input, labels::generator.data(), labels::generator.size());
    appendUtf8 (input, pairingCode);
    appendBytes (input, clientNonce.data(), clientNonce.size());

    std::array<std::uint8_t, crypto_hash_sha512_BYTES> hash{};
    crypto_hash_sha512 (hash.data(), input.data(), input.size());

    RistrettoPoint generator{};
    crypto_core_ristretto255_from_hash (generator.data(), hash.data());
    // Both buffers depend on the pairing code, and input holds it as readable text, so neither is
    // left behind in freed memory.
    sodium_memzero (hash.data(), hash.size());
    sodium_memzero (input.data(), input.size());
    return generator;
}

void CpaceKeyPair::wipe() noexcept
{
    sodium_memzero (secret.data(), secret.size());
    sodium_memzero (publicValue.data(), publicValue.size());
}

std::optional<CpaceKeyPair> makeCpaceKeyPair (const RistrettoPoint& generator)
{
    CpaceKeyPair pair;
    crypto_core_ristretto255_scalar_random (pair.secret.data());

    if (crypto_scalarmult_ristretto255 (pair.publicValue.data(), pair.secret.data(), generator.data()) != 0)
    {
        pair.wipe();
        return std::nullopt;
    }

    return pair;
}

std::optional<RistrettoPoint> cpaceSharedSecret (const RistrettoScalar& secret, const Bytes& peerPublicValue)
{
    // The library takes a bare pointer and reads exactly 32 bytes, so a shorter peer value has to
    // be refused before the call.
    if (peerPublicValue.size() != crypto_core_ristretto255_BYTES)
        return std::nullopt;

    RistrettoPoint shared{};

    // Refuses a peer value that is not a canonical encoding and a product that is the identity.
    if (crypto_scalarmult_ristretto255 (shared.data(), secret.data(), peerPublicValue.data()) != 0)
    {
        sodium_memzero (shared.data(), shared.size());
        return std::nullopt;
    }

    return shared;
}

} // namespace qo::link
