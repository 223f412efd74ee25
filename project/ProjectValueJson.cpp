/*
 * Reads typed values out of parsed JSON, builds JSON objects and writes them back as text. The
 * readers share `jsonProperty` and turn a value of the wrong type into nothing or a fallback,
 * without throwing. `JsonObjectWriter` collects properties, which `toJsonText` returns as one
 * string and `streamJsonText` hands to a sink in pieces. Long sections can travel inside the tree
 * as opaque text objects, which `JsonTextWriter` recognises and writes without reading them into a
 * tree. The first failure of a streamed write is kept and ends the output.
 */
#include "project/ProjectValueJson.h"

#include "project/CompactJsonText.h"
#include "project/Utf8Text.h"
#include "sequencer/JsonDocumentText.h"
#include "sequencer/SequencerJsonValues.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qo::project
{
namespace
{
    constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

    /** The value as a 32-bit integer when it is a JSON integer that fits. */
    std::optional<std::int32_t> asInteger (const juce::var& value)
    {
        // JUCE keeps small and wide integers as different types, so both are tried. Booleans,
        // strings and doubles give nothing, not even 4.0.
        if (value.isInt())
            return static_cast<std::int32_t> (static_cast<int> (value));

        if (value.isInt64())
        {
            const auto wide = static_cast<std::int64_t> (static_cast<juce::int64> (value));
            if (wide >= int32Min && wide <= int32Max)
                return static_cast<std::int32_t> (wide);
        }

        return std::nullopt;
    }

    /** Text already in the layout; the writer copies it. */
    class WrittenJsonText final : public juce::ReferenceCountedObject
    {
    public:
        explicit WrittenJsonText (std::string oneLineText)
            : text (std::move (oneLineText))
        {
        }

        const std::string text;
    };

    /** A JSON text laid out on one line while it is written. */
    class RelaidJsonText final : public juce::ReferenceCountedObject
    {
    public:
        explicit RelaidJsonText (std::shared_ptr<const std::string> sourceText)
            : text (std::move (sourceText))
        {
        }

        // Shared with the caller, so a large state text is not copied to enter the tree.
        const std::shared_ptr<const std::string> text;
    };

    /** The document's values in JUCE's layout, handed to the sink (when there is one) in pieces. */
    class JsonTextWriter final : public sequencer::JsonLayoutWriter
    {
    public:
        explicit JsonTextWriter (bool oneLine, const JsonTextSink* textSink = nullptr)
            : JsonLayoutWriter (oneLine)
            , sink (textSink)
        {
        }

        /** Hands the text written so far to the sink; false once the sink refused a piece. */
        bool drain()
        {
            // Needs a sink whenever there is text, so the callers test for one first. After a
            // refusal the sink is not called again.
            if (! failed && ! text.empty())
                failed = ! (*sink) (text);

            // Cleared after a failure too, so refused text does not pile up in memory.
            text.clear();
            return ! failed;
        }

    private:
        // The two text objects are told apart by `dynamic_cast`. A void value or an object of
        // another type matches no branch and becomes null.
        void writeScalar (const juce::var& value) override
        {
            if (value.isString())
                writeQuoted (value.toString());
            else if (writeBooleanOrInteger (value))
                return;
            else if (value.isDouble())
                text += jsonNumberText (static_cast<double> (value));
            else if (const auto* written = dynamic_cast<const WrittenJsonText*> (value.getObject()))
                writeWritten (written->text);
            else if (const auto* relaid = dynamic_cast<const RelaidJsonText*> (value.getObject()))
                writeRelaid (*relaid->text);
            else
                text += "null";
        }

        /** Laid out straight into the sink, after what was written before it. */
        void writeRelaid (const std::string& source)
        {
            // With no sink the section is laid out in memory, and a source that cannot be laid out
            // becomes null.
            if (sink == nullptr)
            {
                const auto compact = compactJsonText (source);
                text += compact.has_value() ? *compact : std::string ("null");
                return;
            }

            // The section goes to the sink directly, so the text buffered before it has to leave
            // first or the document would come out in the wrong order.
            if (! drain())
                return;

            switch (writeCompactJsonText (source, *sink))
            {
            case JsonTextWrite::written:
                break;
            case JsonTextWrite::notPlain:
                // Both flags are needed: `failed` stops the output, `notPlain` lets
                // `streamJsonText` name the cause. Text before this section has already reached
                // the sink, so what it holds is incomplete.
                notPlain = failed = true;
                break;
            case JsonTextWrite::refusedBySink:
                failed = true;
                break;
            }
        }

        /** Copied in pieces, so a long section is never held twice. The text is ASCII (see
            `compactJsonText`), so any cut lies between two characters. */
        void writeWritten (const std::string& written)
        {
            if (sink == nullptr)
            {
                text += written;
                return;
            }

            // `append` stops at the end of the source, so the last piece may be shorter. With an
            // empty buffer, 2,500,000 bytes leave as two pieces of 1,048,576, and 402,848 stay
            // buffered for a later drain.
            for (std::size_t start = 0; start < written.size() && ! failed; start += drainBytes)
            {
                text.append (written, start, drainBytes);

                if (text.size() >= drainBytes)
                    drain();
            }
        }

        // After a separator the text ends between two tokens, never inside a character.
        void separatorWritten() override
        {
            if (sink != nullptr && text.size() >= drainBytes)
                drain();
        }

        bool stopped() const override { return failed; }

    public:
        bool notPlain = false;

    private:
        // 1,048,576 bytes. It is a threshold, not a maximum: one long string can make a piece
        // larger.
        static constexpr std::size_t drainBytes = 1 << 20;
        const JsonTextSink* sink = nullptr;
        bool failed = false;
    };
} // namespace

// False for arrays, and also for the text objects above, which are no `DynamicObject`.
bool isJsonObject (const juce::var& value) noexcept
{
    return value.getDynamicObject() != nullptr;
}

const juce::var& jsonProperty (const juce::var& object, const char* key)
{
    return sequencer::propertyOf (object, key);
}

bool isMissingOrNull (const juce::var& object, const char* key)
{
    const auto& value = jsonProperty (object, key);
    // JUCE reads a JSON null as a void value, so the first test catches it.
    return value.isVoid() || value.isUndefined();
}

std::optional<std::int32_t> readIntegerKey (const juce::var& object, const char* key)
{
    return asInteger (jsonProperty (object, key));
}

std::optional<double> readNumberKey (const juce::var& object, const char* key)
{
    return readNumberValue (jsonProperty (object, key));
}

// Integers pass through `asInteger`: 5 gives 5.0, while an integer outside the 32-bit range gives
// nothing.
std::optional<double> readNumberValue (const juce::var& value)
{
    if (value.isDouble())
        return static_cast<double> (value);
    if (const auto integer = asInteger (value))
        return static_cast<double> (*integer);
    return std::nullopt;
}

std::optional<std::string> readTextKey (const juce::var& object, const char* key)
{
    const auto& value = jsonProperty (object, key);
    if (value.isString())
        return toStdString (value.toString());
    return std::nullopt;
}

// The fallback stands in for a value of the wrong type or range as well as for an absent one.
std::int32_t readIntegerKey (const juce::var& object, const char* key, std::int32_t fallback)
{
    return readIntegerKey (object, key).value_or (fallback);
}

double readNumberKey (const juce::var& object, const char* key, double fallback)
{
    return readNumberKey (object, key).value_or (fallback);
}

std::string readTextKey (const juce::var& object, const char* key, std::string_view fallback)
{
    if (auto text = readTextKey (object, key))
        return std::move (*text);
    return std::string (fallback);
}

bool readBooleanKey (const juce::var& object, const char* key)
{
    // JUCE's loose conversion: a number other than zero or the text "true" counts as true, a void
    // value as false. `readStrictBooleanKey` accepts real booleans only.
    return static_cast<bool> (jsonProperty (object, key));
}

bool readStrictBooleanKey (const juce::var& object, const char* key, bool fallback)
{
    const auto& value = jsonProperty (object, key);
    return value.isBool() ? static_cast<bool> (value) : fallback;
}

std::int64_t readInt64NumberKey (const juce::var& object, const char* key, std::int64_t fallback)
{
    const auto number = readNumberKey (object, key);
    if (! number.has_value() || std::isnan (*number))
        return fallback;

    // 2^63 is exact as a double; anything at or beyond it would overflow the cast.
    constexpr double limit = 9223372036854775808.0;
    if (*number >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // -2^63 itself fits the result type, hence `<` here but `>=` at the upper end. Between the
    // limits the cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (*number < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t> (*number);
}

// Zero stands for "no id" and is the answer to text, negative numbers and anything below 1.
// Doubles are accepted because `setIdentifier` stores ids as doubles.
std::uint64_t readIdentifierKey (const juce::var& object, const char* key)
{
    const auto& value = jsonProperty (object, key);
    double number = 0.0;

    if (value.isDouble())
        number = static_cast<double> (value);
    else if (value.isInt() || value.isInt64())
    {
        const auto integer = static_cast<juce::int64> (value);
        return integer > 0 ? static_cast<std::uint64_t> (integer) : 0;
    }
    else
        return 0;

    // Written so that NaN gives no id; 2^64 is exact as a double and would overflow the cast.
    if (! (number >= 1.0) || number >= 18446744073709551616.0)
        return 0;
    // Drops a fraction, so 7.9 gives the id 7.
    return static_cast<std::uint64_t> (number);
}

std::string trimmedLowerCase (const std::string& text)
{
    return toStdString (toJuceString (text).trim().toLowerCase());
}

//==============================================================================
JsonObjectWriter::JsonObjectWriter()
    : object (new juce::DynamicObject())
{
}

JsonObjectWriter& JsonObjectWriter::set (const juce::Identifier& key, juce::var value)
{
    object->setProperty (key, std::move (value));
    return *this;
}

JsonObjectWriter& JsonObjectWriter::setText (const juce::Identifier& key, std::string_view text)
{
    return set (key, textValue (text));
}

JsonObjectWriter& JsonObjectWriter::setInteger (const juce::Identifier& key, std::int64_t value)
{
    // 3,000,000,000 is above 2,147,483,647 and is kept as a 64-bit value; both kinds are written
    // as integers.
    if (value >= int32Min && value <= int32Max)
        return set (key, juce::var (static_cast<int> (value)));
    return set (key, juce::var (static_cast<juce::int64> (value)));
}

JsonObjectWriter& JsonObjectWriter::setNumber (const juce::Identifier& key, double value)
{
    return set (key, numberValue (value));
}

JsonObjectWriter& JsonObjectWriter::setBoolean (const juce::Identifier& key, bool value)
{
    return set (key, juce::var (value));
}

JsonObjectWriter& JsonObjectWriter::setIdentifier (const juce::Identifier& key, std::uint64_t id)
{
    // A double holds each whole number up to 2^53 exactly; larger ids may be rounded to a
    // neighbour.
    return set (key, numberValue (static_cast<double> (id)));
}

juce::var JsonObjectWriter::toVar() const
{
    // The result shares the object with this writer, so a later `set` shows in it too.
    return juce::var (object.get());
}

juce::var textValue (std::string_view text)
{
    return juce::var (toJuceString (text));
}

juce::var numberValue (double value)
{
    return juce::var (value);
}

// The text is written as it stands, without a check, so it must already be valid JSON on one line
// and ASCII only, since streaming may cut it at any byte.
juce::var writtenJsonValue (std::string oneLineText)
{
    return juce::var (new WrittenJsonText (std::move (oneLineText)));
}

std::string toJsonText (const juce::var& value, bool allOnOneLine)
{
    JsonTextWriter writer (allOnOneLine);
    writer.write (value, 0);
    return std::move (writer.text);
}

bool writeJsonText (const juce::var& value, bool allOnOneLine, const JsonTextSink& sink)
{
    // Folds both kinds of failure into false; callers that need the cause use `streamJsonText`.
    return streamJsonText (value, allOnOneLine, sink) == JsonTextWrite::written;
}

// The pointer must not be null, as the writer dereferences it. The text is checked only when it is
// written.
juce::var relaidJsonValue (std::shared_ptr<const std::string> text)
{
    return juce::var (new RelaidJsonText (std::move (text)));
}

JsonTextWrite streamJsonText (const juce::var& value, bool allOnOneLine, const JsonTextSink& sink)
{
    JsonTextWriter writer (allOnOneLine, &sink);
    writer.write (value, 0);

    // Delivers the rest that stayed below the drain threshold, and also returns false when an
    // earlier piece had failed.
    if (writer.drain())
        return JsonTextWrite::written;

    return writer.notPlain ? JsonTextWrite::notPlain : JsonTextWrite::refusedBySink;
}

} // namespace qo::project
