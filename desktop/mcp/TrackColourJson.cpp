/*
 * Formats a track colour for the AI tools, as hex text or as a JSON object whose "hex" uses that
 * same text for custom colours.
 */
#include "desktop/mcp/TrackColourJson.h"

#include "project/ProjectValueJson.h"

namespace qo::desktop
{
namespace
{
    juce::String twoHexDigits (std::uint8_t value)
    {
        // Padding keeps small components two characters wide: 10 becomes "a", then "0a", then
        // "0A".
        return juce::String::toHexString (static_cast<int> (value)).paddedLeft ('0', 2).toUpperCase();
    }
} // namespace

juce::String trackColourHex (const domain::TrackColour& colour)
{
    return "#" + twoHexDigits (colour.red) + twoHexDigits (colour.green) + twoHexDigits (colour.blue);
}

juce::var trackColourToJson (const domain::TrackColour& colour)
{
    return project::JsonObjectWriter()
        .setBoolean ("custom", colour.custom)
        .set ("hex", colour.custom ? trackColourHex (colour) : juce::String())
        .setInteger ("red", colour.red)
        .setInteger ("green", colour.green)
        .setInteger ("blue", colour.blue)
        .toVar();
}

} // namespace qo::desktop
