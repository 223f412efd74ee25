/*
 * Holds the project's JSON writer, string escaper and parser to the results of juce::JSON, which
 * serves as the reference throughout. Random documents, a sweep of doubles and tables of
 * characters and texts go through both, and the outputs must agree byte for byte or value for
 * value. Parsed trees are compared with sameValue, which is stricter than juce::var's own
 * equality. The parser may return an empty optional for invalid UTF-8, and the random parsing test
 * counts both outcomes to show that both occur.
 */
#include "sequencer/JsonDocumentText.h"
#include "tests/support/RandomJsonValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

using namespace qo::sequencer;
using qo::test::RandomJson;

namespace
{
std::string juceText (const juce::var& value, bool oneLine)
{
    // The 15 is JUCE's maximum number of decimal places and must match the 15 passed to
    // writeJsonText, or the two texts would differ in their doubles.
    return juce::JSON::toString (value, oneLine, 15).toStdString();
}

/** The same kinds of value (int, 64-bit int and double apart), bytes, order and bits throughout. */
bool sameValue (const juce::var& a, const juce::var& b)
{
    // The kinds are compared first because juce::var's == converts between number types, so an int
    // 1 would equal a double 1.0. It also lets the code below use b's array or object without a
    // null check.
    if (a.isVoid() != b.isVoid() || a.isBool() != b.isBool() || a.isInt() != b.isInt() || a.isInt64() != b.isInt64() ||
        a.isDouble() != b.isDouble() || a.isString() != b.isString() ||
        (a.getArray() == nullptr) != (b.getArray() == nullptr) ||
        (a.getDynamicObject() == nullptr) != (b.getDynamicObject() == nullptr))
        return false;

    if (a.isDouble())
    {
        const auto x = static_cast<double> (a);
        const auto y = static_cast<double> (b);
        // Comparing the bits tells -0.0 from 0.0, which == would call equal.
        return std::memcmp (&x, &y, sizeof (x)) == 0;
    }

    if (const auto* list = a.getArray())
    {
        const auto* other = b.getArray();

        if (list->size() != other->size())
            return false;

        for (int i = 0; i < list->size(); ++i)
            if (! sameValue (list->getReference (i), other->getReference (i)))
                return false;

        return true;
    }

    if (auto* object = a.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        const auto& others = b.getDynamicObject()->getProperties();

        if (properties.size() != others.size())
            return false;

        // Properties are compared by position, so two objects with the same keys in another order
        // differ.
        for (int i = 0; i < properties.size(); ++i)
            if (properties.getName (i) != others.getName (i) ||
                ! sameValue (properties.getValueAt (i), others.getValueAt (i)))
                return false;

        return true;
    }

    // Strings are compared as UTF-8 bytes. Two voids are equal by now, since the kinds matched;
    // what remains are bools and integers of the same width, for which == is exact.
    return a.isString() ? std::strcmp (a.toString().toRawUTF8(), b.toString().toRawUTF8()) == 0 : a.isVoid() || a == b;
}

juce::var juceParsed (const std::string& text)
{
    // juce::JSON::parse gives a void var for text it cannot parse, so broken input also has a
    // reference value to compare with.
    return juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}
} // namespace

TEST (JsonDocumentText, WritesTheBytesJuceWrites)
{
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        RandomJson random (seed);
        const auto document = random.value (0);

        // The indented and the one-line layouts differ in line breaks and spacing, so both are
        // checked for each document.
        for (const bool oneLine : {false, true})
            EXPECT_EQ (writeJsonText (document, oneLine, 15), juceText (document, oneLine)) << "seed " << seed;
    }
}

TEST (JsonDocumentText, WritesEachDoubleAsJuceDoes)
{
    // Every magnitude band of JUCE's decimals, both edges of the fixed range, whole numbers,
    // halves and other exact binary fractions (ties to round), and values near each band's
    // edge, with their negatives; then a deterministic sweep of random bit patterns.
    std::vector<double> values{0.0,
                               1.0e-5,
                               1.00000001e-5,
                               1.0e-4,
                               1.0e-3,
                               1.0e-2,
                               0.1,
                               0.5,
                               0.125,
                               0.3,
                               2.675,
                               1.0,
                               9.999999,
                               10.0,
                               99.5,
                               123.456,
                               999.999,
                               1.0e4,
                               12345.6789,
                               1.0e5,
                               999999.9,
                               1.0e6,
                               1e300,
                               5e-324,
                               0.1 + 0.2,
                               1.0 / 3.0,
                               2.0 / 3.0 * 1000.0,
                               0.8999999761581421,
                               440.0,
                               1.0e-6};
    // The standard fixes this engine's output for a given seed, so a failing value comes back on
    // the next run.
    std::mt19937_64 random (7);

    for (int i = 0; i < 20000; ++i)
    {
        // One draw gives two values. Its raw bits are read as a double of any exponent, and its
        // top 53 bits, scaled by 2^-53 into 0 up to but not including 1, are multiplied by a power
        // of ten that cycles from 10^-6 to 10^6.
        const auto bits = random();
        double value = 0.0;
        std::memcpy (&value, &bits, sizeof (value));

        // Bit patterns with the highest exponent are NaN or infinity, which JSON has no number
        // for, so they are left out.
        if (std::isfinite (value))
            values.push_back (value);

        // Ordinary magnitudes, where most written values lie.
        values.push_back (std::ldexp (static_cast<double> (bits >> 11), -53) * std::pow (10.0, i % 13 - 6));
    }

    for (const auto value : values)
    {
        // Multiplying by -1.0 also turns the listed 0.0 into -0.0.
        for (const auto sign : {1.0, -1.0})
        {
            const juce::var number (sign * value);
            EXPECT_EQ (writeJsonText (number, true, 15), juceText (number, true))
                << std::setprecision (17) << sign * value;
        }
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
            // Adding 1 keeps the zero byte out, which would end the text early; the other byte
            // values may form broken UTF-8 sequences.
            for (int i = random.below (12); i > 0; --i)
                bytes += static_cast<char> (random.below (255) + 1);
            text = juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
        }

        // Starting from a non-empty string shows that the function appends and leaves what is
        // already there.
        std::string escaped = "kept ";
        appendEscapedJsonString (escaped, text);
        EXPECT_EQ (escaped, "kept " + juce::JSON::escapeString (text).toStdString()) << "round " << round;
    }
}

TEST (JsonDocumentText, WritesEachCharacterByTheOneEscapeRule)
{
    struct Case
    {
        juce::juce_wchar character;
        const char* written;
    };

    // Printable ASCII stands as it is, except the quote and the backslash. Six control characters
    // have a letter escape and the rest, like 0x7f and above, take four lower-case hex digits.
    // Characters above 0xffff become a surrogate pair: 0x1f3b5 minus 0x10000 is 0xf3b5, whose
    // upper bits 0x3c give d83c and whose lower ten bits 0x3b5 give dfb5.
    const Case cases[] = {
        {0x01, "\\u0001"},
        {0x0b, "\\u000b"},
        {0x1f, "\\u001f"},
        {'\a', "\\a"},
        {'\b', "\\b"},
        {'\t', "\\t"},
        {'\n', "\\n"},
        {'\f', "\\f"},
        {'\r', "\\r"},
        {'"', "\\\""},
        {'\\', "\\\\"},
        {'/', "/"},
        {'\'', "'"},
        {' ', " "},
        {'~', "~"},
        {0x7f, "\\u007f"},
        {0x80, "\\u0080"},
        {0xe9, "\\u00e9"},
        {0x2028, "\\u2028"},
        {0x2029, "\\u2029"},
        {0x20ac, "\\u20ac"},
        {0xfffd, "\\ufffd"},
        {0x1f3b5, "\\ud83c\\udfb5"},
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String::charToString (c.character);
        std::string escaped;
        appendEscapedJsonString (escaped, text);

        EXPECT_EQ (escaped, c.written) << "U+" << std::hex << static_cast<int> (c.character);
        EXPECT_EQ (escaped, juce::JSON::escapeString (text).toStdString())
            << "U+" << std::hex << static_cast<int> (c.character);
        EXPECT_EQ (isWrittenAsUnicodeEscape (c.character), escaped.rfind ("\\u", 0) == 0)
            << "U+" << std::hex << static_cast<int> (c.character);
    }

    // NUL ends the text: nothing is written for it, escape or not.
    EXPECT_FALSE (isWrittenAsUnicodeEscape (0));
}

// Written documents, cut, with bytes changed (also into invalid UTF-8 and NUL) and scalars at
// the top: where the text is valid UTF-8 the result is juce::JSON::parse's of the same text.
TEST (JsonDocumentText, ParsesAsJuceParsesOrLeavesInvalidTextToTheCaller)
{
    // These count the two outcomes so that the checks after the loop can show that neither branch
    // went unused.
    int parsedInPlace = 0;
    int leftToCaller = 0;

    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        RandomJson random (seed);
        auto text = juceText (random.value (0), random.below (2) == 0);

        switch (random.below (5))
        {
        // The extra 1 lets the cut fall at the full length as well as at 0, so both the whole text
        // and an empty one can occur.
        case 0:
            text = text.substr (0, static_cast<std::size_t> (random.below (static_cast<int> (text.size()) + 1)));
            break;
        case 1:
            // An empty text has no byte to replace.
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
            EXPECT_TRUE (sameValue (*parsed, juceParsed (text))) << "seed " << seed << ": " << text;
        }
        else
        {
            ++leftToCaller;
            // An empty optional is accepted for invalid UTF-8 and nothing else; valid but
            // malformed JSON must still come back as a value.
            EXPECT_FALSE (juce::CharPointer_UTF8::isValidString (text.c_str(), static_cast<int> (text.size())));
        }
    }

    // Of 400 seeds more than 300 must be parsed, so a parser that handed most texts back to the
    // caller would fail even if each single check passed.
    EXPECT_GT (parsedInPlace, 300);
    EXPECT_GT (leftToCaller, 0);
}

// Texts the fast reading takes, and texts it must leave to JUCE's reader, which decides alike.
TEST (JsonDocumentText, ReadsUnusualTextsAsJuceReadsThem)
{
    // Several numbers sit on a type boundary: 2147483647 is the last 32-bit integer, 2147483648
    // the first that needs 64 bits, and 9223372036854775808 is one past the 64-bit range. Since
    // sameValue tells int, 64-bit int and double apart, the parser has to change type at the same
    // places as JUCE.
    const char* texts[] = {
        "{\"a\": 1, \"a\": [2, 3], \"b\": 0}",
        "[1, 2,]",
        "{\"a\": 1,}",
        "[007, -0, 2147483647, 2147483648, -2147483648, -2147483649, 9223372036854775807]",
        "[9223372036854775808]",
        "[0.1, -0.0, 1e999, 1.5E3, 00.5, 3.0000000000000004, 1e-400]",
        "[\"\\\" \\\\ \\/ \\' \\a \\b \\f \\n \\r \\t \\u0001 \\u007F \\u00e9 \\u20AC\"]",
        "[\"\\ud83c\\udfb5\", \"\\u0000\", \"\\x\"]",
        "['single']",
        "{\"\": 1}",
        "[- 1]",
        "[truex]",
        "[1]  ",
        "[1] trailing",
        "\v[1]",
        "[1\v]",
        "{\"caf\xc3\xa9\": \"\xc3\xa9\"}",
        "[\"tab\there\"]",
        "[1 2]",
        "{\"a\" 1}",
        "",
        "[",
    };

    for (const std::string text : texts)
    {
        const auto parsed = parseJsonObjectOrArray (text);
        // Malformed texts such as "[" must give a value too; an empty optional would mean invalid
        // UTF-8, and no text here has that.
        ASSERT_TRUE (parsed.has_value()) << text;
        EXPECT_TRUE (sameValue (*parsed, juceParsed (text))) << text;
    }
}
