#include "mcp/McpAccessToken.h"

#include <sodium.h>

#include <array>

namespace qo::mcp
{

juce::String makeAccessToken()
{
    if (sodium_init() < 0)
        return {};

    std::array<unsigned char, 32> bytes{};
    randombytes_buf (bytes.data(), bytes.size());

    std::array<char, bytes.size() * 2 + 1> hex{};
    sodium_bin2hex (hex.data(), hex.size(), bytes.data(), bytes.size());
    sodium_memzero (bytes.data(), bytes.size());
    return juce::String (hex.data());
}

bool credentialsMatch (const std::string& presented, const std::string& expected)
{
    // The length of the credential is no secret (every token has the same
    // length); only the bytes are compared in constant time.
    if (presented.size() != expected.size())
        return false;
    if (presented.empty())
        return true;
    if (sodium_init() < 0)
        return false;
    return sodium_memcmp (presented.data(), expected.data(), presented.size()) == 0;
}

} // namespace qo::mcp
