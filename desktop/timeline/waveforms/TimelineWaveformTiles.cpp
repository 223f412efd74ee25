/*
 * Reduces a tile key to a 64-bit hash for use in hash tables. The source text and each numeric
 * field are hashed byte by byte, and the results are folded together one after another in a fixed
 * order.
 */
#include "desktop/timeline/waveforms/TimelineWaveformTiles.h"

#include <type_traits>

namespace qo::desktop
{
namespace
{
    constexpr std::uint64_t fnvOffsetBasis = 0xcbf29ce484222325ull;
    constexpr std::uint64_t fnvPrime = 0x100000001b3ull;

    // The product wraps modulo 2^64, as unsigned arithmetic defines. With no bytes, the start
    // value comes back unchanged.
    std::uint64_t fnv1a (const unsigned char* bytes, std::size_t count, std::uint64_t h = fnvOffsetBasis) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            h = (h ^ bytes[i]) * fnvPrime;

        return h;
    }

    /** The value's bytes in little-endian order, whatever the machine's order. */
    template <typename Value> std::uint64_t fnv1aOfValue (Value value) noexcept
    {
        using Unsigned = std::make_unsigned_t<Value>;
        // Going through the unsigned type makes the shift bring in zeros for negative values too.
        // A 32-bit 258 yields the bytes 2, 1, 0, 0.
        auto bits = static_cast<Unsigned> (value);
        unsigned char bytes[sizeof (Value)];

        for (std::size_t i = 0; i < sizeof (Value); ++i)
        {
            bytes[i] = static_cast<unsigned char> (bits & 0xffu);
            bits = static_cast<Unsigned> (bits >> 8);
        }

        return fnv1a (bytes, sizeof (Value));
    }

    std::uint64_t combine (std::uint64_t h, std::uint64_t f) noexcept
    {
        // The formula treats its two arguments differently, so the order of folding matters, and
        // swapping two unequal fields normally changes the hash.
        return h ^ (f + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    }
} // namespace

std::uint64_t hashTileKey (const TimelineWaveformTileKey& key) noexcept
{
    auto h = fnv1a (reinterpret_cast<const unsigned char*> (key.sourceKey.data()), key.sourceKey.size());
    h = combine (h, fnv1aOfValue (key.sourceStartSample));
    h = combine (h, fnv1aOfValue (key.sourceLengthSamples));
    h = combine (h, fnv1aOfValue (key.sourceEndSample));
    h = combine (h, fnv1aOfValue (key.zoomStep));
    h = combine (h, fnv1aOfValue (key.stripWidth));
    h = combine (h, fnv1aOfValue (key.tileIndex));
    h = combine (h, fnv1aOfValue (key.tileWidth));
    h = combine (h, fnv1aOfValue (key.tileHeight));
    // make_unsigned does not accept bool, so the flag is passed as a byte of 0 or 1.
    h = combine (h, fnv1aOfValue (static_cast<std::uint8_t> (key.reverse ? 1 : 0)));
    h = combine (h, fnv1aOfValue (key.gainCentiDb));
    h = combine (h, fnv1aOfValue (key.fadeInTicks));
    h = combine (h, fnv1aOfValue (key.fadeOutTicks));
    h = combine (h, fnv1aOfValue (key.clipLengthTicks));
    return h;
}

} // namespace qo::desktop
