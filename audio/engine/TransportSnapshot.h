#pragma once

#include <cstdint>

namespace qo::audio
{

/**
    The transport as the rendering thread left it after one block, with the
    moment that block's end will be heard, so that a display can move the
    playhead smoothly between blocks (`extrapolatePlayheadTicks`).

    Read it with `EngineTransport::readSnapshot`, from any thread. A read that
    kept colliding with the writer returns the all-zero snapshot (`valid`
    false): fall back to the published playhead then. Every double is finite.
*/
struct TransportSnapshot
{
    /** True once a block has been published. */
    bool valid = false;
    bool playing = false;
    /** Exact playhead at the end of the block. */
    double positionTicks = 0.0;
    /** How fast the playhead moves; 0 unless playing with a positive tempo. */
    double ticksPerSecond = 0.0;
    /** When the end of the block will be heard, on the engine clock, in seconds. */
    double blockTimeSeconds = 0.0;
    /** How far from `blockTimeSeconds` a reader may extrapolate. */
    double lookAheadSeconds = 0.0;
    std::uint64_t locateGeneration = 0;
    /** Where and when (heard, engine clock) the transport last started or moved: a moment
        before it belongs to another run of the playhead. */
    double runStartTicks = 0.0;
    double runStartSeconds = 0.0;
    /** The even sequence value under which the copy was read; 0 when not valid. */
    std::uint64_t sequence = 0;
};

} // namespace qo::audio
