#pragma once

#include "domain/InsertEffectState.h"
#include "domain/MixState.h"
#include "domain/PadTrackId.h"
#include "domain/PadTrackSource.h"

#include <optional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/** What one pad-track undo step puts back: the pad's source, mix and insert chain. A plain
    value of the message thread. */
struct PadTrackSnapshot
{
    domain::PadTrackSource source;
    domain::PadTrackMixState mix;
    domain::InsertChain insertChain;

    /** The pad as the session holds it now; nothing when the session has no such pad. */
    static std::optional<PadTrackSnapshot> capture (const runtime::ProjectSession& session,
                                                    const domain::PadTrackId& pad);

    bool operator== (const PadTrackSnapshot&) const = default;
};

} // namespace qo::desktop
