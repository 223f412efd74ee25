/*
 * Copies a pad's source, mix and insert chain out of the session into one value, or gives an empty
 * optional when the session finds no such pad.
 */
#include "desktop/undo/PadTrackSnapshot.h"

#include "runtime/ProjectSession.h"

namespace qo::desktop
{

std::optional<PadTrackSnapshot> PadTrackSnapshot::capture (const runtime::ProjectSession& session,
                                                           const domain::PadTrackId& pad)
{
    const auto* track = session.findPadTrack (pad);

    if (track == nullptr)
        return std::nullopt;

    return PadTrackSnapshot{track->source(), track->mix(), track->insertChain()};
}

} // namespace qo::desktop
