/*
 * Finds a moved item's press-time entry through the identity index; entryOf must hold valid
 * positions in entries.
 */
#include "desktop/timeline/gestures/TimelineGestureStates.h"

namespace qo::desktop
{

const TimelineMoveEntry* TimelineMoveState::find (const SelectedTimelineItem& item) const
{
    const auto found = entryOf.find (item.identity());
    return found == entryOf.end() ? nullptr : &entries[found->second];
}

} // namespace qo::desktop
