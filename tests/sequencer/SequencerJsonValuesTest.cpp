/*
 * Pins down how single JSON properties and id arrays turn into C++ values when a field is
 * oversized, fractional, of the wrong kind or absent. In the table tests, objectWith wraps a JSON
 * fragment under the key "v", a reader is called with a fallback, and the result is compared.
 * Those fallbacks (42, 11 and -1) match no readable value in their tables, so a result equal to
 * one shows the input was rejected.
 */
#include "sequencer/SequencerJsonValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace qo::sequencer;

namespace
{
/** An object {"v": <json>} parsed from text, so numbers arrive as the JSON parser makes them. */
juce::var objectWith (const std::string& json)
{
    return juce::JSON::parse (juce::String::fromUTF8 (("{\"v\":" + json + "}").c_str()));
}

constexpr std::uint64_t maxId = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t sequencerJsonValuesMaxTick = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minTick = std::numeric_limits<std::int64_t>::min();

TEST (SequencerJsonValues, TheIdRuleKeepsEveryIntegerExactly)
{
    struct Case
    {
        const char* json;
        std::uint64_t expected;
    };

    // Negative integers wrap modulo 2^64, so -1 gives the largest id and -9223372036854775801
    // gives 2^63 + 7. Fractions are cut off, and 1e300 stops at the maximum. Text, booleans, null
    // and arrays give the fallback.
    const Case cases[] = {
        {"5", 5},
        {"-1", maxId},
        {"9007199254740993", 9007199254740993ull},
        {"-9223372036854775801", 9223372036854775815ull},
        {"7.9", 7},
        {"-1.0", maxId},
        {"9223372036854775808.0", 9223372036854775808ull},
        {"1e300", maxId},
        {"\"5\"", 42},
        {"true", 42},
        {"null", 42},
        {"[5]", 42},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (readUInt64Property (objectWith (c.json), "v", 42), c.expected);
    }

    EXPECT_EQ (readUInt64Property (objectWith ("1"), "missing", 42), 42u);
    EXPECT_EQ (readUInt64Property (juce::var (3), "v", 42), 42u);
}

TEST (SequencerJsonValues, TheTickRuleTruncatesAndSaturates)
{
    struct Case
    {
        const char* json;
        std::int64_t expected;
    };

    // Truncation goes towards zero, so -2.5 gives -2 and not -3. Values too large for 64 bits stop
    // at the nearer limit.
    const Case cases[] = {
        {"-384", -384},
        {"9007199254740993", 9007199254740993ll},
        {"767.9", 767},
        {"-2.5", -2},
        {"1e300", sequencerJsonValuesMaxTick},
        {"-1e300", minTick},
        {"\"1\"", 11},
        {"false", 11},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (readInt64Property (objectWith (c.json), "v", 11), c.expected);
    }
}

TEST (SequencerJsonValues, SmallIntegersMustBeWholeAndFitIn32Bits)
{
    struct Case
    {
        const char* json;
        std::int32_t expected;
    };

    // Unlike ticks, nothing is cut or saturated here: 4.0 passes as 4, but 4.5 and 5000000000 give
    // the fallback.
    const Case cases[] = {
        {"300", 300},  {"-7", -7},    {"4.0", 4},   {"4.5", -1},  {"5000000000", -1},
        {"1e300", -1}, {"\"4\"", -1}, {"true", -1}, {"null", -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (readSmallIntProperty (objectWith (c.json), "v", -1), c.expected);
    }
}

TEST (SequencerJsonValues, RealsTextsAndFlagsFollowTheirRules)
{
    EXPECT_EQ (readDoubleProperty (objectWith ("133.25"), "v", 1.0), 133.25);
    EXPECT_EQ (readDoubleProperty (objectWith ("90"), "v", 1.0), 90.0);
    EXPECT_EQ (readDoubleProperty (objectWith ("\"90\""), "v", 1.0), 1.0);

    EXPECT_EQ (readStringProperty (objectWith ("\"B\\u00e9\""), "v", "d"), "B\xc3\xa9");
    EXPECT_EQ (readStringProperty (objectWith ("12"), "v", "d"), "d");
    EXPECT_EQ (readTextProperty (objectWith ("12"), "v"), "12");
    EXPECT_EQ (readTextProperty (objectWith ("1"), "missing"), "");

    // The strict reader accepts a real boolean only, so the number 1 yields its fallback; the
    // loose reader takes 1 as true.
    EXPECT_TRUE (readStrictFlagProperty (objectWith ("true"), "v", false));
    EXPECT_FALSE (readStrictFlagProperty (objectWith ("1"), "v", false));
    EXPECT_TRUE (readLooseFlagProperty (objectWith ("1"), "v"));
    EXPECT_FALSE (readLooseFlagProperty (objectWith ("0"), "v"));
    EXPECT_FALSE (readLooseFlagProperty (objectWith ("1"), "missing"));
}

TEST (SequencerJsonValues, IdArraysRoundTripAndSkipWhatIsNoNumber)
{
    const std::vector<std::uint64_t> ids{1, 9007199254740993ull, maxId};
    const auto text = juce::JSON::toString (makeIdArray (ids), true);

    EXPECT_EQ (readIdArray (juce::JSON::parse (text)), ids);
    // Text, null and objects leave no gap in the result, while 5.5 is cut to 5 and -1 wraps to the
    // largest id.
    EXPECT_EQ (readIdArray (juce::JSON::parse (R"([3, "4", null, 5.5, {}, -1])")),
               (std::vector<std::uint64_t>{3, 5, maxId}));
    EXPECT_TRUE (readIdArray (juce::var (3)).empty());
}

} // namespace
