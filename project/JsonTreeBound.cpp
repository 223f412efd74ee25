#include "project/JsonTreeBound.h"

#include "domain/JsonNesting.h"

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
    const auto counts = domain::countJsonText (text);

    // Every value but the first in a container follows a comma: values are at most the commas
    // plus the containers (each container's first value). Keys count as strings.
    const auto values = counts.commas + counts.containers + 1;
    return counts.containers * containerBytes + values * valueBytes + counts.strings * stringOverheadBytes +
           counts.stringBytes;
}

bool jsonTreeIsBounded (std::string_view text, std::uint64_t floorBytes) noexcept
{
    const auto estimate = estimatedJsonTreeBytes (text);
    return estimate <= floorBytes || estimate <= maxJsonTreeBytesPerDocumentByte * text.size();
}

} // namespace qo::project
