#include "sequencer/TempoTolerance.h"

#include <cmath>

namespace qo::sequencer
{

bool tempoWithinTolerance (double a, double b) noexcept
{
    constexpr double tolerance = 0.001;
    // Tempos stay below 1000 BPM, where a double's rounding error is near 1e-13.
    constexpr double representationMargin = 1.0e-9;
    return std::abs (a - b) <= tolerance + representationMargin;
}

} // namespace qo::sequencer
