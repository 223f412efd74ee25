#pragma once

namespace qo::sequencer
{

/**
    Whether two tempos count as the same: they differ by 0.001 BPM or less.
    The difference of two decimal tempos is not exact in binary (120.001 -
    120.0 is a little above 0.001), so the bound carries a margin far below
    any tempo a user can set. Every place that ignores tiny tempo moves asks
    this, so a sequence, its undo step name and the header agree.
*/
bool tempoWithinTolerance (double a, double b) noexcept;

} // namespace qo::sequencer
