/*
 * Flattens the project into the list of rows the timeline shows, and words the names of rows and
 * tracks. The build walks the groups first and the song tracks second, so pad rows stand above
 * track rows, and a row's place in the list is its place on screen. Rows carry ids and copied text
 * rather than pointers into the project. Heights come from the scaling functions here unless the
 * caller supplies its own for tracks.
 */
#include "desktop/timeline/rows/TimelineRowBuilder.h"

#include "domain/Project.h"
#include "project/Utf8Text.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{
namespace
{
    using project::toJuceString;

    juce::String padRowTitle (const domain::PadTrack& pad)
    {
        // Two digits keep the names aligned: index 7 named Kick reads "07  Kick".
        return juce::String (pad.index()).paddedLeft ('0', 2) + "  " + toJuceString (pad.name());
    }

    juce::String trackRowTitle (const domain::AudioTrack& track)
    {
        // A track with an instrument plugin shows the plugin's name instead of its own, the
        // descriptive one if it isn't empty.
        if (const auto plugin = track.instrumentPlugin())
            return toJuceString (plugin->descriptiveName.empty() ? plugin->name : plugin->descriptiveName)
                .toUpperCase();

        return toJuceString (track.name()).toUpperCase();
    }
} // namespace

int scaledRowHeight (int baseHeight, float rowHeightScale) noexcept
{
    const auto scaled = static_cast<double> (baseHeight) * static_cast<double> (rowHeightScale);
    // A scale of NaN or infinity falls back to 16, and the clamp to a million keeps the rounding
    // within int. For example 44 x 1.5 gives 66, while 44 x 0.25 gives 11 and is raised to 16.
    return std::max (16, std::isfinite (scaled) ? juce::roundToInt (std::clamp (scaled, 0.0, 1.0e6)) : 16);
}

int trackRowHeight (const int* customHeight, float rowHeightScale) noexcept
{
    const auto height = customHeight != nullptr ? *customHeight : scaledRowHeight (trackRowBaseHeight, rowHeightScale);
    // The limits apply to custom heights too, and are tighter than the floor of 16: at scale 0.5 a
    // track gets 22, then 26.
    return std::clamp (height, minimumTrackRowHeight, maximumTrackRowHeight);
}

TimelineRowBuild buildTimelineRows (const domain::Project& project, const std::set<int>& shownPads,
                                    const std::set<std::uint16_t>& expandedGroups, float rowHeightScale,
                                    const std::function<int (std::uint64_t trackId)>& trackHeight,
                                    const std::function<std::uint64_t (std::uint64_t trackId)>& audioLaneOfTrack)
{
    TimelineRowBuild build;

    for (const auto& group : project.groups())
    {
        std::vector<const domain::PadTrack*> pads;

        for (const auto& pad : group.padTracks())
            if (shownPads.count (pad.id().toGlobalPadIndex()) > 0)
                pads.push_back (&pad);

        // A group with no shown pad leaves no trace in the list, not even a header.
        if (pads.empty())
            continue;

        TimelineRow header;
        header.kind = TimelineRowKind::groupHeader;
        header.groupId = group.id();
        header.padTrackId = domain::PadTrackId::fromGroupAndPad (group.id(), 1);
        header.title = toJuceString (group.name());
        header.subtitle = juce::String (static_cast<int> (pads.size())) + " PAD TRACKS";
        header.height = scaledRowHeight (groupHeaderBaseHeight, rowHeightScale);
        build.rows.push_back (std::move (header));

        // The header is already in the list, so a collapsed group keeps it, and its subtitle still
        // counts the pads hidden here.
        if (expandedGroups.count (group.id()) == 0)
            continue;

        for (const auto* pad : pads)
        {
            TimelineRow row;
            row.kind = TimelineRowKind::padTrack;
            row.groupId = group.id();
            row.padTrackId = pad->id();
            row.title = padRowTitle (*pad);
            row.height = scaledRowHeight (padRowBaseHeight, rowHeightScale);
            build.rows.push_back (std::move (row));
        }
    }

    for (const auto& track : project.audioTracks())
    {
        build.trackIds.insert (track.id());

        TimelineRow row;
        row.kind = track.isInstrument() ? TimelineRowKind::instrumentTrack : TimelineRowKind::audioTrack;
        row.trackId = track.id();
        row.title = trackRowTitle (track);
        row.subtitle = track.isInstrument()                                         ? "MIDI TRACK"
                       : track.channelMode() == domain::AudioTrackChannelMode::mono ? "MONO TRACK"
                                                                                    : "STEREO TRACK";
        // A height from the callback is used as it comes; the limits of trackRowHeight are applied
        // here just for the fallback without a callback.
        row.height = trackHeight != nullptr ? trackHeight (track.id()) : trackRowHeight (nullptr, rowHeightScale);
        // Instrument tracks keep lane 0 without the callback being asked.
        row.audioLaneId = ! track.isInstrument() && audioLaneOfTrack != nullptr ? audioLaneOfTrack (track.id()) : 0;
        build.rows.push_back (std::move (row));
    }

    return build;
}

// Works from the row's title, so an instrument track is named after its plugin here, whereas
// getTrackDisplayName uses the track's own name.
juce::String getRowLabel (const TimelineRow& row)
{
    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        return "GROUP " + row.title.toUpperCase();
    case TimelineRowKind::padTrack:
        return "PAD " + row.title.toUpperCase();
    case TimelineRowKind::audioTrack:
        return "AUDIO TRACK " + row.title.toUpperCase();
    case TimelineRowKind::instrumentTrack:
        return "MIDI TRACK " + row.title.toUpperCase();
    // Reached just by a value outside the enumerators, since the kind is an int underneath.
    default:
        return "TIMELINE ROW";
    }
}

juce::String getTrackDisplayName (const domain::Project& project, std::uint64_t trackId)
{
    for (const auto& track : project.audioTracks())
        if (track.id() == trackId)
            return (track.isInstrument() ? "MIDI TRACK " : "AUDIO TRACK ") + toJuceString (track.name()).toUpperCase();

    return "AUDIO TRACK " + juce::String (static_cast<juce::uint64> (trackId));
}

} // namespace qo::desktop
