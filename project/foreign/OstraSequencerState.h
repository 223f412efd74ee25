#pragma once

#include "project/foreign/OstraProjectState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/*
    The sequencer state text of an imported OSTRA project: one pattern per
    pattern slot and bank with a step on, one sequence per slot that made
    patterns (at most 99), and the song (or, without one, every sequence once)
    as sequence blocks on the timeline whose pad clips carry local copies of
    the patterns' phrases. One OSTRA step is a sixteenth (24 ticks), a bar 384
    ticks, 4/4 throughout.

    Sequences carry a tempo the sequencer reader accepts (at most 300 BPM;
    the project keeps its own up to 320), so a fast project keeps its
    sequences when it is opened.

    Pure functions building text; any thread.
*/
namespace qo::project
{

/** The whole document. */
std::string buildOstraSequencerStateJson (const OstraProjectState& state);

/** One step's event of the pattern engine (nudge included). */
struct OstraStepEvent
{
    std::int64_t startTick = 0;
    std::int64_t lengthTicks = 24;
    std::int32_t velocity = 100;
    std::int32_t nudgePercent = 0;
    std::int32_t key = 60;
    std::int32_t panPercent = 0;
    std::int32_t sliceNumber = 0;
};

/** The event object with its id: "eventId", "startTick", "lengthTicks", "velocity",
    "nudgePercent", "key", "panPercent", "sliceNumber". */
juce::var ostraEventToJson (const OstraStepEvent& event, std::uint64_t eventId);

} // namespace qo::project
