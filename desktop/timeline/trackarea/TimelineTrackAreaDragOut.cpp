#include "desktop/timeline/trackarea/TimelineTrackArea.h"

namespace qo::desktop
{

// Material dragged out of the track area: the bounce selection of the selected items and the
// outgoing drag with its description and image. Message thread.

std::optional<TimelineBounceSelection> TimelineTrackArea::computeBounceSelection() const
{
    if (engine == nullptr || selection.isEmpty())
        return std::nullopt;

    TimelineBounceItemLookup lookup;
    lookup.padClipsOfPatternClip = [this] (const SelectedTimelineItem& item) { return padClipsOfPatternClip (item); };
    lookup.tickRange = [this] (const SelectedTimelineItem& item) { return getItemTickRange (item); };
    return makeTimelineBounceSelection (selection.getItems(), lookup);
}

} // namespace qo::desktop
