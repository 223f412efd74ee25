#include "project/foreign/OstraXmlText.h"

#include <cstring>
#include <string_view>

namespace qo::project
{
namespace
{
    /** Rough, high-side costs of JUCE's nodes with their allocations. */
    constexpr std::int64_t bytesPerNode = 192;
    constexpr std::int64_t bytesPerAttribute = 96;

    bool startsWith (std::string_view text, std::size_t at, std::string_view prefix)
    {
        return text.compare (at, prefix.size(), prefix) == 0;
    }

    bool startsWithIgnoringCase (std::string_view text, std::size_t at, std::string_view prefix)
    {
        if (text.size() - at < prefix.size())
            return false;

        for (std::size_t i = 0; i < prefix.size(); ++i)
        {
            auto c = text[at + i];
            c = c >= 'a' && c <= 'z' ? static_cast<char> (c - 'a' + 'A') : c;

            if (c != prefix[i])
                return false;
        }

        return true;
    }

    /** Position just after `terminator` from `at`, or the end. */
    std::size_t skipPast (std::string_view text, std::size_t at, std::string_view terminator)
    {
        const auto found = text.find (terminator, at);
        return found == std::string_view::npos ? text.size() : found + terminator.size();
    }
} // namespace

OstraXmlCheck checkOstraXmlText (const char* data, std::size_t size, std::int64_t treeBytesAlwaysAllowed) noexcept
{
    const std::string_view text (data, size);
    std::int64_t nodes = 0;
    std::int64_t attributes = 0;
    int depth = 0;

    for (std::size_t at = text.find ('<'); at < text.size(); at = text.find ('<', at))
    {
        if (startsWith (text, at, "<!--"))
        {
            at = skipPast (text, at + 4, "-->");
            continue;
        }

        if (startsWith (text, at, "<![CDATA["))
        {
            ++nodes;
            at = skipPast (text, at + 9, "]]>");
            continue;
        }

        if (startsWith (text, at, "<?"))
        {
            at = skipPast (text, at + 2, "?>");
            continue;
        }

        // A document type declaration can name files for the parser to read: never parsed.
        if (startsWithIgnoringCase (text, at, "<!DOCTYPE") || startsWith (text, at, "<!"))
            return OstraXmlCheck::refused;

        // A closing tag, and the text node that may precede it.
        if (startsWith (text, at, "</"))
        {
            --depth;
            nodes += 1;
            at = skipPast (text, at + 2, ">");
            continue;
        }

        // An opening tag: its attributes, outside their quoted values, up to its ">".
        nodes += 2;
        std::int64_t ownAttributes = 0;
        char quote = 0;
        bool selfClosing = false;
        auto p = at + 1;

        for (; p < text.size(); ++p)
        {
            const auto c = text[p];

            if (quote != 0)
            {
                quote = c == quote ? 0 : quote;
                continue;
            }

            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '=')
                ++ownAttributes;
            else if (c == '>')
            {
                selfClosing = p > at + 1 && text[p - 1] == '/';
                break;
            }
        }

        if (ownAttributes > maxOstraXmlAttributesPerElement)
            return OstraXmlCheck::refused;

        attributes += ownAttributes;

        if (! selfClosing && ++depth > maxOstraXmlDepth)
            return OstraXmlCheck::refused;

        at = p;
    }

    const auto treeBytes = nodes * bytesPerNode + attributes * bytesPerAttribute;

    if (treeBytes > treeBytesAlwaysAllowed && treeBytes > static_cast<std::int64_t> (size))
        return OstraXmlCheck::tooLarge;

    return OstraXmlCheck::acceptable;
}

} // namespace qo::project
