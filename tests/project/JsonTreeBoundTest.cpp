/*
 * Checks that JSON text is accepted or refused by the size its parsed tree would reach, judged
 * from the text alone. Arrays built from one repeated item show which shapes pass, and pairs of
 * equally long strings show that the estimate skips string contents.
 */
#include "project/JsonTreeBound.h"

#include "tests/support/TestFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace qo::project
{
namespace
{
    /** `count` copies of `item` in an array, comma separated. */
    std::string arrayOf (const std::string& item, std::size_t count)
    {
        std::string text = "[";
        // Each item brings at most a two-character separator, and the last 2 covers the brackets.
        text.reserve (count * (item.size() + 2) + 2);

        for (std::size_t i = 0; i < count; ++i)
            text += (i == 0 ? "" : ", ") + item;

        return text + "]";
    }

    constexpr std::uint64_t smallFloor = 1024;

    TEST (JsonTreeBound, RealDocumentsPassAndTextsOfTinyValuesAreRefused)
    {
        struct Case
        {
            const char* what;
            std::string text;
            bool bounded;
        };

        const std::string event = "{\"eventId\": 1234, \"startTick\": 96, \"lengthTicks\": 48, \"velocity\": 110, "
                                  "\"nudgePercent\": 0, \"key\": 62, \"panPercent\": -25, \"sliceNumber\": 0}";

        // Text length per value decides: "0.0" takes five characters with its separator and
        // passes, while "0" takes three and "[]" four, and both are refused.
        const Case cases[] = {
            {"the stored rich project", qo::test::readFixtureText ("project/fixtures/project-0.14.json"), true},
            {"pattern events", arrayOf (event, 5000), true},
            {"insert parameters", arrayOf ("0.44999998807907104", 20000), true},
            {"short numbers", arrayOf ("0.0", 20000), true},
            {"long strings", arrayOf ("\"" + std::string (200, 'x') + "\"", 1000), true},
            {"empty arrays", arrayOf ("[]", 20000), false},
            {"empty objects", arrayOf ("{}", 20000), false},
            {"single digits", arrayOf ("0", 20000), false},
            {"empty strings", arrayOf ("''", 20000), false},
        };

        for (const auto& c : cases)
            EXPECT_EQ (jsonTreeIsBounded (c.text, smallFloor), c.bounded) << c.what;
    }

    TEST (JsonTreeBound, SmallDocumentsOfAnyShapePassUnderTheFloor)
    {
        // This text is only 400 characters long. It fails against 1024 but passes with the default
        // floor.
        const auto text = arrayOf ("[]", 100);
        EXPECT_FALSE (jsonTreeIsBounded (text, smallFloor));
        EXPECT_TRUE (jsonTreeIsBounded (text));
    }

    TEST (JsonTreeBound, BracketsAndCommasInsideStringsAreText)
    {
        // Both strings hold three characters. In the next pair the escaped quote must not end the
        // string, or the comma after it would count as a separator.
        EXPECT_EQ (estimatedJsonTreeBytes ("[\"[,{\"]"), estimatedJsonTreeBytes ("[\"abc\"]"));
        EXPECT_EQ (estimatedJsonTreeBytes ("['[\\',']"), estimatedJsonTreeBytes ("['abcd']"));
    }
} // namespace
} // namespace qo::project
