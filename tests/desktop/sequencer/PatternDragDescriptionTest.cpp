/*
 * Checks the juce::var object that carries a dragged pattern, from both ends. Two writers, one for
 * the page and one for the pool, build it from a pattern in the engine, and
 * patternDragFromDescription reads it back or refuses it. Notes travel inside it as text, which
 * has its own encoding and decoding tests. The writer tests pass their output through the reader,
 * so a change to a key or to the note format has to be made on both sides.
 */
#include "desktop/sequencer/PatternDragDescription.h"

#include "sequencer/Pattern.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"

#include <gtest/gtest.h>

#include <array>

using namespace qo::desktop;
using Notes = std::vector<PatternPreviewNote>;

namespace
{
juce::var description (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The Ptr owns the object while it is filled. The returned var takes its own reference, so the
    // object outlives this function.
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

    for (const auto& [key, value] : properties)
        object->setProperty (key, value);

    return juce::var (object.get());
}

/** A description that every check accepts, with one field replaced or left out. */
juce::var patternDescriptionWith (const char* key, const juce::var& value)
{
    // Each call builds a new object, so a field changed for one case can't leak into the next.
    auto result = description ({{"type", "qostudio.desktop.pattern"},
                                {"patternId", "7"},
                                {"name", " Verse "},
                                {"bars", 2},
                                {"signatureNumerator", 3},
                                {"signatureDenominator", 4},
                                {"groupIndex", 2},
                                {"notes", "0,24,3"}});

    // A void value, written {} by the callers, takes the key out altogether instead of storing an
    // empty value under it.
    if (value.isVoid())
        result.getDynamicObject()->removeProperty (key);
    else
        result.getDynamicObject()->setProperty (key, value);

    return result;
}
} // namespace

TEST (PatternDragNotes, TwoNotesWriteAsStartLengthPadJoinedBySemicolons)
{
    EXPECT_EQ (formatPatternDragNotes ({{0, 24, 3}, {96, 24, 5}}), "0,24,3;96,24,5");
    EXPECT_EQ (formatPatternDragNotes ({{-12, 1, 0}}), "-12,1,0");
    EXPECT_EQ (formatPatternDragNotes ({}), "");
}

TEST (PatternDragNotes, APatternEncodesItsPhrasesInStoredOrderAndLeavesOutNothingElse)
{
    qo::sequencer::Pattern pattern;
    pattern.groupIndex = 1;
    // Pads 21 and 19 are written as 5 and 3, their places in a group of 16. Events of length 0 or
    // below are left out, which leaves one note for each phrase.
    pattern.padPhrases.push_back ({1, 21, 0, {{1, 96, 24}, {2, 192, 0}}}); // pad 5 first: stored order
    pattern.padPhrases.push_back ({2, 19, 0, {{3, 0, 24}, {4, 48, -5}}});

    EXPECT_EQ (encodePatternDragNotes (pattern), "96,24,5;0,24,3");
    EXPECT_EQ (collectPatternPreviewNotes (pattern), (Notes{{96, 24, 5}, {0, 24, 3}}));

    pattern.padPhrases = {{1, 21, 0, {{1, 0, 0}}}};
    EXPECT_EQ (encodePatternDragNotes (pattern), "") << "a pattern of zero-length events has no notes";
}

TEST (PatternDragNotes, DecodingSkipsMalformedTokensAndClampsPads)
{
    // A token needs exactly three fields and a length above 0, or it is skipped while its
    // neighbours are still read. In the first case the empty token, the zero length and the
    // two-field token go, and pad 20 is held to 15. Numbers are read leniently: a leading space
    // and trailing letters pass, and a start too large for an int stops at 2147483647.
    const struct
    {
        const char* text;
        Notes expected;
    } cases[] = {
        {"0,24,3;;96,24,20;5,0,1;7,8", {{0, 24, 3}, {96, 24, 15}}},
        {"", {}},
        {";", {}},
        {"0,24,3,9;1,2", {}},
        {" -5,24,-2", {{-5, 24, 0}}},
        {"12x,24,3", {{12, 24, 3}}},
        {"a,b,c", {}},
        {"4,-24,3", {}},
        {"99999999999,24,1", {{2147483647, 24, 1}}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (decodePatternDragNotes (c.text), c.expected) << c.text;
}

TEST (PatternDragReader, RefusesWhatIsNotAPatternWithAnIdAndNotes)
{
    // The cases built by patternDescriptionWith differ from an accepted description in one field,
    // so that field alone causes the refusal. Notes are judged after decoding: "0,0,1;5,-3,2" is
    // not empty text, but no note in it has a positive length.
    const struct
    {
        const char* what;
        juce::var value;
    } refused[] = {
        {"type alone", description ({{"type", "qostudio.desktop.pattern"}})},
        {"another type", patternDescriptionWith ("type", "qostudio.desktop.sequence")},
        {"no object", juce::var ("qostudio.desktop.pattern")},
        {"id 0", patternDescriptionWith ("patternId", "0")},
        {"no id", patternDescriptionWith ("patternId", {})},
        {"negative id", patternDescriptionWith ("patternId", "-1")},
        {"id above 2^64 - 1", patternDescriptionWith ("patternId", "18446744073709551616")},
        {"no notes", patternDescriptionWith ("notes", "")},
        {"only zero-length notes", patternDescriptionWith ("notes", "0,0,1;5,-3,2")},
    };

    for (const auto& c : refused)
        EXPECT_FALSE (patternDragFromDescription (c.value).has_value()) << c.what;
}

TEST (PatternDragReader, ReadsEveryFieldThroughItsTextAndClampsNumbers)
{
    // Bars is an integer in the base description and text here; the reader takes both.
    const auto drag = patternDragFromDescription (patternDescriptionWith ("bars", "500"));
    ASSERT_TRUE (drag.has_value());
    EXPECT_EQ (drag->patternId, 7u);
    EXPECT_EQ (drag->name, " Verse ") << "the name is not trimmed";
    EXPECT_EQ (drag->bars, 500) << "no upper bound";
    EXPECT_EQ (drag->signatureNumerator, 3);
    EXPECT_EQ (drag->groupIndex, 2);
    EXPECT_EQ (drag->notes, (Notes{{0, 24, 3}}));

    // The largest id round-trips: a signed read would overflow above 2^63 - 1.
    EXPECT_EQ (patternDragFromDescription (patternDescriptionWith ("patternId", "18446744073709551615"))->patternId,
               18446744073709551615u);
    EXPECT_EQ (patternDragFromDescription (patternDescriptionWith ("patternId", 42))->patternId, 42u)
        << "an integer id is accepted";
    // Bars have a lower limit of 1, and the group index is held to 0..7.
    EXPECT_EQ (patternDragFromDescription (patternDescriptionWith ("bars", 0))->bars, 1);
    EXPECT_EQ (patternDragFromDescription (patternDescriptionWith ("groupIndex", 9))->groupIndex, 7);
    EXPECT_EQ (patternDragFromDescription (patternDescriptionWith ("groupIndex", "-3"))->groupIndex, 0);

    // The signature is accepted or replaced as a pair: 5/8 becomes 4/4 and doesn't keep its 8.
    const struct
    {
        juce::var numerator, denominator;
        int expectedNumerator, expectedDenominator;
    } signatures[] = {
        {5, 8, 4, 4}, {40, 4, 4, 4}, {7, 8, 7, 8}, {"6", "8", 6, 8}, {{}, {}, 4, 4},
    };

    for (const auto& s : signatures)
    {
        // A void numerator removes its key, while a void denominator is stored by the next line as
        // a void value. The last case therefore covers both an absent and a void field.
        auto value = patternDescriptionWith ("signatureNumerator", s.numerator);
        value.getDynamicObject()->setProperty ("signatureDenominator", s.denominator);
        const auto read = patternDragFromDescription (value);
        EXPECT_EQ (read->signatureNumerator, s.expectedNumerator) << s.numerator.toString();
        EXPECT_EQ (read->signatureDenominator, s.expectedDenominator) << s.denominator.toString();
    }
}

TEST (PatternDragWriters, APageCarriesPattern01AndThePoolPattern1ForTheSameDefaultPattern)
{
    qo::test::SequencerTestEngine fixture;
    // Both patterns have the same name, so the checks below hold only if the writers find the
    // pattern by its id.
    fixture.addPattern (0, "PATTERN 1", {{1, 0}});
    // Pads 35 and 37 lie in group 2, whose pads start at 2 x 16 = 32, so they are read back as 3
    // and 5.
    const auto id = fixture.addPattern (2, "PATTERN 1", {{35, 0}, {37, 96}});
    fixture.patterns().setPatternSignature (id, 3, 4);

    const auto page = patternDragFromDescription (createPagePatternDragDescription (&fixture.engine, id));
    const auto pool = patternDragFromDescription (createPoolPatternDragDescription (&fixture.engine, id));
    ASSERT_TRUE (page.has_value());
    ASSERT_TRUE (pool.has_value());

    EXPECT_EQ (page->name, "PATTERN 01");
    EXPECT_EQ (pool->name, "PATTERN 1");

    // Apart from the name, both writers must carry the same content.
    for (const auto* drag : {&*page, &*pool})
    {
        EXPECT_EQ (drag->patternId, id);
        EXPECT_EQ (drag->bars, 2);
        EXPECT_EQ (drag->signatureNumerator, 3);
        EXPECT_EQ (drag->signatureDenominator, 4);
        EXPECT_EQ (drag->groupIndex, 2);
        EXPECT_EQ (drag->notes, (Notes{{0, 24, 3}, {96, 24, 5}}));
    }

    const auto written = createPagePatternDragDescription (&fixture.engine, id);
    auto* object = written.getDynamicObject();
    const juce::StringArray expectedKeys{
        "type", "patternId", "name", "bars", "signatureNumerator", "signatureDenominator", "groupIndex", "notes"};

    // Names are compared by position, so the order in which the writer sets its properties matters
    // here.
    for (int i = 0; i < expectedKeys.size(); ++i)
        EXPECT_EQ (object->getProperties().getName (i).toString(), expectedKeys[i]);

    // A juce::var holds integers as signed 64-bit values, so an id above 2^63 - 1 would not fit as
    // a number.
    EXPECT_TRUE (object->getProperty ("patternId").isString()) << "ids travel as decimal text";
}

TEST (PatternDragWriters, AMissingPatternGivesAPageOnlyTheTypeAndThePoolItsIdNameAndOneBar)
{
    qo::test::SequencerTestEngine fixture;

    // No engine at all and an engine without pattern 99 must give the same descriptions.
    for (const qo::audio::PadAuditionEngine* engine :
         std::array<const qo::audio::PadAuditionEngine*, 2>{nullptr, &fixture.engine})
    {
        const auto page = createPagePatternDragDescription (engine, 99);
        EXPECT_EQ (page.getDynamicObject()->getProperties().size(), 1);
        EXPECT_EQ (page["type"].toString(), "qostudio.desktop.pattern");
        EXPECT_FALSE (patternDragFromDescription (page).has_value());

        // The pool's description has an id, a name and bars, but without notes the reader still
        // refuses it.
        const auto pool = createPoolPatternDragDescription (engine, 99);
        EXPECT_EQ (pool["patternId"].toString(), "99");
        EXPECT_EQ (pool["name"].toString(), "PATTERN");
        EXPECT_EQ (static_cast<int> (pool["bars"]), 1);
        EXPECT_FALSE (pool.getDynamicObject()->hasProperty ("notes"));
        EXPECT_FALSE (patternDragFromDescription (pool).has_value());
    }

    // Written as a signed number, this id would come out as -1.
    EXPECT_EQ (createPoolPatternDragDescription (nullptr, 18446744073709551615u)["patternId"].toString(),
               "18446744073709551615")
        << "the largest id is written unsigned";
}
