#pragma once

#include "project/JsonWriting.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/*
    Re-lays a JSON text onto one line in the project document's layout
    without building JUCE's tree of it: the embedded sequencer state is
    written this way on every save, and parsing it only to write it again
    took a third of a save's time.

    The result is exactly `toJsonText (juce::JSON::parse (text), true)`. Only
    texts in the plain form the program writes are taken (ASCII, double
    quotes, the escapes JUCE writes, no duplicate keys, no trailing commas,
    nesting within the reading limit); for anything else the answer is
    nothing, and the caller takes the parsing way, which gives the result
    for every text. Pure function: any thread.
*/
namespace qo::project
{

/** The one-line text of the object or array `text` holds, or nothing when unsure (see above). */
std::optional<std::string> compactJsonText (const std::string& text);

/**
    `compactJsonText` handed to the sink in pieces of about a megabyte as it is laid out, so
    the one-line text is never held whole: a save streams the sequencer state into the
    document this way. A text found not to be plain half-way has already given the sink its
    start (`JsonTextWrite::notPlain`): the caller writes its whole output again the parsing way.
*/
JsonTextWrite writeCompactJsonText (const std::string& text, const JsonTextSink& sink);

/** The same in the indented layout: exactly `toJsonText (juce::JSON::parse (text), false)`. */
std::optional<std::string> indentedJsonText (const std::string& text);

/** Where a value lies in a text: from `begin` up to, not including, `end`. */
struct JsonTextRange
{
    std::size_t begin = 0;
    std::size_t end = 0;
};

/** Where `findJsonProperty` found a value. */
struct JsonPropertySearch
{
    enum Result
    {
        found,
        absent,
        /** The object is not in a form the search can step over (see `findJsonProperty`). */
        unsure,
    };

    Result result = absent;
    JsonTextRange range;
};

/**
    The value the object starting at `objectBegin` holds under `name`, found by stepping over the
    other values without reading them. Unsure when the name is repeated, a name holds an escape,
    or a byte lies outside the plain form: the parsing way decides then.
*/
JsonPropertySearch findJsonProperty (const std::string& text, std::size_t objectBegin, std::string_view name);

/** True when the object or array at the range is in the plain form (`compactJsonText` would
    re-lay it): JUCE's reader then reads it as the re-layer does. Holds no copy of it. */
bool isPlainJsonTextAt (const std::string& text, JsonTextRange range);

/** `isPlainJsonTextAt`, telling in `found` where the value under `path` lies (names of nested
    objects, from the one at the range), in the same pass; nothing there when there is none. */
bool isPlainJsonTextAt (const std::string& text, JsonTextRange range, const std::vector<std::string_view>& path,
                        std::optional<JsonTextRange>& found);

/**
    The indented text of the object or array the top-level object `document` holds under
    `name`, exactly `toJsonText (juce::JSON::parse (document)[name], false)`, without reading
    the rest of the document into a tree: the verify-load of every save lays the sequencer
    state out again this way. Nothing when unsure: the name is missing or repeated, a
    top-level name holds an escape, or a byte lies outside the plain form.
*/
std::optional<std::string> indentedJsonPropertyText (const std::string& document, std::string_view name);

} // namespace qo::project
