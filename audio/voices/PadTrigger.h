#pragma once

#include <cstdint>

namespace qo::audio
{

/**
    How one pad note is to be played: who started it, which note, how loud,
    where in the stereo field, and the identities that pair it with its
    release. A live audition carries the press's voice key; a note of the
    playback schedule carries its event id and note start tick instead.

    A plain, trivially copyable value: it travels inside engine commands and
    block events.
*/
struct PadTrigger
{
    /** 1 = started by the playback schedule; 0 = played live (an audition). */
    std::uint8_t origin = 0;
    /** Global pad index of a scheduled note; 0 for auditions. */
    std::int32_t padIndex = 0;
    /** MIDI note; 60 plays the sample at its own pitch. */
    std::int32_t note = 60;
    /** 1..127 after clamping. */
    std::int32_t velocity = 127;
    /** The voice's starting level 0..1; below 0 it is velocity / 127. */
    float gain = -1.0f;
    /** -100..100. */
    std::int32_t pan = 0;
    /** Pairs a live press with its release; 0 for scheduled notes. */
    std::int32_t voiceKey = 0;
    /** Chop slice 1..64 to play; 0 plays the whole region. */
    std::int32_t slice = 0;
    /** Schedule event that started the note; 0 for auditions. */
    std::uint64_t eventId = 0;
    /** That event's note start tick; 0 for auditions. */
    std::int64_t noteStartTick = 0;
};

} // namespace qo::audio
