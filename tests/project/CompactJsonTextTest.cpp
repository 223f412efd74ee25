#include "project/CompactJsonText.h"

#include "domain/JsonNesting.h"
#include "project/JsonProjectSerializer.h"
#include "project/ProjectValueJson.h"
#include "sequencer/JsonDocumentText.h"
#include "tests/support/RandomJsonValues.h"
#include "tests/support/TestFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace qo::project
{
namespace
{
    /** What the document writer gives for a text it parses with JUCE. */
    std::string parsedAndWritten (const std::string& text)
    {
        return toJsonText (juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))),
                           true);
    }

    std::string nested (int levels)
    {
        return std::string (static_cast<std::size_t> (levels), '[') +
               std::string (static_cast<std::size_t> (levels), ']');
    }

    TEST (CompactJsonText, GivesWhatParsingAndWritingGiveOrLeavesTheTextToParsing)
    {
        struct Case
        {
            std::string text;
            bool compacted;
        };

        const Case cases[] = {
            {"{\r\n  \"a\": [\r\n    1,\r\n    -2,\r\n    true,\r\n    null\r\n  ],\r\n  \"b\": {}\r\n}", true},
            {"[0.1, 120.0, 1e999, -0.0, 00.5, 1.5E3, 12345678901234567890.5, 3.0000000000000004]", true},
            {"[2147483647, 2147483648, -2147483648, 9223372036854775807, -9223372036854775807, 0, -7]", true},
            {"[007, -0, -00]", true},
            {"[\"\\\" \\\\ \\a \\b \\f \\n \\r \\t \\u0001 \\u007f \\u00e9 \\u20ac ' /\"]", true},
            {"[]", true},
            {nested (domain::maxJsonNesting), true},
            // Texts whose writing differs from them, or that JUCE reads by its own rules.
            {nested (domain::maxJsonNesting + 1), false},
            {"{\"a\": 1, \"a\": 2}", false},
            {"{\"\": 1}", false},
            {"[1, 2,]", false},
            {"{\"a\": 1,}", false},
            {"[\"\\u0041\"]", false},
            {"[\"\\u00E9\"]", false},
            {"[\"\\/\"]", false},
            {"[\"\\'\"]", false},
            {"[\"\\ud83c\\udfb5\"]", false},
            {"[\"\\u0000\"]", false},
            {"[\"\xc3\xa9\"]", false},
            {"[\"tab\there\"]", false},
            {"['single']", false},
            {"[- 1]", false},
            {"[9223372036854775808]", false},
            {"[12345678901234567890]", false},
            {"[truex]", false},
            {"[1] trailing", false},
            {"\v[1]", false},
            {"5", false},
            {"", false},
        };

        for (const auto& c : cases)
        {
            const auto compact = compactJsonText (c.text);
            ASSERT_EQ (compact.has_value(), c.compacted) << c.text;

            if (compact.has_value())
            {
                EXPECT_EQ (*compact, parsedAndWritten (c.text)) << c.text;
            }
        }
    }

    TEST (CompactJsonText, TakesEveryDocumentJuceAndTheDocumentWriterLayOutWithoutSurrogates)
    {
        int compacted = 0;

        for (std::uint32_t seed = 1; seed <= 600; ++seed)
        {
            test::RandomJson random (seed);
            const auto document = random.value (0);

            for (const auto& text : {sequencer::writeJsonText (document, false, 15), toJsonText (document, false),
                                     toJsonText (document, true)})
            {
                const auto compact = compactJsonText (text);

                if (compact.has_value())
                {
                    ++compacted;
                    EXPECT_EQ (*compact, parsedAndWritten (text)) << "seed " << seed;
                }
                else
                {
                    // Only a scalar at the top, a surrogate pair or JUCE's unreadable
                    // "undefined" goes the parsing way.
                    const auto hasSurrogates = text.find ("\\ud") != std::string::npos;
                    const auto container = text[0] == '{' || text[0] == '[';
                    const auto unreadable = text.find ("undefined") != std::string::npos;
                    EXPECT_TRUE (hasSurrogates || ! container || unreadable) << "seed " << seed << ": " << text;
                }
            }
        }

        EXPECT_GT (compacted, 300);
    }

    // The embedded sequencer state of a rich stored project, as the engine and as the reader lay
    // it out: the document written with it is the one the parsing way writes, byte for byte.
    TEST (CompactJsonText, WritesTheRichStoredProjectAsTheParsingWayDoes)
    {
        const JsonProjectSerializer serializer;
        auto project = serializer.read (test::readFixtureText ("project/fixtures/project-0.14.json"));
        const auto readerLayout = project.sequencerStateJson();
        const auto engineLayout = sequencer::writeJsonText (
            juce::JSON::parse (juce::String::fromUTF8 (readerLayout.data(), static_cast<int> (readerLayout.size()))),
            false, 15);

        for (const auto& state : {readerLayout, engineLayout})
        {
            ASSERT_TRUE (compactJsonText (state).has_value());

            project.setSequencerStateJson (state);
            const auto written = serializer.write (project);

            // A vertical tab in front is white space to JUCE but not to the re-layout: the same
            // state, written the parsing way.
            project.setSequencerStateJson ("\v" + state);
            EXPECT_EQ (written, serializer.write (project));
        }
    }
} // namespace
} // namespace qo::project
