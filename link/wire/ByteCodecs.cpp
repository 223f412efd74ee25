/*
 * Converts between raw bytes and the forms they travel in: big-endian integers, Base64 and
 * hexadecimal. The append functions extend a buffer the caller owns, so a message is built by
 * calling them in field order. The decoders are strict and return nothing at the first malformed
 * character or length, never a partial result. Empty text is valid and decodes to an empty buffer.
 */
#include "link/wire/ByteCodecs.h"

#include <array>

namespace qo::link
{
namespace
{
    constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    // The reverse of the alphabet, built at compile time. Bytes outside the alphabet stay at -1,
    // including '=' and all bytes of non-ASCII UTF-8 characters, so one lookup also validates.
    constexpr std::array<int, 256> base64Values = []
    {
        std::array<int, 256> values{};
        values.fill (-1);

        for (int index = 0; index < 64; ++index)
            values[static_cast<unsigned char> (base64Alphabet[index])] = index;

        return values;
    }();

    // Takes the full wide character, so digits of other scripts give -1 instead of being cut down
    // to a byte that happens to match.
    int hexValue (juce::juce_wchar c) noexcept
    {
        if (c >= '0' && c <= '9')
            return static_cast<int> (c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<int> (c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return static_cast<int> (c - 'A' + 10);
        return -1;
    }
} // namespace

void appendUtf8 (Bytes& bytes, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, which must not end up in the buffer. No length is
    // written either; a caller that needs one adds it.
    appendBytes (bytes, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

void appendBytes (Bytes& bytes, const void* data, std::size_t size)
{
    const auto* first = static_cast<const std::uint8_t*> (data);
    // The source must not lie inside `bytes` itself, since growing the vector can move its
    // storage.
    bytes.insert (bytes.end(), first, first + size);
}

void appendBigEndian32 (Bytes& bytes, std::uint32_t value)
{
    std::uint8_t encoded[4];
    writeBigEndian32 (encoded, value);
    appendBytes (bytes, encoded, sizeof (encoded));
}

void appendBigEndian64 (Bytes& bytes, std::uint64_t value)
{
    std::uint8_t encoded[8];
    writeBigEndian64 (encoded, value);
    appendBytes (bytes, encoded, sizeof (encoded));
}

void writeBigEndian32 (std::uint8_t* destination, std::uint32_t value) noexcept
{
    // Fills from the last byte backwards, taking the lowest eight bits each time: 0x01020304 is
    // stored as 01 02 03 04 on any machine. The destination needs room for four bytes.
    for (int index = 3; index >= 0; --index, value >>= 8)
        destination[index] = static_cast<std::uint8_t> (value & 0xffu);
}

void writeBigEndian64 (std::uint8_t* destination, std::uint64_t value) noexcept
{
    for (int index = 7; index >= 0; --index, value >>= 8)
        destination[index] = static_cast<std::uint8_t> (value & 0xffu);
}

std::uint32_t readBigEndian32 (const std::uint8_t* source) noexcept
{
    std::uint32_t value = 0;

    // Each step moves the earlier bytes up by eight bits, so the first byte read ends up highest.
    // Four bytes must be readable at the source.
    for (int index = 0; index < 4; ++index)
        value = (value << 8) | source[index];

    return value;
}

std::uint64_t readBigEndian64 (const std::uint8_t* source) noexcept
{
    std::uint64_t value = 0;

    for (int index = 0; index < 8; ++index)
        value = (value << 8) | source[index];

    return value;
}

juce::String encodeBase64 (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    std::string text;
    // Rounds up to whole groups of three bytes, four characters each: 4 bytes need 8 characters.
    text.reserve ((size + 2) / 3 * 4);

    for (std::size_t index = 0; index < size; index += 3)
    {
        const auto remaining = size - index;
        // Bytes missing from the last group count as zero. The two bytes 4D 61 make 0x4D6100,
        // whose six-bit values 19, 22 and 4 give "TWE", and '=' fills the fourth place.
        const std::uint32_t group = (std::uint32_t{bytes[index]} << 16) |
                                    (remaining > 1 ? std::uint32_t{bytes[index + 1]} << 8 : 0u) |
                                    (remaining > 2 ? std::uint32_t{bytes[index + 2]} : 0u);
        text += base64Alphabet[(group >> 18) & 63u];
        text += base64Alphabet[(group >> 12) & 63u];
        text += remaining > 1 ? base64Alphabet[(group >> 6) & 63u] : '=';
        text += remaining > 2 ? base64Alphabet[group & 63u] : '=';
    }

    return juce::String (text);
}

std::optional<Bytes> decodeBase64 (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const auto length = utf8.size();

    // Text without its padding is refused, not completed. Past this check a non-empty text has at
    // least four characters.
    if (length % 4 != 0)
        return std::nullopt;

    std::size_t padding = 0;

    if (length > 0 && utf8[length - 1] == '=')
        padding = (length > 1 && utf8[length - 2] == '=') ? 2 : 1;

    Bytes bytes;
    bytes.reserve (length / 4 * 3);

    for (std::size_t index = 0; index < length; index += 4)
    {
        const bool lastGroup = index + 4 == length;
        // Padding is allowed for in the last group only; an '=' in an earlier group is looked up
        // like any character and refused.
        const auto groupPadding = lastGroup ? padding : 0;
        std::uint32_t group = 0;

        for (std::size_t offset = 0; offset < 4; ++offset)
        {
            const bool isPadding = offset >= 4 - groupPadding;
            // The cast to unsigned char keeps bytes above 127 from becoming negative indexes.
            // Padding counts as 0, so the group still fills 24 bits: "TWE=" gives 0x4D6100 and
            // passes the check below, while "TWF=" gives 0x4D6140 and is refused for its leftover
            // 0x40.
            const auto value = isPadding ? 0 : base64Values[static_cast<unsigned char> (utf8[index + offset])];

            if (value < 0)
                return std::nullopt;

            group = (group << 6) | static_cast<std::uint32_t> (value);
        }

        // The bits the padding leaves over must be zero, or two texts would decode alike.
        if ((groupPadding == 1 && (group & 0xffu) != 0) || (groupPadding == 2 && (group & 0xffffu) != 0))
            return std::nullopt;

        bytes.push_back (static_cast<std::uint8_t> (group >> 16));

        // One '=' leaves two bytes in the group and two leave one.
        if (groupPadding < 2)
            bytes.push_back (static_cast<std::uint8_t> ((group >> 8) & 0xffu));
        if (groupPadding < 1)
            bytes.push_back (static_cast<std::uint8_t> (group & 0xffu));
    }

    return bytes;
}

// For values of a fixed length: a valid text of another length is refused just like a malformed
// one, so a caller can rely on the size of what it gets.
std::optional<Bytes> decodeBase64Exact (const juce::String& text, std::size_t expectedSize)
{
    auto bytes = decodeBase64 (text);

    if (! bytes.has_value() || bytes->size() != expectedSize)
        return std::nullopt;

    return bytes;
}

juce::String toLowerHex (const void* data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    std::string text;
    text.reserve (size * 2);

    for (std::size_t index = 0; index < size; ++index)
    {
        text += digits[bytes[index] >> 4];
        text += digits[bytes[index] & 15u];
    }

    return juce::String (text);
}

std::optional<Bytes> decodeHex (const juce::String& text)
{
    const auto length = text.length();

    // An odd length would leave half a byte, and the loop below would read past the last digit.
    if (length % 2 != 0)
        return std::nullopt;

    Bytes bytes;
    bytes.reserve (static_cast<std::size_t> (length / 2));

    for (int index = 0; index < length; index += 2)
    {
        const auto high = hexValue (text[index]);
        const auto low = hexValue (text[index + 1]);

        if (high < 0 || low < 0)
            return std::nullopt;

        // The first digit is the high half: "4d" gives 4 * 16 + 13 = 77. Upper-case digits are
        // accepted too, so encoding the result again may differ from the text in letter case.
        bytes.push_back (static_cast<std::uint8_t> ((high << 4) | low));
    }

    return bytes;
}

} // namespace qo::link
