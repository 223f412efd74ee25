#pragma once

#include "domain/InsertEffectState.h"
#include "domain/PadTrackSource.h"
#include "domain/Project.h"

#include <cstddef>

namespace qo::desktop
{

/**
    How many bytes a copy of a document part keeps in memory, roughly: the
    objects themselves plus what their texts and lists hold (saved plug-in
    states and the serialized sequencer state dominate). Undo steps report
    their size from these, so the undo budget follows real memory.

    Pure functions; any thread that may read the values.
*/
std::size_t estimateInsertChainBytes (const domain::InsertChain& chain) noexcept;
std::size_t estimatePadTrackSourceBytes (const domain::PadTrackSource& source) noexcept;
std::size_t estimateProjectBytes (const domain::Project& project);

/** An undo step's size in units: one per whole KiB plus the step's fixed units, never
    overflowing an int. */
int undoUnitsForBytes (std::size_t bytes, int fixedUnits) noexcept;

} // namespace qo::desktop
