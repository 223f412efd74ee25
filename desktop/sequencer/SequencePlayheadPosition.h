#pragma once

#include <optional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/**
    Where the transport plays a sequence at `nowSeconds` (the engine clock),
    in ticks from the sequence's start: with the sequence as the playback
    target, the song position folded into the sequence's length; with the
    song as the target, the position (folded into the song loop while it
    loops) less the start of the first sequence block of this sequence that
    holds it. Nothing while the transport stands, for a number outside 1..99
    or when the sequence does not play. The position comes from the engine's
    transport snapshot moved on to `nowSeconds`, or its published playhead
    when no snapshot is available; a position that is not finite or negative
    counts as 0. Message thread.
*/
std::optional<double> sequencePlayheadTicks (const audio::PadAuditionEngine& engine, int sequenceNumber,
                                             double nowSeconds);

/**
    The song playhead at `nowSeconds` (the engine clock), in ticks: the
    transport snapshot moved on to that time while the snapshot is valid,
    else the engine's published position; 0 for a position that is not
    finite or negative; folded into the song loop while it loops. Unlike the
    sequence's, it answers while the transport stands too (where the song
    would start). Message thread.
*/
double songPlayheadTickAt (const audio::PadAuditionEngine& engine, double nowSeconds);

} // namespace qo::desktop
