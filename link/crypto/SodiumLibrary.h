#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/*
    libsodium's one-time initialisation and the random values the transfer
    server makes from it: the pairing code and the resume token. When the
    library cannot be initialised the values come from JUCE's shared system
    random generator instead, as the server then still has to show a code
    (the secure session refuses to run without the library). Any thread.
*/
namespace qo::link
{

/** `sodium_init` once per process; whether it succeeded. */
bool ensureSodiumInitialised() noexcept;

/** A uniformly random number 0..999999 as six decimal digits, zero-padded on the left. */
juce::String makePairingCode();

/** `byteCount` random bytes as standard padded Base64 (32 bytes give 44 characters). */
juce::String makeRandomBytes (std::size_t byteCount);

} // namespace qo::link
