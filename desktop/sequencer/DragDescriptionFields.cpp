/*
 * Turns the loosely typed fields of a drag description into bounded numbers. Callers first get the
 * object through the type check, then read its fields as text through the two digit parsers, which
 * differ on overflow: integers saturate, ids become 0.
 */
#include "desktop/sequencer/DragDescriptionFields.h"

#include "sequencer/TickRules.h"

#include <algorithm>
#include <limits>

namespace qo::desktop
{
namespace
{
    juce::String::CharPointerType skipWhiteSpace (const juce::String& text) noexcept
    {
        return text.getCharPointer().findEndOfWhitespace();
    }

    bool isDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9';
    }
} // namespace

int readDragInteger (const juce::String& text) noexcept
{
    // One above the int maximum, so that the magnitude of the int minimum, 2147483648, still fits
    // before the sign is applied.
    constexpr std::int64_t limit = static_cast<std::int64_t> (std::numeric_limits<int>::max()) + 1;
    auto s = skipWhiteSpace (text);
    const bool negative = *s == '-';

    if (negative)
        ++s;

    std::int64_t magnitude = 0;

    // Capping at every digit keeps the 64-bit product from overflowing however long the text is.
    for (auto c = *s; isDigit (c); c = *++s)
        magnitude = std::min (limit, magnitude * 10 + (c - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int> (
        std::clamp<std::int64_t> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::uint64_t readDragUnsignedId (const juce::String& text) noexcept
{
    constexpr auto maximum = std::numeric_limits<std::uint64_t>::max();
    auto s = skipWhiteSpace (text);
    std::uint64_t value = 0;

    for (auto c = *s; isDigit (c); c = *++s)
    {
        const auto digit = static_cast<std::uint64_t> (c - '0');

        // Tests before multiplying, since unsigned arithmetic would wrap into a different id.
        // After 1844674407370955161 a digit 5 still fits, while a 6 gives 0.
        if (value > (maximum - digit) / 10)
            return 0;

        value = value * 10 + digit;
    }

    return value;
}

juce::DynamicObject* dragDescriptionOfType (const juce::var& description, const char* type)
{
    // The pointer is borrowed from the var, which has to keep the object alive while it is used.
    auto* object = description.getDynamicObject();

    if (object == nullptr || object->getProperty ("type").toString() != juce::String (type))
        return nullptr;

    return object;
}

int readDragIntegerProperty (const juce::DynamicObject& object, const juce::Identifier& key)
{
    return readDragInteger (object.getProperty (key).toString());
}

DragSignature readDragSignature (const juce::DynamicObject& object)
{
    // A missing field reads as 0 and so enters the check below as 1, not as the default 4.
    const auto numerator = std::clamp (readDragIntegerProperty (object, "signatureNumerator"), 1, 16);
    const auto denominator = std::clamp (readDragIntegerProperty (object, "signatureDenominator"), 1, 16);

    if (! sequencer::isValidTimeSignature (numerator, denominator))
        return {};

    return {numerator, denominator};
}

} // namespace qo::desktop
