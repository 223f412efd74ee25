#pragma once

#include "domain/TrackColour.h"

#include <juce_core/juce_core.h>

/*
    A pad's, group's or audio track's optional colour as the AI tools show it.
    Message thread in practice; pure functions of their argument.
*/
namespace qo::desktop
{

/** "#" and red, green, blue as two upper-case hexadecimal digits each ("#00FF7F"). */
juce::String trackColourHex (const domain::TrackColour& colour);

/** {"custom", "hex" (trackColourHex when custom, else ""), "red", "green", "blue"}; the
    components are reported also when the colour is not custom. */
juce::var trackColourToJson (const domain::TrackColour& colour);

} // namespace qo::desktop
