/*
 * Compares the JSON scan that skips ahead with a plain scan that reads each character, on random
 * texts and then on chosen quoting cases. Both must agree on whether the nesting stays within a
 * limit and on the counts of containers, commas, strings and string bytes. The texts need not be
 * valid JSON.
 */
#include "domain/JsonNesting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qo::domain
{
namespace
{
    /** The scan one character at a time, as JUCE's parser tells strings: the reference the
        skipping scan must agree with. */
    struct CharacterScan
    {
        // A string runs until its own opening quote comes again unescaped. stringBytes leaves out
        // the opening quote but includes the closing one, so a quoted ab counts 3.
        explicit CharacterScan (std::string_view text, int maxDepth)
        {
            char openQuote = 0;
            bool escaped = false;
            int depth = 0;

            for (const char c : text)
            {
                if (openQuote != 0)
                {
                    ++counts.stringBytes;

                    if (escaped)
                        escaped = false;
                    else if (c == '\\')
                        escaped = true;
                    else if (c == openQuote)
                        openQuote = 0;

                    continue;
                }

                if (c == '"' || c == '\'')
                {
                    openQuote = c;
                    ++counts.strings;
                }
                else if (c == '{' || c == '[')
                {
                    ++counts.containers;
                    // Once the limit is passed the short-circuit stops raising depth, which does
                    // no harm because the verdict stays false. An unmatched closer takes depth
                    // below 0, so } followed by four [ only reaches 3.
                    withinLimit = withinLimit && ++depth <= maxDepth;
                }
                else if (c == '}' || c == ']')
                {
                    --depth;
                }
                else if (c == ',')
                {
                    ++counts.commas;
                }
            }
        }

        JsonTextCounts counts;
        bool withinLimit = true;
    };

    TEST (JsonNesting, TheSkippingScanCountsAndLimitsAsTheCharacterScanOnRandomTexts)
    {
        // The fixed seed gives the same texts on each run; their lengths go from 0 to 39.
        std::mt19937 random (7);
        const std::string alphabet = "{}[]\"'\\,a :";
        int refused = 0;

        for (int round = 0; round < 20000; ++round)
        {
            std::string text;

            for (auto length = random() % 40; length > 0; --length)
                text += alphabet[random() % alphabet.size()];

            const CharacterScan reference (text, 3);
            const auto counts = countJsonText (text);

            EXPECT_EQ (jsonNestsWithinLimit (text, 3), reference.withinLimit) << text;
            EXPECT_EQ (counts.containers, reference.counts.containers) << text;
            EXPECT_EQ (counts.commas, reference.counts.commas) << text;
            EXPECT_EQ (counts.strings, reference.counts.strings) << text;
            EXPECT_EQ (counts.stringBytes, reference.counts.stringBytes) << text;
            refused += reference.withinLimit ? 0 : 1;
        }

        // Both answers were seen often.
        EXPECT_GT (refused, 500);
        EXPECT_LT (refused, 19000);
    }

    TEST (JsonNesting, BracketsInsideEitherQuoteDoNotCount)
    {
        EXPECT_TRUE (jsonNestsWithinLimit (R"([["[[[", '[[[', "\"[[", '\'[['], 1])", 2));
        // The backslash is itself escaped, so the next quote ends the string and the brackets
        // after it count: four deep against a limit of 3.
        EXPECT_FALSE (jsonNestsWithinLimit (R"([["\\", [[]]]])", 3));
        EXPECT_TRUE (jsonNestsWithinLimit ("[\"unterminated [[[[", 1));
        // With no closing quote, the a, the b and the backslash make up the 3 bytes.
        EXPECT_EQ (countJsonText ("[\"ab\\").stringBytes, 3u);
    }
} // namespace
} // namespace qo::domain
