/*
 * Checks what block extraction delivers from a published schedule: which events fall into an audio
 * block, at which sample offset, in which order and with which values. A schedule is filled by
 * hand with note-on and note-off records, given a sorted index and published into a triple buffer.
 * The tests then extract either one block or a run of consecutive blocks, whose offsets are turned
 * back into timeline positions. Extraction runs inside a realtime scope, so storage for its
 * results is prepared before the scope opens. The expected ticks, velocities and dropped passes
 * are fixed numbers, so a change in the extraction arithmetic shows up here.
 */
#include "audio/playback/ScheduleEventExtraction.h"
#include "audio/playback/RecordedEventSuppression.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

using qo::audio::BlockTiming;
using qo::audio::extractBlockEvents;
using qo::audio::maxBlockEvents;
using qo::audio::PlaybackSchedule;
using qo::audio::RecordedEventSuppression;
using qo::audio::ScheduledEvent;
using qo::audio::ScheduleExtractionResult;
using qo::audio::ScheduleRecord;
using qo::audio::ScheduleTripleBuffer;

namespace
{
// 120 BPM at 48 kHz: 192 ticks per second, 250 samples per tick.
constexpr double bpm120 = 120.0;
// 192 ticks per second divided by 48000 samples per second, the inverse of the 250 samples per
// tick below. The two must change together, because play() uses one to build block timings and the
// other to place the results.
constexpr double ticksPerSampleAt120 = 0.004;
constexpr std::int64_t samplesPerTickAt120 = 250;
// Sixteen steps of 24 ticks. At 120 BPM this is two seconds, or 384 * 250 = 96000 samples.
constexpr std::int64_t oneBar = 384;

// Describes one note for HandSchedule::add(). The defaults give a 24-tick note that has no
// probability setting and is not from a MIDI clip, so a test names only the fields it is about.
struct ScheduleEventExtractionNote
{
    std::int64_t start = 0;
    std::int64_t length = 24;
    std::uint64_t eventId = 1;
    std::uint8_t pad = 0;
    std::int32_t probabilityPercent = 0;
    std::uint8_t velocity = 100;
    bool isMidiClipNote = false;
};

/** A schedule put together by hand, the way a builder leaves it. */
class HandSchedule
{
public:
    // Resets the header before filling it in, so the values set here are not wiped again. The loop
    // length starts out equal to the schedule length, and the key 0xABCD is what tests look for in
    // an extraction result.
    explicit HandSchedule (std::int64_t lengthTicks)
    {
        schedule->resetHeader();
        schedule->sourceId = 1;
        schedule->key = 0xABCDu;
        schedule->lengthTicks = lengthTicks;
        schedule->loopLengthTicks = lengthTicks;
    }

    PlaybackSchedule& operator*() { return *schedule; }
    PlaybackSchedule* operator->() { return schedule.get(); }

    // Appends an on record and an off record for the note. There is no check against the record
    // capacity, and records added after finish() are missing from the sorted index until it runs
    // again.
    void add (const ScheduleEventExtractionNote& note)
    {
        ScheduleRecord on;
        on.tick = note.start;
        on.noteStartTick = note.start;
        // Whole 24-tick steps, rounded down: tick 72 is step 3 and tick 240 is step 10. Notes that
        // share a step also share their humanize shift.
        on.stepIndex = static_cast<std::int32_t> (note.start / 24);
        on.eventId = note.eventId;
        on.pad = note.pad;
        on.probabilityPercent = note.probabilityPercent;
        on.velocity = note.velocity;
        on.key = 36;
        on.panPercent = -20;
        on.sliceNumber = 3;
        on.isNoteOn = true;
        on.isMidiClipNote = note.isMidiClipNote;
        // Track and note ids are set just for MIDI clip notes; pattern notes carry zero in both
        // fields.
        on.audioTrackId = note.isMidiClipNote ? 900 : 0;
        on.midiNoteId = note.isMidiClipNote ? static_cast<std::uint32_t> (note.eventId) : 0;

        // The off starts as a copy of the on, so both carry the same event id, step and
        // noteStartTick. Only the tick and the on flag differ, which lets the extraction treat the
        // pair as one note.
        auto off = on;
        off.tick = note.start + note.length;
        off.isNoteOn = false;

        schedule->records[static_cast<std::size_t> (schedule->recordCount++)] = on;
        schedule->records[static_cast<std::size_t> (schedule->recordCount++)] = off;
    }

    /** Sorts by tick only, keeping build order on equal ticks: ordering beyond
        that is the extraction's job.
    */
    void finish()
    {
        // The records stay where add() put them; only the indices are sorted. For records at ticks
        // 382, 384, 2 and 12 the index becomes 2, 3, 0, 1.
        auto* const first = schedule->sortedIndex.data();
        std::iota (first, first + schedule->recordCount, 0);
        std::stable_sort (first, first + schedule->recordCount,
                          [this] (std::int32_t a, std::int32_t b)
                          { return schedule->records[(std::size_t)a].tick < schedule->records[(std::size_t)b].tick; });
        // Set once the index entries are in place, since the extraction reads sortedIndex up to
        // this count. A count of zero makes the whole schedule unusable, as the "not sorted" case
        // shows.
        schedule->sortedCount = schedule->recordCount;

        // The largest tick can belong to a note-off beyond the schedule length, so it is taken
        // from the records and not from lengthTicks.
        for (int i = 0; i < schedule->recordCount; ++i)
            schedule->maxTick = std::max (schedule->maxTick, schedule->records[(std::size_t)i].tick);
    }

private:
    // Held on the heap because a schedule contains its full record and index arrays.
    std::unique_ptr<PlaybackSchedule> schedule = std::make_unique<PlaybackSchedule>();
};

// Call finish() on the schedule first; this hands it to the buffer as it stands.
std::unique_ptr<ScheduleTripleBuffer> publish (HandSchedule& schedule)
{
    auto buffer = std::make_unique<ScheduleTripleBuffer>();
    buffer->publish (*schedule);
    return buffer;
}

// Builds a playing block from its start tick and sample count. At the default rate 512 samples
// cover 512 * 0.004 = 2.048 ticks, so a block from tick 0 ends at 2.048.
BlockTiming blockFrom (double startTicks, int numSamples, double ticksPerSampleOfBlock = ticksPerSampleAt120,
                       double bpm = bpm120)
{
    BlockTiming timing;
    timing.playing = true;
    timing.startTicks = startTicks;
    timing.endTicks = startTicks + numSamples * ticksPerSampleOfBlock;
    timing.ticksPerSample = ticksPerSampleOfBlock;
    timing.bpm = bpm;
    timing.numSamples = numSamples;
    // An arbitrary mark that results are expected to carry back unchanged, even when no event is
    // delivered.
    timing.locateGeneration = 9;
    return timing;
}

/** One pass of a schedule in a single block, at one tick per sample. */
BlockTiming wholePass (std::int64_t pass, std::int64_t length = oneBar)
{
    // With one tick per sample a sample offset equals the tick within the pass. Pass 3 of a bar
    // runs from tick 1152 for 384 samples, so a note at pattern tick 72 has offset 72.
    return blockFrom (static_cast<double> (pass * length), static_cast<int> (length), 1.0);
}

struct Extraction
{
    ScheduleExtractionResult result;
    std::vector<ScheduledEvent> events;
};

// Extracts a single block and returns the events cut to the delivered count. The capacity is
// passed on unchanged, so a test can ask for less or more than maxBlockEvents.
Extraction extract (ScheduleTripleBuffer& buffer, const BlockTiming& timing, int capacity = maxBlockEvents)
{
    // Sized for the larger of the two limits: a capacity of 4 still gets the full block storage,
    // and a capacity of 1000 really has 1000 slots behind it.
    std::vector<ScheduledEvent> out (static_cast<std::size_t> (std::max (capacity, maxBlockEvents)));
    ScheduleExtractionResult result;

    {
        // The scope covers the extraction call alone. The vector is allocated before it and
        // resized after it, so their heap work stays outside.
        qo::test::ScopedRealtimeThread rendering;
        result = extractBlockEvents (buffer, timing, out.data(), capacity);
    }

    out.resize (static_cast<std::size_t> (result.eventCount));
    return {result, out};
}

/** An event with its place on the timeline: block start plus offset. */
struct Heard
{
    std::int64_t sample;
    ScheduledEvent event;
};

/** The events heard in [fromTick, endTick) at 120 BPM / 48 kHz, rendered in
    blocks of `blockSamples`, optionally through a suppression table.
*/
std::vector<Heard> play (ScheduleTripleBuffer& buffer, std::int64_t fromTick, std::int64_t endTick, int blockSamples,
                         RecordedEventSuppression* suppression = nullptr)
{
    std::vector<Heard> heard;
    std::vector<ScheduledEvent> out (maxBlockEvents);

    // The end is exclusive and need not fall on a block edge, so the last block may run past it.
    const auto endSample = endTick * samplesPerTickAt120;

    for (auto sample = fromTick * samplesPerTickAt120; sample < endSample; sample += blockSamples)
    {
        const auto timing = blockFrom (static_cast<double> (sample) * ticksPerSampleAt120, blockSamples);
        ScheduleExtractionResult result;
        // A fixed array on the stack, so the suppression verdicts can be stored inside the
        // realtime scope without allocating.
        std::array<bool, maxBlockEvents> allowed{};

        {
            qo::test::ScopedRealtimeThread rendering;
            result = extractBlockEvents (buffer, timing, out.data(), maxBlockEvents);

            // The table is asked once per event, in delivery order, because an answer can also
            // change its entries. Asking again while collecting the results below could give a
            // different answer.
            for (int i = 0; i < result.eventCount; ++i)
                allowed[(std::size_t)i] = suppression == nullptr || suppression->allows (out[(std::size_t)i]);
        }

        // Events at or after endSample are dropped here, so the result depends on the requested
        // range and not on how far the last block overhangs it.
        for (int i = 0; i < result.eventCount; ++i)
            if (const auto at = sample + out[(std::size_t)i].sampleOffset; allowed[(std::size_t)i] && at < endSample)
                heard.push_back ({at, out[(std::size_t)i]});
    }

    return heard;
}

/** (tick, note-on, event id, note start) of each heard event, in order. */
using Placed = std::tuple<std::int64_t, bool, std::uint64_t, std::int64_t>;

// Converts sample positions to ticks. The division would round away a small timing error, so each
// position is first checked to be a multiple of 250: sample 24000 becomes tick 96, while 24001
// fails the test.
std::vector<Placed> placed (const std::vector<Heard>& heard)
{
    std::vector<Placed> result;

    for (const auto& h : heard)
    {
        EXPECT_EQ (h.sample % samplesPerTickAt120, 0) << "event off its tick at sample " << h.sample;
        result.emplace_back (h.sample / samplesPerTickAt120, h.event.isNoteOn, h.event.eventId, h.event.noteStartTick);
    }

    return result;
}

// The values that two extractions of the same block must agree on, including the sample offset and
// the velocity after humanizing.
auto fields (const ScheduledEvent& e)
{
    return std::make_tuple (e.isNoteOn, e.eventId, e.pad, e.velocity, e.key, e.panPercent, e.sliceNumber,
                            e.sampleOffset, e.noteStartTick, e.isMidiClipNote, e.audioTrackId, e.midiNoteId);
}

bool sameEvents (const std::vector<ScheduledEvent>& a, const std::vector<ScheduledEvent>& b)
{
    // The form with both end iterators also compares lengths, so a missing or additional event
    // makes the lists unequal.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const ScheduledEvent& x, const ScheduledEvent& y) { return fields (x) == fields (y); });
}

// Finds the first note-on with this id, or null when there is none. The pointer refers into the
// vector, so the vector must outlive it and must not be resized while it is in use.
const ScheduledEvent* findNoteOn (const std::vector<ScheduledEvent>& events, std::uint64_t eventId)
{
    const auto it = std::find_if (events.begin(), events.end(),
                                  [eventId] (const ScheduledEvent& e) { return e.isNoteOn && e.eventId == eventId; });
    return it == events.end() ? nullptr : &*it;
}

// The counterpart for note-offs, with the same lifetime rule. It also returns the first match, so
// a block spanning several passes would yield the earliest one.
const ScheduledEvent* findNoteOff (const std::vector<ScheduledEvent>& events, std::uint64_t eventId)
{
    const auto it = std::find_if (events.begin(), events.end(),
                                  [eventId] (const ScheduledEvent& e) { return ! e.isNoteOn && e.eventId == eventId; });
    return it == events.end() ? nullptr : &*it;
}
} // namespace

// Pins the mixing function by fixed input and output pairs, including zero, which maps to zero,
// and the value with all bits set.
TEST (ScheduleEventExtraction, Fmix64MatchesMurmurHash3Finaliser)
{
    const struct
    {
        std::uint64_t in;
        std::uint64_t out;
    } cases[] = {
        {0, 0},
        {1, 0xB456BCFC34C2CB2Cull},
        {0x123456789ABCDEF0ull, 0x18B8C062F6F42398ull},
        {~0ull, 0x64B5720B4B825F21ull},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::audio::fmix64 (c.in), c.out) << std::hex << c.in;
}

// Each case spoils one condition and must yield no events, no overflow and the block's own locate
// generation. The reported key tells how far the extraction came: zero when the output, the timing
// or the buffer stops it, 0xABCD when a published schedule was found but cannot be used.
TEST (ScheduleEventExtraction, DeliversNothingWithoutAPlayingBlockOrAUsableSchedule)
{
    HandSchedule usable (oneBar);
    usable.add ({.start = 0, .eventId = 1});
    usable.finish();

    struct Case
    {
        const char* name;
        std::function<void (BlockTiming&)> changeTiming;
        std::function<void (PlaybackSchedule&)> changeSchedule;
        bool publishSchedule = true;
        bool nullOutput = false;
        int capacity = maxBlockEvents;
        // Zero unless the case reaches the schedule; the three cases with a spoiled schedule
        // expect its key.
        std::uint64_t expectedKey = 0;
    };

    // Leaves its argument alone. Being generic, it can stand in for either the timing change or
    // the schedule change.
    const auto keep = [] (auto&) {};
    const Case cases[] = {
        {"null output", keep, keep, true, true},
        {"no capacity", keep, keep, true, false, 0},
        {"negative capacity", keep, keep, true, false, -3},
        {"not playing", [] (BlockTiming& t) { t.playing = false; }, keep},
        {"no samples", [] (BlockTiming& t) { t.numSamples = 0; }, keep},
        {"not advancing", [] (BlockTiming& t) { t.ticksPerSample = 0.0; }, keep},
        {"nothing published", keep, keep, false},
        {"no source", keep, [] (PlaybackSchedule& s) { s.sourceId = 0; }, true, false, maxBlockEvents, 0xABCDu},
        {"no length", keep, [] (PlaybackSchedule& s) { s.lengthTicks = 0; }, true, false, maxBlockEvents, 0xABCDu},
        {"not sorted", keep, [] (PlaybackSchedule& s) { s.sortedCount = 0; }, true, false, maxBlockEvents, 0xABCDu},
    };

    for (const auto& c : cases)
    {
        // Works on a copy of the usable schedule, so a change made for one case does not reach the
        // next.
        auto schedule = std::make_unique<PlaybackSchedule>();
        *schedule = *usable;
        c.changeSchedule (*schedule);
        auto buffer = std::make_unique<ScheduleTripleBuffer>();

        if (c.publishSchedule)
            buffer->publish (*schedule);

        auto timing = blockFrom (0.0, 512);
        c.changeTiming (timing);
        std::vector<ScheduledEvent> out (maxBlockEvents);
        ScheduleExtractionResult result;

        {
            qo::test::ScopedRealtimeThread rendering;
            result = extractBlockEvents (*buffer, timing, c.nullOutput ? nullptr : out.data(), c.capacity);
        }

        EXPECT_EQ (result.eventCount, 0) << c.name;
        EXPECT_FALSE (result.overflowed) << c.name;
        EXPECT_EQ (result.scheduleKey, c.expectedKey) << c.name;
        EXPECT_EQ (result.locateGeneration, 9u) << c.name;
    }

    // The control: the unspoiled schedule does deliver. Only the on at tick 0 counts, since the
    // block ends at tick 2.048 and the off is at tick 24.
    auto buffer = publish (usable);
    const auto delivered = extract (*buffer, blockFrom (0.0, 512));
    EXPECT_EQ (delivered.result.eventCount, 1);
    EXPECT_EQ (delivered.result.scheduleKey, 0xABCDu);
    EXPECT_EQ (delivered.result.locateGeneration, 9u);
}

TEST (ScheduleEventExtraction, DamagedSortedIndexIsNeverReadOutsideTheRecords)
{
    HandSchedule pattern (oneBar);
    pattern.add ({.start = 10, .length = 10, .eventId = 1});
    pattern.finish();

    // Two entries that point nowhere, between the note's on and off.
    pattern->sortedIndex[3] = pattern->sortedIndex[1];
    // The off's index was copied to slot 3 before this line overwrites slot 1. The sorted index
    // now reads on, -5, a value past the capacity, off.
    pattern->sortedIndex[1] = -5;
    pattern->sortedIndex[2] = PlaybackSchedule::recordCapacity + 7;
    // Covers the two bad entries as well, so the extraction has to step over them and still reach
    // the off behind them.
    pattern->sortedCount = 4;
    auto buffer = publish (pattern);

    const auto block = extract (*buffer, wholePass (0));
    // The two bad entries add no events, and the valid ones on either side are delivered in order.
    ASSERT_EQ (block.events.size(), 2u);
    EXPECT_TRUE (block.events[0].isNoteOn);
    EXPECT_FALSE (block.events[1].isNoteOn);
}

// Plays the same five passes with three block sizes, which must give identical sample positions.
// An event lost or doubled at a block edge would change the lists.
TEST (ScheduleEventExtraction, OneBarPatternFiresEachPassOnceAtItsSample)
{
    HandSchedule pattern (oneBar);
    pattern.add ({.start = 0, .length = 24, .eventId = 1});
    pattern.finish();
    auto buffer = publish (pattern);

    // 480 samples put a block edge exactly on every pass start; the others never do.
    for (const int blockSamples : {480, 512, 37})
    {
        // Five bars are 480000 samples. Blocks of 480 divide a bar exactly 200 times, whereas with
        // 512 the second pass begins halfway through a block, as 96000 / 512 is 187.5.
        const auto heard = play (*buffer, 0, 5 * oneBar, blockSamples);

        std::vector<std::int64_t> onSamples;
        std::vector<std::int64_t> offSamples;

        for (const auto& h : heard)
        {
            (h.event.isNoteOn ? onSamples : offSamples).push_back (h.sample);

            if (h.event.isNoteOn)
            {
                // noteStartTick counts along the transport, not within the pattern, so it keeps
                // growing from pass to pass.
                EXPECT_EQ (h.event.noteStartTick * samplesPerTickAt120, h.sample) << blockSamples;
            }
        }

        // Pass 3 starts at tick 1152 = sample 288000.
        EXPECT_EQ (onSamples, (std::vector<std::int64_t>{0, 96000, 192000, 288000, 384000})) << blockSamples;
        // Each off comes 24 ticks, or 24 * 250 = 6000 samples, after its on.
        EXPECT_EQ (offSamples, (std::vector<std::int64_t>{6000, 102000, 198000, 294000, 390000})) << blockSamples;
    }

    // The block that holds tick 1152 without starting on it.
    const auto block = extract (*buffer, blockFrom (1151.5, 512));
    ASSERT_EQ (block.events.size(), 1u);
    // Half a tick after the block start: (1152 - 1151.5) * 250 = 125 samples.
    EXPECT_EQ (block.events[0].sampleOffset, 125);
    EXPECT_EQ (block.events[0].noteStartTick, 1152);
    EXPECT_EQ (block.events[0].key, 36);
    EXPECT_EQ (block.events[0].panPercent, -20);
    EXPECT_EQ (block.events[0].sliceNumber, 3);
    EXPECT_EQ (block.events[0].velocity, 100);
}

// Pins the order within one block: by offset, then offs before ons, then by event id. The notes
// are added in the id order 5, 1, 9, 7, 2, so the ascending ids in the result cannot come from the
// build order.
TEST (ScheduleEventExtraction, BlockAcrossThePatternEndMergesBothPassesInBlockOrder)
{
    HandSchedule pattern (oneBar);
    // Its off lies at tick 384, exactly the pattern length. In pass 1 that is 384 + 384 = 768, the
    // tick where pass 2 starts, and it must still be delivered there.
    pattern.add ({.start = 382, .length = 2, .eventId = 5});
    pattern.add ({.start = 2, .length = 10, .eventId = 1});
    pattern.add ({.start = 0, .length = 10, .eventId = 9});
    pattern.add ({.start = 0, .length = 2, .eventId = 7});
    pattern.add ({.start = 0, .length = 10, .eventId = 2});
    pattern.finish();
    auto buffer = publish (pattern);

    // Ticks 766 .. 771: the end of pass 1 and the start of pass 2.
    const auto block = extract (*buffer, blockFrom (766.0, 1250));

    using Expected = std::tuple<std::int32_t, bool, std::uint64_t, std::int64_t>;
    // Offsets follow from the distance to tick 766: tick 768 gives 2 * 250 = 500 and tick 770
    // gives 1000.
    std::vector<Expected> got;

    for (const auto& e : block.events)
        got.emplace_back (e.sampleOffset, e.isNoteOn, e.eventId, e.noteStartTick);

    const std::vector<Expected> expected{
        {0, true, 5, 766},   {500, false, 5, 766},  {500, true, 2, 768},  {500, true, 7, 768},
        {500, true, 9, 768}, {1000, false, 7, 768}, {1000, true, 1, 770},
    };
    EXPECT_EQ (got, expected);
}

// When offset, kind and event id are all equal, the order in the schedule decides. The pads are
// added as 3, 1, 2, so sorting by pad would be noticed.
TEST (ScheduleEventExtraction, EqualEventsKeepTheOrderTheyWereMetIn)
{
    // Linked clips on several pads play the same phrase event at the same time.
    HandSchedule song (oneBar);
    for (const std::uint8_t pad : {3, 1, 2})
        song.add ({.start = 10, .length = 100, .eventId = 4, .pad = pad});
    song.finish();
    auto buffer = publish (song);

    // 5000 samples are 20 ticks, which takes in the ons at tick 10 but not the offs at tick 110.
    const auto block = extract (*buffer, blockFrom (0.0, 5000));

    std::vector<int> pads;
    for (const auto& e : block.events)
        pads.push_back (e.pad);

    EXPECT_EQ (pads, (std::vector<int>{3, 1, 2}));
}

// The probability value is a chance of being dropped, counted in 200ths and capped at 85. A
// setting of 50 drops about 50 / 200 = 0.25 of the passes; 85 drops about 0.425, and 99 is held to
// the same expectations as 85.
TEST (ScheduleEventExtraction, ProbabilityThinsPassesRepeatablyAndCapsAt85In200)
{
    const struct
    {
        std::int32_t probability;
        // Exact pass numbers that must be missing, so a change to the random source is caught even
        // when the overall share stays right.
        std::vector<std::int64_t> droppedAmongFirst24;
        double shareLow;
        double shareHigh;
    } cases[] = {
        {0, {}, 0.0, 0.0},
        {50, {2, 4, 8, 20}, 0.22, 0.28},
        {99, {1, 2, 3, 4, 8, 14, 20}, 0.40, 0.45},
        {85, {1, 2, 3, 4, 8, 14, 20}, 0.40, 0.45},
    };

    constexpr int passes = 2000;

    for (const auto& c : cases)
    {
        HandSchedule pattern (oneBar);
        pattern.add ({.start = 40, .length = 20, .eventId = 42, .probabilityPercent = c.probability});
        pattern.finish();
        auto buffer = publish (pattern);

        std::vector<std::int64_t> dropped;

        for (std::int64_t pass = 0; pass < passes; ++pass)
        {
            // The same pass is extracted twice from the same buffer. The choice must follow from
            // the pass and the note, not from a generator that advances with every call.
            const auto first = extract (*buffer, wholePass (pass));
            const auto replay = extract (*buffer, wholePass (pass));
            EXPECT_TRUE (sameEvents (first.events, replay.events)) << c.probability << " pass " << pass;

            // A dropped note must lose both of its events; an off without its on, or an on without
            // its off, fails here.
            const auto on = findNoteOn (first.events, 42) != nullptr;
            const auto off = findNoteOff (first.events, 42) != nullptr;
            EXPECT_EQ (on, off) << "a note is kept or dropped whole, pass " << pass;

            if (! on)
                dropped.push_back (pass);
        }

        // The list is ascending because passes are visited in order, so lower_bound finds the end
        // of the pass numbers below 24.
        const auto firstDropped =
            std::vector<std::int64_t> (dropped.begin(), std::lower_bound (dropped.begin(), dropped.end(), 24));
        EXPECT_EQ (firstDropped, c.droppedAmongFirst24) << c.probability;

        const auto share = static_cast<double> (dropped.size()) / passes;
        EXPECT_GE (share, c.shareLow) << c.probability;
        EXPECT_LE (share, c.shareHigh) << c.probability;
    }
}

// Timing shifts belong to a step and velocity changes to an event, and both vary with the pass.
// The largest shift of 7 ticks keeps these notes inside their own bar, so one whole-pass block
// contains both events of every note.
TEST (ScheduleEventExtraction, HumanizeMovesStepsAndVelocitiesPerPassRepeatably)
{
    HandSchedule pattern (oneBar);
    pattern->humanizePercent = 99;
    // The largest shift in ticks, in either direction.
    pattern->humanizeWindowTicks = 7;
    pattern.add ({.start = 72, .length = 12, .eventId = 42, .velocity = 100}); // step 3
    pattern.add ({.start = 72, .length = 30, .eventId = 43, .velocity = 100}); // step 3
    pattern.add ({.start = 240, .length = 12, .eventId = 44, .velocity = 64}); // step 10
    pattern.finish();
    auto buffer = publish (pattern);

    // Pinned: a different hash, key or salt changes these.
    const std::int64_t step3Shift[] = {4, -1, 4, 1, -5, 4, 2, 2};
    // Indexed by pass, like the other two tables. In pass 0 step 10 moves by -6, so the note at
    // 240 starts at tick 234.
    const std::int64_t step10Shift[] = {-6, 4, 0, 6, 4, 2, 7, -6};
    const int velocity42[] = {73, 74, 75, 115, 72, 108, 114, 69};

    for (std::int64_t pass = 0; pass < 8; ++pass)
    {
        const auto block = extract (*buffer, wholePass (pass));
        // The transport tick where the pass starts; sample offsets need no such base because the
        // block starts there too.
        const auto base = pass * oneBar;
        const auto* on42 = findNoteOn (block.events, 42);
        const auto* on43 = findNoteOn (block.events, 43);
        const auto* on44 = findNoteOn (block.events, 44);
        const auto* off42 = findNoteOff (block.events, 42);
        ASSERT_TRUE (on42 != nullptr && on43 != nullptr && on44 != nullptr && off42 != nullptr);

        const auto p = static_cast<std::size_t> (pass);
        // For pass 1 this is 384 + 72 - 1 = 455, while the sample offset checked below is 72 - 1 =
        // 71.
        EXPECT_EQ (on42->noteStartTick, base + 72 + step3Shift[p]) << pass;
        EXPECT_EQ (on43->noteStartTick, on42->noteStartTick) << "one step moves together, pass " << pass;
        EXPECT_EQ (on44->noteStartTick, base + 240 + step10Shift[p]) << pass;
        EXPECT_EQ (on42->sampleOffset, 72 + step3Shift[p]) << pass;
        // Shifting just one end would change the note's length, so the off must stay 12 ticks
        // behind the on.
        EXPECT_EQ (off42->sampleOffset, on42->sampleOffset + 12) << "on and off move together, pass " << pass;
        EXPECT_EQ (off42->noteStartTick, on42->noteStartTick) << pass;
        EXPECT_EQ (on42->velocity, velocity42[p]) << pass;
        EXPECT_EQ (off42->velocity, 100) << "note-offs keep their velocity, pass " << pass;

        EXPECT_TRUE (sameEvents (block.events, extract (*buffer, wholePass (pass)).events)) << pass;
    }

    // Humanize 99 at 1/16: at most 7 ticks either way, velocity 64 +- 32.
    std::int64_t minShift = 0, maxShift = 0;
    // Starts at the opposite ends of the range, so the first velocity seen replaces both.
    int minVelocity = 127, maxVelocity = 0;

    for (std::int64_t pass = 0; pass < 2000; ++pass)
    {
        const auto block = extract (*buffer, wholePass (pass));
        const auto* on44 = findNoteOn (block.events, 44);
        ASSERT_NE (on44, nullptr);
        // Takes away the pass start and the written position, leaving the shift: a start at tick
        // 618 in pass 1 gives 618 - 384 - 240 = -6.
        const auto shift = on44->noteStartTick - pass * oneBar - 240;
        minShift = std::min (minShift, shift);
        maxShift = std::max (maxShift, shift);
        minVelocity = std::min (minVelocity, (int)on44->velocity);
        maxVelocity = std::max (maxVelocity, (int)on44->velocity);
    }

    // Compared for equality, so the 2000 passes must reach both limits as well as stay within
    // them. The velocity limits are 64 - 32 = 32 and 64 + 32 = 96.
    EXPECT_EQ (minShift, -7);
    EXPECT_EQ (maxShift, 7);
    EXPECT_EQ (minVelocity, 32);
    EXPECT_EQ (maxVelocity, 96);
}

// Without a humanize setting, 50 different passes must give the same offsets: 72 for the on and 72
// + 12 = 84 for the off.
TEST (ScheduleEventExtraction, HumanizeZeroLeavesTimingAndVelocityAlone)
{
    HandSchedule pattern (oneBar);
    pattern.add ({.start = 72, .length = 12, .eventId = 42, .velocity = 100});
    pattern.finish();
    auto buffer = publish (pattern);

    for (std::int64_t pass = 0; pass < 50; ++pass)
    {
        const auto block = extract (*buffer, wholePass (pass));
        ASSERT_EQ (block.events.size(), 2u);
        EXPECT_EQ (block.events[0].sampleOffset, 72);
        EXPECT_EQ (block.events[0].velocity, 100);
        EXPECT_EQ (block.events[1].sampleOffset, 84);
    }
}

// Both ends of a compensated note move 4 ticks earlier, except that an on may not cross the start
// of its pass. The note at tick 2 would land at -2 and is held at 0, while its off still moves
// from 12 to 8. The MIDI clip note stays put although it uses the same pad.
TEST (ScheduleEventExtraction, LatencyCompensationFiresPadEarlierButNotBeforeThePass)
{
    HandSchedule pattern (oneBar);
    pattern->padLatencyMs[5] = 20; // 20 ms at 120 BPM = 4 ticks
    pattern->maxPadLatencyMs = 20;
    pattern.add ({.start = 2, .length = 10, .eventId = 2, .pad = 5});
    pattern.add ({.start = 100, .length = 10, .eventId = 1, .pad = 5});
    pattern.add ({.start = 100, .length = 10, .eventId = 3, .pad = 0});
    pattern.add ({.start = 100, .length = 10, .eventId = 4, .pad = 5, .isMidiClipNote = true});
    pattern.finish();
    auto buffer = publish (pattern);

    // Neither size lets the block that holds tick 96 reach the record at tick 100: 128 samples are
    // about half a tick and 1000 samples are 4 ticks. The extraction has to look ahead of the
    // block for compensated notes.
    for (const int blockSamples : {128, 1000})
    {
        const auto heard = placed (play (*buffer, 0, 2 * oneBar, blockSamples));

        std::vector<Placed> expected;

        // The second pass repeats the first, 384 ticks later. Its earliest note is held at tick
        // 384, so it does not slip back into the pass before.
        for (const std::int64_t base : {std::int64_t{0}, oneBar})
        {
            const std::vector<Placed> pass{
                {base + 0, true, 2, base + 0},      {base + 8, false, 2, base + 0},
                {base + 96, true, 1, base + 96},    {base + 100, true, 3, base + 100},
                {base + 100, true, 4, base + 100},  {base + 106, false, 1, base + 96},
                {base + 110, false, 3, base + 100}, {base + 110, false, 4, base + 100},
            };
            expected.insert (expected.end(), pass.begin(), pass.end());
        }

        EXPECT_EQ (heard, expected) << blockSamples;
    }
}

// The song plays once from tick 0, then repeats ticks 768 to 1536. The note at 700 sounds past the
// loop start, until 800, but its off must not return in the repeats because its on does not.
TEST (ScheduleEventExtraction, SongLoopReplaysOnlyNotesStartingInTheLoop)
{
    const struct
    {
        const char* name;
        bool looping;
        std::vector<std::pair<std::int64_t, std::uint64_t>> noteOns;
        std::vector<std::pair<std::int64_t, std::uint64_t>> noteOffs;
    } cases[] = {
        {"loop 768..1536",
         true,
         {{0, 1}, {400, 2}, {700, 3}, {768, 4}, {1200, 5}, {1536, 4}, {1968, 5}, {2304, 4}, {2736, 5}},
         {{24, 1}, {424, 2}, {792, 4}, {800, 3}, {1224, 5}, {1560, 4}, {1992, 5}, {2328, 4}, {2760, 5}}},
        {"no loop plays one pass",
         false,
         {{0, 1}, {400, 2}, {700, 3}, {768, 4}, {1200, 5}},
         {{24, 1}, {424, 2}, {792, 4}, {800, 3}, {1224, 5}}},
    };

    for (const auto& c : cases)
    {
        HandSchedule song (1536);
        song->looping = c.looping;
        song->loopStartTick = c.looping ? 768 : 0;
        // A zero loop length goes with looping switched off; the song then falls silent after its
        // 1536 ticks.
        song->loopLengthTicks = c.looping ? 768 : 0;
        song.add ({.start = 0, .eventId = 1});
        song.add ({.start = 400, .eventId = 2});
        song.add ({.start = 700, .length = 100, .eventId = 3});
        song.add ({.start = 768, .eventId = 4});
        song.add ({.start = 1200, .eventId = 5});
        song.finish();
        auto buffer = publish (song);

        std::vector<std::pair<std::int64_t, std::uint64_t>> ons, offs;

        // 3072 ticks hold the first pass and two repeats. The note at 1200 is heard again at 1200
        // + 768 = 1968 and at 2736.
        for (const auto& [tick, isOn, id, start] : placed (play (*buffer, 0, 3072, 1000)))
            (isOn ? ons : offs).emplace_back (tick, id);

        EXPECT_EQ (ons, c.noteOns) << c.name;
        EXPECT_EQ (offs, c.noteOffs) << c.name;
    }
}

// A full block keeps the events that are heard first, not those visited first, and adds the rest
// to the dropped count. The offs lie outside the block, so each note contributes exactly one
// event.
TEST (ScheduleEventExtraction, OverflowKeepsTheEarliestEventsAndCountsEachLostOne)
{
    const struct
    {
        const char* name;
        int onTimeNotes;      // pad 0 at tick 58
        int compensatedNotes; // pad 5 at tick 60, 4 ticks early: visited last, heard first
        int capacity;
        int delivered;
        int leadingCompensated;
    } cases[] = {
        {"600 in one block", 600, 0, maxBlockEvents, 512, 0},
        {"later-visited earlier events push out the last", 512, 88, maxBlockEvents, 512, 88},
        {"exactly full", 512, 0, maxBlockEvents, 512, 0},
        {"capacity above 512 counts as 512", 600, 0, 1000, 512, 0},
        {"small capacity", 10, 0, 4, 4, 0},
    };

    for (const auto& c : cases)
    {
        HandSchedule pattern (oneBar);
        // 20 ms are 4 ticks here, so pad 5 notes written at tick 60 are heard at 56, ahead of the
        // pad 0 notes at 58 that come first in the sorted index.
        pattern->padLatencyMs[5] = 20;
        pattern->maxPadLatencyMs = 20;

        for (int i = 0; i < c.onTimeNotes; ++i)
            pattern.add ({.start = 58, .length = 100, .eventId = static_cast<std::uint64_t> (1 + i)});

        for (int i = 0; i < c.compensatedNotes; ++i)
            pattern.add ({.start = 60, .length = 100, .eventId = static_cast<std::uint64_t> (1001 + i), .pad = 5});

        pattern.finish();
        auto buffer = publish (pattern);

        // 5000 samples from tick 50 reach tick 70: the ons are inside, the offs at 158 and 160 are
        // not.
        const auto block = extract (*buffer, blockFrom (50.0, 5000), c.capacity);
        const auto total = c.onTimeNotes + c.compensatedNotes;

        EXPECT_EQ (block.result.eventCount, c.delivered) << c.name;
        EXPECT_EQ (block.result.overflowed, total > c.delivered) << c.name;
        // The count lives in the buffer, which is new for each case, so it equals this block's
        // losses: 512 + 88 - 512 = 88 in the mixed case.
        EXPECT_EQ (buffer->getDroppedEventCount(), static_cast<std::uint64_t> (total - c.delivered)) << c.name;

        // Heard in block order: the compensated ones first, then the earliest ids.
        for (int i = 0; i < c.delivered; ++i)
        {
            // In the mixed case places 0 to 87 hold ids 1001 to 1088 and place 88 holds id 1. The
            // last one delivered is id 424, so on-time ids 425 to 512 were pushed out.
            const auto expectedId = i < c.leadingCompensated ? 1001 + i : 1 + (i - c.leadingCompensated);
            EXPECT_EQ (block.events[(std::size_t)i].eventId, static_cast<std::uint64_t> (expectedId))
                << c.name << " #" << i;
        }
    }
}

// Extraction itself still delivers the recorded note in the pass where it was played; the
// suppression table filters it afterwards. It must hold back both the on and the off, and let go
// once the next pass begins.
TEST (ScheduleEventExtraction, LiveRecordedNoteIsSilentUntilThePatternComesRound)
{
    HandSchedule pattern (oneBar);
    pattern.add ({.start = 116, .length = 24, .eventId = 77});
    pattern.finish();
    auto buffer = publish (pattern);

    // Hit at transport 500 (pattern tick 116); the next pass begins at 768.
    RecordedEventSuppression suppression;
    // Tick 768 is 2 * 384, the start of the pass after the one with the hit. Copies at 500 and 524
    // lie before it, those from 884 on lie after it.
    ASSERT_TRUE (suppression.remember (77, 768));

    // This run goes without the table, which shows that the extraction is not what silences the
    // note and leaves the entry untouched for the run below.
    const auto all = placed (play (*buffer, 499, 1300, 128));
    const auto dispatched = placed (play (*buffer, 499, 1300, 128, &suppression));

    const std::vector<Placed> extracted{
        {500, true, 77, 500},  {524, false, 77, 500},  {884, true, 77, 884},
        {908, false, 77, 884}, {1268, true, 77, 1268}, {1292, false, 77, 1268},
    };
    EXPECT_EQ (all, extracted);

    // Skips the on and off of the recorded pass; everything after them must be heard unchanged.
    const std::vector<Placed> heard (extracted.begin() + 2, extracted.end());
    EXPECT_EQ (dispatched, heard);
    EXPECT_EQ (suppression.getEntry (0).eventId, 0u) << "the pass-2 copy empties the entry";
}
