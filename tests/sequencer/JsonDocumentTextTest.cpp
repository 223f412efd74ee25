#include "sequencer/JsonDocumentText.h"
#include "tests/support/RandomJsonValues.h"

#include <gtest/gtest.h>

#include <string>

using namespace qo::sequencer;
using qo::test::RandomJson;

namespace
{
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

TEST (JsonDocumentText, EscapesStringsAsJuceDoes)
{
    RandomJson random (7);

    for (int round = 0; round < 2000; ++round)
    {
        // Texts of chosen characters, and raw bytes (invalid UTF-8 too) as a juce::String holds them.
        auto text = random.text();

        if (round % 2 == 1)
        {
            std::string bytes;
            for (int i = random.below (12); i > 0; --i)
                bytes += static_cast<char> (random.below (255) + 1);
            text = juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
        }

        std::string escaped = "kept ";
        appendEscapedJsonString (escaped, text);
        EXPECT_EQ (escaped, "kept " + juce::JSON::escapeString (text).toStdString()) << "round " << round;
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
