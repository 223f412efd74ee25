#pragma once

#include <cstdint>

namespace qo::audio
{

/** What the engine's schedule is built from. */
enum class EnginePlaybackTarget : std::uint8_t
{
    none = 0,
    pattern = 1,
    sequence = 2,
    /** The song: sequence blocks, the timeline, or a preview of timeline items. */
    song = 3,
};

} // namespace qo::audio
