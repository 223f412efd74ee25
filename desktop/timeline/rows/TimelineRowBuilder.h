#pragma once

#include "desktop/timeline/rows/TimelineRow.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace qo::domain
{
class Project;
}

namespace qo::desktop
{

/**
    The rows of the song timeline from the project: per pad group with a shown
    pad (a pad with clips, or one a drag hovers) a header, then, when the
    group is expanded, its shown pads in the group's order; then every song
    track in project order. Pure functions; message thread (it reads the
    project).
*/

inline constexpr int groupHeaderBaseHeight = 32;
inline constexpr int padRowBaseHeight = 26;
inline constexpr int trackRowBaseHeight = 44;
inline constexpr int minimumTrackRowHeight = 26;
inline constexpr int maximumTrackRowHeight = 250;

/** max(16, round(base x scale)), halves to even. */
int scaledRowHeight (int baseHeight, float rowHeightScale) noexcept;
/** The custom height when there is one, else max(16, round(44 x scale)); then within 26..250. */
int trackRowHeight (const int* customHeight, float rowHeightScale) noexcept;

struct TimelineRowBuild
{
    std::vector<TimelineRow> rows;
    /** Every song track met, so that state kept per track (heights, arming) can drop the rest. */
    std::set<std::uint64_t> trackIds;
};

/** `shownPads` holds global pad indices (0..127); `trackHeight` gives a track row's height and
    `audioLaneOfTrack` an audio track's lane (0 for none). */
TimelineRowBuild buildTimelineRows (const domain::Project& project, const std::set<int>& shownPads,
                                    const std::set<std::uint16_t>& expandedGroups, float rowHeightScale,
                                    const std::function<int (std::uint64_t trackId)>& trackHeight,
                                    const std::function<std::uint64_t (std::uint64_t trackId)>& audioLaneOfTrack);

/** "GROUP ", "PAD ", "AUDIO TRACK " or "MIDI TRACK " and the row's title in upper case, as
    undo steps and messages name a row. */
juce::String getRowLabel (const TimelineRow& row);

/** "MIDI TRACK " or "AUDIO TRACK " and the track's name in upper case; "AUDIO TRACK " and the
    id when the project has no such track. */
juce::String getTrackDisplayName (const domain::Project& project, std::uint64_t trackId);

} // namespace qo::desktop
