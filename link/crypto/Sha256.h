#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

/*
    SHA-256 (FIPS 180-4) as the transfer names and checks things: the received
    package against its manifest's digest, resume tokens by their digest.
    `Sha256` streams any amount of input in constant memory; the two helpers
    give the 64 lower-case hexadecimal digits. Any thread; one context belongs
    to one thread.

    The package digest sits between the phone's COMMIT and its answer, over
    hundreds of megabytes, so the compression runs on the processor's SHA
    instructions where it has them (x86-64), else on portable code; both give
    the same digests.
*/
namespace qo::link
{

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256
{
public:
    enum class Engine
    {
        /** The processor's SHA instructions when it has them, else portable code. */
        fastest,
        portable
    };

    explicit Sha256 (Engine engine = Engine::fastest) noexcept;
    ~Sha256();

    Sha256 (const Sha256&) = delete;
    Sha256& operator= (const Sha256&) = delete;

    void update (const void* data, std::size_t size) noexcept;
    /** Pads the message and gives the digest; the context then starts over. */
    Sha256Digest finish() noexcept;

    /** Whether this processor has the SHA instructions `Engine::fastest` uses. */
    static bool hasShaInstructions() noexcept;

private:
    void compress (const std::uint8_t* blocks, std::size_t count) noexcept;
    void reset() noexcept;

    std::array<std::uint32_t, 8> state{};
    std::array<std::uint8_t, 64> block{};
    std::uint64_t bitCount = 0;
    std::size_t blockFill = 0;
    bool useShaInstructions = false;
};

Sha256Digest sha256 (const void* data, std::size_t size) noexcept;

/** The digest of the text's UTF-8 bytes (no terminator) as 64 lower-case hexadecimal characters. */
juce::String sha256TextHex (const juce::String& text);

/** The digest of the file's bytes, read in 64 KiB pieces; empty when the file cannot be read. */
juce::String sha256FileHex (const juce::File& file);

} // namespace qo::link
