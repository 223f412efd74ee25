#include "project/foreign/OstraBase64.h"

#include "project/foreign/ForeignJsonValues.h"

#include <algorithm>
#include <cstring>

namespace qo::project
{
namespace
{
    /** JUCE's table: the digit of each character from "+" (43) on; characters outside the
        alphabet inside this range count as 0, as they do for JUCE. */
    constexpr std::uint8_t digitTable[] = {
        63, 0,  0,  0,  0,  53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  4, 5,
        6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0,  0,  0,  0,  0, 0,
        27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};
    constexpr int firstDigitCharacter = 43;

    bool isDigitCharacter (unsigned char c)
    {
        return c >= firstDigitCharacter && c - firstDigitCharacter < static_cast<int> (std::size (digitTable));
    }

    /** Decodes into the buffer `allocate (size)` hands back; false without a ".". */
    template <typename Allocate> bool decode (const juce::String& text, Allocate&& allocate)
    {
        const auto* raw = text.toRawUTF8();
        const auto* dot = std::strchr (raw, '.');

        if (dot == nullptr)
        {
            allocate (0);
            return false;
        }

        const auto declared = std::max (0, leadingInteger (juce::String::fromUTF8 (raw, static_cast<int> (dot - raw))));
        std::uint64_t digits = 0;

        for (const auto* p = dot + 1; *p != 0; ++p)
            digits += isDigitCharacter (static_cast<unsigned char> (*p)) ? 1u : 0u;

        const auto carried = digits * 6 / 8;
        const auto size =
            static_cast<std::size_t> (std::min<std::uint64_t> (static_cast<std::uint64_t> (declared), carried));
        auto* out = allocate (size);

        std::uint32_t bits = 0;
        int bitCount = 0;
        std::size_t written = 0;

        for (const auto* p = dot + 1; *p != 0 && written < size; ++p)
        {
            const auto c = static_cast<unsigned char> (*p);

            if (! isDigitCharacter (c))
                continue;

            bits |= static_cast<std::uint32_t> (digitTable[c - firstDigitCharacter]) << bitCount;
            bitCount += 6;

            while (bitCount >= 8 && written < size)
            {
                out[written++] = static_cast<std::uint8_t> (bits & 0xffu);
                bits >>= 8;
                bitCount -= 8;
            }
        }

        return true;
    }
} // namespace

bool decodeOstraBase64 (const juce::String& text, std::vector<std::uint8_t>& bytes)
{
    return decode (text,
                   [&bytes] (std::size_t size)
                   {
                       bytes.assign (size, 0);
                       return bytes.data();
                   });
}

bool decodeOstraBase64 (const juce::String& text, juce::MemoryBlock& bytes)
{
    return decode (text,
                   [&bytes] (std::size_t size)
                   {
                       bytes.setSize (size, true);
                       return static_cast<std::uint8_t*> (bytes.getData());
                   });
}

} // namespace qo::project
