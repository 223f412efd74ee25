/*
 * Resolves each colour by falling back from the specific to the general: a pad's own, its group's,
 * then the palette; or a track's own, then the accent. Lookups search the project's lists by id,
 * and an id that matches nothing yields the fallback instead of an error.
 */
#include "desktop/timeline/painting/TimelineColours.h"

#include "domain/Project.h"
#include "ui/theme/GroupPalette.h"

#include <cmath>

namespace qo::desktop
{

juce::Colour trackColourOr (const domain::TrackColour& colour, juce::Colour fallback) noexcept
{
    return colour.custom ? juce::Colour (colour.red, colour.green, colour.blue) : fallback;
}

juce::Colour timelineGroupColour (const domain::Project& project, int groupNumber)
{
    // The palette counts from 0, so group 3 takes index 2.
    const auto fixed = ui::groupColour (groupNumber - 1);

    for (const auto& group : project.groups())
        if (group.id() == groupNumber)
            return trackColourOr (group.trackColour(), fixed);

    return fixed;
}

juce::Colour timelinePadColour (const domain::Project& project, const domain::PadTrackId& pad)
{
    const auto groupNumber = static_cast<int> (pad.group());

    for (const auto& group : project.groups())
    {
        if (group.id() != groupNumber)
            continue;

        // Settled before the pad search, since it serves both a pad without a custom colour and a
        // pad the group doesn't list.
        const auto ofGroup = trackColourOr (group.trackColour(), ui::groupColour (groupNumber - 1));

        for (const auto& padTrack : group.padTracks())
            if (padTrack.id() == pad)
                return trackColourOr (padTrack.trackColour(), ofGroup);

        return ofGroup;
    }

    return ui::groupColour (groupNumber - 1);
}

juce::Colour timelineTrackColour (const domain::Project& project, std::uint64_t trackId, juce::Colour accent)
{
    for (const auto& track : project.audioTracks())
        if (track.id() == trackId)
            return trackColourOr (track.trackColour(), accent);

    return accent;
}

juce::Colour contrastingColourFor (juce::Colour text) noexcept
{
    const auto r = text.getFloatRed();
    const auto g = text.getFloatGreen();
    const auto b = text.getFloatBlue();
    // Pure green gives sqrt(0.691), about 0.83, and so black; pure blue gives about 0.26 and so
    // white.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    const auto contrast = brightness >= 0.5f ? juce::Colours::black : juce::Colours::white;
    return text.overlaidWith (contrast.withAlpha (0.92f));
}

} // namespace qo::desktop
