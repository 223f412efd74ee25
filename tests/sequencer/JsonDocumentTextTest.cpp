#include "sequencer/JsonDocumentText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace qo::sequencer;

namespace
{
/** Random documents with the kinds of values the stores write, and texts with every escape. */
struct RandomJson
{
    explicit RandomJson (std::uint32_t seed)
        : random (seed)
    {
    }

    int below (int limit) { return static_cast<int> (random() % static_cast<std::uint32_t> (limit)); }

    juce::String text()
    {
        static const juce::juce_wchar pieces[] = {'a',  'Z', ' ', '"', '\\', '/',    '\n',    '\r',
                                                  '\t', 1,   31,  127, 0xe9, 0x20ac, 0x1f3b5, 0x10ffff};
        juce::String result;

        for (int i = below (12); i > 0; --i)
            result += juce::String::charToString (pieces[below (static_cast<int> (std::size (pieces)))]);

        return result;
    }

    juce::var value (int depth)
    {
        switch (below (depth > 3 ? 6 : 8))
        {
        case 0:
            return below (2) == 0;
        case 1:
            return below (2000000) - 1000000;
        case 2:
            return static_cast<juce::int64> ((static_cast<juce::int64> (random()) << 31) | random());
        case 3:
            return (below (2000000) - 1000000) / 7.0;
        case 4:
            return text();
        case 5:
            return {};
        case 6:
        {
            juce::Array<juce::var> list;
            for (int i = below (5); i > 0; --i)
                list.add (value (depth + 1));
            return list;
        }
        default:
        {
            juce::DynamicObject::Ptr object (new juce::DynamicObject());
            for (int i = below (5); i > 0; --i)
                object->setProperty (juce::Identifier ("k" + juce::String (below (9)) + text().retainCharacters ("aZ")),
                                     value (depth + 1));
            return juce::var (object.get());
        }
        }
    }

    std::mt19937 random;
};

std::string juceText (const juce::var& value, bool oneLine)
{
    return juce::JSON::toString (value, oneLine, 15).toStdString();
}
} // namespace

TEST (JsonDocumentText, WritesTheBytesJuceWrites)
{
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        RandomJson random (seed);
        const auto document = random.value (0);

        for (const bool oneLine : {false, true})
            EXPECT_EQ (writeJsonText (document, oneLine, 15), juceText (document, oneLine)) << "seed " << seed;
    }
}

// Written documents, cut, with bytes changed (also into invalid UTF-8 and NUL) and scalars at
// the top: where the text is valid UTF-8 the result is juce::JSON::parse's of the same text.
TEST (JsonDocumentText, ParsesAsJuceParsesOrLeavesInvalidTextToTheCaller)
{
    int parsedInPlace = 0;
    int leftToCaller = 0;

    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        RandomJson random (seed);
        auto text = juceText (random.value (0), random.below (2) == 0);

        switch (random.below (5))
        {
        case 0:
            text = text.substr (0, static_cast<std::size_t> (random.below (static_cast<int> (text.size()) + 1)));
            break;
        case 1:
            if (! text.empty())
                text[static_cast<std::size_t> (random.below (static_cast<int> (text.size())))] =
                    static_cast<char> (random.below (256));
            break;
        case 2:
            text = "  " + std::to_string (random.below (100)) + " ";
            break;
        case 3:
            text += " trailing";
            break;
        default:
            break;
        }

        if (const auto parsed = parseJsonObjectOrArray (text))
        {
            ++parsedInPlace;
            const auto expected =
                juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
            EXPECT_EQ (parsed->isVoid(), expected.isVoid()) << "seed " << seed;
            EXPECT_EQ (juceText (*parsed, true), juceText (expected, true)) << "seed " << seed;
        }
        else
        {
            ++leftToCaller;
            EXPECT_FALSE (juce::CharPointer_UTF8::isValidString (text.c_str(), static_cast<int> (text.size())));
        }
    }

    EXPECT_GT (parsedInPlace, 300);
    EXPECT_GT (leftToCaller, 0);
}
