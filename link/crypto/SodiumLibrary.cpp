/*
 * Initialises libsodium once and makes the random pairing codes and Base64 tokens, with JUCE's
 * generator as the fallback. Both makers call `ensureSodiumInitialised` themselves, so callers
 * need no set-up order.
 */
#include "link/crypto/SodiumLibrary.h"

#include "link/wire/ByteCodecs.h"

#include <sodium.h>

namespace qo::link
{

bool ensureSodiumInitialised() noexcept
{
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

juce::String makePairingCode()
{
    // `randombytes_uniform` avoids the bias of a plain remainder. Padding keeps six digits: 42
    // becomes "000042".
    const auto number = ensureSodiumInitialised() ? static_cast<int> (randombytes_uniform (1000000))
                                                  : juce::Random::getSystemRandom().nextInt (1000000);
    return juce::String (number).paddedLeft ('0', 6);
}

juce::String makeRandomBytes (std::size_t byteCount)
{
    Bytes bytes (byteCount);

    if (ensureSodiumInitialised())
        randombytes_buf (bytes.data(), bytes.size());
    else
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t> (juce::Random::getSystemRandom().nextInt (256));

    auto text = encodeBase64 (bytes.data(), bytes.size());

    // Only the Base64 text should outlive the call.
    if (! bytes.empty() && ensureSodiumInitialised())
        sodium_memzero (bytes.data(), bytes.size());

    return text;
}

} // namespace qo::link
