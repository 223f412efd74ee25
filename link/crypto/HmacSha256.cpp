/*
 * Computes a MAC over message parts fed in one after another, so callers need not join them in a
 * buffer, and stretches key material to a requested length by chaining such MACs. hkdfSha256 makes
 * two uses of hmacSha256: once to condense the input under the salt, then once per 32-byte output
 * block.
 */
#include "link/crypto/HmacSha256.h"

#include <sodium.h>

#include <algorithm>

namespace qo::link
{

Sha256Digest hmacSha256 (const void* key, std::size_t keySize, std::initializer_list<MessagePart> message) noexcept
{
    // An empty key (HKDF without salt) may come as a null pointer, which the library's
    // declaration does not allow even for zero bytes.
    static const unsigned char noKey = 0;
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init (&state, keySize > 0 ? static_cast<const unsigned char*> (key) : &noKey, keySize);

    for (const auto& [data, size] : message)
        if (size > 0)
            crypto_auth_hmacsha256_update (&state, static_cast<const unsigned char*> (data), size);

    Sha256Digest mac{};
    crypto_auth_hmacsha256_final (&state, mac.data());
    sodium_memzero (&state, sizeof (state));
    return mac;
}

Bytes hkdfSha256 (const void* inputKeyMaterial, std::size_t inputSize, const void* salt, std::size_t saltSize,
                  const void* info, std::size_t infoSize, std::size_t length)
{
    constexpr std::size_t hashSize = 32;

    // The block counter is a single byte starting at 1, so 255 blocks (8160 bytes) is the most it
    // can number without repeating.
    if (length > 255 * hashSize)
        return {};

    auto pseudoRandomKey = hmacSha256 (salt, saltSize, {{inputKeyMaterial, inputSize}});
    Bytes output;
    output.reserve (length);
    Sha256Digest block{};
    // Zero for the first round, so the first block is computed from info and counter alone; later
    // rounds feed the whole previous block back in.
    std::size_t blockSize = 0;

    for (std::uint8_t counter = 1; output.size() < length; ++counter)
    {
        block = hmacSha256 (pseudoRandomKey.data(), pseudoRandomKey.size(),
                            {{block.data(), blockSize}, {info, infoSize}, {&counter, 1}});
        blockSize = hashSize;
        // The last block may be cut: a length of 80 takes 32, 32 and then 16 bytes.
        const auto take = std::min (hashSize, length - output.size());
        output.insert (output.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t> (take));
    }

    sodium_memzero (pseudoRandomKey.data(), pseudoRandomKey.size());
    sodium_memzero (block.data(), block.size());
    return output;
}

} // namespace qo::link
