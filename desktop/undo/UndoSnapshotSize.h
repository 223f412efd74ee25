#pragma once

#include "domain/InsertEffectState.h"
#include "domain/PadTrackSource.h"
#include "domain/Project.h"

#include <cstddef>
#include <functional>

namespace qo::desktop
{

/**
    How many bytes a copy of a document part keeps in memory, roughly: the
    objects themselves plus what their texts and lists hold. The large texts
    (saved plug-in states, the serialized sequencer state) are shared between
    copies and left out: undo steps count each of them once, through
    `visitPluginStates` and the snapshot registry. Undo steps report their
    size from these, so the undo budget follows real memory.

    Pure functions; any thread that may read the values.
*/
std::size_t estimateInsertChainBytes (const domain::InsertChain& chain) noexcept;
std::size_t estimatePadTrackSourceBytes (const domain::PadTrackSource& source) noexcept;
/** The project's own bytes; its serialized sequencer state is shared between copies and
    counted apart. */
std::size_t estimateProjectBytes (const domain::Project& project);

/** Every saved plug-in state the part holds (inserts and instruments). */
void visitPluginStates (const domain::Project& project, const std::function<void (const domain::SharedText&)>& visit);
void visitPluginStates (const domain::PadTrackSource& source, const domain::InsertChain& chain,
                        const std::function<void (const domain::SharedText&)>& visit);

/** An undo step's size in units: one per whole KiB plus the step's fixed units, never
    overflowing an int. */
int undoUnitsForBytes (std::size_t bytes, int fixedUnits) noexcept;

} // namespace qo::desktop
