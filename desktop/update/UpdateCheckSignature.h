// Ed25519 checks of the update feed: the publisher signs the exact bytes of
// the feed file with its update-signing key, and the program holds only the
// public half. libsodium; any thread.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace qo::desktop
{

using UpdateSigningPublicKey = std::array<unsigned char, 32>;
using UpdateFeedSignature = std::array<unsigned char, 64>;

/** The 32 key bytes of a public key written as 44 characters of standard
    Base64 (surrounding white space ignored); nothing when the text is not
    exactly that. */
std::optional<UpdateSigningPublicKey> decodeUpdateSigningPublicKey (const juce::String& base64);

/** The 64 bytes of a detached signature written in standard Base64, as
    signing tools print it (surrounding white space ignored); nothing when the
    text is not exactly that. */
std::optional<UpdateFeedSignature> decodeUpdateFeedSignature (const juce::String& base64);

/** True when the signature was made over exactly these bytes with the secret
    half of the key. False also when libsodium cannot start. */
bool verifyUpdateFeedSignature (const juce::MemoryBlock& feed, const UpdateFeedSignature& signature,
                                const UpdateSigningPublicKey& key);

} // namespace qo::desktop
