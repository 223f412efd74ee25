/*
 * Computes the 64-bit keys by which inserts are recognised from one published chain to the next.
 */
#include "audio/effects/EngineInsertChainState.h"

namespace qo::audio
{
namespace
{
    std::uint64_t combine (std::uint64_t seed, std::uint64_t value) noexcept
    {
        return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
    }

    std::uint64_t nonZero (std::uint64_t key) noexcept
    {
        // 0 is what an unfilled slot holds, so a real insert must not have it.
        return key == 0 ? 1 : key;
    }
} // namespace

std::uint64_t fnv1aHash64 (std::string_view text) noexcept
{
    std::uint64_t hash = 0xcbf29ce484222325ull;

    for (const auto character : text)
    {
        // `char` may be signed: without the cast a byte such as 0xE9 would be sign-extended and
        // flip the upper bits as well.
        hash ^= static_cast<std::uint8_t> (character);
        hash *= 0x100000001b3ull;
    }

    return hash;
}

std::uint64_t internalInsertIdentityKey (std::string_view insertId) noexcept
{
    return nonZero (fnv1aHash64 (insertId));
}

std::uint64_t pluginInsertIdentityKey (std::string_view insertId,
                                       const domain::ExternalPluginInsertState& plugin) noexcept
{
    // Each text is hashed on its own, so moving a character from one field to the next changes
    // what is combined.
    auto key = fnv1aHash64 (insertId);
    key = combine (key, fnv1aHash64 (plugin.identifier));
    key = combine (key, fnv1aHash64 (plugin.formatName));
    key = combine (key, fnv1aHash64 (plugin.fileOrIdentifier));
    return nonZero (key);
}

} // namespace qo::audio
