#include "domain/JsonNesting.h"

namespace qo::domain
{

bool jsonNestsWithinLimit (std::string_view text, int maxDepth) noexcept
{
    int depth = 0;
    char openQuote = 0;
    bool escaped = false;

    for (const char c : text)
    {
        if (openQuote != 0)
        {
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
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == '}' || c == ']')
            --depth;
    }

    return true;
}

} // namespace qo::domain
