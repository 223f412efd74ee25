/*
 * Checks Base64 and hex conversion against fixed texts and by round trip. The Base64 table pairs a
 * text with the bytes it must give, or with no value where it must be refused. A second test
 * encodes buffers of growing length and decodes them again.
 */
#include "link/wire/ByteCodecs.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    struct Base64Case
    {
        const char* text;
        // No value means the text must be refused; an empty string means a successful decode to
        // zero bytes.
        std::optional<std::string> decoded;
    };
} // namespace

TEST (ByteCodecs, Base64DecodesOnlyTheCanonicalPaddedForm)
{
    const Base64Case cases[] = {
        {"", std::string()},           {"Zg==", std::string ("f")},          {"Zm8=", std::string ("fo")},
        {"Zm9v", std::string ("foo")}, {"Zm9vYmFy", std::string ("foobar")}, {"Zg", std::nullopt}, // unpadded
        {"Zm8", std::nullopt},                                                                     // unpadded
        {"Zh==", std::nullopt},     // unused bits set: a second text for "f"
        {"Zm9=", std::nullopt},     // unused bits set
        {"Zm 9v", std::nullopt},    // white space
        {"Zm9v\n", std::nullopt},   // line break
        {"Z===", std::nullopt},     // three padding characters
        {"Zg==Zg==", std::nullopt}, // padding inside
        {"Zm-v", std::nullopt},     // URL alphabet
        {"====", std::nullopt},
    };

    for (const auto& [text, decoded] : cases)
    {
        const auto bytes = decodeBase64 (text);
        // Stops before `bytes` is dereferenced if the two disagree.
        ASSERT_EQ (bytes.has_value(), decoded.has_value()) << text;

        if (decoded.has_value())
        {
            EXPECT_EQ (std::string (bytes->begin(), bytes->end()), *decoded) << text;
        }
    }
}

TEST (ByteCodecs, Base64RoundTripsEveryLengthAndExactLengthIsEnforced)
{
    Bytes bytes;

    for (int length = 0; length < 70; ++length)
    {
        const auto text = encodeBase64 (bytes.data(), bytes.size());
        EXPECT_EQ (text.length() % 4, 0) << length;
        EXPECT_EQ (decodeBase64 (text), std::optional<Bytes> (bytes)) << length;
        // Grows the buffer after the checks, so pass n tests n bytes, 0 to 69, and meets each
        // padding length.
        bytes.push_back (static_cast<std::uint8_t> (length * 37 + 11));
    }

    const Bytes thirtyTwo (32, 0xa5);
    const auto text = encodeBase64 (thirtyTwo.data(), thirtyTwo.size());
    EXPECT_EQ (text.length(), 44);
    // 31, 32 and 33 bytes all encode to 11 groups, 44 characters, so the text length cannot tell
    // them apart; the decoded size must be compared.
    EXPECT_TRUE (decodeBase64Exact (text, 32).has_value());
    EXPECT_FALSE (decodeBase64Exact (text, 31).has_value());
    EXPECT_FALSE (decodeBase64Exact (text, 33).has_value());
}

TEST (ByteCodecs, HexIsLowerCaseOutAndEitherCaseIn)
{
    const Bytes bytes{0x00, 0x9f, 0xab, 0xff};
    EXPECT_EQ (toLowerHex (bytes.data(), bytes.size()), "009fabff");
    EXPECT_EQ (decodeHex ("009FaBff"), std::optional<Bytes> (bytes));

    // The first two have an odd digit count; the others are even and must fail on a character.
    for (const char* refused : {"0", "00f", "0g", "00 1", "-1"})
        EXPECT_FALSE (decodeHex (refused).has_value()) << refused;
}

} // namespace qo::link::test
