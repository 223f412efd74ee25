#pragma once

#include "domain/InsertEffectState.h"
#include "project/foreign/OstraProjectState.h"

#include <array>
#include <string>

/*
    OSTRA effect pages as insert chains of internal effects: each of a page's
    six slots whose control is away from its effect's neutral value becomes
    one insert, and so does the page's legacy effect when it is on and no slot
    already added its effect. One OSTRA control value maps onto the five
    parameters of the effect type through fixed curves (single precision, in
    the order written), tempo-synced delay times included. Effects the insert
    chains do not offer (pitch, free pitch, time stretch, stutter) add nothing.

    Pure functions; any thread.
*/
namespace qo::project
{

/** The chain of a pad's page; insert ids are `idPrefix` + "-slot-" + 1..6 or "-legacy". */
domain::InsertChain buildOstraPadInsertChain (const OstraEffectPage& page, const std::string& idPrefix, double bpm);

/** The chain of a bank's or the master's page, by the same rule. */
domain::InsertChain buildOstraPageInsertChain (const OstraEffectPage& page, const std::string& idPrefix, double bpm);

/** Appends at most one insert: none for a neutral control or an effect no chain offers. True
    when it appended. */
bool appendOstraInsert (domain::InsertChain& chain, int effectIndex, float control, const std::string& insertId,
                        double bpm);

/** The five parameter values of the effect for the control at the tempo. */
std::array<float, domain::insertEffectParameterSlots> mapOstraEffectControl (int effectIndex, float control,
                                                                             double bpm);

/** The delay time as a fraction of a second: an eighth of a beat at control 0, `maxBeats` at
    1, the beat taken at the tempo limited to 20..300 BPM; the result limited to 0..1. */
float ostraTempoSyncedDelayTime (float control, double bpm, double maxBeats);

} // namespace qo::project
