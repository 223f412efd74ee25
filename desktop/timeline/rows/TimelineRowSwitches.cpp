/*
 * Flips a row's mute or solo flag by copying the whole mix of the group, pad or track behind the
 * row, changing that one flag and handing the mix back to the session by id. One generic lambda
 * serves all three lookups; begin, store and commit run in that order, and each failure path ends
 * in the cancel lambda.
 */
#include "desktop/timeline/rows/TimelineRowSwitches.h"

#include "desktop/timeline/rows/TimelineRowMenus.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

bool toggleTimelineRowMuteOrSolo (runtime::ProjectSession& session, const TimelineRow& row, int switchKind,
                                  const TimelineProjectEditCallbacks& edit)
{
    const auto cancel = [&edit]
    {
        if (edit.cancel != nullptr)
            edit.cancel();

        return false;
    };

    if (switchKind != 1 && switchKind != 2)
        return cancel();

    const auto word = juce::String (switchKind == 1 ? "MUTE" : "SOLO");

    // Reads the mix, flips the flag, opens the step and stores the mix through `store`.
    const auto flip = [&] (auto mix, auto store)
    {
        auto& flag = switchKind == 1 ? mix.muted : mix.soloed;
        // The mix is a by-value copy, so the session is unchanged until `store` runs. The step
        // name gets the new state: a muted row opens its step with `flag` false.
        flag = ! flag;

        if (edit.begin != nullptr)
            edit.begin (timelineRowSwitchStepName (row, word, flag));

        if (! store (mix))
            return cancel();

        if (edit.commit != nullptr)
            edit.commit();

        return true;
    };

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        if (const auto* group = session.findGroup (row.groupId))
            return flip (group->mix(), [&] (const auto& mix) { return session.setGroupMix (row.groupId, mix); });
        break;
    case TimelineRowKind::padTrack:
        if (const auto* pad = session.findPadTrack (row.padTrackId))
            return flip (pad->mix(), [&] (const auto& mix) { return session.setPadTrackMix (row.padTrackId, mix); });
        break;
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
        if (const auto* track = session.findAudioTrack (row.trackId))
            return flip (track->mix(), [&] (const auto& mix) { return session.setAudioTrackMix (row.trackId, mix); });
        break;
    }

    // Other row kinds and missing targets end here before begin has run, so the cancel callback
    // must accept a call with no step open.
    return cancel();
}

} // namespace qo::desktop
