#pragma once

#include "domain/PadTrackId.h"
#include "domain/TrackColour.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace qo::domain
{
class Project;
}

namespace qo::desktop
{

/**
    The colours of the song timeline's groups, pads and tracks: a custom
    colour when one is set, else a group's fixed palette colour (a pad its
    group's) and a track the theme's accent. Pure functions over the
    project; message thread.
*/

/** The custom colour (opaque) when its flag is set, else the fallback. */
juce::Colour trackColourOr (const domain::TrackColour& colour, juce::Colour fallback) noexcept;

/** The group's custom colour, else the fixed colour of index groupNumber - 1 held within 0..7. */
juce::Colour timelineGroupColour (const domain::Project& project, int groupNumber);
/** The pad's custom colour, else its group's. */
juce::Colour timelinePadColour (const domain::Project& project, const domain::PadTrackId& pad);
/** The track's custom colour, else `accent`. */
juce::Colour timelineTrackColour (const domain::Project& project, std::uint64_t trackId, juce::Colour accent);

/** The colour that stands out against a text colour: black when its perceived brightness
    sqrt(0.241 r^2 + 0.691 g^2 + 0.068 b^2) is at least 0.5, else white; laid over the text
    colour at alpha 0.92. */
juce::Colour contrastingColourFor (juce::Colour text) noexcept;

} // namespace qo::desktop
