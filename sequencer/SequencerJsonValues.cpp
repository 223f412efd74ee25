/*
 * Turns JSON vars into model numbers, text and phrase events, and model values back into vars. The
 * readers that take a key go through propertyOf, test which kind of var came back, and either
 * convert it or return a fallback. Ids and ticks share truncateToInt64 for doubles; ids add the
 * unsigned upper half on top of it. Phrase events are assembled from these readers, and both ways
 * of writing them run through writePhraseEvent, so their keys and order agree.
 */
#include "sequencer/SequencerJsonValues.h"

#include "sequencer/JsonOutput.h"

#include <cmath>
#include <limits>

namespace qo::sequencer
{

namespace
{
    // Powers of two are exact as doubles, whereas the largest int64, 2^63 - 1, would round up to
    // 2^63; comparing with these constants keeps the limits sharp.
    constexpr double twoToThe63 = 9223372036854775808.0;
    constexpr double twoToThe64 = 18446744073709551616.0;

    /** The value under the key, or a void var when the value is no object or lacks the key. */

    /** Truncation toward zero of a finite double, saturating at the ends of 64 bits. */
    std::int64_t truncateToInt64 (double value) noexcept
    {
        if (value >= twoToThe63)
            return std::numeric_limits<std::int64_t>::max();

        // Strictly below, because -2^63 itself fits in the signed type. Without the two range
        // tests the cast below would be undefined for values such as 1e30.
        if (value < -twoToThe63)
            return std::numeric_limits<std::int64_t>::min();

        return static_cast<std::int64_t> (value);
    }

    /** The id rule applied to one value; `defaultValue` for anything but a number, and for NaN. */
    std::uint64_t idFromValue (const juce::var& value, std::uint64_t defaultValue) noexcept
    {
        // Widening through the signed type extends the sign: a 32-bit -1 becomes 2^64 - 1, the
        // same id that a 64-bit -1 gives.
        if (value.isInt())
            return static_cast<std::uint64_t> (static_cast<std::int64_t> (static_cast<int> (value)));

        if (value.isInt64())
            return static_cast<std::uint64_t> (static_cast<juce::int64> (value));

        if (! value.isDouble())
            return defaultValue;

        const auto number = static_cast<double> (value);

        if (std::isnan (number))
            return defaultValue;

        if (number >= twoToThe64)
            return std::numeric_limits<std::uint64_t>::max();

        // Subtracting 2^63 first leaves a number the signed cast can hold; the top bit is then put
        // back. For 2^63 + 2048 the cast gives 2048 and the OR restores 2^63 + 2048.
        if (number >= twoToThe63)
            return static_cast<std::uint64_t> (static_cast<std::int64_t> (number - twoToThe63)) | (1ull << 63);

        return static_cast<std::uint64_t> (truncateToInt64 (number));
    }
} // namespace

const juce::var& propertyOf (const juce::var& object, const char* key)
{
    // Shared void result, static so that the returned reference outlives the call. A reference to
    // a found property lives only as long as that property stays in the object.
    static const juce::var none;

    // Compared by text rather than through a juce::Identifier, whose creation looks the key
    // up in JUCE's locked string pool: a song's reader asks for millions of keys. The first
    // property of that name is found either way.
    if (auto* dynamicObject = object.getDynamicObject())
        for (const auto& property : dynamicObject->getProperties())
            if (property.name == juce::StringRef (key))
                return property.value;

    return none;
}

std::uint64_t readUInt64Property (const juce::var& object, const char* key, std::uint64_t defaultValue)
{
    return idFromValue (propertyOf (object, key), defaultValue);
}

std::int64_t readInt64Property (const juce::var& object, const char* key, std::int64_t defaultValue)
{
    const auto& value = propertyOf (object, key);

    if (value.isInt())
        return static_cast<int> (value);

    if (value.isInt64())
        return static_cast<juce::int64> (value);

    // NaN must be caught here: it fails both limit comparisons in truncateToInt64 and would reach
    // the cast.
    if (! value.isDouble() || std::isnan (static_cast<double> (value)))
        return defaultValue;

    return truncateToInt64 (static_cast<double> (value));
}

double readDoubleProperty (const juce::var& object, const char* key, double defaultValue)
{
    const auto& value = propertyOf (object, key);

    if (value.isDouble())
        return static_cast<double> (value);

    if (value.isInt())
        return static_cast<double> (static_cast<int> (value));

    // A 64-bit integer var matches neither test and so yields the default.
    return defaultValue;
}

std::string readStringProperty (const juce::var& object, const char* key, const std::string& defaultValue)
{
    const auto& value = propertyOf (object, key);
    return value.isString() ? value.toString().toStdString() : defaultValue;
}

std::int32_t readSmallIntProperty (const juce::var& object, const char* key, std::int32_t defaultValue)
{
    const auto& value = propertyOf (object, key);
    constexpr auto minInt = std::numeric_limits<std::int32_t>::min();
    constexpr auto maxInt = std::numeric_limits<std::int32_t>::max();

    if (value.isInt())
        return static_cast<int> (value);

    if (value.isInt64())
    {
        // Compared while still 64 bits wide, so 2^32 + 5 is refused instead of shrinking to 5.
        const auto wide = static_cast<juce::int64> (value);
        return wide >= minInt && wide <= maxInt ? static_cast<std::int32_t> (wide) : defaultValue;
    }

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        // The finite test is needed because truncating infinity gives infinity again and would
        // pass as integral. So 3.0 reads as 3, while 3.5 gives the default.
        const bool integral = std::isfinite (number) && std::trunc (number) == number;
        return integral && number >= minInt && number <= maxInt ? static_cast<std::int32_t> (number) : defaultValue;
    }

    return defaultValue;
}

std::string readTextProperty (const juce::var& object, const char* key)
{
    return propertyOf (object, key).toString().toStdString();
}

bool readStrictFlagProperty (const juce::var& object, const char* key, bool defaultValue)
{
    const auto& value = propertyOf (object, key);
    return value.isBool() ? static_cast<bool> (value) : defaultValue;
}

bool readLooseFlagProperty (const juce::var& object, const char* key)
{
    return static_cast<bool> (propertyOf (object, key));
}

std::vector<std::uint64_t> readIdArray (const juce::var& value)
{
    std::vector<std::uint64_t> ids;

    if (const auto* array = value.getArray())
    {
        ids.reserve (static_cast<std::size_t> (array->size()));

        for (const auto& element : *array)
        {
            // Checked before the call, since idFromValue's fallback of 0 could not be told from a
            // stored 0. A stored 0 is kept in the result.
            const bool number = element.isInt() || element.isInt64() || element.isDouble();

            if (number && ! (element.isDouble() && std::isnan (static_cast<double> (element))))
                ids.push_back (idFromValue (element, 0));
        }
    }

    return ids;
}

std::vector<const juce::var*> objectElements (const juce::var& object, const char* key)
{
    // The pointers refer into the array held by `object`; changing that array or letting it go
    // leaves them dangling.
    std::vector<const juce::var*> elements;

    if (const auto* array = propertyOf (object, key).getArray())
        for (const auto& element : *array)
            if (element.getDynamicObject() != nullptr)
                elements.push_back (&element);

    return elements;
}

juce::var makeIdVar (std::uint64_t id)
{
    // Ids from 2^63 up turn negative in the var: 2^64 - 1 is stored as -1, and readUInt64Property
    // turns it back into the same bits.
    return juce::var (static_cast<juce::int64> (id));
}

juce::var makeTickVar (std::int64_t tick)
{
    return juce::var (static_cast<juce::int64> (tick));
}

juce::var makeIdArray (const std::vector<std::uint64_t>& ids)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (static_cast<int> (ids.size()));

    for (auto id : ids)
        array.add (makeIdVar (id));

    return juce::var (std::move (array));
}

juce::var makeTextVar (const std::string& text)
{
    return juce::var (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}

//==============================================================================
PhraseEvent readPhraseEventObject (const juce::var& object, Tick defaultLengthTicks)
{
    PhraseEvent event;
    event.eventId = readUInt64Property (object, "eventId", 0);
    event.startTick = readInt64Property (object, "startTick", 0);
    event.lengthTicks = readInt64Property (object, "lengthTicks", defaultLengthTicks);
    // The casts keep the low 8 bits: a nudge of 200 becomes -56. phraseEventValuesInRange, which
    // is not called here, therefore sees the narrowed value.
    event.velocity = static_cast<std::uint8_t> (readSmallIntProperty (object, "velocity", 127));
    event.nudgePercent = static_cast<std::int8_t> (readSmallIntProperty (object, "nudgePercent", 0));
    event.key = static_cast<std::uint8_t> (readSmallIntProperty (object, "key", 60));
    event.panPercent = static_cast<std::int8_t> (readSmallIntProperty (object, "panPercent", 0));
    event.sliceNumber = static_cast<std::uint8_t> (readSmallIntProperty (object, "sliceNumber", 0));
    return event;
}

bool phraseEventValuesInRange (const PhraseEvent& event) noexcept
{
    // Only the byte fields are judged, not the id, start or length. Key and slice have no lower
    // test, being cast to unsigned bytes on reading.
    return event.velocity >= 1 && event.velocity <= 127 && event.nudgePercent >= -30 && event.nudgePercent <= 30 &&
           event.key <= 127 && event.panPercent >= -100 && event.panPercent <= 100 && event.sliceNumber <= 64;
}

void writePhraseEvent (JsonOutput& out, const PhraseEvent& event)
{
    out.beginObject();
    out.idMember ("eventId", event.eventId);
    out.tickMember ("startTick", event.startTick);
    out.tickMember ("lengthTicks", event.lengthTicks);
    out.intMember ("velocity", static_cast<int> (event.velocity));
    out.intMember ("nudgePercent", static_cast<int> (event.nudgePercent));
    out.intMember ("key", static_cast<int> (event.key));
    out.intMember ("panPercent", static_cast<int> (event.panPercent));
    out.intMember ("sliceNumber", static_cast<int> (event.sliceNumber));
    out.endObject();
}

juce::var writePhraseEventObject (const PhraseEvent& event)
{
    JsonTreeOutput out;
    writePhraseEvent (out, event);
    return out.result();
}

} // namespace qo::sequencer
