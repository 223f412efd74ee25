#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/*
    What an ".ostra" file's XML text may be before JUCE's XML parser sees it,
    and what the parser is spared.

    The parser recurses once per element level and builds a tree node for
    every element and attribute, so a text of deeply nested or tiny elements
    would run the reading thread out of stack or make a small file cost
    gigabytes; a document type declaration could make it read other files.
    One scan without allocation per byte judges all three first.

    The same scan sets the embedded samples aside: the values of
    "embeddedSampleData" (nearly the whole file, base-64 text without
    entities) are replaced in the text handed to the parser by "@" and their
    number, and kept as views into the file's bytes. The parser then builds a
    small tree, and the samples are held once, in the bytes read, instead of
    a second and a third time in a text and an attribute. A value with an
    entity reference is left to the parser.

    Pure; any thread.
*/
namespace qo::project
{

enum class OstraXmlCheck
{
    acceptable,
    /** A document type declaration, a deeper nesting than any project has, or an element
        with more attributes than any project writes. */
    refused,
    /** The tree would cost more than the limit allows. */
    tooLarge,
};

inline constexpr int maxOstraXmlDepth = 64;
inline constexpr std::int64_t maxOstraXmlAttributesPerElement = 4096;

struct OstraXmlScan
{
    OstraXmlCheck check = OstraXmlCheck::acceptable;
    /** The text for the parser, embedded samples replaced by "@" + their index. */
    std::string reducedText;
    /** The embedded samples set aside, as views into the scanned text. */
    std::vector<std::string_view> embeddedValues;
};

/** Scans the UTF-8 text; the parser's tree of the reduced text may cost as much as the
    reduced text or `treeBytesAlwaysAllowed`, whichever is more, beyond the text itself. */
OstraXmlScan scanOstraXmlText (std::string_view text, std::int64_t treeBytesAlwaysAllowed = 64LL * 1024 * 1024);

} // namespace qo::project
