/*
 * Picks the schedule records that fire in one block and writes them out as sorted events.
 * `extractBlockEvents` claims the schedule, `extractPasses` finds the passes that can reach the
 * block and searches each by tick, `extractRecord` thins, shifts and places a single record, and
 * `EventSink` keeps the output ordered and bounded. The search window is wider than the block
 * because humanize and latency move records; the exact test in `extractRecord` then settles which
 * block an event belongs to. Nothing is carried over between blocks, since the random choices are
 * hashes of the pass and the record.
 */
#include "audio/playback/ScheduleEventExtraction.h"

#include "sequencer/TickRules.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{

namespace
{
    // Keys that make the three decisions of one pass independent of each other.
    constexpr std::uint64_t passMultiplier = 0x9E3779B185EBCA87ull;
    constexpr std::uint64_t probabilitySalt = 0xC2B2AE3D27D4EB4Full;
    constexpr std::uint64_t timingSalt = 0x85655C7A4FA9D69Eull;
    constexpr std::uint64_t velocitySalt = 0x48180AB7777EC1EDull;

    /** A pass keeps at least this share (in 1/200) of its notes whatever the probability. */
    constexpr std::int32_t maxDropPerTwoHundred = 85;

    /** Positions are doubles: keep rounding noise from moving an event across a block edge. */
    constexpr double positionTolerance = 1.0e-9;

    std::uint32_t passHash (std::int64_t pass, std::uint64_t identity, std::uint64_t salt) noexcept
    {
        const auto key = (static_cast<std::uint64_t> (pass) * passMultiplier) ^ identity ^ salt;
        return static_cast<std::uint32_t> (fmix64 (key));
    }

    // Rounds to the nearest tick; 500 ms at 120 BPM is 500 x 120 / 60000 = 1 quarter note.
    std::int64_t millisecondsToTicks (double milliseconds, double bpm) noexcept
    {
        return std::llround (milliseconds * bpm * static_cast<double> (sequencer::ticksPerQuarterNote) / 60000.0);
    }

    /** Block order: sample offset, then note-offs before note-ons, then event id. */
    bool playsBefore (const ScheduledEvent& a, const ScheduledEvent& b) noexcept
    {
        if (a.sampleOffset != b.sampleOffset)
            return a.sampleOffset < b.sampleOffset;

        if (a.isNoteOn != b.isNoteOn)
            return ! a.isNoteOn;

        return a.eventId < b.eventId;
    }

    /** What stays the same for every record of one block. */
    struct BlockContext
    {
        const PlaybackSchedule& schedule;
        const BlockTiming& timing;
        // Largest timing shift either way, in ticks; 0 leaves the timing alone.
        std::int64_t humanizeWidth = 0;
        std::int64_t velocitySpread = 0;
    };

    // Sorted insertion is needed although the records are visited in tick order: shifts can
    // reorder them, and neighbouring passes can overlap in one block.
    class EventSink
    {
    public:
        EventSink (ScheduledEvent* outToUse, int usableCapacity, ScheduleTripleBuffer& schedulesToCount) noexcept
            : out (outToUse)
            , usable (usableCapacity)
            , schedules (schedulesToCount)
        {
        }

        /** Inserts in block order; an event equal to one already there goes after it. */
        void insert (const ScheduledEvent& event) noexcept
        {
            const auto position = static_cast<int> (std::upper_bound (out, out + count, event, playsBefore) - out);

            if (count == usable)
            {
                overflowed = true;
                // One event is lost either way, the new one or the last one held, so each
                // overflowing insert counts once.
                schedules.countDroppedEvent();

                if (position >= usable)
                    return;

                // With room for 4 and offsets 10, 20, 30, 40 held, a new 25 moves 30 into the last
                // place and 40 is lost; `count` stays at 4.
                std::copy_backward (out + position, out + usable - 1, out + usable);
                out[position] = event;
                return;
            }

            std::copy_backward (out + position, out + count, out + count + 1);
            out[position] = event;
            ++count;
        }

        ScheduledEvent* out;
        int usable;
        ScheduleTripleBuffer& schedules;
        int count = 0;
        bool overflowed = false;
    };

    /** The record's firing position relative to the pass base: moved by humanize
        and earlier by latency, never before the pass base.
    */
    std::int64_t shifted (std::int64_t tick, std::int64_t humanize, std::int64_t latency) noexcept
    {
        // Latency is capped at the tick before humanize is added. Tick 100 with humanize 5 and
        // latency 30 gives 75; tick 10 gives 10 + 5 - 10 = 5; tick 0 with humanize -5 stays 0.
        return tick + std::max (-tick, humanize - std::min (tick, latency));
    }

    void extractRecord (const BlockContext& block, std::int64_t pass, std::int64_t passBase,
                        const ScheduleRecord& record, EventSink& sink) noexcept
    {
        const auto& schedule = block.schedule;
        const auto& timing = block.timing;

        // Later passes replay only the loop region.
        if (schedule.looping && pass > 0 && record.noteStartTick < schedule.loopStartTick)
            return;

        // Both records of a note hash the same identity, so a note is kept or dropped whole.
        if (record.probabilityPercent >= 1)
        {
            const auto x = passHash (pass, record.eventId, probabilitySalt);
            const auto threshold =
                static_cast<std::uint32_t> (std::min (record.probabilityPercent, maxDropPerTwoHundred));

            // A value of 40 drops 40 of the 200 possible remainders, or 20 %; from 85 upwards the
            // share stays at 42.5 %.
            if (x % 200u < threshold)
                return;
        }

        // Pad notes only; the check against `padCount` also keeps the table look-up in range.
        std::int64_t latency = 0;

        if (! record.isMidiClipNote && record.pad < sequencer::padCount && timing.bpm > 0.0)
            if (const auto milliseconds = schedule.padLatencyMs[record.pad]; milliseconds != 0)
                latency = millisecondsToTicks (milliseconds, timing.bpm);

        // Keyed by step, not by event: every note on one step moves together.
        std::int64_t humanize = 0;

        if (block.humanizeWidth > 0)
        {
            const auto step = static_cast<std::uint64_t> (static_cast<std::uint32_t> (record.stepIndex)) + 1;
            const auto x = passHash (pass, step, timingSalt);
            // A width of 9 gives 19 remainders, 0 to 18, which become shifts of -9 to 9.
            const auto span = static_cast<std::uint32_t> (2 * block.humanizeWidth + 1);
            humanize = static_cast<std::int64_t> (x % span) - block.humanizeWidth;
        }

        const auto fire = static_cast<double> (passBase + shifted (record.tick, humanize, latency));

        // Both edges are moved by the same tolerance, so an event on the edge between two
        // adjoining blocks goes to the later one and is neither lost nor played twice.
        if (timing.startTicks > fire + positionTolerance || fire >= timing.endTicks - positionTolerance)
            return;

        // The first sample at or after the firing tick: 1 tick into the block at 0.4 ticks per
        // sample is 2.5, so sample 3. The ceiling can reach `numSamples` for an event just before
        // the block end, hence the clamp.
        const auto exactOffset = std::ceil ((fire - timing.startTicks) / timing.ticksPerSample - positionTolerance);
        const auto offset = std::clamp (exactOffset, 0.0, static_cast<double> (timing.numSamples - 1));

        auto velocity = static_cast<std::int64_t> (record.velocity);

        if (record.isNoteOn && schedule.humanizePercent > 0)
        {
            const auto x = passHash (pass, record.eventId, velocitySalt);
            const auto span = static_cast<std::uint32_t> (2 * block.velocitySpread + 1);
            // The lower limit is 1 because a MIDI note-on with velocity 0 means note-off.
            velocity = std::clamp (static_cast<std::int64_t> (x % span) + velocity - block.velocitySpread,
                                   std::int64_t{1}, std::int64_t{127});
        }

        ScheduledEvent event;
        event.isNoteOn = record.isNoteOn;
        event.eventId = record.eventId;
        event.pad = record.pad;
        event.velocity = static_cast<std::uint8_t> (velocity);
        event.key = record.key;
        event.panPercent = record.panPercent;
        event.sliceNumber = record.sliceNumber;
        event.sampleOffset = static_cast<std::int32_t> (offset);
        // Gets the same shift as the firing tick, which never goes below the pass base.
        // `RecordedEventSuppression::allows` compares this value, so a note pulled early by
        // latency still counts as part of its own pass.
        event.noteStartTick = passBase + shifted (record.noteStartTick, humanize, latency);
        event.isMidiClipNote = record.isMidiClipNote;
        event.audioTrackId = record.audioTrackId;
        event.midiNoteId = record.midiNoteId;
        sink.insert (event);
    }

    void extractPasses (const PlaybackSchedule& schedule, const BlockTiming& timing, EventSink& sink) noexcept
    {
        // Passes start one loop length apart even when the loop begins later: with loop start 1000
        // and length 400, a record at 1100 fires at 1100, 1500 and 1900. `extractBlockEvents` has
        // checked `lengthTicks`, so the period is positive.
        const auto period =
            schedule.looping && schedule.loopLengthTicks > 0 ? schedule.loopLengthTicks : schedule.lengthTicks;

        const auto lookAhead = schedule.maxPadLatencyMs > 0 && timing.bpm > 0.0
                                   ? millisecondsToTicks (schedule.maxPadLatencyMs, timing.bpm)
                                   : std::int64_t{0};

        // How far from its record tick a record can end up firing.
        const auto slack = static_cast<double> (schedule.humanizeWindowTicks + lookAhead);

        const auto start = timing.startTicks;
        const auto end = timing.endTicks;
        const auto origin = static_cast<double> (schedule.originTick);

        std::int64_t firstPass = 0;
        std::int64_t lastPass = 0;

        if (schedule.looping)
        {
            const auto periodTicks = static_cast<double> (period);
            const auto reach = static_cast<double> (schedule.maxTick) + slack;
            // A record may lie beyond the period, so an earlier pass can still reach into this
            // block. With origin 0, period 400, `maxTick` 500, no slack and a block from 1200 to
            // 1210, passes 0 to 4 are searched; the spare pass at each end only costs a look-up.
            firstPass = static_cast<std::int64_t> (std::floor ((start - origin - reach) / periodTicks)) - 1;
            lastPass = static_cast<std::int64_t> (std::floor ((end - origin + slack) / periodTicks)) + 1;
        }

        BlockContext block{schedule, timing};

        if (schedule.humanizePercent > 0)
        {
            const auto stepTicks = sequencer::ticksForQuantize (schedule.timing);

            // At 99 percent a step of 240 ticks gives a width of 72. The schedule's
            // `humanizeWindowTicks` has to cover this width, because the search window is built
            // from it.
            if (stepTicks > 0)
                block.humanizeWidth = std::llround (static_cast<double> (stepTicks) * 0.3 *
                                                    static_cast<double> (schedule.humanizePercent) / 99.0);

            // Percentages 1 to 3 would divide down to 0, so the spread is at least 1; 50 gives 16.
            block.velocitySpread =
                std::max (std::int64_t{1}, static_cast<std::int64_t> (schedule.humanizePercent) * 32 / 99);
        }

        // A damaged index must not make the rendering thread read outside the
        // records the schedule holds: it is searched past as record 0 and never played.
        const auto heldRecords = std::clamp (schedule.recordCount, 0, PlaybackSchedule::recordCapacity);
        const auto sortedCount =
            heldRecords > 0 ? std::clamp (schedule.sortedCount, 0, PlaybackSchedule::recordCapacity) : 0;
        const auto* const sortedBegin = schedule.sortedIndex.data();
        const auto* const sortedEnd = sortedBegin + sortedCount;

        // As unsigned, a negative index becomes a huge one, so a single comparison rejects both
        // ends.
        const auto isValidIndex = [heldRecords] (std::int32_t index)
        { return static_cast<std::uint32_t> (index) < static_cast<std::uint32_t> (heldRecords); };

        const auto recordAt = [&schedule, &isValidIndex] (std::int32_t index) -> const ScheduleRecord&
        { return schedule.records[static_cast<std::size_t> (isValidIndex (index) ? index : 0)]; };

        for (auto pass = std::max (firstPass, std::int64_t{0}); pass <= lastPass; ++pass)
        {
            const auto passBase = schedule.originTick + pass * period;
            const auto base = static_cast<double> (passBase);
            // The window in ticks of this pass. For a block from 1000 to 1012, base 960 and slack
            // 10, low is 29 and high is 63, so records at ticks 29 to 62 are examined.
            const auto low = static_cast<std::int64_t> (std::floor (start - base - slack)) - 1;
            const auto high = static_cast<std::int64_t> (std::ceil (end - base + slack)) + 1;

            // Relies on `sortedIndex` being in tick order, as `finishSchedule` leaves it; so does
            // the early break below.
            auto* entry = std::lower_bound (sortedBegin, sortedEnd, low,
                                            [&recordAt] (std::int32_t index, std::int64_t tick)
                                            { return recordAt (index).tick < tick; });

            for (; entry != sortedEnd; ++entry)
            {
                const auto& record = recordAt (*entry);

                if (record.tick >= high)
                    break;

                if (isValidIndex (*entry))
                    extractRecord (block, pass, passBase, record, sink);
            }
        }
    }
} // namespace

ScheduleExtractionResult extractBlockEvents (ScheduleTripleBuffer& schedules, const BlockTiming& timing,
                                             ScheduledEvent* out, int capacity) noexcept
{
    ScheduleExtractionResult result;
    result.locateGeneration = timing.locateGeneration;

    // Tested before the claim, so there is nothing to release here. The negated comparison also
    // turns away a NaN `ticksPerSample`, which is later a divisor.
    if (out == nullptr || capacity < 1 || ! timing.playing || timing.numSamples < 1 ||
        ! (timing.ticksPerSample > 0.0) || ! std::isfinite (timing.startTicks) || ! std::isfinite (timing.endTicks))
        return result;

    const auto* schedule = schedules.take();

    if (schedule == nullptr)
    {
        // The claim is ended even when it yielded no schedule, so every `take` is paired with a
        // `release`.
        schedules.release();
        return result;
    }

    // Set even when the schedule holds nothing to play, so the caller still learns which one this
    // block used.
    result.scheduleKey = schedule->key;

    if (schedule->sourceId != 0 && schedule->lengthTicks > 0 && schedule->sortedCount > 0)
    {
        EventSink sink (out, std::min (capacity, maxBlockEvents), schedules);
        extractPasses (*schedule, timing, sink);
        result.eventCount = sink.count;
        result.overflowed = sink.overflowed;
    }

    // Must follow the last read of the schedule, as its slot may be rewritten afterwards; the
    // delivered events are copies in `out`.
    schedules.release();
    return result;
}

} // namespace qo::audio
