/*
 * Converts loosely typed JSON values to C++ values without throwing on a wrong kind. The readers
 * look at the kind of the `juce::var` first: numbers are converted, text is parsed from its start,
 * and other kinds give the caller's default or an empty result. Integers go through
 * `jsonValueToInt`, which `readJsonInt` and `readPositiveIntMap` share, so both treat a value
 * alike.
 */
#include "project/foreign/ForeignJsonValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace qo::project
{
namespace
{
    // Plain comparisons, so the result depends neither on the locale nor on whether `char` is
    // signed; bytes of multi-byte UTF-8 characters are simply not digits.
    bool isDigit (char c)
    {
        return c >= '0' && c <= '9';
    }

    bool isSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    /** The leading decimal number of the text: white space, a sign, digits with one point and
        an exponent; 0 when there are no digits. */
    double leadingNumber (const juce::String& text)
    {
        const std::string bytes = text.toStdString();
        size_t at = 0;

        while (at < bytes.size() && isSpace (bytes[at]))
            ++at;

        // The number is rebuilt rather than parsed in place because `std::from_chars` accepts
        // neither leading white space nor a leading plus sign.
        std::string number;

        if (at < bytes.size() && (bytes[at] == '-' || bytes[at] == '+'))
        {
            if (bytes[at] == '-')
                number += '-';

            ++at;
        }

        bool digits = false;

        while (at < bytes.size() && isDigit (bytes[at]))
        {
            number += bytes[at++];
            digits = true;
        }

        if (at < bytes.size() && bytes[at] == '.')
        {
            number += bytes[at++];

            while (at < bytes.size() && isDigit (bytes[at]))
            {
                number += bytes[at++];
                digits = true;
            }
        }

        // Covers empty text, a lone sign and a lone point.
        if (! digits)
            return 0.0;

        // The exponent is added only when a digit follows it, so "3e+" reads as 3 and "1.5e3x" as
        // 1500. It is always written with a small "e", which the search for "e-" below relies on.
        if (at + 1 < bytes.size() && (bytes[at] == 'e' || bytes[at] == 'E'))
        {
            auto next = at + 1;
            std::string exponent = "e";

            if (next < bytes.size() && (bytes[next] == '-' || bytes[next] == '+'))
                exponent += bytes[next++];

            if (next < bytes.size() && isDigit (bytes[next]))
            {
                while (next < bytes.size() && isDigit (bytes[next]))
                    exponent += bytes[next++];

                number += exponent;
            }
        }

        double value = 0.0;
        const auto result = std::from_chars (number.data(), number.data() + number.size(), value);

        // Out of range, from_chars leaves the value alone: the text meant a tiny number (a
        // negative exponent) or a huge one.
        if (result.ec == std::errc::result_out_of_range)
        {
            if (number.find ("e-") != std::string::npos)
                return 0.0;

            return number.front() == '-' ? -std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::infinity();
        }

        return value;
    }

    // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The limits are tested before
    // the cast, because casting a double outside the range of `int` is undefined.
    int roundedToInt (double value)
    {
        if (std::isnan (value))
            return 0;

        const auto rounded = std::round (value);

        if (rounded <= static_cast<double> (std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();

        if (rounded >= static_cast<double> (std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();

        return static_cast<int> (rounded);
    }
} // namespace

// Reads up to the first character that is not a digit: "12abc" gives 12, "3.9" gives 3 and "abc"
// gives 0. The loops need no length check, since the terminating null is neither space nor digit.
int leadingInteger (const juce::String& text)
{
    const auto bytes = text.toRawUTF8();
    size_t at = 0;

    while (bytes[at] != 0 && isSpace (bytes[at]))
        ++at;

    bool negative = false;

    if (bytes[at] == '-' || bytes[at] == '+')
        negative = bytes[at++] == '-';

    std::int64_t value = 0;

    while (isDigit (bytes[at]))
    {
        // Capping at 2^32 after each digit keeps any number of digits from overflowing. The cap
        // lies beyond both `int` limits, so the final clamp still turns "99999999999" into the
        // largest `int`.
        value = std::min<std::int64_t> (value * 10 + (bytes[at++] - '0'), std::int64_t{1} << 32);
    }

    value = negative ? -value : value;
    return static_cast<int> (
        std::clamp<std::int64_t> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double readJsonDouble (const juce::var& object, const juce::Identifier& key, double defaultValue)
{
    const auto& value = object[key];

    if (value.isDouble() || value.isInt() || value.isInt64())
        return static_cast<double> (value);

    // Text without a leading number gives 0, not the default; the default is for missing values
    // and other kinds such as booleans.
    if (value.isString())
        return leadingNumber (value.toString());

    return defaultValue;
}

int jsonValueToInt (const juce::var& value, int defaultValue)
{
    if (value.isInt())
        return static_cast<int> (value);

    // Keeps the low 32 bits, so 4294967297 becomes 1, whereas a double of that size stops at the
    // largest `int`.
    if (value.isInt64())
        return static_cast<int> (static_cast<std::uint32_t> (static_cast<juce::int64> (value)));

    if (value.isDouble())
        return roundedToInt (static_cast<double> (value));

    if (value.isString())
        return leadingInteger (value.toString());

    return defaultValue;
}

int readJsonInt (const juce::var& object, const juce::Identifier& key, int defaultValue)
{
    return jsonValueToInt (object[key], defaultValue);
}

bool readJsonBool (const juce::var& object, const juce::Identifier& key, bool defaultValue)
{
    const auto& value = object[key];

    if (value.isBool())
        return static_cast<bool> (value);

    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value) != 0;

    if (value.isDouble())
        return static_cast<double> (value) != 0.0; // NaN compares unequal: true

    // Text other than these four forms, such as "yes", takes the default.
    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (text.equalsIgnoreCase ("true") || text == "1")
            return true;

        if (text.equalsIgnoreCase ("false") || text == "0")
            return false;
    }

    return defaultValue;
}

// Accepts two layouts of one table. An array is keyed by 1-based position and entries that are not
// positive leave gaps: [3, 0, 5] gives 1 to 3 and 3 to 5. An object is keyed by the number its
// property names begin with. Any other kind gives an empty map.
std::map<int, int> readPositiveIntMap (const juce::var& value)
{
    std::map<int, int> map;

    if (const auto* array = value.getArray())
    {
        for (int n = 0; n < array->size(); ++n)
            if (const auto entry = jsonValueToInt (array->getReference (n), 0); entry > 0)
                map[n + 1] = entry;

        return map;
    }

    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            const auto number = leadingInteger (property.name.toString());
            const auto entry = jsonValueToInt (property.value, 0);

            // When two names give the same number, such as "2" and "02", the later property wins.
            if (number > 0 && entry > 0)
                map[number] = entry;
        }
    }

    return map;
}

juce::String readJsonText (const juce::var& object, const juce::Identifier& key)
{
    const auto& value = object[key];

    if (value.isString())
        return value.toString();

    // Numbers and booleans take their JSON spelling, so a pad named 808 without quotes still gets
    // the name "808".
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return juce::JSON::toString (value);

    return {};
}

} // namespace qo::project
