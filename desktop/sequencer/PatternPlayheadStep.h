#pragma once

#include "sequencer/TickRules.h"

#include <cstdint>
#include <optional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    Where the transport plays a pattern now, in whole ticks from its start,
    without extrapolation: with a pattern as the playback target only for the
    engine's active pattern (the playhead folded into the pattern); with a
    sequence, the playhead folded into the active sequence and then into the
    first slot of this pattern holding it; with the song, the playhead
    (folded into the song loop while it loops) in the first pad clip of this
    pattern holding it. Nothing while the transport stands, for pattern 0 or
    a pattern without length. Message thread.
*/
std::optional<sequencer::Tick> patternPlayheadStep (const runtime::ProjectSession& session,
                                                    const audio::PadAuditionEngine& engine, std::uint64_t patternId);

/** The same place in fractional ticks at `nowSeconds` (the engine clock): the transport
    snapshot moved on to that time, or the engine's whole tick when no snapshot is available; a
    playhead that is not finite or negative counts as 0. Message thread. */
std::optional<double> patternPlayheadPosition (const runtime::ProjectSession& session,
                                               const audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                               double nowSeconds);

} // namespace qo::desktop
