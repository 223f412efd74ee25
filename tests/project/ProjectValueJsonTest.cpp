/*
 * Pins down how typed values are read from JSON and written to it, mostly with tables of JSON text
 * and expected results. A reader gets a parsed value and a key, and answers what it does not
 * accept with an empty optional, the caller's fallback or zero. The writing half builds objects
 * with JsonObjectWriter or turns single values into text, and several tests parse that text again,
 * so both directions are held to the same rules. A floating-point number has to keep its type on
 * that round trip, not just its value.
 */
#include "project/ProjectValueJson.h"

#include "tests/project/ProjectJsonTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

using qo::test::parseJson;

namespace
{
struct IntegerCase
{
    const char* json;
    std::optional<std::int32_t> expected;
};

struct NumberCase
{
    const char* json;
    std::optional<double> expected;
};

struct BooleanCase
{
    const char* json;
    // Expected from readBooleanKey, which takes no fallback: 0, null and a missing key are false,
    // while 0.5 is true.
    bool truthRule;
    // Expected from readStrictBooleanKey with true as the fallback. Numbers, null and a missing
    // key give true because of that fallback, so the rows with 0 and null tell the two readers
    // apart.
    bool strictWithFallbackTrue;
};

struct IdentifierCase
{
    const char* json;
    // Zero stands for a stored 0 and also for what yields no identifier: text, a negative number,
    // one too large or a missing key.
    std::uint64_t expected;
};
} // namespace

TEST (ProjectValueJson, IntegerKeysTakeOnlyJsonIntegersWithin32Bits)
{
    // How the number is written counts, not just its value: 5.0 and 1e2 are whole but parse as
    // floating point, so they are refused. One step beyond either end of the 32-bit range gives an
    // empty result rather than a wrapped number. The last row has an array at its root, so there
    // is no key to look up.
    const IntegerCase cases[] = {
        {R"({"v": 5})", 5},
        {R"({"v": -7})", -7},
        {R"({"v": 2147483647})", 2147483647},
        {R"({"v": -2147483648})", std::numeric_limits<std::int32_t>::min()},
        {R"({"v": 2147483648})", std::nullopt},
        {R"({"v": -2147483649})", std::nullopt},
        {R"({"v": 5.0})", std::nullopt},
        {R"({"v": 1e2})", std::nullopt},
        {R"({"v": "5"})", std::nullopt},
        {R"({"v": true})", std::nullopt},
        {R"({"v": null})", std::nullopt},
        {R"({"v": [5]})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([5])", std::nullopt},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (qo::project::readIntegerKey (parseJson (testCase.json), "v"), testCase.expected) << testCase.json;
}

TEST (ProjectValueJson, NumberKeysTakeFloatingPointAnd32BitIntegers)
{
    // 12345678901234 is below 2^53, so a double would hold it exactly, yet it is refused as an
    // integer beyond 32 bits. The integer 120 fits and becomes 120.0.
    const NumberCase cases[] = {
        {R"({"v": 2.5})", 2.5},
        {R"({"v": -0.125})", -0.125},
        {R"({"v": 120})", 120.0},
        {R"({"v": 1e3})", 1000.0},
        {R"({"v": 12345678901234})", std::nullopt},
        {R"({"v": "2.5"})", std::nullopt},
        {R"({"v": false})", std::nullopt},
        {R"({"v": {}})", std::nullopt},
        {R"({})", std::nullopt},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (qo::project::readNumberKey (parseJson (testCase.json), "v"), testCase.expected) << testCase.json;
}

TEST (ProjectValueJson, TextKeysTakeOnlyStringsAndKeepEmptyOnes)
{
    const auto object = parseJson (R"({"empty": "", "number": 5, "text": "caf\u00e9"})");

    EXPECT_EQ (qo::project::readTextKey (object, "empty", "fallback"), "");
    EXPECT_EQ (qo::project::readTextKey (object, "number", "fallback"), "fallback");
    EXPECT_EQ (qo::project::readTextKey (object, "missing", "fallback"), "fallback");
    EXPECT_EQ (qo::project::readTextKey (object, "text", ""), "caf\xc3\xa9");
}

TEST (ProjectValueJson, BooleansFollowTheTruthRuleOrOnlyJsonBooleansWhenStrict)
{
    const BooleanCase cases[] = {
        {R"({"v": true})", true, true}, {R"({"v": false})", false, false}, {R"({"v": 1})", true, true},
        {R"({"v": 0})", false, true},   {R"({"v": 0.5})", true, true},     {R"({"v": null})", false, true},
        {R"({})", false, true},
    };

    for (const auto& testCase : cases)
    {
        const auto object = parseJson (testCase.json);
        EXPECT_EQ (qo::project::readBooleanKey (object, "v"), testCase.truthRule) << testCase.json;
        EXPECT_EQ (qo::project::readStrictBooleanKey (object, "v", true), testCase.strictWithFallbackTrue)
            << testCase.json;
    }
}

TEST (ProjectValueJson, IdentifiersAreNumbersTruncatedToUnsigned64Bits)
{
    // The fraction is cut off, not rounded, so 7.9 gives 7. 9007199254740992 is 2^53, up to which
    // a double holds every whole number exactly. Negative values and 1e30 lie outside the unsigned
    // range, where a plain C++ cast from double is undefined, so they have to be caught before the
    // conversion.
    const IdentifierCase cases[] = {
        {R"({"v": 7.0})", 7},
        {R"({"v": 7})", 7},
        {R"({"v": 7.9})", 7},
        {R"({"v": 12345678901234})", 12345678901234ull},
        {R"({"v": 9007199254740992.0})", 9007199254740992ull},
        {R"({"v": 0})", 0},
        {R"({"v": 0.5})", 0},
        {R"({"v": -3})", 0},
        {R"({"v": -3.5})", 0},
        {R"({"v": 1e30})", 0},
        {R"({"v": "7"})", 0},
        {R"({})", 0},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (qo::project::readIdentifierKey (parseJson (testCase.json), "v"), testCase.expected) << testCase.json;
}

TEST (ProjectValueJson, Int64NumbersSaturateInsteadOfOverflowing)
{
    EXPECT_EQ (qo::project::readInt64NumberKey (parseJson (R"({"v": 88200.0})"), "v", -1), 88200);
    // Both huge values are numbers, so the fallback of -1 does not apply; they stop at the nearest
    // end of the range.
    EXPECT_EQ (qo::project::readInt64NumberKey (parseJson (R"({"v": 1e300})"), "v", -1),
               std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ (qo::project::readInt64NumberKey (parseJson (R"({"v": -1e300})"), "v", -1),
               std::numeric_limits<std::int64_t>::min());
    // Text is not a number even when it spells one: the result is the fallback -1, not 3.
    EXPECT_EQ (qo::project::readInt64NumberKey (parseJson (R"({"v": "3"})"), "v", -1), -1);
}

TEST (ProjectValueJson, ObjectsKeepTheOrderTheirKeysWereSetIn)
{
    qo::project::JsonObjectWriter writer;
    // The keys are deliberately out of alphabetical order: a sorted object would come out as a, b,
    // m, z.
    writer.setText ("z", "last written first").setInteger ("a", 1).setNumber ("m", 2.0).setBoolean ("b", true);

    EXPECT_EQ (qo::test::keysOf (writer.toVar()), (std::vector<std::string>{"z", "a", "m", "b"}));
    EXPECT_EQ (qo::test::jsonText (writer.toVar()), R"({"z": "last written first", "a": 1, "m": 2.0, "b": true})");
}

TEST (ProjectValueJson, IdentifiersAreWrittenAsFloatingPointNumbers)
{
    qo::project::JsonObjectWriter writer;
    writer.setIdentifier ("id", 42);
    const auto text = qo::test::jsonText (writer.toVar());

    EXPECT_EQ (text, R"({"id": 42.0})");
    EXPECT_EQ (qo::project::readIdentifierKey (parseJson (text), "id"), 42u);
}

TEST (ProjectValueJson, NumbersReadBackExactlySoASecondWriteIsUnchanged)
{
    // The fixed seed repeats the same random bits on each run, so a failure can be reproduced.
    std::mt19937_64 generator (20261213);
    std::uniform_real_distribution<double> wide (-1e17, 1e17);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (int index = 0; index < 20000; ++index)
    {
        // The index picks one of three magnitudes in turn: up to 1e17 with either sign, from 0 to
        // 1, and below 1e-7. Together they cover both plain and exponent notation.
        auto value = index % 3 == 0 ? wide (generator) * unit (generator) * unit (generator)
                                    : unit (generator) * (index % 3 == 1 ? 1.0 : 1e-7);
        // Rounding through float adds doubles that began as single-precision values. As 5 and 3
        // share no factor, this reaches all three magnitudes: index 0 is wide, 5 is tiny and 10 is
        // between 0 and 1.
        if (index % 5 == 0)
            value = static_cast<double> (static_cast<float> (value));

        const auto text = qo::project::toJsonText (qo::project::numberValue (value), true);
        const auto readBack = parseJson (text);
        // A whole number written without a decimal point or exponent would come back as an integer
        // and fail here, even though its value is right.
        ASSERT_TRUE (readBack.isDouble()) << text;
        // Exact comparison is intended: the text must carry enough digits to name this very
        // double, otherwise a second save could differ from the first.
        ASSERT_EQ (static_cast<double> (readBack), value) << text;
    }
}

TEST (ProjectValueJson, NumbersAlwaysReadBackAsFloatingPoint)
{
    struct Case
    {
        double value;
        const char* text;
    };

    // Whole values keep a trailing ".0", and 1e10 is still spelled out while 1e15 takes an
    // exponent. JSON has no form for infinity or NaN, so both become null.
    const Case cases[] = {
        {120.0, "120.0"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {1e10, "10000000000.0"},
        {1e15, "1e+15"},
        {88200.0, "88200.0"},
        {0.0033319699577987194, "3.3319699577987194e-03"},
        {1.0 / 44100.0, "2.2675736961451248e-05"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };

    for (const auto& testCase : cases)
    {
        EXPECT_EQ (qo::project::toJsonText (qo::project::numberValue (testCase.value), true), testCase.text);
        // A null would not read back as a number, and NaN does not even equal itself, so the way
        // back is checked for finite values alone.
        if (std::isfinite (testCase.value))
        {
            EXPECT_EQ (qo::project::readNumberKey (parseJson (std::string ("{\"v\": ") + testCase.text + "}"), "v"),
                       testCase.value);
        }
    }
}

TEST (ProjectValueJson, TextLayoutIsTheLibrarysOnOneLineAndOnManyLines)
{
    // Without floating-point numbers the text is exactly the library's, in both layouts.
    const auto sample = parseJson (R"({"a": [1, {"b": [], "c": {}}, "caf\u00e9 \"q\" \\ \n"], "d": null, "e": true,
                                      "f": [[2, 3], -2147483648, 12345678901234], "g": false})");
    // Without this a failed parse would leave an empty value, and the comparison below could pass
    // without testing any layout.
    ASSERT_TRUE (sample.isObject());

    for (const bool oneLine : {true, false})
        EXPECT_EQ (qo::project::toJsonText (sample, oneLine), juce::JSON::toString (sample, oneLine).toStdString());

    EXPECT_EQ (qo::project::toJsonText (parseJson ("[0.5, [], {}]"), true), "[0.5, [], {}]");
}
