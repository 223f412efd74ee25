#pragma once

#include <cstdint>

/*
    What the pad displays learn about one pad's newest sounding voice: whether
    the pad sounds, where its playhead is in the file and how fast it moves,
    the loop range and the note. The rendering thread publishes one record per
    pad after every block (see PadPlaybackStatusBoard); the message thread
    reads it and draws the playhead at `positionAt (now)`.
*/
namespace qo::audio
{

struct PadPlaybackStatus
{
    bool active = false;
    /** Playhead as a fraction of the file. */
    double positionNormalized = 0.0;
    /** How fast `positionNormalized` moves; negative when the voice plays reversed. */
    double positionRatePerSecond = 0.0;
    /** When the values were true (the end time of the rendered block). */
    double timestampSeconds = 0.0;
    /** How far a reader may extrapolate from the time stamp. */
    double extrapolationWindowSeconds = 0.0;
    bool looping = false;
    double loopStartNormalized = 0.0;
    double loopEndNormalized = 1.0;
    std::uint32_t voiceSerial = 0;
    /** The sequence value the record was read under. */
    std::uint64_t sequence = 0;
    std::int32_t note = 60;
    std::int32_t velocity = 127;
    std::int32_t slice = 0;
    std::int32_t voiceKey = 0;
    /** The read succeeded; when false the other fields mean nothing. */
    bool valid = false;

    /** Any thread: the display position at `timeSeconds` (same clock as the time
        stamp), extrapolated within the window and wrapped inside a running loop.
    */
    double positionAt (double timeSeconds) const noexcept;
};

} // namespace qo::audio
