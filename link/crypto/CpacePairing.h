#pragma once

#include "link/wire/ByteCodecs.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

/*
    Password-authenticated key agreement by CPace on ristretto255. The
    generator is derived from the pairing code and the phone's nonce, so a
    party that does not know the code cannot make a public value whose shared
    secret it can compute: each connection tests at most one guess of the code,
    online. (With plain X25519 every client that connects receives a server
    proof over a secret it knows, and can try all 10^6 codes offline.)

        G = ristretto255_from_hash (SHA-512 (generator label ‖ code ‖ client nonce))
        Y = s·G for a random scalar s;  shared = s·Y_peer

    Any thread; the values are wiped by their owners.
*/
namespace qo::link
{

using RistrettoPoint = std::array<std::uint8_t, 32>;
using RistrettoScalar = std::array<std::uint8_t, 32>;

RistrettoPoint cpaceGenerator (const juce::String& pairingCode, const Bytes& clientNonce);

struct CpaceKeyPair
{
    RistrettoScalar secret{};
    RistrettoPoint publicValue{};

    void wipe() noexcept;
};

/** A fresh random scalar and its public value on `generator`; nothing when the library refuses. */
std::optional<CpaceKeyPair> makeCpaceKeyPair (const RistrettoPoint& generator);

/** s·Y_peer; nothing for a peer value that is no valid point or gives the identity. */
std::optional<RistrettoPoint> cpaceSharedSecret (const RistrettoScalar& secret, const Bytes& peerPublicValue);

} // namespace qo::link
