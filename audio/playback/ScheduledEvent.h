#pragma once

#include <cstdint>

namespace qo::audio
{

/**
    A sequencer event that falls inside the block being rendered, placed at
    its sample offset. Produced by `extractBlockEvents` from the published
    playback schedule, dispatched by the block renderer.
*/
struct ScheduledEvent
{
    bool isNoteOn = false;
    std::uint64_t eventId = 0;
    /** Global pad index. */
    std::uint8_t pad = 0;
    /** After velocity humanize (note-ons only). */
    std::uint8_t velocity = 127;
    std::uint8_t key = 60;
    std::int8_t panPercent = 0;
    std::uint8_t sliceNumber = 0;
    /** 0 .. numSamples - 1 within the block. */
    std::int32_t sampleOffset = 0;
    /** Absolute tick of the note's (shifted) start on the transport timeline;
        equal in the on and off events of one note in one pass. */
    std::int64_t noteStartTick = 0;
    /** Goes to an instrument track instead of a pad. */
    bool isMidiClipNote = false;
    std::uint64_t audioTrackId = 0;
    std::uint32_t midiNoteId = 0;
};

/** What one extraction delivered. */
struct ScheduleExtractionResult
{
    std::int32_t eventCount = 0;
    /** More events fell into the block than the output holds. */
    bool overflowed = false;
    /** The `key` of the schedule read; 0 when none. */
    std::uint64_t scheduleKey = 0;
    /** Copied from the block timing. */
    std::uint64_t locateGeneration = 0;
};

} // namespace qo::audio
