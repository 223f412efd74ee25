#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    One pattern in full as the AI tools show it (what `qo_get_pattern`
    returns and the pattern, phrase and event tools answer after an edit):
    the pattern's summary, the sizes that address its steps, and one entry per
    pad row with its active steps and its events. Key names, order and types
    are what clients read. Message thread: reads the session and the engine's
    pattern store without locks.
*/
namespace qo::desktop
{

/** {"eventId", "startTick", "lengthTicks", "velocity", "key", "panPercent", "nudgePercent",
    "sliceNumber"}, all integers as stored. */
juce::var patternEventToJson (const sequencer::PhraseEvent& event);

/** The event with that id in any pad phrase of the pattern; null when there is none. */
const sequencer::PhraseEvent* findPatternEvent (const sequencer::Pattern& pattern, std::uint64_t eventId);

/**
    The pattern object of `pattern` at the model generation `modelGeneration`: the pattern
    summary's ten keys, then "ok", "modelGeneration", "barTicks", "patternTicks",
    "stepCount", "ticksPerStep", "visiblePageCount", "minimumBars" and "pads": per pad phrase
    in phrase order, leaving out those without events and probability, {"globalPadIndex",
    "groupIndex", "padIndex", "probabilityPercent", "activeSteps", "events"}.
*/
juce::var patternToJson (const sequencer::Pattern& pattern, std::int32_t modelGeneration);

/** The pattern object of the engine's pattern `patternId` at the session's generation;
    refuses "Unknown patternId: " + the id when the store has no such pattern. */
juce::var patternToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                         std::uint64_t patternId);

} // namespace qo::desktop
