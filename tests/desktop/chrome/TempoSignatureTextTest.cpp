/*
 * Runs the header's tempo and signature text through tables: what typing yields, how values are
 * shown and how the signature steps. The parsers return a `valid` flag with their values, and the
 * tests read the values only for rows that should parse, so the zeros in refused rows are fillers.
 */
#include "desktop/chrome/TempoSignatureText.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (TempoSignatureText, TypedTemposAreHeldInRangeAndMalformedOnesRefused)
{
    const struct
    {
        const char* text;
        bool valid;
        // Numbers outside 30 to 320 are moved to the nearer end: 10 gives 30 and 999 gives 320. A
        // minus sign is refused instead of being raised to 30, and so is a space between digits,
        // while spaces around the number and a trailing point are accepted.
        double bpm;
    } cases[] = {
        {" 120 ", true, 120.0}, {"120.5 ", true, 120.5}, {"10", true, 30.0},   {"999", true, 320.0},
        {"1.2.3", false, 0.0},  {"abc", false, 0.0},     {".", false, 0.0},    {"", false, 0.0},
        {"  ", false, 0.0},     {"-90", false, 0.0},     {"12 0", false, 0.0}, {"96.", true, 96.0},
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseTempoText (c.text);
        EXPECT_EQ (parsed.valid, c.valid) << c.text;

        if (c.valid)
        {
            EXPECT_DOUBLE_EQ (parsed.bpm, c.bpm) << c.text;
        }
    }
}

TEST (TempoSignatureText, OnlyTheEngineSignaturesParseAndSpacesAreIgnored)
{
    const struct
    {
        const char* text;
        bool valid;
        // 2/4 is well formed but still refused, as it is not among the accepted signatures.
        // 99999999999 does not fit a 32-bit int and has to be refused, not wrapped to some other
        // number.
        int numerator, denominator;
    } cases[] = {
        {"7/8", true, 7, 8}, {"6 / 8", true, 6, 8},          {" 3/4 ", true, 3, 4}, {"/8", false, 0, 0},
        {"4/", false, 0, 0}, {"4-4", false, 0, 0},           {"2/4", false, 0, 0},  {"4/4/4", false, 0, 0},
        {"", false, 0, 0},   {"99999999999/4", false, 0, 0},
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseSignatureText (c.text);
        EXPECT_EQ (parsed.valid, c.valid) << c.text;

        if (c.valid)
        {
            EXPECT_EQ (parsed.numerator, c.numerator) << c.text;
            EXPECT_EQ (parsed.denominator, c.denominator) << c.text;
        }
    }
}

TEST (TempoSignatureText, TemposShowWithoutTrailingZerosAndSignaturesWithASlash)
{
    EXPECT_EQ (formatTempo (120.0), "120");
    EXPECT_EQ (formatTempo (96.5), "96.5");
    EXPECT_EQ (formatTempo (133.333), "133.33");
    // Two decimals are kept, so 140.004 becomes 140.00 and then loses its zeros and its point.
    EXPECT_EQ (formatTempo (140.004), "140");
    EXPECT_EQ (formatSignature (7, 8), "7/8");
}

TEST (TempoSignatureText, TheHeaderSignatureCycleWrapsBothWays)
{
    // The cycle runs 4/4, 3/4, 5/4, 6/8, 7/8 and back to 4/4. A signature outside it, such as 2/2,
    // steps as if it were 4/4. From 3/4 at index 1, a step of -6 gives -5, which wraps to index 0.
    const struct
    {
        std::pair<int, int> from;
        int delta;
        std::pair<int, int> to;
    } cases[] = {
        {{7, 8}, 1, {4, 4}}, {{4, 4}, -1, {7, 8}}, {{4, 4}, 1, {3, 4}}, {{3, 4}, 1, {5, 4}},
        {{5, 4}, 1, {6, 8}}, {{6, 8}, 1, {7, 8}},  {{2, 2}, 1, {3, 4}}, {{3, 4}, -6, {4, 4}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (stepHeaderSignature (c.from.first, c.from.second, c.delta), c.to)
            << c.from.first << "/" << c.from.second << " by " << c.delta;
}
