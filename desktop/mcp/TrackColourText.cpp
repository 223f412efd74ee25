/*
 * Parses a colour typed as hex text into a custom colour, checking length before characters so
 * each mistake gets its own error.
 */
#include "desktop/mcp/TrackColourText.h"

#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

domain::TrackColour parseTrackColourText (const juce::String& text)
{
    auto digits = text.trim();

    if (digits.startsWithChar ('#'))
        digits = digits.substring (1);

    if (digits.length() != 6)
        throw mcp::ToolError ("colorHex must be #RRGGBB or RRGGBB");

    if (! digits.containsOnly ("0123456789abcdefABCDEF"))
        throw mcp::ToolError ("colorHex must contain only hexadecimal digits");

    // Start 2 of "00FF7F" cuts out "FF", giving 255; the checks above guarantee three full pairs.
    const auto byte = [&digits] (int start)
    { return static_cast<std::uint8_t> (digits.substring (start, start + 2).getHexValue32()); };

    return {true, byte (0), byte (2), byte (4)};
}

} // namespace qo::desktop
