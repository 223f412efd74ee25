/*
 * Filters the held-key slots down to notes being recorded into a clip and turns each into a
 * preview that grows with the playhead.
 */
#include "desktop/controller/RecordedNotePreviews.h"

#include <algorithm>

namespace qo::desktop
{

std::vector<TimelineMidiNotePreview>
collectRecordedNotePreviews (const std::array<HeldInstrumentTrackNote, 128>& slots,
                             const std::function<std::uint64_t (std::uint64_t trackId)>& recordingClipOfTrack,
                             bool recordingOnSong, std::int64_t playheadTick)
{
    std::vector<TimelineMidiNotePreview> previews;

    if (! recordingOnSong || recordingClipOfTrack == nullptr)
        return previews;

    const auto playhead = std::max<std::int64_t> (0, playheadTick);

    // The slot index is itself the note number, which also gives the result its order.
    for (int note = 0; note < static_cast<int> (slots.size()); ++note)
    {
        const auto& slot = slots[static_cast<std::size_t> (note)];

        if (! slot.held || ! slot.recording || slot.trackId == 0)
            continue;

        const auto clipId = recordingClipOfTrack (slot.trackId);

        if (clipId == 0)
            continue;

        // The end stays at least one tick past the start: a note starting at 960 ends at 961 with
        // the playhead at 960, and at 1200 once it reaches 1200.
        previews.push_back ({clipId, slot.trackId, slot.startTick, std::max (slot.startTick + 1, playhead), note,
                             std::clamp (slot.velocity, 1, 127)});
    }

    return previews;
}

} // namespace qo::desktop
