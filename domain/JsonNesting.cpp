#include "domain/JsonNesting.h"

#include <algorithm>

namespace qo::domain
{
namespace
{
    /**
        Calls `outside` with every character outside strings (the opening quote too) and
        `string` once per string with its length after the opening quote, the closing quote
        counted; strings open with either quote, as JUCE's parser takes. A string is skipped
        in one tight loop: documents of a quarter of a million records are scanned on every
        load and save.
    */
    template <typename Outside, typename String>
    bool scanJsonText (std::string_view text, Outside&& outside, String&& string) noexcept
    {
        std::size_t index = 0;

        while (index < text.size())
        {
            const char c = text[index++];

            if (! outside (c))
                return false;

            if (c != '"' && c != '\'')
                continue;

            const auto start = index;

            while (index < text.size() && text[index] != c)
                index += text[index] == '\\' ? 2 : 1;

            // An escape as the last byte steps past the end.
            index = std::min (index, text.size());
            const bool closed = index < text.size();
            string (static_cast<std::uint64_t> (index - start) + (closed ? 1 : 0));
            index += closed ? 1 : 0;
        }

        return true;
    }
} // namespace

bool jsonNestsWithinLimit (std::string_view text, int maxDepth) noexcept
{
    int depth = 0;

    return scanJsonText (
        text,
        [&] (char c)
        {
            if (c == '{' || c == '[')
                return ++depth <= maxDepth;

            if (c == '}' || c == ']')
                --depth;

            return true;
        },
        [] (std::uint64_t) {});
}

JsonTextCounts countJsonText (std::string_view text) noexcept
{
    JsonTextCounts counts;

    scanJsonText (
        text,
        [&] (char c)
        {
            if (c == '"' || c == '\'')
                ++counts.strings;
            else if (c == '{' || c == '[')
                ++counts.containers;
            else if (c == ',')
                ++counts.commas;

            return true;
        },
        [&] (std::uint64_t length) { counts.stringBytes += length; });

    return counts;
}

} // namespace qo::domain
