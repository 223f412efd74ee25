/*
 * Reads and checks the JSON arguments of a tool call, turning loosely typed values into C++ ones.
 * The lenient getters fall back to 0 or an empty value, while the strict readers look the property
 * up, test its type, then its range, and throw ToolError with a text naming the argument at the
 * first failure. Handlers run these on the message thread, and the server's handleToolsCall turns
 * the thrown text into the error result the client reads. Nothing here keeps state between calls.
 */
#include "mcp/ToolArguments.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qo::mcp
{
namespace
{
    // Booleans and numeric text do not count: true and "5" are refused here, although juce::var
    // would convert both to a number.
    bool isNumber (const juce::var& value)
    {
        return value.isInt() || value.isInt64() || value.isDouble();
    }

    // Being noreturn, it lets callers use a pointer right after the null check that refuses, and
    // lets requireOneOf end without a return.
    [[noreturn]] void refuse (const juce::String& message)
    {
        throw ToolError (message.toStdString());
    }

    // Bounds of real ranges are printed like printf's %g in the C locale, so a
    // user's locale never changes the text a client parses.
    juce::String formatReal (double value)
    {
        // Six significant digits at most, so 0.5 prints as "0.5" and 1234567 as "1.23457e+06".
        // to_chars writes no terminator, hence the explicit length below.
        char buffer[64]{};
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
        return juce::String (buffer, static_cast<size_t> (result.ptr - buffer));
    }

    // The integer value of a JSON number, a real truncated toward zero. Reals
    // outside the 64-bit range report false instead of overflowing the cast.
    bool toInt64 (const juce::var& value, juce::int64& result)
    {
        if (value.isDouble())
        {
            const double truncated = std::trunc (static_cast<double> (value));
            constexpr double limit = 9223372036854775808.0;
            // The limit is 2^63, which a double holds exactly but an int64 does not, so the upper
            // test is strict while -2^63 is let through. Writing the test negated also turns NaN
            // away, since every comparison with it is false. For example, -2.9 becomes -2.
            if (! (truncated >= -limit && truncated < limit))
                return false;
            result = static_cast<juce::int64> (truncated);
            return true;
        }
        result = static_cast<juce::int64> (value);
        return true;
    }

    juce::String integerRangeMessage (const juce::String& name, juce::int64 minimum, juce::int64 maximum)
    {
        return name + " must be between " + juce::String (minimum) + " and " + juce::String (maximum);
    }
} // namespace

bool hasJsonProperty (const juce::var& arguments, const juce::String& name)
{
    const auto* object = arguments.getDynamicObject();
    return object != nullptr && object->hasProperty (name);
}

juce::var getProperty (const juce::var& arguments, const juce::String& name)
{
    const auto* object = arguments.getDynamicObject();
    return object != nullptr ? object->getProperty (name) : juce::var();
}

// Never throws: a missing property, text or a boolean gives 0, so a caller cannot tell those from
// a real 0. Reals are truncated and held to the int range: 2.7 gives 2, 3e9 gives 2147483647.
int getIntProperty (const juce::var& arguments, const juce::String& name)
{
    const auto value = getProperty (arguments, name);
    if (value.isDouble())
    {
        const double truncated = std::trunc (static_cast<double> (value));
        // NaN would slip past both bound tests below and reach a cast whose behaviour is undefined
        // for it.
        if (std::isnan (truncated))
            return 0;
        if (truncated <= static_cast<double> (std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        if (truncated >= static_cast<double> (std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        return static_cast<int> (truncated);
    }
    if (value.isInt() || value.isInt64())
        return static_cast<int> (static_cast<juce::int64> (value));
    return 0;
}

// A number is not converted to text: 5 gives an empty string, the same as a missing property.
juce::String getStringProperty (const juce::var& arguments, const juce::String& name)
{
    const auto value = getProperty (arguments, name);
    return value.isString() ? value.toString() : juce::String();
}

// Only presence is tested. A property set to null passes here and is refused by the caller's type
// check.
juce::var requireProperty (const juce::var& arguments, const juce::String& name)
{
    if (! hasJsonProperty (arguments, name))
        refuse ("Missing required argument: " + name);
    return getProperty (arguments, name);
}

juce::String requireString (const juce::var& arguments, const juce::String& name)
{
    const auto value = requireProperty (arguments, name);
    if (! value.isString())
        refuse (name + " must be a string");
    return value.toString();
}

bool requireBoolean (const juce::var& arguments, const juce::String& name)
{
    const auto value = requireProperty (arguments, name);
    if (! value.isBool())
        refuse (name + " must be a boolean");
    return static_cast<bool> (value);
}

double requireNumberInRange (const juce::var& arguments, const juce::String& name, double minimum, double maximum)
{
    const auto value = requireProperty (arguments, name);
    if (! isNumber (value))
        refuse (name + " must be a number");
    const double number = static_cast<double> (value);
    // Both bounds are inclusive, and the negated test refuses NaN as well.
    if (! (number >= minimum && number <= maximum))
        refuse (name + " must be between " + formatReal (minimum) + " and " + formatReal (maximum));
    return number;
}

juce::int64 requireIntegerInRange (const juce::var& arguments, const juce::String& name, juce::int64 minimum,
                                   juce::int64 maximum)
{
    const auto value = requireProperty (arguments, name);
    if (! isNumber (value))
        refuse (name + " must be an integer");
    juce::int64 number = 0;
    if (! toInt64 (value, number) || number < minimum || number > maximum)
        refuse (integerRangeMessage (name, minimum, maximum));
    return number;
}

// Takes the text itself, not the arguments; name only serves the message. The entries of allowed
// must be lower-case and trimmed, because the comparison is exact: " Audio " matches "audio", but
// an entry "Audio" could never match.
juce::String requireOneOf (const juce::String& text, const juce::StringArray& allowed, const juce::String& name)
{
    const auto normalised = text.trim().toLowerCase();
    if (allowed.contains (normalised))
        return normalised;
    refuse (name + " must be one of: " + allowed.joinIntoString (", "));
}

// Unlike the id and integer arrays, this one must be present and hold something. Order and
// duplicates are kept.
juce::StringArray requireStringArray (const juce::var& arguments, const juce::String& name)
{
    const auto value = requireProperty (arguments, name);
    const auto* array = value.getArray();
    if (array == nullptr)
        refuse (name + " must be an array of strings");
    if (array->isEmpty())
        refuse (name + " must contain at least one string");

    juce::StringArray texts;
    for (const auto& element : *array)
    {
        if (! element.isString())
            refuse (name + " must contain only strings");
        // Trimming is for the test only: "  " is refused, while " a " is added with its spaces.
        if (element.toString().trim().isEmpty())
            refuse (name + " must not contain empty strings");
        texts.add (element.toString());
    }
    return texts;
}

// An absent property and an empty array both give an empty set; null is refused as not being an
// array. Duplicates merge after truncation, so [4, 4.2, 2] gives {2, 4}.
std::set<juce::int64> requireIdArray (const juce::var& arguments, const juce::String& name)
{
    std::set<juce::int64> ids;
    if (! hasJsonProperty (arguments, name))
        return ids;

    // The temporary var shares its array with arguments by reference count, so the pointer stays
    // valid for as long as arguments holds the property.
    const auto* array = getProperty (arguments, name).getArray();
    if (array == nullptr)
        refuse (name + " must be an array of ids");

    for (const auto& element : *array)
    {
        if (! isNumber (element))
            refuse (name + " must contain integer ids");
        juce::int64 id = 0;
        if (! toInt64 (element, id))
            refuse (name + " must contain integer ids");
        // Tested after truncation, so 0.9 becomes 0 and is refused.
        if (id < 1)
            refuse (name + " ids must be positive");
        ids.insert (id);
    }
    return ids;
}

std::set<int> requireIntegerArray (const juce::var& arguments, const juce::String& name, int minimum, int maximum)
{
    std::set<int> values;
    if (! hasJsonProperty (arguments, name))
        return values;

    const auto* array = getProperty (arguments, name).getArray();
    if (array == nullptr)
        refuse (name + " must be an array of integers");

    for (const auto& element : *array)
    {
        if (! isNumber (element))
            refuse (name + " must contain integers");
        juce::int64 value = 0;
        // The range is checked in 64 bits before the value is narrowed; since both bounds are
        // ints, the cast below cannot change it.
        if (! toInt64 (element, value) || value < minimum || value > maximum)
            refuse (integerRangeMessage (name + " values", minimum, maximum));
        values.insert (static_cast<int> (value));
    }
    return values;
}

void checkExpectedGeneration (const juce::var& arguments, std::int32_t currentGeneration)
{
    // The check is optional: without the property, or with null, the call goes ahead whatever the
    // generation.
    const auto value = getProperty (arguments, "expectedGeneration");
    if (value.isVoid() || value.isUndefined())
        return;
    if (! isNumber (value))
        refuse ("expectedGeneration must be an integer");

    juce::int64 expected = 0;
    const bool representable = toInt64 (value, expected);
    if (! representable || static_cast<std::int32_t> (expected) != currentGeneration)
        refuse ("Stale expectedGeneration: the project is now at generation " + juce::String (currentGeneration) +
                ". Re-read state (qo_get_project_state) and retry.");
}

// Same shape as the object handleToolsCall builds from a ToolError. A handler that returns it
// instead of throwing is still reported as succeeded, because only a thrown error sets isError.
juce::var makeToolErrorResult (const juce::String& message)
{
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", false);
    result->setProperty ("error", message);
    // The var takes a counted reference to the new object, which is freed with the last var that
    // holds it.
    return juce::var (result);
}

} // namespace qo::mcp
