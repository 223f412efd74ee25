/*
 * These tests pin how loosely typed values from foreign project files turn into numbers, flags,
 * maps, names and decibels. Each test parses a small JSON text or passes a value directly, then
 * compares the result with a fixed one. The fallback passed to the readers, often 9, differs from
 * every correct reading, so a returned 9 shows that the fallback was used.
 */
#include "project/foreign/ForeignJsonValues.h"
#include "project/foreign/ImportedProjectRecords.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{
    juce::var parse (const char* json)
    {
        return juce::JSON::parse (json);
    }

    TEST (ForeignJsonValues, IntegersFromEveryKindOfValue)
    {
        const auto values = parse (R"({"half": 2.5, "negativeHalf": -2.5, "text": "12ab", "spaced": "  -7 x",
                                       "none": "ab", "flag": true, "big": 4294967298, "huge": 1e30, "list": [1]})");

        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
        EXPECT_EQ (readJsonInt (values, "half", 9), 3);
        EXPECT_EQ (readJsonInt (values, "negativeHalf", 9), -3);
        EXPECT_EQ (readJsonInt (values, "text", 9), 12);
        EXPECT_EQ (readJsonInt (values, "spaced", 9), -7);
        // Text without a leading number reads as 0 and not as the fallback, which is kept for
        // flags, lists and missing keys.
        EXPECT_EQ (readJsonInt (values, "none", 9), 0);
        EXPECT_EQ (readJsonInt (values, "flag", 9), 9);
        // 4294967298 is 2 to the power 32 plus 2, and only the low 32 bits remain, which gives 2.
        // The far larger 1e30 stops at the largest int instead.
        EXPECT_EQ (readJsonInt (values, "big", 9), 2);
        EXPECT_EQ (readJsonInt (values, "huge", 9), std::numeric_limits<int>::max());
        EXPECT_EQ (readJsonInt (values, "list", 9), 9);
        EXPECT_EQ (readJsonInt (values, "missing", 9), 9);
    }

    TEST (ForeignJsonValues, NumbersAndFlags)
    {
        const auto values = parse (R"({"number": 0.25, "integer": 3, "text": " 1.5e2xyz", "word": "x",
                                       "yes": " TRUE ", "one": "1", "no": "False", "other": "yes",
                                       "zero": 0, "two": 2, "flag": false, "list": []})");

        EXPECT_DOUBLE_EQ (readJsonDouble (values, "number", 9.0), 0.25);
        EXPECT_DOUBLE_EQ (readJsonDouble (values, "integer", 9.0), 3.0);
        // The leading space and the trailing letters are ignored, and the exponent counts: 1.5e2
        // is 150.
        EXPECT_DOUBLE_EQ (readJsonDouble (values, "text", 9.0), 150.0);
        EXPECT_DOUBLE_EQ (readJsonDouble (values, "word", 9.0), 0.0);
        EXPECT_DOUBLE_EQ (readJsonDouble (values, "flag", 9.0), 9.0);

        EXPECT_TRUE (readJsonBool (values, "yes", false));
        EXPECT_TRUE (readJsonBool (values, "one", false));
        EXPECT_FALSE (readJsonBool (values, "no", true));
        // "yes" is not a known word for a flag, so both calls return the fallback they were given.
        EXPECT_TRUE (readJsonBool (values, "other", true));
        EXPECT_FALSE (readJsonBool (values, "other", false));
        EXPECT_FALSE (readJsonBool (values, "zero", true));
        EXPECT_TRUE (readJsonBool (values, "two", false));
        EXPECT_TRUE (readJsonBool (values, "list", true));
    }

    TEST (ForeignJsonValues, PositiveIntegerMaps)
    {
        const std::map<int, int> fromArray{{1, 3}, {3, 2}};
        const std::map<int, int> fromObject{{2, 7}};

        // Array positions count from 1, so 3 lands under key 1 and "2" under key 3, while the 0 at
        // position 2 is dropped.
        EXPECT_EQ (readPositiveIntMap (parse (R"([3, 0, "2"])")), fromArray);
        // "2" and "02" are the same key, and the later value 7 replaces 5. The key "x" is not a
        // number and is left out.
        EXPECT_EQ (readPositiveIntMap (parse (R"({"2": 5, "x": 1, "02": 7})")), fromObject);
        EXPECT_TRUE (readPositiveIntMap (parse ("5")).empty());
        EXPECT_TRUE (readPositiveIntMap (parse (R"({"-1": 4, "3": -2})")).empty());
    }

    TEST (ForeignJsonValues, LeafNamesAndGains)
    {
        EXPECT_EQ (pathLeafName ("C:\\Samples\\ Kick.wav "), "Kick.wav");
        EXPECT_EQ (pathLeafName ("/drums/snare.wav"), "snare.wav");
        // Nothing follows the last slash, so the whole trimmed text is kept instead of an empty
        // name.
        EXPECT_EQ (pathLeafName (" /drums/ "), "/drums/");
        EXPECT_EQ (pathLeafName (" loop "), "loop");

        EXPECT_DOUBLE_EQ (importedGainToDecibels (0.0), -96.0);
        EXPECT_DOUBLE_EQ (importedGainToDecibels (1.0), 0.0);
        // A gain of 4 is about 12.04 dB and is held at 12, just as silence is held at -96.
        EXPECT_DOUBLE_EQ (importedGainToDecibels (4.0), 12.0);
        EXPECT_NEAR (importedGainToDecibels (0.5), -6.0206, 1e-4);
    }

} // namespace
} // namespace qo::project
