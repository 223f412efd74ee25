/*
 * Checks that generated tokens are 64 lower-case hex digits and differ between two calls, and that
 * credentials are compared whole.
 */
#include "mcp/McpAccessToken.h"

#include <gtest/gtest.h>

namespace qo::mcp
{
namespace
{
    TEST (McpAccessTokenTest, TokensAreLongHexAndNeverRepeat)
    {
        const auto first = makeAccessToken();
        const auto second = makeAccessToken();
        EXPECT_EQ (first.length(), 64);
        EXPECT_TRUE (first.containsOnly ("0123456789abcdef"));
        EXPECT_NE (first, second);
    }

    TEST (McpAccessTokenTest, CredentialsMatchOnlyWhenEveryByteMatches)
    {
        // The refused rows differ in the last letter, the case of the scheme, a trailing space, a
        // missing last letter and an empty text, so neither prefixes nor trimmed or case-folded
        // texts may match.
        const struct
        {
            const char* presented;
            const char* expected;
            bool matches;
        } cases[] = {
            {"Bearer abc", "Bearer abc", true},  {"Bearer abd", "Bearer abc", false},
            {"bearer abc", "Bearer abc", false}, {"Bearer abc ", "Bearer abc", false},
            {"Bearer ab", "Bearer abc", false},  {"", "Bearer abc", false},
        };
        for (const auto& c : cases)
            EXPECT_EQ (credentialsMatch (c.presented, c.expected), c.matches) << c.presented;
    }

} // namespace
} // namespace qo::mcp
