/*
 * Checks the ordering of version texts with tables of pairs. Each pair is compared in both
 * directions, so compareUpdateVersions must change its sign when its arguments are swapped and
 * must give zero both ways for versions that count as the same.
 */
#include "desktop/update/UpdateCheckVersion.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    TEST (UpdateCheckVersion, OrdersVersionsTheWayAppcastsDo)
    {
        struct Case
        {
            const char* older;
            const char* newer;
        };
        // Compared as text, "0.2.10" would come before "0.2.9" and "00010" before "9"; these pairs
        // need a comparison by numeric value. The 23-digit pair differs in its last digit alone,
        // so a conversion to floating point would lose the difference.
        const Case cases[] = {
            {"0.2.1", "0.2.2"},
            {"0.2.1", "0.3"},
            {"0.2.9", "0.2.10"}, // numbers, not characters
            {"0.9", "1.0"},
            {"1.0", "1.0.1"},
            {"1.0a1", "1.0b1"},
            {"1.0b1", "1.0"}, // a trailing word marks a pre-release
            {"1.0b2", "1.0b10"},
            {"1.0rc1", "1.0.1"},
            {"1.0", "1.0.0.1"},
            {"1.a", "1.0"},                                         // a number beats a word in the same place
            {"9", "00010"},                                         // leading zeros do not count
            {"99999999999999999999998", "99999999999999999999999"}, // past 64 bits
            {"", "0.0.1"},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.older) + " < " + c.newer);
            // Just the sign is checked, so the function is free to return values other than -1 and
            // 1.
            EXPECT_LT (compareUpdateVersions (c.older, c.newer), 0);
            EXPECT_GT (compareUpdateVersions (c.newer, c.older), 0);
        }
    }

    TEST (UpdateCheckVersion, SameVersionsCompareEqual)
    {
        struct Case
        {
            const char* a;
            const char* b;
        };
        const Case cases[] = {
            {"0.2.1", "0.2.1"}, {"1.0", "1.0.0"}, // a tail of zeros adds nothing
            {"1.0", "1.0.0.0"}, {"1.02", "1.2"},  {"1.0b1", "1.0b1"}, {"", ""},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.a) + " == " + c.b);
            EXPECT_EQ (compareUpdateVersions (c.a, c.b), 0);
            EXPECT_EQ (compareUpdateVersions (c.b, c.a), 0);
        }
    }
} // namespace
} // namespace qo::desktop
