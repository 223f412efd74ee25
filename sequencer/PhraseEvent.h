#pragma once

#include "sequencer/TickRules.h"

#include <cstdint>
#include <vector>

/*
    One timed note of a pad phrase, and the settings a new one is made from.

    Events are plain values. Inside a pattern store every event starts inside
    its pattern and ends at or before the pattern's end; the arrangement's
    local phrases hold the same record with ids of their own.
*/
namespace qo::sequencer
{

struct PhraseEvent
{
    std::uint64_t eventId = 0;
    /** Offset from the start of the pattern (or local phrase). */
    Tick startTick = 0;
    /** At least 1. */
    Tick lengthTicks = 24;
    /** 1..127. */
    std::uint8_t velocity = 127;
    /** Timing shift in percent of a step, -30..30. */
    std::int8_t nudgePercent = 0;
    /** MIDI note number, 0..127. */
    std::uint8_t key = 60;
    /** -100..100. */
    std::int8_t panPercent = 0;
    /** Chop slice to play, 0..64. */
    std::uint8_t sliceNumber = 0;

    bool operator== (const PhraseEvent&) const noexcept = default;
};

/**
    What `SequencerPatternEngine::addEvent` takes besides the pad and the
    position. A length of 0 asks for one step of the pattern's timing.
*/
struct PhraseEventSettings
{
    /** 1..127. */
    std::uint8_t velocity = 127;
    /** 0..127. */
    std::uint8_t key = 60;
    /** 0 or more; 0 means one step. */
    Tick lengthTicks = 0;
    /** -30..30. */
    std::int8_t nudgePercent = 0;
    /** -100..100. */
    std::int8_t panPercent = 0;
    /** 0..64. */
    std::uint8_t sliceNumber = 0;
};

/** The order of a phrase's events: by start, then by id. */
bool phraseEventLess (const PhraseEvent& a, const PhraseEvent& b) noexcept;

/** Sorts events by (startTick, eventId); the schedule builder relies on this order. */
void sortPhraseEvents (std::vector<PhraseEvent>& events);

} // namespace qo::sequencer
