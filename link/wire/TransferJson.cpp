/*
 * Builds and reads message bodies as `juce::var` trees. Incoming bytes pass the size, UTF-8 and
 * nesting checks before JUCE parses them; the getters then pick out single properties by their
 * stored type instead of letting `var` convert them. Refused bytes become a void value, on which
 * the getters give their fallback, so a caller that must tell the two apart checks `isJsonObject`
 * first.
 */
#include "link/wire/TransferJson.h"

#include "domain/JsonNesting.h"

#include <cmath>
#include <string_view>

namespace qo::link
{

bool isJsonObject (const juce::var& value) noexcept
{
    return value.getDynamicObject() != nullptr;
}

juce::var makeJsonObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The object is reference-counted, and the `var` returned below takes over its lifetime.
    auto* object = new juce::DynamicObject();

    for (const auto& [key, value] : properties)
        object->setProperty (juce::Identifier (key), value);

    return juce::var (object);
}

juce::String getStringProperty (const juce::var& value, const juce::Identifier& key, const juce::String& fallback)
{
    if (auto* object = value.getDynamicObject(); object != nullptr && object->hasProperty (key))
    {
        const auto& property = object->getProperty (key);

        if (property.isString())
            return property.toString();
    }

    return fallback;
}

std::optional<std::uint64_t> getCountProperty (const juce::var& value, const juce::Identifier& key,
                                               std::uint64_t fallback)
{
    auto* object = value.getDynamicObject();

    if (object == nullptr || ! object->hasProperty (key))
        return fallback;

    const auto& property = object->getProperty (key);

    if (property.isInt() || property.isInt64())
    {
        const auto number = static_cast<juce::int64> (property);

        // The sign is tested before the cast, because -1 would turn into 2^64 - 1.
        if (number < 0 || static_cast<std::uint64_t> (number) > maxJsonCount)
            return std::nullopt;

        return static_cast<std::uint64_t> (number);
    }

    if (property.isDouble())
    {
        const auto number = static_cast<double> (property);

        // The range is tested before the conversion, since casting a double that the integer
        // cannot hold is undefined. 2.5 fails the `floor` comparison, while 3145728.0 passes.
        if (! std::isfinite (number) || number < 0.0 || number > static_cast<double> (maxJsonCount) ||
            std::floor (number) != number)
            return std::nullopt;

        return static_cast<std::uint64_t> (number);
    }

    // A null, text or flag that is present ends here; the fallback is kept for an absent key or a
    // value that is no object.
    return std::nullopt;
}

std::uint64_t getUInt64Property (const juce::var& value, const juce::Identifier& key, std::uint64_t fallback)
{
    return getCountProperty (value, key, fallback).value_or (fallback);
}

bool getBoolProperty (const juce::var& value, const juce::Identifier& key, bool fallback)
{
    if (auto* object = value.getDynamicObject(); object != nullptr && object->hasProperty (key))
    {
        const auto& property = object->getProperty (key);

        if (property.isBool())
            return static_cast<bool> (property);
    }

    return fallback;
}

Bytes jsonToBytes (const juce::var& value)
{
    const auto text = juce::JSON::toString (value, false, 15);
    const auto utf8 = text.toUTF8();
    const auto* first = reinterpret_cast<const std::uint8_t*> (utf8.getAddress());
    // `sizeInBytes` counts the terminating zero, which must not reach the wire: the text "{}"
    // reports 3 and gives 2 bytes.
    return Bytes (first, first + (utf8.sizeInBytes() - 1));
}

juce::var parseJsonBytes (const Bytes& bytes)
{
    return parseJsonBytes (bytes.data(), bytes.size());
}

juce::var parseJsonBytes (const void* data, std::size_t size)
{
    const auto* text = static_cast<const char*> (data);

    // The size is checked first, because the JUCE calls take it as an `int` and a larger value
    // would be cut by the cast.
    if (size == 0 || size > static_cast<std::size_t> (std::numeric_limits<int>::max()) ||
        ! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (size)))
        return {};

    // JUCE's parser recurses once per level: a megabyte of brackets would end the server thread.
    if (! domain::jsonNestsWithinLimit (std::string_view (text, size)))
        return {};

    juce::var result;

    if (juce::JSON::parse (juce::String::fromUTF8 (text, static_cast<int> (size)), result).failed())
        return {};

    return result;
}

} // namespace qo::link
