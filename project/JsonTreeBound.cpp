#include "project/JsonTreeBound.h"

namespace qo::project
{
namespace
{
    // What JUCE spends, rounded up: an object or array with its heap block and the slot
    // holding it; a value in its parent's slot (with the parent array's spare room); a
    // string's heap copy beyond its bytes.
    constexpr std::uint64_t containerBytes = 64;
    constexpr std::uint64_t valueBytes = 32;
    constexpr std::uint64_t stringOverheadBytes = 32;
} // namespace

std::uint64_t estimatedJsonTreeBytes (std::string_view text) noexcept
{
    std::uint64_t containers = 0;
    std::uint64_t separators = 0;
    std::uint64_t strings = 0;
    std::uint64_t stringBytes = 0;
    char openQuote = 0;
    bool escaped = false;

    for (const char c : text)
    {
        if (openQuote != 0)
        {
            ++stringBytes;

            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == openQuote)
                openQuote = 0;

            continue;
        }

        // JUCE's reader takes single-quoted strings too.
        if (c == '"' || c == '\'')
        {
            openQuote = c;
            ++strings;
        }
        else if (c == '{' || c == '[')
            ++containers;
        else if (c == ',')
            ++separators;
    }

    // Every value but the first in a container follows a comma: values are at most the commas
    // plus the containers (each container's first value). Keys count as strings.
    const auto values = separators + containers + 1;
    return containers * containerBytes + values * valueBytes + strings * stringOverheadBytes + stringBytes;
}

bool jsonTreeIsBounded (std::string_view text, std::uint64_t floorBytes) noexcept
{
    const auto estimate = estimatedJsonTreeBytes (text);
    return estimate <= floorBytes || estimate <= maxJsonTreeBytesPerDocumentByte * text.size();
}

} // namespace qo::project
