#pragma once

#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

/*
    One pad in full as the AI tools show it (what `qo_get_pad` returns and
    the pad tools answer after an edit): its source, the sample's playback
    settings, analysis and chop cues, the instrument or MIDI instrument it
    plays, and its mixer channel. Key names, order and types are what clients
    read. Message thread: reads the session's project without locks.
*/
namespace qo::desktop
{

/**
    The pad object of group 1..8, pad 1..16: "ok", "modelGeneration", "groupIndex",
    "padIndex", "globalPadIndex" (0..127), "name", "hasSample", "hasInstrument",
    "hasMidiInstrument", "sourceKind", "mix", "insertEffectCount" (inserts not bypassed),
    then the first that applies of "sample", "instrument" and "midiInstrument" (an empty pad
    has none). Refuses "No pad at groupIndex …, padIndex …" when there is no such pad.
*/
juce::var padToJson (const runtime::ProjectSession& session, int groupIndex, int padIndex);

} // namespace qo::desktop
