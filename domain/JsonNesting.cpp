#include "domain/JsonNesting.h"

namespace qo::domain
{
namespace
{
    /** Calls `outside` with every character outside strings, `inside` with every character of a
        string after its opening quote; strings open with either quote, as JUCE's parser takes. */
    template <typename Outside, typename Inside>
    bool scanJsonText (std::string_view text, Outside&& outside, Inside&& inside) noexcept
    {
        char openQuote = 0;
        bool escaped = false;

        for (const char c : text)
        {
            if (openQuote != 0)
            {
                inside();

                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == openQuote)
                    openQuote = 0;

                continue;
            }

            if (c == '"' || c == '\'')
                openQuote = c;

            if (! outside (c))
                return false;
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
        [] {});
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
        [&] { ++counts.stringBytes; });

    return counts;
}

} // namespace qo::domain
