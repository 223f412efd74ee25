#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/*
    The byte forms of the phone transfer: big-endian integers in frame headers
    and envelopes, UTF-8 texts appended to digests, standard Base64 for keys and
    nonces in the handshake, hexadecimal for proofs and digests. The decoders
    are strict, because their input comes from any host on the network: a
    text that is not exactly the canonical form is refused, never repaired.
    Pure functions: any thread.
*/
namespace qo::link
{

using Bytes = std::vector<std::uint8_t>;

void appendUtf8 (Bytes& bytes, const juce::String& text);
void appendBytes (Bytes& bytes, const void* data, std::size_t size);
void appendBigEndian32 (Bytes& bytes, std::uint32_t value);
void appendBigEndian64 (Bytes& bytes, std::uint64_t value);
void writeBigEndian32 (std::uint8_t* destination, std::uint32_t value) noexcept;
void writeBigEndian64 (std::uint8_t* destination, std::uint64_t value) noexcept;
std::uint32_t readBigEndian32 (const std::uint8_t* source) noexcept;
std::uint64_t readBigEndian64 (const std::uint8_t* source) noexcept;

/** Standard Base64 (RFC 4648) with "=" padding: 32 bytes give 44 characters. */
juce::String encodeBase64 (const void* data, std::size_t size);

/**
    Decodes standard padded Base64. Refuses a length that is not a multiple of
    four, any character outside the alphabet (white space included), padding
    anywhere but at the end and a last character whose unused bits are not
    zero, so every byte sequence has exactly one accepted text.
*/
std::optional<Bytes> decodeBase64 (const juce::String& text);

/** `decodeBase64`, refused too unless the result has exactly `expectedSize` bytes. */
std::optional<Bytes> decodeBase64Exact (const juce::String& text, std::size_t expectedSize);

/** Lower-case hexadecimal, two digits per byte, high nibble first. */
juce::String toLowerHex (const void* data, std::size_t size);

/** Even-length hexadecimal in either case; any other character or an odd length is refused. */
std::optional<Bytes> decodeHex (const juce::String& text);

} // namespace qo::link
