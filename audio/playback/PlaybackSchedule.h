#pragma once

#include "sequencer/TickRules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace qo::audio
{

/**
    One note-on or note-off of a playback schedule. Both records of a note
    carry the same `noteStartTick`, which is what pairs them.
*/
struct ScheduleRecord
{
    /** When the record fires, in ticks from the schedule's origin. */
    std::int64_t tick = 0;
    /** Tick of the note's on-record; equal in both records of a note. */
    std::int64_t noteStartTick = 0;
    /** The event's unshifted start divided by the step length: the humanize key. */
    std::int32_t stepIndex = 0;
    /** Pattern or local phrase event id, or MIDI note id. */
    std::uint64_t eventId = 0;
    /** Global pad index 0..127 (0 for MIDI clip notes). */
    std::uint8_t pad = 0;
    /** The phrase's probability (0 for MIDI clip notes). */
    std::int32_t probabilityPercent = 0;
    std::uint8_t velocity = 127;
    std::uint8_t key = 60;
    std::int8_t panPercent = 0;
    /** Already applied to `tick`; carried along. */
    std::int8_t nudgePercent = 0;
    std::uint8_t sliceNumber = 0;
    bool isNoteOn = false;
    /** The record comes from a MIDI clip and goes to an instrument track. */
    bool isMidiClipNote = false;
    /** The MIDI clip's audio track (0 for pad events). */
    std::uint64_t audioTrackId = 0;
    /** MIDI clip notes: pairs note-on and note-off at the instrument; 0 for pad events. */
    std::uint32_t midiNoteId = 0;
};

/**
    Room for `count` elements of a plain record type on the heap, allocated when it is made
    and never written by it: only the elements a build writes are ever touched, so the pages
    of a large capacity a short song does not use cost nothing. Not copyable (a schedule
    copies the elements it holds, not the room). When the allocation fails there is no room
    (`hasRoom` false) and builders refuse to build into it.
*/
template <typename Element, int count> class UnwrittenRecordStorage
{
    static_assert (std::is_trivially_copyable_v<Element> && std::is_trivially_destructible_v<Element>);

public:
    static constexpr int capacity = count;

    UnwrittenRecordStorage() noexcept
        : memory (static_cast<Element*> (
              ::operator new (sizeof (Element) * static_cast<std::size_t> (count), std::nothrow)))
    {
    }

    ~UnwrittenRecordStorage() { ::operator delete (memory); }

    UnwrittenRecordStorage (const UnwrittenRecordStorage&) = delete;
    UnwrittenRecordStorage& operator= (const UnwrittenRecordStorage&) = delete;

    bool hasRoom() const noexcept { return memory != nullptr; }

    Element& operator[] (std::size_t index) noexcept { return memory[index]; }
    const Element& operator[] (std::size_t index) const noexcept { return memory[index]; }
    Element* data() noexcept { return memory; }
    const Element* data() const noexcept { return memory; }
    Element* begin() noexcept { return memory; }
    const Element* begin() const noexcept { return memory; }

private:
    Element* memory = nullptr;
};

/**
    The precomputed, time-sorted note-ons and note-offs one playback target
    produces in one pass. The message thread builds it into preallocated
    storage (see PlaybackScheduleBuilder.h) and publishes it through a
    ScheduleTripleBuffer; the rendering thread only reads it, repeating it
    pass after pass when it loops.

    Room for 65,536 notes: a song of 16th notes on eight pads plays ten minutes
    at 120 BPM (the longest render) with room to spare. The room (about 8.9 MB) is
    allocated with the schedule and touched only as far as builds fill it; copying a
    schedule copies its header and the records it holds. A pattern holds at most
    8192 events (`patternNoteCapacity`), as the pattern store does.
*/
struct PlaybackSchedule
{
    static constexpr int recordCapacity = 131072;
    static constexpr int noteCapacity = recordCapacity / 2;
    static constexpr int patternNoteCapacity = 8192;
    /** 1/16 steps. */
    static constexpr std::int32_t defaultTiming = 4;

    /** Pattern id, sequence number, or 1 for song and preview schedules; 0 = no schedule. */
    std::uint64_t sourceId = 0;
    /** Identity of the material it was built from (store revisions combined). */
    std::uint64_t key = 0;
    /** Timeline position of record tick 0; always 0. */
    std::int64_t originTick = 0;
    /** Length of one pass. */
    std::int64_t lengthTicks = 0;
    /** First tick replayed by the second and later passes (0 except for a song loop). */
    std::int64_t loopStartTick = 0;
    /** Distance between passes. */
    std::int64_t loopLengthTicks = 0;
    /** Step timing code; 4 = 1/16 unless a pattern sets another. */
    std::int32_t timing = defaultTiming;
    std::int32_t swingPercent = 50;
    std::int32_t humanizePercent = 0;
    /** The pattern's whole-pattern value: carried, not applied. */
    std::int32_t probabilityPercent = 0;
    bool looping = true;
    std::int32_t recordCount = 0;
    std::int32_t sortedCount = 0;
    /** Largest humanize displacement any record can get. */
    std::int64_t humanizeWindowTicks = 0;
    std::int64_t maxTick = 0;
    /** Per-pad latency compensation in milliseconds (song target only). */
    std::array<std::uint8_t, sequencer::padCount> padLatencyMs{};
    std::uint8_t maxPadLatencyMs = 0;
    /** Build order. */
    UnwrittenRecordStorage<ScheduleRecord, recordCapacity> records;
    /** Record indexes in playing order. */
    UnwrittenRecordStorage<std::int32_t, recordCapacity> sortedIndex;

    PlaybackSchedule() = default;
    PlaybackSchedule (const PlaybackSchedule&) = delete;

    /** The header, the records held (`recordCount`) and their playing order (`sortedCount`);
        the room beyond them is left as it was. Nothing is copied into a schedule without room. */
    PlaybackSchedule& operator= (const PlaybackSchedule& other) noexcept
    {
        if (this == &other)
            return *this;

        sourceId = other.sourceId;
        key = other.key;
        originTick = other.originTick;
        lengthTicks = other.lengthTicks;
        loopStartTick = other.loopStartTick;
        loopLengthTicks = other.loopLengthTicks;
        timing = other.timing;
        swingPercent = other.swingPercent;
        humanizePercent = other.humanizePercent;
        probabilityPercent = other.probabilityPercent;
        looping = other.looping;
        humanizeWindowTicks = other.humanizeWindowTicks;
        maxTick = other.maxTick;
        padLatencyMs = other.padLatencyMs;
        maxPadLatencyMs = other.maxPadLatencyMs;

        const auto room = hasRoom() && other.hasRoom();
        recordCount = room ? clampCount (other.recordCount) : 0;
        sortedCount = room ? clampCount (other.sortedCount) : 0;

        for (int index = 0; index < recordCount; ++index)
            records[static_cast<std::size_t> (index)] = other.records[static_cast<std::size_t> (index)];

        for (int index = 0; index < sortedCount; ++index)
            sortedIndex[static_cast<std::size_t> (index)] = other.sortedIndex[static_cast<std::size_t> (index)];

        return *this;
    }

    /** False when the room could not be allocated: nothing can be built into it. */
    bool hasRoom() const noexcept { return records.hasRoom() && sortedIndex.hasRoom(); }

    /** Back to an empty header (the record arrays are left as they are). */
    void resetHeader() noexcept
    {
        sourceId = 0;
        key = 0;
        originTick = 0;
        lengthTicks = 0;
        loopStartTick = 0;
        loopLengthTicks = 0;
        timing = defaultTiming;
        swingPercent = 50;
        humanizePercent = 0;
        probabilityPercent = 0;
        looping = true;
        recordCount = 0;
        sortedCount = 0;
        humanizeWindowTicks = 0;
        maxTick = 0;
        padLatencyMs.fill (0);
        maxPadLatencyMs = 0;
    }

private:
    static int clampCount (int count) noexcept
    {
        return count < 0 ? 0 : (count > recordCapacity ? recordCapacity : count);
    }
};

} // namespace qo::audio
