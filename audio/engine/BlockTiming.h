#pragma once

#include "sequencer/TickRules.h"

#include <cstdint>

namespace qo::audio
{

/**
    The transport timing of one rendered block, as `EngineTransport::advanceBlock`
    returns it. The block renderer hands it to everything that places material
    on the song timeline within the block: count-in and metronome, schedule
    event extraction, timeline audio and the live effect rack.

    A plain value of the rendering thread.
*/
struct BlockTiming
{
    /** Play state after the block's request (if any) was applied, before advancing. */
    bool playing = false;
    /** Floor of `startTicks`; 0 when `startTicks` is 0 or below. */
    sequencer::Tick startTick = 0;
    /** Ceiling of `endTicks`; 0 when `endTicks` is 0 or below. */
    sequencer::Tick endTickCeil = 0;
    /** Exact playhead at the first sample of the block. */
    double startTicks = 0.0;
    /** Exact playhead after the last sample; equals `startTicks` when not advancing. */
    double endTicks = 0.0;
    /** Ticks per sample while advancing, else 0. */
    double ticksPerSample = 0.0;
    double bpm = 0.0;
    /** Changes whenever a request moved or stopped the playhead. */
    std::uint64_t locateGeneration = 0;
    std::int32_t numSamples = 0;
    /** A count-in ran in the block (the transport stopped at its target): the song's ticks its
        bars reached at the block's first sample and where it stood after the block (the
        target once it ended), counted back from the target, so below it. A hit played then is
        placed on them as on a playing block's. */
    bool countingIn = false;
    double countInStartTicks = 0.0;
    double countInEndTicks = 0.0;
};

} // namespace qo::audio
