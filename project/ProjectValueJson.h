#pragma once

#include "project/JsonWriting.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/*
    The value rules shared by every object of "project.json": how each kind of
    key is written and how the tolerant reader takes it.

    Reading: a key of the wrong JSON kind counts as absent. An integer key
    takes only a JSON integer within the 32-bit signed range; a number key
    takes such an integer or a floating-point number; a text key takes only a
    string (an empty string is a value); a boolean key follows the JSON
    library's truth rule, a strict flag only a JSON boolean. JSON null and a
    missing key are the same.

    Writing: objects keep their keys in the order they were set, which is the
    order the document's format fixes.

    Free functions without state; any thread.
*/
namespace qo::project
{

/** True when the value is a JSON object (not an array, not null). */
bool isJsonObject (const juce::var& value) noexcept;

/** The value of the key, or a void value when the object lacks it or is no object. The
    reference lives as long as the object does. */
const juce::var& jsonProperty (const juce::var& object, const char* key);

/** The key is missing or holds null. */
bool isMissingOrNull (const juce::var& object, const char* key);

/** A value (an array element, say) read by the number-key rule. */
std::optional<double> readNumberValue (const juce::var& value);

std::optional<std::int32_t> readIntegerKey (const juce::var& object, const char* key);
std::optional<double> readNumberKey (const juce::var& object, const char* key);
std::optional<std::string> readTextKey (const juce::var& object, const char* key);

std::int32_t readIntegerKey (const juce::var& object, const char* key, std::int32_t fallback);
double readNumberKey (const juce::var& object, const char* key, double fallback);
std::string readTextKey (const juce::var& object, const char* key, std::string_view fallback);

/** The library's truth rule (true and non-zero numbers are true); a missing key is false. */
bool readBooleanKey (const juce::var& object, const char* key);
/** Only a JSON boolean counts; anything else gives `fallback`. */
bool readStrictBooleanKey (const juce::var& object, const char* key, bool fallback);

/** A number key truncated to a signed 64-bit integer (saturating at the range ends). */
std::int64_t readInt64NumberKey (const juce::var& object, const char* key, std::int64_t fallback);

/**
    A 64-bit identifier stored as a JSON number: truncated towards zero to an
    unsigned integer. 0 (no id) when absent, not above 0, or beyond the range.
    Integers beyond 32 bits are accepted here, since ids are numbers of their own.
*/
std::uint64_t readIdentifierKey (const juce::var& object, const char* key);

/** The text trimmed of white space and lower-cased, for keys compared loosely. */
std::string trimmedLowerCase (const std::string& text);

//==============================================================================
/** An object under construction; keys are written in the order they are set. A key made from
    its text looks itself up in JUCE's shared string pool (under its lock): writers of many objects
    keep their keys as `juce::Identifier`s made once. */
class JsonObjectWriter
{
public:
    JsonObjectWriter();

    JsonObjectWriter& set (const juce::Identifier& key, juce::var value);
    JsonObjectWriter& setText (const juce::Identifier& key, std::string_view text);
    JsonObjectWriter& setInteger (const juce::Identifier& key, std::int64_t value);
    JsonObjectWriter& setNumber (const juce::Identifier& key, double value);
    JsonObjectWriter& setBoolean (const juce::Identifier& key, bool value);
    /** An id written as a floating-point number, exact up to 2^53. */
    JsonObjectWriter& setIdentifier (const juce::Identifier& key, std::uint64_t id);

    juce::var toVar() const;

private:
    juce::DynamicObject::Ptr object;
};

juce::var textValue (std::string_view text);

/** A floating-point JSON number. */
juce::var numberValue (double value);

/** A value `toJsonText` and `writeJsonText` write as the given text, which must already be an
    ASCII JSON value in the one-line layout (an embedded section re-laid without parsing it). */
juce::var writtenJsonValue (std::string oneLineText);

/**
    The value as JSON text in the library's layout, on one line or on indented
    lines. Floating-point numbers are written as the shortest text that reads
    back to the same number, always with a decimal point or an exponent so that
    they read back as floating-point numbers; non-finite ones as null (which
    reads back as the key's default). Writing what was read therefore gives the
    same text again, and no position, level or id drifts between saves.
*/
std::string toJsonText (const juce::var& value, bool allOnOneLine);

/**
    `toJsonText` handed to the sink in pieces of about a megabyte, each ending between two
    tokens, so a large document never has to be held whole. False when the sink refused a piece.
*/
bool writeJsonText (const juce::var& value, bool allOnOneLine, const JsonTextSink& sink);

/**
    A value written as the one-line re-lay of a JSON text (`compactJsonText`), laid out while it
    is written: streamed, it reaches the sink in pieces and its one-line text is never held
    whole. The text is shared, not copied. Only `streamJsonText` tells a text not in the plain
    form (`toJsonText` writes null for it).
*/
juce::var relaidJsonValue (std::shared_ptr<const std::string> text);

/** `writeJsonText` telling a refusing sink and a text to re-lay not in the plain form apart. */
JsonTextWrite streamJsonText (const juce::var& value, bool allOnOneLine, const JsonTextSink& sink);

} // namespace qo::project
