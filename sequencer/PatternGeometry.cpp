/*
 * Turns bars, signature and timing into tick, step and page sizes.
 */
#include "sequencer/PatternGeometry.h"

#include <algorithm>

namespace qo::sequencer
{

PatternGeometry::PatternGeometry (int bars, int numerator, int denominator, int timing) noexcept
    : barTicks (barTicksForSignature (numerator, denominator))
    , stepTicks (ticksForQuantize (timing))
    , minimumBars (minimumPatternBars (numerator, denominator))
{
    const int clampedBars = std::clamp (bars, minimumBars, maxPatternBars);
    lengthTicks = static_cast<Tick> (clampedBars) * barTicks;
    stepCount = lengthTicks > 0 ? static_cast<int> (lengthTicks / stepTicks) : 0;
    // Rounds up to whole pages: 17 steps give (17 + 15) / 16 = 2, and 0 steps still give 1.
    pageCount = std::max (1, (stepCount + 15) / 16);
}

} // namespace qo::sequencer
