#pragma once

#include <cstdint>
#include <string_view>

/*
    The nesting limit of every JSON text the program reads from outside
    (project documents and their embedded sections, tool-server requests).
    JUCE's JSON parser recurses once per array or object level, so a text of
    nothing but brackets would run the reading thread out of stack; callers
    scan the text with this first and refuse it, instead of parsing it.

    Pure function on the text: any thread.
*/
namespace qo::domain
{

/** How deeply arrays and objects may nest; real documents and requests stay below 20 levels. */
inline constexpr int maxJsonNesting = 256;

/**
    False when arrays and objects nest deeper than `maxDepth` in `text`.
    Counts nesting as JUCE's parser sees it: strings open with either quote
    (it takes single-quoted strings too) and close with the same one, and
    brackets inside strings do not count.
*/
bool jsonNestsWithinLimit (std::string_view text, int maxDepth = maxJsonNesting) noexcept;

/** What one scan, with strings read as JUCE's parser reads them, counts in a JSON text. */
struct JsonTextCounts
{
    std::uint64_t containers = 0; // '{' and '['
    std::uint64_t commas = 0;
    std::uint64_t strings = 0;
    std::uint64_t stringBytes = 0; // inside the quotes and the closing quote
};

JsonTextCounts countJsonText (std::string_view text) noexcept;

} // namespace qo::domain
