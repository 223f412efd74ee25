#pragma once

#include <string_view>

/*
    The fixed texts of the secure session, as link/PROTOCOL.md gives them: both
    ends of the transfer must use exactly these bytes (no terminator, no
    length), so a change here is a change of the protocol. A test reads them
    back from the protocol description.
*/
namespace qo::link::labels
{

/** The suite the desktop offers and the phone must name in its hello. */
inline constexpr std::string_view cryptoSuite = "cpace-ristretto255-hkdf-sha256-chacha20poly1305-v1";
/** The suite of the handshake before pairing by CPace; refused at the hello. */
inline constexpr std::string_view previousCryptoSuite = "x25519-hkdf-sha256-chacha20poly1305-v1";

inline constexpr std::string_view salt = "qostudio-transfer-hkdf-salt1";
inline constexpr std::string_view info = "qostudio-transfer-hkdf-info1";
inline constexpr std::string_view transcript = "qostudio-transfer-handshake-digest";
inline constexpr std::string_view serverProof = "server-proof";
inline constexpr std::string_view clientProof = "client-proof";
inline constexpr std::string_view frame = "qostudio-transfer-frame1";
inline constexpr std::string_view generator = "qostudio-transfer-cpace-generator-v1";

inline constexpr std::string_view clientToServer = "c2s";
inline constexpr std::string_view serverToClient = "s2c";

static_assert (salt.size() == 28 && info.size() == 28 && transcript.size() == 34);
static_assert (serverProof.size() == 12 && clientProof.size() == 12 && frame.size() == 24);

} // namespace qo::link::labels
