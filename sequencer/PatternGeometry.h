#pragma once

#include "sequencer/TickRules.h"

namespace qo::sequencer
{

/**
    The derived sizes of a pattern: always computed from its bars, signature
    and timing, never stored. Unlike `patternLengthTicks`, the geometry clamps
    the bar count into minimumBars..64 instead of answering 0.
*/
struct PatternGeometry
{
    PatternGeometry (int bars, int numerator, int denominator, int timing) noexcept;

    Tick barTicks = ticksPerFourFourBar;
    Tick lengthTicks = ticksPerFourFourBar;
    Tick stepTicks = 24;
    int stepCount = 16;
    /** Pages of 16 steps, at least 1. */
    int pageCount = 1;
    int minimumBars = 1;
};

} // namespace qo::sequencer
