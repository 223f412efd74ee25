#pragma once

#include "desktop/timeline/rows/TimelineRow.h"

#include <functional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/** The project-edit callbacks a row switch opens and closes its undo step with. */
struct TimelineProjectEditCallbacks
{
    std::function<void (const juce::String& stepName)> begin;
    std::function<void()> commit;
    std::function<void()> cancel;
};

/**
    MUTE (1) or SOLO (2) of a row flipped as one project undo step named after the row ("Change
    MUTE to OFF for AUDIO TRACK VOX"): a group row's group mix, a pad row's pad mix, a track
    row's track mix, set whole through the session. False, with the step cancelled, when the
    group, pad or track no longer exists or the session refuses; any other switch or row kind
    only cancels. Record arming belongs to the track menus. Message thread.
*/
bool toggleTimelineRowMuteOrSolo (runtime::ProjectSession& session, const TimelineRow& row, int switchKind,
                                  const TimelineProjectEditCallbacks& edit);

} // namespace qo::desktop
