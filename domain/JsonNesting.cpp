#include "domain/JsonNesting.h"

#include <algorithm>
#include <array>

namespace qo::domain
{
namespace
{
    /** The bytes the scans act on outside strings: brackets, commas and quotes. */
    constexpr std::array<bool, 256> structuralBytes = []
    {
        std::array<bool, 256> table{};

        for (const unsigned char c : std::string_view ("{}[],\"'"))
            table[c] = true;

        return table;
    }();

    /**
        Calls `outside` with every bracket, comma and quote outside strings (the opening quote
        too; other bytes there matter to no scan) and `string` once per string with its length
        after the opening quote, the closing quote counted; strings open with either quote, as
        JUCE's parser takes. Runs of other bytes are stepped over in tight loops: documents of
        a quarter of a million records are scanned on every load and save.
    */
    template <typename Outside, typename String>
    bool scanJsonText (std::string_view text, Outside&& outside, String&& string) noexcept
    {
        const auto size = text.size();
        std::size_t index = 0;

        for (;;)
        {
            while (index < size && ! structuralBytes[static_cast<unsigned char> (text[index])])
                ++index;

            if (index == size)
                return true;

            const char c = text[index++];

            if (! outside (c))
                return false;

            if (c != '"' && c != '\'')
                continue;

            const auto start = index;

            for (;;)
            {
                while (index < size && text[index] != c && text[index] != '\\')
                    ++index;

                if (index >= size || text[index] == c)
                    break;

                index += 2; // an escape and the byte it escapes
            }

            // An escape as the last byte steps past the end.
            index = std::min (index, size);
            const bool closed = index < size;
            string (static_cast<std::uint64_t> (index - start) + (closed ? 1 : 0));
            index += closed ? 1 : 0;
        }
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
