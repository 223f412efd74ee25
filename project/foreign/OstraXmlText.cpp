/*
 * Judges XML text in one forward pass and builds the shortened copy for the parser as it goes. The
 * outer loop jumps from "<" to "<": comments, CDATA sections and processing instructions are
 * skipped whole, closing tags lower the depth, and opening tags have their attributes walked.
 * Declarations, depth and attributes per element can refuse at once, while the node and attribute
 * totals are weighed only at the end. The scanned bytes must outlive the result, whose set-aside
 * values point into them.
 */
#include "project/foreign/OstraXmlText.h"

#include <algorithm>

namespace qo::project
{
namespace
{
    /** Rough, high-side costs of JUCE's nodes with their allocations. */
    constexpr std::int64_t bytesPerNode = 192;
    constexpr std::int64_t bytesPerAttribute = 96;
    /** Shorter values are left in the text: setting them aside saves nothing. */
    constexpr std::size_t shortestValueSetAside = 64;

    constexpr std::string_view embeddedAttribute = "embeddedSampleData";

    bool startsWith (std::string_view text, std::size_t at, std::string_view prefix)
    {
        // A text that ends inside the prefix compares unequal, so no length check is needed; `at`
        // must not lie past the end, or compare throws.
        return text.compare (at, prefix.size(), prefix) == 0;
    }

    // `prefix` must be given in capitals, since only the text's letters are raised before
    // comparing.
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

    bool isSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    /** The attribute name that ends before the "=" at `equals`. */
    std::string_view nameBefore (std::string_view text, std::size_t tagStart, std::size_t equals)
    {
        // Steps back over blanks before the "=", then on to a blank or quote: in a="1"b = "2" the
        // second "=" yields b.
        auto end = equals;

        while (end > tagStart && isSpace (text[end - 1]))
            --end;

        auto start = end;

        while (start > tagStart && ! isSpace (text[start - 1]) && text[start - 1] != '"' && text[start - 1] != '\'')
            --start;

        return text.substr (start, end - start);
    }
} // namespace

OstraXmlScan scanOstraXmlText (std::string_view text, std::int64_t treeBytesAlwaysAllowed)
{
    OstraXmlScan scan;
    std::int64_t nodes = 0;
    std::int64_t attributes = 0;
    int depth = 0;
    std::size_t copiedUpTo = 0;

    // Empties the half-built text and views so that a refusal carries only its reason. It moves
    // `scan` out, so callers must return at once.
    const auto refuse = [&scan] (OstraXmlCheck why)
    {
        scan.check = why;
        scan.reducedText.clear();
        scan.embeddedValues.clear();
        return std::move (scan);
    };

    // When no "<" is left, find gives npos, which is not below the size and ends the loop.
    for (std::size_t at = text.find ('<'); at < text.size(); at = text.find ('<', at))
    {
        if (startsWith (text, at, "<!--"))
        {
            at = skipPast (text, at + 4, "-->");
            continue;
        }

        // Comments and CDATA sections also begin with "<!", so both must be recognised before the
        // declaration check below, which refuses whatever else starts that way.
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
            return refuse (OstraXmlCheck::refused);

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
        // The two nodes counted are the element and a text node that may stand before it. With its
        // closing tag, <a></a> comes to 3 nodes, or 576 bytes.
        std::int64_t ownAttributes = 0;
        std::string_view attributeName;
        std::size_t valueStart = 0;
        char quote = 0;
        bool selfClosing = false;
        auto p = at + 1;

        for (; p < text.size(); ++p)
        {
            // Inside a value only the same quote character ends it, so ">", "=" and the other kind
            // of quote do not count as markup. A value left open runs to the end of the text.
            if (quote != 0)
            {
                // Values are most of the file: jumped over in one search, not byte by byte.
                p = std::min (text.find (quote, p), text.size());

                if (p == text.size())
                    break;

                quote = 0;
                const auto value = text.substr (valueStart, p - valueStart);

                // A view shows the raw bytes and cannot hold decoded entities, hence the "&" test.
                if (attributeName == embeddedAttribute && value.size() >= shortestValueSetAside &&
                    value.find ('&') == std::string_view::npos)
                {
                    // The copy runs up to and including the opening quote and resumes at the
                    // closing one, so the first long value leaves embeddedSampleData="@0". The
                    // number is taken before the push and therefore equals the value's index.
                    scan.reducedText.append (text.substr (copiedUpTo, valueStart - copiedUpTo));
                    scan.reducedText += '@';
                    scan.reducedText += std::to_string (scan.embeddedValues.size());
                    scan.embeddedValues.push_back (value);
                    copiedUpTo = p;
                }

                continue;
            }

            const auto c = text[p];

            if (c == '"' || c == '\'')
            {
                quote = c;
                valueStart = p + 1;
            }
            else if (c == '=')
            {
                ++ownAttributes;
                attributeName = nameBefore (text, at, p);
            }
            else if (c == '>')
            {
                // A "/" directly before ">" means no closing tag follows, so the depth must not
                // rise.
                selfClosing = p > at + 1 && text[p - 1] == '/';
                break;
            }
        }

        if (ownAttributes > maxOstraXmlAttributesPerElement)
            return refuse (OstraXmlCheck::refused);

        attributes += ownAttributes;

        // The 64th open level passes and the 65th is refused.
        if (! selfClosing && ++depth > maxOstraXmlDepth)
            return refuse (OstraXmlCheck::refused);

        at = p;
    }

    // Adds what follows the last value set aside, or the whole text when there was none.
    scan.reducedText.append (text.substr (copiedUpTo));

    const auto treeBytes = nodes * bytesPerNode + attributes * bytesPerAttribute;

    // Both limits must be exceeded. A bare <a/> counts 384 bytes, so the default 64 MiB admits
    // 174,762 of them; one more is too large, as their text is under 1 MB.
    if (treeBytes > treeBytesAlwaysAllowed && treeBytes > static_cast<std::int64_t> (scan.reducedText.size()))
        return refuse (OstraXmlCheck::tooLarge);

    return scan;
}

} // namespace qo::project
