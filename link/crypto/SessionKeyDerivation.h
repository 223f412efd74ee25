#pragma once

#include "link/crypto/Sha256.h"
#include "link/wire/ByteCodecs.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

/*
    From the agreed secret and the handshake's public values to the keys of the
    secure session: direction keys and nonce prefixes for the envelopes, proof
    keys, and the transcript digest both proofs sign.

        salt = SHA-256 (salt label ‖ session id ‖ client nonce ‖ server nonce ‖ pairing code)
        info = SHA-256 (info label ‖ client public ‖ server public ‖ client nonce ‖ server nonce
                        ‖ session id ‖ crypto suite)
        okm  = HKDF-SHA-256 (shared, salt, info, 136) split 32 | 32 | 4 | 4 | 32 | 32
        transcript = SHA-256 (transcript label ‖ client public ‖ server public ‖ client nonce
                              ‖ server nonce ‖ session id ‖ crypto suite)
        proof = HMAC-SHA-256 (proof key, proof label ‖ transcript)

    The client's public value always comes before the server's. Any thread.
*/
namespace qo::link
{

struct HandshakeValues
{
    Bytes clientPublic;
    Bytes serverPublic;
    Bytes clientNonce;
    Bytes serverNonce;
    juce::String sessionId;
    juce::String pairingCode;
    juce::String cryptoSuite;
};

struct SessionKeyMaterial
{
    std::array<std::uint8_t, 32> clientToServerKey{};
    std::array<std::uint8_t, 32> serverToClientKey{};
    std::array<std::uint8_t, 4> clientToServerNoncePrefix{};
    std::array<std::uint8_t, 4> serverToClientNoncePrefix{};
    std::array<std::uint8_t, 32> clientProofKey{};
    std::array<std::uint8_t, 32> serverProofKey{};
    Sha256Digest transcriptHash{};

    void wipe() noexcept;
};

inline constexpr std::size_t sessionKeyMaterialSize = 136;

/** The session keys from the 32-byte shared secret; nothing if the derivation gives another length. */
std::optional<SessionKeyMaterial> deriveSessionKeyMaterial (const std::uint8_t* sharedSecret,
                                                            const HandshakeValues& values);

/** HMAC-SHA-256 (key, label ‖ transcript). */
Sha256Digest makeHandshakeProof (const std::array<std::uint8_t, 32>& proofKey, std::string_view label,
                                 const Sha256Digest& transcriptHash) noexcept;

} // namespace qo::link
