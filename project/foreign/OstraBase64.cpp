/*
 * Turns the count-and-digits text of a byte block back into bytes. Both public overloads hand
 * `decode` a callback that sizes their own container and returns its storage, so the parsing
 * exists once. `decode` runs over the digits twice: first to count them, which settles the size
 * before anything is allocated, then to pack them 6 bits at a time into that storage. Both runs
 * pass over other characters by the same test, so the count and the packing agree.
 */
#include "project/foreign/OstraBase64.h"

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

    /** The decimal count before the "." (white space and a sign allowed), within 0..int max. */
    std::int64_t declaredCount (std::string_view count)
    {
        std::size_t at = 0;

        while (at < count.size() && (count[at] == ' ' || count[at] == '\t' || count[at] == '\n' || count[at] == '\r'))
            ++at;

        bool negative = false;

        if (at < count.size() && (count[at] == '-' || count[at] == '+'))
            negative = count[at++] == '-';

        std::int64_t value = 0;

        // Capping at each digit keeps the product far below the 64-bit limit however many digits
        // the text has.
        while (at < count.size() && count[at] >= '0' && count[at] <= '9')
            value = std::min<std::int64_t> (value * 10 + (count[at++] - '0'), 0x7fffffff);

        return negative ? 0 : value;
    }

    /** Decodes into the buffer `allocate (size)` hands back; false without a ".". */
    template <typename Allocate> bool decode (std::string_view text, Allocate&& allocate)
    {
        // A text ends at its first NUL, as a JUCE string would.
        text = text.substr (0, text.find ('\0'));
        const auto dot = text.find ('.');

        if (dot == std::string_view::npos)
        {
            // The callback runs here too, so that the caller's container is emptied rather than
            // left with old bytes.
            allocate (0);
            return false;
        }

        const auto digitsText = text.substr (dot + 1);
        std::uint64_t digits = 0;

        for (const auto c : digitsText)
            digits += isDigitCharacter (static_cast<unsigned char> (c)) ? 1u : 0u;

        // Rounded down to whole bytes: in "2000000000.AB" two digits carry 12 bits, so one byte is
        // allocated whatever the count says.
        const auto carried = digits * 6 / 8;
        const auto size = static_cast<std::size_t> (
            std::min<std::uint64_t> (static_cast<std::uint64_t> (declaredCount (text.substr (0, dot))), carried));
        auto* out = allocate (size);

        std::uint32_t bits = 0;
        int bitCount = 0;
        std::size_t written = 0;

        // With size 0 the loop body never runs, so a null `out` is not written through.
        for (std::size_t i = 0; i < digitsText.size() && written < size; ++i)
        {
            const auto c = static_cast<unsigned char> (digitsText[i]);

            if (! isDigitCharacter (c))
                continue;

            bits |= static_cast<std::uint32_t> (digitTable[c - firstDigitCharacter]) << bitCount;
            bitCount += 6;

            // At most 7 bits wait here before a digit adds 6, so no more than 13 of the 32 are in
            // use. After two digits 12 bits are held: the low 8 go out and 4 stay for the next
            // byte.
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

bool decodeOstraBase64 (std::string_view text, std::vector<std::uint8_t>& bytes)
{
    return decode (text,
                   [&bytes] (std::size_t size)
                   {
                       bytes.assign (size, 0);
                       return bytes.data();
                   });
}

bool decodeOstraBase64 (std::string_view text, juce::MemoryBlock& bytes)
{
    return decode (text,
                   [&bytes] (std::size_t size)
                   {
                       bytes.setSize (size, true);
                       return static_cast<std::uint8_t*> (bytes.getData());
                   });
}

} // namespace qo::project
