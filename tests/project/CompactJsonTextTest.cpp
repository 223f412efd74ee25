#include "project/CompactJsonText.h"

#include "domain/JsonNesting.h"
#include "project/JsonProjectSerializer.h"
#include "project/ProjectValueJson.h"
#include "sequencer/JsonDocumentText.h"
#include "tests/support/RandomJsonValues.h"
#include "tests/support/TestFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qo::project
{
namespace
{
    juce::var parsedByJuce (const std::string& text)
    {
        return juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    }

    /** What the document writer gives for a text it parses with JUCE. */
    std::string parsedAndWritten (const std::string& text, bool allOnOneLine = true)
    {
        return toJsonText (parsedByJuce (text), allOnOneLine);
    }

    /** Both re-layouts give what parsing and writing give, or both leave the text to parsing. */
    void expectRelaidAsParsingGives (const std::string& text, bool relaid, const std::string& context)
    {
        const auto compact = compactJsonText (text);
        const auto indented = indentedJsonText (text);
        ASSERT_EQ (compact.has_value(), relaid) << context << ": " << text;
        ASSERT_EQ (indented.has_value(), relaid) << context << ": " << text;

        if (relaid)
        {
            EXPECT_EQ (*compact, parsedAndWritten (text, true)) << context << ": " << text;
            EXPECT_EQ (*indented, parsedAndWritten (text, false)) << context << ": " << text;
        }

        // Streamed into a sink, and only checked, the verdict is the same.
        std::string streamed;
        const auto result = writeCompactJsonText (text,
                                                  [&streamed] (std::string& piece)
                                                  {
                                                      streamed += piece;
                                                      return true;
                                                  });
        EXPECT_EQ (result, relaid ? JsonTextWrite::written : JsonTextWrite::notPlain) << context << ": " << text;

        if (relaid)
        {
            EXPECT_EQ (streamed, *compact) << context << ": " << text;
        }

        const auto first = text.find_first_not_of (" \r\n\t");
        const auto last = text.find_last_not_of (" \r\n\t");
        const JsonTextRange whole{first == std::string::npos ? 0 : first, last == std::string::npos ? 0 : last + 1};
        EXPECT_EQ (isPlainJsonTextAt (text, whole), relaid) << context << ": " << text;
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
            {"[123456789012345678, -123456789012345678, 1234567890123456789, 10, -10]", true},
            {"[007, -0, -00, 0e0, -0.0e1, 1E2]", true},
            {"{\"a\": {}, \"b\": [], \"c\": [{}, [[]], {\"d\": {\"e\": []}}]}", true},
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
            expectRelaidAsParsingGives (c.text, c.compacted, "case");
    }

    // The re-layer takes a \u escape exactly where the document writer would write one: every
    // other spelling of a character has to go the parsing way, which writes it the writer's way.
    TEST (CompactJsonText, TakesTheUnicodeEscapesTheWriterWritesAndNoOthers)
    {
        int taken = 0;

        for (juce::juce_wchar c = 1; c <= 0xffff; ++c)
        {
            char spelled[16];
            std::snprintf (spelled, sizeof (spelled), "\\u%04x", static_cast<unsigned> (c));
            const auto text = "[\"" + std::string (spelled) + "\"]";

            // Surrogates are left to the parsing way: JUCE reads a pair's halves as two characters.
            const auto surrogate = c >= 0xd800 && c <= 0xdfff;
            std::string written;

            if (! surrogate)
                sequencer::appendEscapedJsonString (written, juce::String::charToString (c));

            const auto relaid = ! surrogate && written == spelled;

            ASSERT_EQ (compactJsonText (text).has_value(), relaid) << text;
            taken += relaid ? 1 : 0;
        }

        // Every character below U+10000 but printable ASCII, the six short escapes and surrogates.
        EXPECT_EQ (taken, 0xffff - 95 - 6 - 0x800);
    }

    TEST (CompactJsonText, TakesEveryDocumentJuceAndTheDocumentWriterLayOutWithoutSurrogates)
    {
        int compacted = 0;

        for (std::uint32_t seed = 1; seed <= 600; ++seed)
        {
            qo::test::RandomJson random (seed);
            const auto document = random.value (0);

            for (const auto& text : {sequencer::writeJsonText (document, false, 15), toJsonText (document, false),
                                     toJsonText (document, true)})
            {
                // Only a scalar at the top, a surrogate pair or JUCE's unreadable "undefined"
                // goes the parsing way.
                const auto hasSurrogates = text.find ("\\ud") != std::string::npos;
                const auto container = text[0] == '{' || text[0] == '[';
                const auto unreadable = text.find ("undefined") != std::string::npos;
                const auto relaid = container && ! hasSurrogates && ! unreadable;
                expectRelaidAsParsingGives (text, relaid, "seed " + std::to_string (seed));
                compacted += relaid ? 1 : 0;
            }
        }

        EXPECT_GT (compacted, 300);
    }

    TEST (IndentedJsonPropertyText, LaysOutTheTopLevelValueOrLeavesTheDocumentToParsing)
    {
        struct Case
        {
            std::string document;
            bool found;
        };

        const Case cases[] = {
            {"{\"SequencerState\": {\"a\": [1, 2.50, {}]}}", true},
            {"{\"a\": [1, {\"b\": \"}]\\\"\"}, true, null], \"SequencerState\": [], \"z\": \"{\"}", true},
            {"\r\n{ \"x\" : -1.5e3 ,\"SequencerState\" : [ {\"SequencerState\": 1} ] }", true},
            {"{\"SequencerState\": {}, \"after\": {\"deep\": [[[]]]}}", true},
            // Missing, repeated, escaped or not a container: the parsing way decides.
            {"{\"a\": 1}", false},
            {"{\"a\": {\"SequencerState\": {}}}", false},
            {"{\"SequencerState\": {}, \"SequencerState\": []}", false},
            {"{\"Sequencer\\u0053tate\": {}}", false},
            {"{\"SequencerState\": 5}", false},
            {"{\"SequencerState\": \"{}\"}", false},
            {"{\"a\": 'x', \"SequencerState\": {}}", false},
            {"{\"a\": undefined, \"SequencerState\": {}}", false},
            {"{\"SequencerState\": {\"a\": 1,}}", false},
            {"[{\"SequencerState\": {}}]", false},
            {"", false},
        };

        for (const auto& c : cases)
        {
            const auto indented = indentedJsonPropertyText (c.document, "SequencerState");
            ASSERT_EQ (indented.has_value(), c.found) << c.document;

            if (indented.has_value())
            {
                EXPECT_EQ (*indented, toJsonText (parsedByJuce (c.document)["SequencerState"], false)) << c.document;
            }
        }
    }

    TEST (IndentedJsonPropertyText, TakesRoomForTheValueNotForTheRestOfTheDocument)
    {
        // A small state before a large neighbour: the text laid out must not hold memory sized
        // from the whole document (a hostile project may be hundreds of megabytes).
        const auto document =
            "{\"SequencerState\": {\"a\": [1, 2]}, \"Other\": \"" + std::string (1 << 20, 'x') + "\"}";
        const auto indented = indentedJsonPropertyText (document, "SequencerState");
        ASSERT_TRUE (indented.has_value());
        EXPECT_EQ (*indented, toJsonText (parsedByJuce (document)["SequencerState"], false));
        EXPECT_LT (indented->capacity(), std::size_t{4096});
    }

    TEST (IndentedJsonPropertyText, GivesWhatWritingTheParsedValueGivesForRandomDocuments)
    {
        int found = 0;

        for (std::uint32_t seed = 1; seed <= 400; ++seed)
        {
            qo::test::RandomJson random (seed);
            juce::DynamicObject::Ptr document (new juce::DynamicObject());
            document->setProperty ("before", random.value (1));
            document->setProperty ("SequencerState", juce::Array<juce::var>{random.value (1), random.value (1)});
            document->setProperty ("after", random.value (1));

            for (const auto& text : {toJsonText (juce::var (document.get()), true),
                                     sequencer::writeJsonText (juce::var (document.get()), false, 15)})
            {
                const auto indented = indentedJsonPropertyText (text, "SequencerState");

                if (indented.has_value())
                {
                    ++found;
                    EXPECT_EQ (*indented, toJsonText (parsedByJuce (text)["SequencerState"], false)) << "seed " << seed;
                }
                else
                {
                    // Only a surrogate pair in the value or JUCE's unreadable "undefined" anywhere.
                    EXPECT_TRUE (text.find ("\\ud") != std::string::npos ||
                                 text.find ("undefined") != std::string::npos)
                        << "seed " << seed << ": " << text;
                }
            }
        }

        EXPECT_GT (found, 400);
    }

    TEST (CompactJsonText, AStreamedLayoutComesInPiecesAndStopsWhereTheSinkRefuses)
    {
        juce::Array<juce::var> events;

        for (int event = 0; event < 40000; ++event)
        {
            juce::DynamicObject::Ptr object (new juce::DynamicObject());
            object->setProperty ("tick", event * 24);
            object->setProperty ("velocity", 0.5 + event % 7);
            object->setProperty ("name", "event " + juce::String (event));
            events.add (juce::var (object.get()));
        }

        juce::DynamicObject::Ptr document (new juce::DynamicObject());
        document->setProperty ("events", events);
        const auto text = sequencer::writeJsonText (juce::var (document.get()), false, 15);
        const auto compact = compactJsonText (text);
        ASSERT_TRUE (compact.has_value());

        std::vector<std::string> pieces;
        const auto keep = [&pieces] (std::string& piece)
        {
            pieces.push_back (piece);
            return true;
        };
        ASSERT_EQ (writeCompactJsonText (text, keep), JsonTextWrite::written);

        // Pieces of about a megabyte, never the whole text at once.
        ASSERT_GT (pieces.size(), 2u);
        std::string joined;

        for (const auto& piece : pieces)
        {
            EXPECT_LT (piece.size(), std::size_t{3} << 19);
            joined += piece;
        }

        EXPECT_EQ (joined, *compact);

        int offered = 0;
        EXPECT_EQ (writeCompactJsonText (text, [&offered] (std::string&) { return ++offered < 2; }),
                   JsonTextWrite::refusedBySink);
        EXPECT_EQ (offered, 2);
    }

    // The embedded sequencer state of a rich stored project, as the engine and as the reader lay
    // it out: the document written with it is the one the parsing way writes, byte for byte.
    TEST (CompactJsonText, WritesTheRichStoredProjectAsTheParsingWayDoes)
    {
        const JsonProjectSerializer serializer;
        auto project = serializer.read (qo::test::readFixtureText ("project/fixtures/project-0.14.json"));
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
