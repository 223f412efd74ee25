#pragma once

#include <algorithm>
#include <cstdint>

/*
    The metronome's resolution and its four accent levels, as the message
    thread hands them to the engine, and the clamps the engine applies when it
    stores them and the count-in length.

    Pure values and functions: any thread, the audio thread included.
*/
namespace qo::audio
{

struct MetronomeSettings
{
    /** 16: a click every sixteenth; 8: every eighth; any other value: every quarter. */
    std::uint8_t division = 4;
    /** Level of a bar's first click, 0..1. */
    float barAccent = 1.0f;
    /** Level of the other quarter-note clicks. */
    float quarterAccent = 0.82f;
    /** Level of the eighth off-beats at division 16. */
    float eighthAccent = 0.64f;
    /** Level of every remaining click (including the off-beats at division 8). */
    float sixteenthAccent = 0.5f;
};

inline constexpr int minCountInBeats = 1;
inline constexpr int maxCountInBeats = 64;

/** 1 below 1, 64 above 64, else the value. */
constexpr int clampCountInBeats (int beats) noexcept
{
    return std::clamp (beats, minCountInBeats, maxCountInBeats);
}

/** 0 when negative, at most 1. A value that is not a number counts as 0, so it
    can never reach a click's amplitude.
*/
constexpr float clampClickLevel (float level) noexcept
{
    if (! (level > 0.0f))
        return 0.0f;

    return std::min (level, 1.0f);
}

/** The settings as the engine stores them: the division as given, every level clamped. */
constexpr MetronomeSettings clampMetronomeSettings (const MetronomeSettings& settings) noexcept
{
    return {settings.division, clampClickLevel (settings.barAccent), clampClickLevel (settings.quarterAccent),
            clampClickLevel (settings.eighthAccent), clampClickLevel (settings.sixteenthAccent)};
}

} // namespace qo::audio
