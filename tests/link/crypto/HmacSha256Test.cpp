/*
 * Checks the HMAC-SHA-256 and HKDF-SHA-256 functions against the published RFC vectors. Tables
 * hold the inputs as bytes and the expected outputs as lower-case hex, and one loop per table runs
 * them and names the failing case. Two further checks cover what the tables do not: a message
 * passed in pieces, and an output of the length the session uses.
 */
#include "link/crypto/HmacSha256.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    // The result is dereferenced unchecked, so this is only for well-formed hex literals.
    Bytes fromHex (const char* text)
    {
        return *decodeHex (text);
    }

    Bytes repeated (std::uint8_t byte, std::size_t count)
    {
        // Parentheses matter: braces would make a vector of two elements, the count and the byte.
        return Bytes (count, byte);
    }

    Bytes text (const char* value)
    {
        // strlen leaves out the terminating zero, which would otherwise change the MAC.
        return Bytes (value, value + std::strlen (value));
    }

    struct HmacCase
    {
        const char* name;
        Bytes key;
        Bytes data;
        const char* mac;
    };

    struct HkdfCase
    {
        const char* name;
        Bytes inputKey;
        Bytes salt;
        Bytes info;
        std::size_t length;
        const char* output;
    };
} // namespace

TEST (HmacSha256, TheRfc4231VectorsHold)
{
    // The 131-byte keys are longer than SHA-256's 64-byte block, so HMAC hashes them down first;
    // the shorter keys are padded with zeros instead. Case 5 of the RFC, whose output is cut to
    // 128 bits, is not in the table.
    const HmacCase cases[] = {
        {"1", repeated (0x0b, 20), text ("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"2", text ("Jefe"), text ("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"3", repeated (0xaa, 20), repeated (0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4", fromHex ("0102030405060708090a0b0c0d0e0f10111213141516171819"), repeated (0xcd, 50),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"6", repeated (0xaa, 131), text ("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"7", repeated (0xaa, 131),
         text ("This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
               "be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };

    for (const auto& [name, key, data, mac] : cases)
    {
        const auto digest = hmacSha256 (key.data(), key.size(), {{data.data(), data.size()}});
        EXPECT_EQ (toLowerHex (digest.data(), digest.size()), mac) << "case " << name;
    }

    // A message given in pieces is the same message.
    const auto whole = hmacSha256 ("Jefe", 4, {{"what do ya want for nothing?", 28}});
    // The lengths are written by hand and must add up to the whole: 10 + 0 + 18 = 28. The empty
    // piece must add nothing.
    const auto pieces = hmacSha256 ("Jefe", 4, {{"what do ya", 10}, {"", 0}, {" want for nothing?", 18}});
    EXPECT_EQ (whole, pieces);
}

TEST (HmacSha256, TheRfc5869HkdfVectorsHold)
{
    Bytes longInput, longSalt, longInfo;

    for (int index = 0; index < 80; ++index)
    {
        longInput.push_back (static_cast<std::uint8_t> (index));
        longSalt.push_back (static_cast<std::uint8_t> (0x60 + index));
        // The last index, 79, gives 0xb0 + 79 = 0xff, so the values just fit in a byte without
        // wrapping.
        longInfo.push_back (static_cast<std::uint8_t> (0xb0 + index));
    }

    // Each HKDF round yields 32 bytes: 42 takes two rounds, the second cut to 10 bytes, and 82
    // takes three, the last cut to 18. Case 3 has an empty salt and info, which the function must
    // accept with a size of zero.
    const HkdfCase cases[] = {
        {"1", repeated (0x0b, 22), fromHex ("000102030405060708090a0b0c"), fromHex ("f0f1f2f3f4f5f6f7f8f9"), 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"2", longInput, longSalt, longInfo, 82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f0"
         "9b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"3",
         repeated (0x0b, 22),
         {},
         {},
         42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };

    for (const auto& [name, inputKey, salt, info, length, output] : cases)
    {
        const auto okm =
            hkdfSha256 (inputKey.data(), inputKey.size(), salt.data(), salt.size(), info.data(), info.size(), length);
        EXPECT_EQ (toLowerHex (okm.data(), okm.size()), output) << "case " << name;
    }

    // The session's 136 bytes take five rounds; the first 42 are those of the shorter output.
    const auto& first = cases[0];
    // The requested length is not part of what HKDF hashes, so a longer output begins with the
    // shorter one. 136 is 4 * 32 + 8, which makes the fifth round a partial one.
    const auto long136 = hkdfSha256 (first.inputKey.data(), first.inputKey.size(), first.salt.data(), first.salt.size(),
                                     first.info.data(), first.info.size(), 136);
    // Stops the test on a wrong size, since the next line reads 42 bytes from the result.
    ASSERT_EQ (long136.size(), 136u);
    EXPECT_EQ (toLowerHex (long136.data(), 42), first.output);
}

} // namespace qo::link::test
