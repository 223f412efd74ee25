/*
 * Smooths the meter levels the track list shows and looks them up per row. A new snapshot is
 * folded into the kept one, so a rise appears at once while a fall is spread over several merges.
 * The kept snapshot is the only state and belongs to the caller, so how fast a meter falls depends
 * on how often the merge runs. The signal test and the row lookup then read a snapshot without
 * changing it.
 */
#include "desktop/timeline/headers/TimelineMeterLevels.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    float readable (float level) noexcept
    {
        const auto held = std::clamp (level, 0.0f, 1.0f);
        return held < timelineMeterFloor ? 0.0f : held;
    }

    float merged (float kept, float latest) noexcept
    {
        // Both sides are cleaned first. Kept 0.5 and new 0.1 give 0.41 + 0.018 = 0.428. The eased
        // result passes the floor again so that a decay ends: kept 0.0012 against silence gives
        // 0.00098, which becomes 0 instead of shrinking on and on.
        const auto shown = readable (kept);
        const auto next = readable (latest);
        return shown > next ? readable (shown * 0.82f + next * 0.18f) : next;
    }

    void mergePair (audio::EngineMeterPair& kept, const audio::EngineMeterPair& latest) noexcept
    {
        kept.left = merged (kept.left, latest.left);
        kept.right = merged (kept.right, latest.right);
    }

    int trackCount (const audio::EngineMeterSnapshot& snapshot) noexcept
    {
        // The count serves as a loop bound and an iterator offset into a fixed array, so it is
        // held to the array's capacity before use.
        return std::clamp (snapshot.audioTrackCount, 0, audio::EngineMeterSnapshot::audioTrackCapacity);
    }
} // namespace

void mergeMeterSnapshot (audio::EngineMeterSnapshot& kept, const audio::EngineMeterSnapshot& latest) noexcept
{
    for (std::size_t i = 0; i < kept.pads.size(); ++i)
        mergePair (kept.pads[i], latest.pads[i]);

    for (std::size_t i = 0; i < kept.groups.size(); ++i)
        mergePair (kept.groups[i], latest.groups[i]);

    // The previous entries are read from a copy: tracks may have changed places.
    const auto previous = kept.audioTracks;
    // Must be read before the kept count is overwritten at the end, since it bounds the search
    // through the old entries.
    const auto previousCount = trackCount (kept);
    const auto count = trackCount (latest);

    for (int i = 0; i < count; ++i)
    {
        const auto& entry = latest.audioTracks[static_cast<std::size_t> (i)];
        // A track without an old entry starts from 0, so its first level shows unsmoothed.
        audio::EngineTrackMeter shown{entry.trackId, 0.0f, 0.0f};

        const auto end = previous.begin() + previousCount;
        const auto found =
            std::find_if (previous.begin(), end,
                          [&entry] (const audio::EngineTrackMeter& old) { return old.trackId == entry.trackId; });

        if (found != end)
        {
            shown.left = found->left;
            shown.right = found->right;
        }

        shown.left = merged (shown.left, entry.left);
        shown.right = merged (shown.right, entry.right);
        kept.audioTracks[static_cast<std::size_t> (i)] = shown;
    }

    // Slots past the new count are cleared so that levels of removed tracks do not linger there.
    for (auto i = static_cast<std::size_t> (count); i < kept.audioTracks.size(); ++i)
        kept.audioTracks[i] = {};

    kept.audioTrackCount = count;
    // Sends and master are taken over as they come, without easing or floor.
    kept.sends = latest.sends;
    kept.master = latest.master;
}

bool meterSnapshotHasSignal (const audio::EngineMeterSnapshot& snapshot) noexcept
{
    // The comparison is strict: a level of exactly 0.001 survives the merge but does not count as
    // signal.
    const auto loud = [] (const auto& pair)
    { return pair.left > timelineMeterFloor || pair.right > timelineMeterFloor; };

    return std::any_of (snapshot.pads.begin(), snapshot.pads.end(), loud) ||
           std::any_of (snapshot.groups.begin(), snapshot.groups.end(), loud) ||
           std::any_of (snapshot.audioTracks.begin(), snapshot.audioTracks.begin() + trackCount (snapshot), loud);
}

audio::EngineMeterPair timelineRowMeterLevels (const audio::EngineMeterSnapshot& snapshot,
                                               const TimelineRow& row) noexcept
{
    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        // Group ids start at 1 and the array at 0, so group 1 reads entry 0.
        if (row.groupId >= 1 && row.groupId <= snapshot.groups.size())
            return snapshot.groups[static_cast<std::size_t> (row.groupId - 1)];
        break;
    case TimelineRowKind::padTrack:
    {
        const auto index = row.padTrackId.toGlobalPadIndex();

        if (index >= 0 && index < static_cast<int> (snapshot.pads.size()))
            return snapshot.pads[static_cast<std::size_t> (index)];
        break;
    }
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
    {
        const auto end = snapshot.audioTracks.begin() + trackCount (snapshot);
        // A row with track id 0 matches no entry and falls through to silence.
        const auto found = std::find_if (snapshot.audioTracks.begin(), end,
                                         [&row] (const audio::EngineTrackMeter& track)
                                         { return track.trackId == row.trackId && row.trackId != 0; });

        if (found != end)
            return {found->left, found->right};
        break;
    }
    }

    return {};
}

} // namespace qo::desktop
