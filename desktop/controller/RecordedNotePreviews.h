#pragma once

#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/timeline/trackarea/TimelineListenRequest.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qo::desktop
{

/** The notes the MIDI lane previews while the song records: in note order, one for each slot
    whose key is held while its recording into a clip runs and whose clip (as
    `recordingClipOfTrack` answers for the slot's track) is not 0, ending at the later of its
    start + 1 and the playhead (at least 0). Empty unless `recordingOnSong`. Pure; computed on
    demand, it keeps nothing. */
std::vector<TimelineMidiNotePreview>
collectRecordedNotePreviews (const std::array<HeldInstrumentTrackNote, 128>& slots,
                             const std::function<std::uint64_t (std::uint64_t trackId)>& recordingClipOfTrack,
                             bool recordingOnSong, std::int64_t playheadTick);

} // namespace qo::desktop
