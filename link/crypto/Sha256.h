#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include <sodium.h>

/*
    SHA-256 (FIPS 180-4) as the transfer names and checks things: the received
    package against its manifest's digest, resume tokens by their digest.
    `Sha256` streams any amount of input through libsodium's hash in constant
    memory; the two helpers give the 64 lower-case hexadecimal digits. Any
    thread; one context belongs to one thread.
*/
namespace qo::link
{

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256
{
public:
    Sha256() noexcept;
    ~Sha256();

    Sha256 (const Sha256&) = delete;
    Sha256& operator= (const Sha256&) = delete;

    void update (const void* data, std::size_t size) noexcept;
    /** Pads the message and gives the digest; the context then starts over. */
    Sha256Digest finish() noexcept;

private:
    crypto_hash_sha256_state state;
};

Sha256Digest sha256 (const void* data, std::size_t size) noexcept;

/** The digest of the text's UTF-8 bytes (no terminator) as 64 lower-case hexadecimal characters. */
juce::String sha256TextHex (const juce::String& text);

/** The digest of the file's bytes, read in 64 KiB pieces; empty when the file cannot be read. */
juce::String sha256FileHex (const juce::File& file);

} // namespace qo::link
