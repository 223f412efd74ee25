#pragma once

#include "domain/TrackColour.h"

#include <juce_core/juce_core.h>

/*
    A custom track colour read from the text an AI tool is given. Pure;
    message thread in practice.
*/
namespace qo::desktop
{

/** "#RRGGBB" or "RRGGBB" (trimmed, digits in either case) as a custom colour; refuses
    "colorHex must be #RRGGBB or RRGGBB" for any other length and "colorHex must contain only
    hexadecimal digits" for another character. */
domain::TrackColour parseTrackColourText (const juce::String& text);

} // namespace qo::desktop
