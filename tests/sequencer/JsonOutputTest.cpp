/*
 * Checks that writing through the JsonOutput interface gives the same JSON whether the target is
 * text or a tree. In the first test, replay sends a random tree through both targets and the
 * results are compared with the tree's own layout. In the second, the arrangement, pattern and
 * sequence stores write themselves as text and as trees, and the two must lay out alike. All trees
 * become text through writeJsonText with the same settings, so a difference points to the writes
 * and not to the layout.
 */
#include "sequencer/JsonOutput.h"

#include "sequencer/JsonDocumentText.h"
#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/sequencer/RandomArrangementDocument.h"
#include "tests/support/RandomJsonValues.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

using namespace qo::sequencer;
using qo::test::RandomJson;

namespace
{
std::string treeText (const juce::var& value)
{
    return writeJsonText (value, false, 15);
}

/** The tree with void and undefined, which no store writes, made flags. */
juce::var withoutVoid (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        return value.isVoid();

    if (const auto* list = value.getArray())
    {
        juce::Array<juce::var> copy;

        for (const auto& element : *list)
            copy.add (withoutVoid (element));

        return copy;
    }

    if (auto* object = value.getDynamicObject())
    {
        // A new object is filled instead of changing the old one, because a juce::var shares its
        // object with every copy of it.
        juce::DynamicObject::Ptr copy (new juce::DynamicObject());

        for (const auto& property : object->getProperties())
            copy->setProperty (property.name, withoutVoid (property.value));

        return juce::var (copy.get());
    }

    return value;
}

/** Writes every value of the tree through `out`, in order; `names` keeps the keys alive. */
void replay (const juce::var& value, JsonOutput& out, std::deque<std::string>& names)
{
    // Containers are handled first, then scalars by exact kind. Integers of 32 and 64 bits take
    // separate calls, so the tree target can rebuild the same kind; whatever is left is written as
    // a string, which is why void values are replaced beforehand.
    if (const auto* list = value.getArray())
    {
        out.beginArray();

        for (const auto& element : *list)
            replay (element, out, names);

        out.endArray();
    }
    else if (auto* object = value.getDynamicObject())
    {
        out.beginObject();

        for (const auto& property : object->getProperties())
        {
            // key() gets a bare character pointer. A deque does not move its elements on
            // push_back, so earlier pointers stay valid while nested objects add names; a vector
            // could move its strings and break them.
            names.push_back (property.name.toString().toStdString());
            out.key (names.back().c_str());
            replay (property.value, out, names);
        }

        out.endObject();
    }
    else if (value.isBool())
        out.boolean (static_cast<bool> (value));
    else if (value.isInt())
        out.integer (static_cast<int> (value));
    else if (value.isInt64())
        out.integer64 (static_cast<juce::int64> (value));
    else if (value.isDouble())
        out.number (static_cast<double> (value));
    else
        out.string (value.toString());
}
} // namespace

TEST (JsonOutput, TheTextIsTheLayoutOfTheTreeTheSameWritesBuild)
{
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        RandomJson random (seed);
        const auto document = withoutVoid (random.value (0));
        std::deque<std::string> names;

        // Both targets get the same sequence of calls, so a difference between them cannot come
        // from the input.
        JsonTextOutput text;
        replay (document, text, names);
        JsonTreeOutput tree;
        replay (document, tree, names);

        const auto expected = treeText (document);
        EXPECT_EQ (text.text, expected) << "seed " << seed;
        EXPECT_EQ (treeText (tree.result()), expected) << "seed " << seed;
        // A second comparison through JUCE's own writer, so that the check does not rest on
        // writeJsonText alone.
        EXPECT_EQ (juce::JSON::toString (tree.result(), true), juce::JSON::toString (document, true))
            << "seed " << seed;
    }
}

TEST (JsonOutput, StoresWriteTheTextOfTheirTrees)
{
    int arrangementsRead = 0;

    for (std::uint32_t seed = 1; seed <= 80; ++seed)
    {
        SCOPED_TRACE (seed);
        test::RandomArrangementDocument document (seed);
        SequencerArrangement arrangement;

        // A section that is refused is skipped here; the count checked after the loop makes sure
        // that more than 20 of the 80 seeds reached the comparison.
        if (arrangement.readJson (document.section()))
        {
            ++arrangementsRead;
            JsonTextOutput text;
            arrangement.writeJson (text);
            // Without an argument writeJson returns the tree, with one it writes into the given
            // output; both must describe the same arrangement.
            EXPECT_EQ (text.text, treeText (arrangement.writeJson()));
        }

        // Names to escape, a phrase of nothing but a probability, sequences with slots.
        auto& patterns = document.patterns;
        const auto named = patterns.createPattern (1, "A \"B\" \\ \u00e9\u2603 \x01");
        patterns.setPadPhraseProbability (named, 20, 40);
        SequencerSequenceEngine sequences;
        const auto number = sequences.createSequence ("S\u00c9Q \"" + std::to_string (seed) + "\"");
        // Dividing by 7 mostly gives endless fractions, such as 90.142857... for seed 1, which
        // exercise the rounding of decimals; seed 7 gives a whole 91.
        sequences.setSequenceTempo (number, 90.0 + seed / 7.0);
        sequences.addPatternSlot (patterns, number, 0, patterns.patterns().front().patternId, 0);
        sequences.addPatternSlot (patterns, number, 1, named, 384);

        JsonTextOutput patternText;
        patterns.writeJson (patternText);
        EXPECT_EQ (patternText.text, treeText (patterns.writeJson()));

        JsonTextOutput sequenceText;
        sequences.writeJson (sequenceText);
        EXPECT_EQ (sequenceText.text, treeText (sequences.writeJson()));
    }

    EXPECT_GT (arrangementsRead, 20);
}
