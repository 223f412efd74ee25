#pragma once

#include <cstddef>
#include <cstdint>

/*
    What an ".ostra" file's XML text may be before JUCE's XML parser sees it.
    The parser recurses once per element level and builds a tree node for
    every element and attribute, so a text of deeply nested or tiny elements
    would run the reading thread out of stack or make a small file cost
    gigabytes; a document type declaration could make it read other files.
    One scan without allocation judges all three first. Pure; any thread.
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

/** Scans the UTF-8 text; the tree's cost beyond the text itself may reach the text's size or
    `treeBytesAlwaysAllowed`, whichever is more. */
OstraXmlCheck checkOstraXmlText (const char* text, std::size_t size,
                                 std::int64_t treeBytesAlwaysAllowed = 64LL * 1024 * 1024) noexcept;

} // namespace qo::project
