/*
 * Checks how patterns, sequences, songs, timelines and clip previews become a flat schedule of
 * note-on and note-off records. A test fills a Pattern or the sequencer's stores, calls a build
 * function on a schedule, and compares header fields and the notes that notesOf pairs up from the
 * records. sortedIndex gives the playing order of the records. A later note of the same voice can
 * bring a note's off forward; chokeByDefinition spells that rule out slowly as a reference for
 * random schedules. Ticks count 96 to the quarter, so a 4/4 bar is 384.
 */
#include "audio/playback/PlaybackScheduleBuilder.h"

#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

using namespace qo::audio;
using qo::sequencer::Pattern;
using qo::sequencer::PhraseEvent;
using qo::sequencer::PhraseEventSettings;
using qo::sequencer::SequencerArrangement;
using qo::sequencer::SequencerPatternEngine;
using qo::sequencer::SequencerSequenceEngine;
using qo::sequencer::Tick;

namespace
{
/** One note of a schedule as its on- and off-record describe it. */
struct Note
{
    Tick on = 0;
    Tick off = 0;
    std::uint64_t eventId = 0;
    int pad = 0;
    int key = 0;

    // Comparing all fields lets a test compare whole vectors of notes, so an extra, missing or
    // reordered note fails as well.
    bool operator== (const Note&) const = default;
};

std::ostream& operator<< (std::ostream& out, const Note& note)
{
    // gtest finds this operator through the argument type and prints readable notes when a
    // comparison fails.
    return out << "{on " << note.on << " off " << note.off << " event " << note.eventId << " pad " << note.pad
               << " key " << note.key << "}";
}

std::unique_ptr<PlaybackSchedule> makeSchedule()
{
    // The schedule lives on the heap because it has to take 65536 notes, two records each, in the
    // 512-bar case below.
    return std::make_unique<PlaybackSchedule>();
}

/** The notes in playing order of their on-records, each paired with the off-record of the same note. */
std::vector<Note> notesOf (const PlaybackSchedule& schedule)
{
    std::vector<Note> notes;
    // Marks off-records already given to a note. Repeats of one event can agree in every compared
    // field, and without the marks two of them would share the first off.
    std::vector<bool> used (static_cast<std::size_t> (schedule.recordCount), false);

    for (int n = 0; n < schedule.sortedCount; ++n)
    {
        const auto index = schedule.sortedIndex[static_cast<std::size_t> (n)];
        const auto& on = schedule.records[static_cast<std::size_t> (index)];

        if (! on.isNoteOn)
            continue;

        // The off of -1 stays if no off-record matches, so a note without an end shows up in the
        // comparison.
        Note note{on.tick, -1, on.eventId, on.pad, on.key};

        for (int other = 0; other < schedule.recordCount; ++other)
        {
            const auto& off = schedule.records[static_cast<std::size_t> (other)];

            // The match uses the start tick that both records carry and not the off's own tick,
            // because the choke rule may have moved the latter.
            if (! off.isNoteOn && ! used[static_cast<std::size_t> (other)] && off.eventId == on.eventId &&
                off.noteStartTick == on.noteStartTick && off.pad == on.pad && off.key == on.key &&
                off.audioTrackId == on.audioTrackId)
            {
                used[static_cast<std::size_t> (other)] = true;
                note.off = off.tick;
                break;
            }
        }

        notes.push_back (note);
    }

    return notes;
}

Pattern makePattern (int bars = 1, int timing = 4, int swing = 50)
{
    // The defaults give one bar of 384 ticks on a sixteenth grid, with swing 50, which moves
    // nothing. Id 7 comes back as the schedule's source id.
    Pattern pattern;
    pattern.patternId = 7;
    pattern.bars = bars;
    pattern.timing = timing;
    pattern.swingPercent = swing;
    return pattern;
}

void addEvent (Pattern& pattern, int pad, std::uint64_t eventId, Tick start, Tick length, int key = 60, int nudge = 0)
{
    // A pad has one phrase at most here: the first event for a pad creates it and later ones join
    // it. Values go in unchecked, so tests can also store ones the builder must refuse, such as
    // event id 0 or pad 128.
    auto phrase = std::find_if (pattern.padPhrases.begin(), pattern.padPhrases.end(),
                                [pad] (const auto& p) { return p.globalPadIndex == pad; });

    if (phrase == pattern.padPhrases.end())
    {
        pattern.padPhrases.push_back ({});
        // push_back may move the phrases in memory, so the iterator is taken afresh from the end.
        phrase = pattern.padPhrases.end() - 1;
        phrase->phraseId = static_cast<std::uint64_t> (pad + 1);
        phrase->globalPadIndex = static_cast<std::uint8_t> (pad);
    }

    PhraseEvent event;
    event.eventId = eventId;
    event.startTick = start;
    event.lengthTicks = length;
    event.key = static_cast<std::uint8_t> (key);
    event.nudgePercent = static_cast<std::int8_t> (nudge);
    phrase->events.push_back (event);
}

PhraseEventSettings eventSettings (Tick length, int key = 60)
{
    PhraseEventSettings settings;
    settings.lengthTicks = length;
    settings.key = static_cast<std::uint8_t> (key);
    return settings;
}

/**
    Rewrites fields of one stored item through the arrangement's stored form,
    for states the editing operations do not produce.
*/
void editStoredItem (SequencerArrangement& arrangement, const char* list, const char* idKey, std::uint64_t id,
                     const std::vector<std::pair<const char*, juce::var>>& values)
{
    // JUCE vars share their arrays and objects by reference, so setting a property on an item
    // below changes `section` itself, and that is what gets read back.
    auto section = arrangement.writeJson();
    bool found = false;

    const auto items = section.getProperty (list, {});

    // Ids are compared as signed 64-bit numbers, the integer form a juce::var can hold.
    for (auto& item : *items.getArray())
        if (static_cast<juce::int64> (item.getProperty (idKey, {})) == static_cast<juce::int64> (id))
        {
            for (const auto& [name, value] : values)
                item.getDynamicObject()->setProperty (name, value);
            found = true;
        }

    // A failed ASSERT leaves only this helper; the calling test goes on with the arrangement as it
    // was.
    ASSERT_TRUE (found);
    ASSERT_TRUE (arrangement.readJson (section));
}

/** The choke rule in its direct quadratic form. */
void chokeByDefinition (PlaybackSchedule& schedule)
{
    // Nothing can be cut with a single record, and without a length there is no next pass to
    // count.
    if (schedule.lengthTicks <= 0 || schedule.recordCount <= 1)
        return;

    // Only off ticks are written and only on ticks are read, so the order in which the records are
    // visited does not affect the result.
    for (int p = 0; p < schedule.recordCount; ++p)
    {
        auto& off = schedule.records[static_cast<std::size_t> (p)];

        if (off.isNoteOn)
            continue;

        bool haveCandidate = false;
        Tick smallest = 0;

        for (int q = 0; q < schedule.recordCount; ++q)
        {
            const auto& on = schedule.records[static_cast<std::size_t> (q)];

            // A note can be cut by another event on the same pad, track and key, with pad notes
            // and MIDI clip notes kept apart. Repeats of the same event do not cut each other.
            if (! on.isNoteOn || on.eventId == off.eventId || on.isMidiClipNote != off.isMidiClipNote ||
                on.pad != off.pad || on.audioTrackId != off.audioTrackId || on.key != off.key)
                continue;

            Tick candidate = 0;

            // The note-on counts at its own tick if that lies after this note's start, otherwise
            // one pass later when looping. With length 384, a note starting at 300 and another at
            // 0, the candidate is 0 + 384 = 384. A note-on at the same tick as the start also
            // counts only in the next pass.
            if (on.tick > off.noteStartTick)
                candidate = on.tick;
            else if (schedule.looping && on.tick + schedule.lengthTicks > off.noteStartTick)
                candidate = on.tick + schedule.lengthTicks;
            else
                continue;

            if (! haveCandidate || candidate < smallest)
                smallest = candidate;
            haveCandidate = true;
        }

        // The off only ever moves earlier; a note that ends before the next one starts keeps its
        // length.
        if (haveCandidate && smallest < off.tick)
            off.tick = smallest;
    }
}

std::vector<std::int32_t> playingOrderByDefinition (const PlaybackSchedule& schedule)
{
    std::vector<std::int32_t> order (static_cast<std::size_t> (schedule.recordCount));

    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::int32_t> (i);

    // false sorts before true, so at one tick the offs come before the ons and a voice is released
    // before it starts again. The stable sort leaves full ties in record order, which fixes one
    // exact result to compare with.
    std::stable_sort (order.begin(), order.end(),
                      [&schedule] (std::int32_t a, std::int32_t b)
                      {
                          const auto& ra = schedule.records[static_cast<std::size_t> (a)];
                          const auto& rb = schedule.records[static_cast<std::size_t> (b)];
                          return std::make_tuple (ra.tick, ra.isNoteOn, ra.eventId) <
                                 std::make_tuple (rb.tick, rb.isNoteOn, rb.eventId);
                      });
    return order;
}

/** A hand-filled schedule with many collisions: few voices, few event ids, ticks in a narrow range. */
void fillRandomSchedule (PlaybackSchedule& schedule, std::mt19937& random, int notes)
{
    const auto pick = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
    constexpr Tick lengths[] = {96, 192, 384};

    // The header is reset before the length and loop flag are set, and the records below are
    // appended at recordCount.
    schedule.resetHeader();
    schedule.lengthTicks = lengths[pick (0, 2)];
    schedule.looping = pick (0, 1) == 1;

    for (int n = 0; n < notes; ++n)
    {
        ScheduleRecord record;
        // About a quarter of the notes are MIDI clip notes, which use pad 0 and track 1 or 2. Pad
        // notes use pad 0 or 1 and track 0, so the two kinds can share pad and key and differ by
        // kind and track.
        record.isMidiClipNote = pick (0, 3) == 0;
        record.pad = static_cast<std::uint8_t> (record.isMidiClipNote ? 0 : pick (0, 1));
        record.audioTrackId = record.isMidiClipNote ? static_cast<std::uint64_t> (pick (1, 2)) : 0;
        record.key = static_cast<std::uint8_t> (pick (60, 61));
        record.eventId = static_cast<std::uint64_t> (pick (1, 5));
        // Starts reach 8 ticks before 0 and beyond the length, so notes outside the pass are tried
        // as well.
        record.noteStartTick = pick (-8, static_cast<int> (schedule.lengthTicks) + 8);
        record.tick = record.noteStartTick;
        record.isNoteOn = true;
        schedule.records[static_cast<std::size_t> (schedule.recordCount++)] = record;
        // The same record is reused for the off, so both carry equal identity and start tick.
        // Lengths reach up to twice the schedule, which lets notes run past one or more loop ends.
        record.tick = record.noteStartTick + pick (1, 2 * static_cast<int> (schedule.lengthTicks));
        record.isNoteOn = false;
        schedule.records[static_cast<std::size_t> (schedule.recordCount++)] = record;
    }
}
} // namespace

//==============================================================================
TEST (PlaybackScheduleBuilder, SwingAndNudgeMoveEventsByRoundedFractionsOfAStep)
{
    struct Case
    {
        int timing;
        int swing;
        Tick start;
        int nudge;
        Tick stepTicks;
        Tick expected;
    };

    // On an odd step the swing adds step x (swing - 50) / 50: 24 x 25 / 50 = 12, and 48 x 10 / 50
    // = 9.6, rounded to 10. The nudge adds its percentage of a step: -30 gives -7.2. Together,
    // swing 75 and nudge -30 make 12 - 7.2 = 4.8, rounded to 5.
    const Case cases[] = {
        {4, 75, 24, 0, 24, 12},  // 1/16, odd step: half a step later at full swing
        {4, 75, 48, 0, 24, 0},   // even step
        {4, 75, 30, 0, 24, 12},  // off the grid, inside an odd step
        {4, 50, 0, -30, 24, -7}, // llround (-7.2)
        {4, 50, 0, 30, 24, 7},   {4, 75, 24, -30, 24, 5}, {2, 60, 48, 0, 48, 10}, // 1/8: llround (9.6)
        {6, 75, 12, 0, 12, 6},                                                    // 1/32
        {0, 75, 96, 0, 96, 0},                                                    // 1/4 does not swing
        {5, 75, 16, 0, 16, 0},                                                    // triplets do not swing
        {8, 75, 24, 0, 24, 0},                                                    // "NO" does not swing
        {4, 75, 24, 30, 0, 0},                                                    // no step length, no movement
    };

    for (const auto& c : cases)
    {
        PhraseEvent event;
        event.startTick = c.start;
        event.nudgePercent = static_cast<std::int8_t> (c.nudge);
        EXPECT_EQ (computeSwingNudgeOffset (c.timing, c.swing, event, c.stepTicks), c.expected)
            << "timing " << c.timing << " swing " << c.swing << " start " << c.start << " nudge " << c.nudge;
    }
}

TEST (PlaybackScheduleBuilder, PatternPlacesEachNoteWrappedIntoThePatternWithItsOffUnwrapped)
{
    struct Case
    {
        const char* name;
        int timing;
        int swing;
        Tick start;
        Tick length;
        int nudge;
        Note expected;
    };

    // The pattern is 384 ticks long. Only the start is wrapped and the off is start + length: a
    // nudge of -30 at tick 0 gives -7, wrapped to 377, with the off at 401. An off above 384
    // therefore means the note sounds on into the next pass.
    const Case cases[] = {
        {"off past the end sounds across the loop point", 4, 50, 372, 48, 0, {372, 420, 1, 0, 60}},
        {"odd step swung", 4, 75, 24, 24, 0, {36, 60, 1, 0, 60}},
        {"even step stays", 4, 75, 48, 24, 0, {48, 72, 1, 0, 60}},
        {"quarter notes ignore swing", 0, 75, 96, 24, 0, {96, 120, 1, 0, 60}},
        {"nudged before the start wraps to the end", 4, 50, 0, 24, -30, {377, 401, 1, 0, 60}},
    };

    auto schedule = makeSchedule();

    for (const auto& c : cases)
    {
        auto pattern = makePattern (1, c.timing, c.swing);
        addEvent (pattern, 0, 1, c.start, c.length, 60, c.nudge);

        ASSERT_TRUE (buildPatternSchedule (pattern, 99, *schedule)) << c.name;
        EXPECT_EQ (notesOf (*schedule), std::vector<Note>{c.expected}) << c.name;
        // The largest tick is the unwrapped off, so it can exceed the pattern length.
        EXPECT_EQ (schedule->maxTick, c.expected.off) << c.name;
    }
}

TEST (PlaybackScheduleBuilder, PatternScheduleCarriesThePatternsSettingsAndRecordFields)
{
    auto pattern = makePattern (2, 4, 60);
    // The pattern's probability (40) and the phrase's (33) differ on purpose: the first belongs in
    // the schedule header, the second in each record.
    pattern.humanizePercent = 99;
    pattern.probabilityPercent = 40;
    addEvent (pattern, 17, 5, 72, 24, 64, 10);
    pattern.padPhrases.front().probabilityPercent = 33;
    auto& event = pattern.padPhrases.front().events.front();
    event.velocity = 90;
    event.panPercent = -40;
    event.sliceNumber = 3;

    auto schedule = makeSchedule();
    ASSERT_TRUE (buildPatternSchedule (pattern, 1234, *schedule));

    EXPECT_EQ (schedule->sourceId, 7u);
    EXPECT_EQ (schedule->key, 1234u);
    EXPECT_EQ (schedule->lengthTicks, 768);
    EXPECT_EQ (schedule->loopLengthTicks, 768);
    EXPECT_EQ (schedule->loopStartTick, 0);
    EXPECT_TRUE (schedule->looping);
    EXPECT_EQ (schedule->swingPercent, 60);
    EXPECT_EQ (schedule->humanizePercent, 99);
    EXPECT_EQ (schedule->probabilityPercent, 40);
    EXPECT_EQ (schedule->humanizeWindowTicks, 7); // llround (24 x 0.3 x 99 / 99)
    ASSERT_EQ (schedule->recordCount, 2);
    ASSERT_EQ (schedule->sortedCount, 2);

    // Step 3 is odd: swing 60 adds llround (4.8) = 5, nudge 10 adds llround (2.4) = 2.
    for (int i = 0; i < 2; ++i)
    {
        const auto& record = schedule->records[static_cast<std::size_t> (i)];
        // 72 + 5 + 2 = 79, and the off follows 24 ticks later at 103. Both records carry the moved
        // start, which pairs them.
        EXPECT_EQ (record.noteStartTick, 79);
        EXPECT_EQ (record.tick, i == 0 ? 79 : 103);
        EXPECT_EQ (record.isNoteOn, i == 0);
        EXPECT_EQ (record.stepIndex, 3);
        EXPECT_EQ (record.eventId, 5u);
        EXPECT_EQ (record.pad, 17);
        EXPECT_EQ (record.probabilityPercent, 33);
        EXPECT_EQ (record.velocity, 90);
        EXPECT_EQ (record.key, 64);
        EXPECT_EQ (record.panPercent, -40);
        EXPECT_EQ (record.nudgePercent, 10);
        EXPECT_EQ (record.sliceNumber, 3);
        EXPECT_FALSE (record.isMidiClipNote);
        EXPECT_EQ (record.audioTrackId, 0u);
        EXPECT_EQ (record.midiNoteId, 0u);
    }
}

TEST (PlaybackScheduleBuilder, PatternIsRefusedWhenItCannotPlayOrHoldsTooManyEvents)
{
    struct Case
    {
        const char* name;
        void (*spoil) (Pattern&);
    };

    // Every row spoils a pattern that already holds one playable event, so a single bad value must
    // refuse the whole pattern instead of dropping one event.
    const Case cases[] = {
        {"pattern id 0", [] (Pattern& p) { p.patternId = 0; }},
        {"timing outside the known ones", [] (Pattern& p) { p.timing = 9; }},
        {"phrase pad beyond 127", [] (Pattern& p) { addEvent (p, 128, 50, 0, 24); }},
        {"event id 0", [] (Pattern& p) { addEvent (p, 1, 0, 0, 24); }},
        {"event without length", [] (Pattern& p) { addEvent (p, 1, 50, 0, 0); }},
        {"8193 events",
         [] (Pattern& p)
         {
             // Together with the event added before, the 8192 events of this loop make 8193, one
             // more than a pattern may hold.
             for (int n = 1; n < 8193; ++n)
                 addEvent (p, n % 16, static_cast<std::uint64_t> (100 + n), n % 384, 1);
         }},
    };

    auto schedule = makeSchedule();

    for (const auto& c : cases)
    {
        auto pattern = makePattern();
        addEvent (pattern, 0, 1, 0, 24);
        c.spoil (pattern);
        EXPECT_FALSE (buildPatternSchedule (pattern, 1, *schedule)) << c.name;
    }

    // The accepted limit. The starts run to 8191 x 3 = 24573, inside 64 bars of 384 = 24576, and
    // events on one pad lie 48 ticks apart with length 1, so none is cut.
    auto full = makePattern (64);
    for (int n = 0; n < 8192; ++n)
        addEvent (full, n % 16, static_cast<std::uint64_t> (n + 1), n * 3, 1);

    ASSERT_TRUE (buildPatternSchedule (full, 1, *schedule));
    EXPECT_EQ (schedule->recordCount, 2 * PlaybackSchedule::patternNoteCapacity);
    EXPECT_EQ (schedule->sortedCount, 2 * PlaybackSchedule::patternNoteCapacity);
}

TEST (PlaybackScheduleBuilder, ANoteEndsAtTheNextNoteOfTheSameVoiceCountingTheNextPass)
{
    struct Event
    {
        int pad;
        std::uint64_t id;
        Tick start;
        Tick length;
        int key;
    };

    struct Case
    {
        const char* name;
        std::vector<Event> events;
        std::vector<Tick> expectedOffs; // by event, in the order given
    };

    // In the "next pass" row, event 2 would sound from 300 to 500, but event 1 starts again at 384
    // and ends it there. Two notes at one tick do not cut each other at once; each ends when the
    // other returns at 384.
    const Case cases[] = {
        {"same pad and key", {{0, 1, 0, 96, 60}, {0, 2, 48, 24, 60}}, {48, 72}},
        {"different keys", {{0, 1, 0, 96, 60}, {0, 2, 48, 24, 61}}, {96, 72}},
        {"different pads", {{0, 1, 0, 96, 60}, {1, 2, 48, 24, 60}}, {96, 72}},
        {"next pass", {{0, 1, 0, 24, 60}, {0, 2, 300, 200, 60}}, {24, 384}},
        {"two notes at one tick end at the next pass", {{0, 1, 0, 500, 60}, {0, 2, 0, 500, 60}}, {384, 384}},
        {"an earlier note of the pad does not cut a later one", {{0, 1, 0, 24, 60}, {0, 2, 100, 48, 60}}, {24, 148}},
    };

    auto schedule = makeSchedule();

    for (const auto& c : cases)
    {
        auto pattern = makePattern();

        for (const auto& e : c.events)
            addEvent (pattern, e.pad, e.id, e.start, e.length, e.key);

        ASSERT_TRUE (buildPatternSchedule (pattern, 1, *schedule)) << c.name;

        const auto notes = notesOf (*schedule);
        ASSERT_EQ (notes.size(), c.events.size()) << c.name;

        for (std::size_t i = 0; i < c.events.size(); ++i)
        {
            // Notes come back in playing order, so each is looked up by event id instead of by its
            // place in the row.
            const auto note =
                std::find_if (notes.begin(), notes.end(), [&] (const Note& n) { return n.eventId == c.events[i].id; });
            ASSERT_NE (note, notes.end()) << c.name;
            EXPECT_EQ (note->off, c.expectedOffs[i]) << c.name << ", event " << c.events[i].id;
        }
    }
}

TEST (PlaybackScheduleBuilder, RecordsPlayByTickWithNoteOffsFirstThenByEventId)
{
    // The ids are added in the order 9, 8, 3, 5, which is neither the order of ids nor of ticks,
    // so the result cannot come from insertion order. At tick 48 two notes end and two start,
    // which covers both tie rules.
    auto pattern = makePattern();
    addEvent (pattern, 0, 9, 0, 48, 60);
    addEvent (pattern, 1, 8, 48, 24, 61);
    addEvent (pattern, 2, 3, 48, 24, 62);
    addEvent (pattern, 3, 5, 24, 24, 63); // ends at 48 too

    auto schedule = makeSchedule();
    ASSERT_TRUE (buildPatternSchedule (pattern, 1, *schedule));

    std::vector<std::tuple<Tick, bool, std::uint64_t>> played;
    for (int n = 0; n < schedule->sortedCount; ++n)
    {
        const auto& r =
            schedule->records[static_cast<std::size_t> (schedule->sortedIndex[static_cast<std::size_t> (n)])];
        played.emplace_back (r.tick, r.isNoteOn, r.eventId);
    }

    const std::vector<std::tuple<Tick, bool, std::uint64_t>> expected{
        {0, true, 9},  {24, true, 5}, {48, false, 5}, {48, false, 9},
        {48, true, 3}, {48, true, 8}, {72, false, 3}, {72, false, 8},
    };
    EXPECT_EQ (played, expected);
}

TEST (PlaybackScheduleBuilder, FinishingMatchesTheDirectChokeRuleAndStableOrderOnRandomSchedules)
{
    // A fixed seed repeats the same schedules in every run with the same standard library, so a
    // reported round and record can be found again.
    std::mt19937 random (20261213u);
    auto built = makeSchedule();
    auto reference = makeSchedule();

    for (int round = 0; round < 300; ++round)
    {
        // The first round has 6000 records, to try the builder on a large schedule. The rest stay
        // small because the reference compares each off with every record.
        const int notes = round == 0 ? 3000 : std::uniform_int_distribution<int> (1, 120) (random);
        fillRandomSchedule (*built, random, notes);
        *reference = *built;

        // The reference was copied before this call and so still holds the uncut offs; finishing
        // and the slow rule start from equal records.
        ASSERT_TRUE (finishSchedule (*built));
        chokeByDefinition (*reference);

        for (int i = 0; i < built->recordCount; ++i)
            ASSERT_EQ (built->records[static_cast<std::size_t> (i)].tick,
                       reference->records[static_cast<std::size_t> (i)].tick)
                << "round " << round << " record " << i << (built->looping ? " looping" : "");

        // The order is worked out from the finished ticks, since cutting an off also changes its
        // place. This may rely on `built` because its ticks have just been matched with the
        // reference.
        const auto order = playingOrderByDefinition (*built);
        ASSERT_EQ (built->sortedCount, built->recordCount);
        ASSERT_TRUE (std::equal (order.begin(), order.end(), built->sortedIndex.begin())) << "round " << round;

        Tick largest = built->records[0].tick;
        // Takes ons and offs alike. Starting from record 0 is allowed because every round has at
        // least one note.
        for (int i = 1; i < built->recordCount; ++i)
            largest = std::max (largest, built->records[static_cast<std::size_t> (i)].tick);
        EXPECT_EQ (built->maxTick, largest);
    }
}

//==============================================================================
namespace
{
/** A pattern store with one 1-bar 4/4 pattern in group 0, and a sequence store with sequence 1. */
struct SequencerFixture
{
    SequencerFixture()
    {
        // The stores hand out the ids themselves. The tests pass the sequence as the number 1,
        // because it is the first one created.
        patternId = patterns.createPattern (0, "A");
        patterns.setPatternBars (patternId, 1);
        sequenceNumber = sequences.createSequence ("S");
    }

    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    SequencerArrangement arrangement;
    std::uint64_t patternId = 0;
    int sequenceNumber = 0;
};
} // namespace

TEST (PlaybackScheduleBuilder, SequencePlaysEachSlotsPatternOnceFromTheSlotStart)
{
    SequencerFixture f;
    // The sequence schedule must report 0 percent of its own, while the random window is still the
    // 7 ticks of a sixteenth grid.
    f.patterns.setPatternHumanize (f.patternId, 99);
    const auto a = f.patterns.addEvent (f.patternId, 0, 0, eventSettings (24, 60));
    const auto b = f.patterns.addEvent (f.patternId, 1, 200, eventSettings (24, 62));

    // A second pattern that moved to group 1 after it was placed on lane 0: not played there.
    const auto moved = f.patterns.createPattern (0, "B");
    f.patterns.setPatternBars (moved, 1);
    // The slot for B has to be added while B still belongs to group 0; the group changes
    // afterwards and leaves a slot whose pattern no longer fits its lane.
    ASSERT_TRUE (f.sequences.addPatternSlot (f.patterns, 1, 0, f.patternId, 0));
    ASSERT_TRUE (f.sequences.addPatternSlot (f.patterns, 1, 0, f.patternId, 384));
    ASSERT_TRUE (f.sequences.addPatternSlot (f.patterns, 1, 0, moved, 768));
    ASSERT_TRUE (f.patterns.setPatternGroup (moved, 1));
    ASSERT_NE (f.patterns.addEvent (moved, 16, 0, eventSettings (24)), 0u);

    auto schedule = makeSchedule();
    ASSERT_TRUE (buildSequenceSchedule (f.patterns, f.sequences, 1, 77, *schedule));

    EXPECT_EQ (schedule->sourceId, 1u);
    EXPECT_EQ (schedule->key, 77u);
    EXPECT_EQ (schedule->lengthTicks, f.sequences.sequenceLengthTicks (f.patterns, 1));
    EXPECT_EQ (schedule->loopLengthTicks, schedule->lengthTicks);
    EXPECT_TRUE (schedule->looping);
    EXPECT_EQ (schedule->humanizePercent, 0);
    EXPECT_EQ (schedule->humanizeWindowTicks, 7);

    // Each slot shifts its pattern's notes by the slot start: 200 becomes 384 + 200 = 584 in the
    // second. Nothing starts at 768, where the moved pattern stands.
    const std::vector<Note> expected{
        {0, 24, a, 0, 60}, {200, 224, b, 1, 62}, {384, 408, a, 0, 60}, {584, 608, b, 1, 62}};
    EXPECT_EQ (notesOf (*schedule), expected);
}

TEST (PlaybackScheduleBuilder, SequenceEndsNotesStillSoundingAtItsEndAndLeavesOutNotesStartingThere)
{
    // A 4/4 bar placed in a 3/4 sequence occupies one 288-tick bar but plays 384 ticks.
    SequencerFixture f;
    ASSERT_TRUE (f.sequences.setSequenceSignature (1, 3, 4));
    ASSERT_TRUE (f.sequences.addPatternSlot (f.patterns, 1, 0, f.patternId, 0));
    ASSERT_TRUE (f.sequences.setSequenceBars (f.patterns, 1, 1));
    ASSERT_EQ (f.sequences.sequenceLengthTicks (f.patterns, 1), 288);

    // The four notes share a pad but have different keys, so none cuts another and the shortened
    // off can only come from the sequence end.
    const auto first = f.patterns.addEvent (f.patternId, 0, 0, eventSettings (24, 61));
    const auto across = f.patterns.addEvent (f.patternId, 0, 240, eventSettings (96, 60));
    ASSERT_NE (f.patterns.addEvent (f.patternId, 0, 288, eventSettings (24, 62)), 0u);
    ASSERT_NE (f.patterns.addEvent (f.patternId, 0, 312, eventSettings (24, 63)), 0u);

    auto schedule = makeSchedule();
    ASSERT_TRUE (buildSequenceSchedule (f.patterns, f.sequences, 1, 0, *schedule));

    // The note at 240 would last until 336 and is cut at 288. The notes at 288 and 312 are left
    // out, so the end tick itself no longer belongs to the sequence.
    const std::vector<Note> expected{{0, 24, first, 0, 61}, {240, 288, across, 0, 60}};
    EXPECT_EQ (notesOf (*schedule), expected);

    int ons = 0;
    int offs = 0;
    for (int i = 0; i < schedule->recordCount; ++i)
        (schedule->records[static_cast<std::size_t> (i)].isNoteOn ? ons : offs)++;
    // notesOf starts from the ons and would not show a lone off, so the raw records are counted: a
    // dropped note must lose both.
    EXPECT_EQ (ons, offs);
}

TEST (PlaybackScheduleBuilder, SequenceIsRefusedWhenMissingOrSilent)
{
    SequencerFixture f;
    auto schedule = makeSchedule();

    EXPECT_FALSE (buildSequenceSchedule (f.patterns, f.sequences, 2, 0, *schedule)); // no such sequence
    EXPECT_FALSE (buildSequenceSchedule (f.patterns, f.sequences, 1, 0, *schedule)); // no slots

    // The slot makes the sequence 384 ticks long, but without any note there is still nothing to
    // build. One event on the pattern is then enough.
    ASSERT_TRUE (f.sequences.addPatternSlot (f.patterns, 1, 0, f.patternId, 0));
    EXPECT_FALSE (buildSequenceSchedule (f.patterns, f.sequences, 1, 0, *schedule)); // a slot without notes

    f.patterns.addEvent (f.patternId, 0, 0, eventSettings (24));
    EXPECT_TRUE (buildSequenceSchedule (f.patterns, f.sequences, 1, 0, *schedule));
}

//==============================================================================
namespace
{
/** A sequence of two 1-bar slots laid onto the song at 0 as one block. */
struct SongFixture : SequencerFixture
{
    SongFixture()
    {
        // The base constructor has already made the pattern and the sequence. Notes and slots are
        // filled in before placeSequence, which lays the sequence onto the song as it stands at
        // that moment.
        patterns.setPatternSwing (patternId, 75);
        eventA = patterns.addEvent (patternId, 0, 24, eventSettings (24, 60)); // swung to 36
        // Tick 96 is step 4, an even one, so the swing leaves this note in place.
        eventB = patterns.addEvent (patternId, 1, 96, eventSettings (48, 62));
        sequences.addPatternSlot (patterns, 1, 0, patternId, 0);
        sequences.addPatternSlot (patterns, 1, 0, patternId, 384);
        blockId = arrangement.placeSequence (patterns, sequences, 1, 0);
    }

    std::uint64_t eventA = 0;
    std::uint64_t eventB = 0;
    std::uint64_t blockId = 0;
};

/** Pads and on/off ticks, leaving out the event ids that local clips renumber. */
std::vector<std::tuple<int, Tick, Tick>> padNotesOf (const PlaybackSchedule& schedule)
{
    std::vector<std::tuple<int, Tick, Tick>> result;
    for (const auto& note : notesOf (schedule))
        result.emplace_back (note.pad, note.on, note.off);
    return result;
}
} // namespace

TEST (PlaybackScheduleBuilder, SongPlaysItsBlocksUpToTheSongEndOrTheActiveLoopEnd)
{
    SongFixture f;
    ASSERT_NE (f.blockId, 0u);
    const auto id = f.arrangement.addMidiClip (5, 0, 768);
    // The MIDI note starts at 384 and appears in the lists with pad 0, as {0, 384, 480}.
    ASSERT_NE (f.arrangement.addMidiNote (id, 384, 96, 48, 100), 0u);

    struct Case
    {
        const char* name;
        bool loopActive;
        Tick loopStart;
        Tick loopLength;
        Tick length;
        Tick expectedLoopStart;
        Tick expectedLoopLength;
        std::vector<std::tuple<int, Tick, Tick>> notes;
    };

    // The schedule runs from 0 to the loop end, so notes before the loop start stay in. An
    // inactive loop is ignored even with a range given. A start of -5 becomes 0 with the length
    // kept at 120, which cuts the note 96..144 at 120. A loop of no length becomes one tick and
    // still builds, without notes.
    const Case cases[] = {
        {"whole song",
         false,
         384,
         384,
         768,
         0,
         768,
         {{0, 36, 60}, {1, 96, 144}, {0, 384, 480}, {0, 420, 444}, {1, 480, 528}}},
        {"loop over the second bar",
         true,
         384,
         384,
         768,
         384,
         384,
         {{0, 36, 60}, {1, 96, 144}, {0, 384, 480}, {0, 420, 444}, {1, 480, 528}}},
        {"loop over the first bar", true, 0, 384, 384, 0, 384, {{0, 36, 60}, {1, 96, 144}}},
        {"loop end cuts a note", true, -5, 120, 120, 0, 120, {{0, 36, 60}, {1, 96, 120}}},
        {"loop of no length", true, 0, 0, 1, 0, 1, {}},
    };

    auto schedule = makeSchedule();

    for (const auto& c : cases)
    {
        ASSERT_TRUE (
            buildSongSchedule (f.patterns, f.arrangement, c.loopActive, c.loopStart, c.loopLength, 42, *schedule))
            << c.name;
        EXPECT_EQ (schedule->sourceId, 1u) << c.name;
        EXPECT_EQ (schedule->key, 42u) << c.name;
        EXPECT_EQ (schedule->lengthTicks, c.length) << c.name;
        EXPECT_EQ (schedule->loopStartTick, c.expectedLoopStart) << c.name;
        EXPECT_EQ (schedule->loopLengthTicks, c.expectedLoopLength) << c.name;
        EXPECT_EQ (schedule->looping, c.loopActive) << c.name;
        EXPECT_EQ (padNotesOf (*schedule), c.notes) << c.name;
    }
}

TEST (PlaybackScheduleBuilder, SongIsRefusedForAnUnplayableOrEmptyArrangement)
{
    SongFixture f;
    auto schedule = makeSchedule();

    SequencerArrangement empty;
    EXPECT_FALSE (buildSongSchedule (f.patterns, empty, false, 0, 0, 0, *schedule));

    SequencerArrangement onlyMidi;
    const auto id = onlyMidi.addMidiClip (5, 0, 384);
    // MIDI notes alone do not make a song, though the timeline plays them. The next two lines show
    // the same arrangement refused by one and accepted by the other.
    onlyMidi.addMidiNote (id, 0, 96, 60, 100);
    EXPECT_FALSE (buildSongSchedule (f.patterns, onlyMidi, false, 0, 0, 0, *schedule));
    EXPECT_TRUE (buildTimelineSchedule (f.patterns, onlyMidi, false, 0, 0, 0, *schedule));

    // A clip of the block that starts beyond its phrase leaves the block dangling.
    const auto clipId = f.arrangement.findSequenceBlock (f.blockId)->padClipIds.front();
    editStoredItem (f.arrangement, "PadClips", "clipId", clipId, {{"sourceStartTick", juce::var (100000)}});
    // The song refuses the whole arrangement over one such block, while the timeline still builds
    // from what can play.
    EXPECT_FALSE (buildSongSchedule (f.patterns, f.arrangement, false, 0, 0, 0, *schedule));
    EXPECT_TRUE (buildTimelineSchedule (f.patterns, f.arrangement, false, 0, 0, 0, *schedule));
}

TEST (PlaybackScheduleBuilder, LinkedClipRepeatsItsPhraseFromTheSourceStartAsLongAsTheClipLasts)
{
    SequencerFixture f;
    const auto a = f.patterns.addEvent (f.patternId, 0, 0, eventSettings (24, 60));
    const auto b = f.patterns.addEvent (f.patternId, 0, 200, eventSettings (24, 61));
    const auto clipId = f.arrangement.placePattern (f.patterns, f.patternId, 0, 384);
    // The clip covers 0..768 while its content begins at -96, so playing starts 0 - (-96) = 96
    // ticks into the phrase.
    ASSERT_TRUE (f.arrangement.setPadClipBounds (clipId, 0, 768, -96, 2000));
    ASSERT_EQ (f.arrangement.findPadClip (clipId)->sourceStartTick, 96);

    auto schedule = makeSchedule();
    ASSERT_TRUE (buildTimelineSchedule (f.patterns, f.arrangement, false, 0, 0, 0, *schedule));

    // A phrase event plays at event - 96 + n x 384. Event b at 200 gives 104 and 488; event a at 0
    // gives 288 and 672, as its first pass at -96 lies before the clip. The next b would start at
    // 872, past the clip end.
    const std::vector<Note> expected{
        {104, 128, b, 0, 61}, {288, 312, a, 0, 60}, {488, 512, b, 0, 61}, {672, 696, a, 0, 60}};
    EXPECT_EQ (notesOf (*schedule), expected);
    EXPECT_EQ (schedule->lengthTicks, 768);
    EXPECT_EQ (schedule->loopLengthTicks, 768);
    EXPECT_FALSE (schedule->looping);
}

TEST (PlaybackScheduleBuilder, RepeatsOfOneEventDoNotCutEachOtherButOtherEventsDo)
{
    // A whole-bar note repeated by two overlapping two-bar linked clips on one
    // pad: every repeat has the same event id, so none cuts another; the note
    // of another pattern's phrase cuts all that still sound.
    SequencerFixture f;
    const auto whole = f.patterns.addEvent (f.patternId, 0, 0, eventSettings (384, 60));
    ASSERT_NE (f.arrangement.placePattern (f.patterns, f.patternId, 0, 768), 0u);
    ASSERT_NE (f.arrangement.placePattern (f.patterns, f.patternId, 192, 768), 0u);

    const auto other = f.patterns.createPattern (0, "B");
    f.patterns.setPatternBars (other, 1);
    const auto cutter = f.patterns.addEvent (other, 0, 0, eventSettings (24, 60));
    ASSERT_NE (f.arrangement.placePattern (f.patterns, other, 500, 384), 0u);

    auto schedule = makeSchedule();
    ASSERT_TRUE (buildTimelineSchedule (f.patterns, f.arrangement, false, 0, 0, 0, *schedule));

    // The first clip repeats the note at 0 and 384, the second at 192 and 576. The other event at
    // 500 cuts the two that still sound, from 192 and 384. The one at 0 has ended by itself, and
    // the one at 576 starts later and keeps its full length.
    const std::vector<Note> expected{
        {0, 384, whole, 0, 60},    {192, 500, whole, 0, 60}, {384, 500, whole, 0, 60},
        {500, 524, cutter, 0, 60}, {576, 960, whole, 0, 60},
    };
    EXPECT_EQ (notesOf (*schedule), expected);
}

TEST (PlaybackScheduleBuilder, ALongSongOfSixteenthsOnEightPadsPlaysToItsLastNote)
{
    // A bar of 16th notes on eight pads, repeated by one linked clip: 128 notes a bar. Ten
    // minutes at 120 BPM (300 bars) is far more than a pattern holds, and must play whole.
    struct Case
    {
        const char* name;
        int bars;
        bool builds;
    };

    // At 128 notes a bar, 512 bars are 65536 notes, which still fit. The 513th bar must make the
    // build fail as a whole instead of leaving out the last notes.
    const Case cases[] = {
        {"one bar", 1, true},
        {"64 bars: 8192 notes", 64, true},
        {"65 bars: one bar more than a pattern holds", 65, true},
        {"300 bars: ten minutes", 300, true},
        {"512 bars: the schedule full", 512, true},
        {"513 bars: beyond the schedule", 513, false},
    };

    SequencerFixture f;
    constexpr int pads = 8;
    constexpr int notesPerBar = pads * 16;

    for (int pad = 0; pad < pads; ++pad)
        for (int step = 0; step < 16; ++step)
            ASSERT_NE (f.patterns.addEvent (f.patternId, pad, step * 24, eventSettings (12, 60)), 0u);

    auto schedule = makeSchedule();

    for (const auto& c : cases)
    {
        SequencerArrangement arrangement;
        // A fresh arrangement for each row keeps the clips of earlier, longer or shorter songs out
        // of the count.
        ASSERT_NE (arrangement.placePattern (f.patterns, f.patternId, 0, c.bars * 384), 0u) << c.name;
        ASSERT_EQ (buildTimelineSchedule (f.patterns, arrangement, false, 0, 0, 0, *schedule), c.builds) << c.name;

        if (! c.builds)
            continue;

        // Counted in one walk (pairing every note as `notesOf` does takes too long here).
        std::vector<Tick> ons;
        Tick lastOff = -1;

        for (int n = 0; n < schedule->sortedCount; ++n)
        {
            const auto& record =
                schedule->records[static_cast<std::size_t> (schedule->sortedIndex[static_cast<std::size_t> (n)])];

            if (record.isNoteOn)
                ons.push_back (record.tick);
            else
                lastOff = std::max (lastOff, record.tick);
        }

        ASSERT_EQ (ons.size(), static_cast<std::size_t> (c.bars * notesPerBar)) << c.name;
        EXPECT_EQ (schedule->sortedCount, schedule->recordCount) << c.name;
        EXPECT_EQ (ons.front(), 0) << c.name;
        // The last sixteenth of a bar starts at 384 - 24 = 360 and lasts 12 ticks, so the final on
        // and off lie 24 and 12 ticks before the end.
        EXPECT_EQ (ons.back(), c.bars * 384 - 24) << c.name;
        EXPECT_EQ (lastOff, c.bars * 384 - 12) << c.name;
        EXPECT_EQ (schedule->lengthTicks, c.bars * 384) << c.name;
    }
}

TEST (PlaybackScheduleBuilder, MidiClipNotesAreCutToTheClipWindow)
{
    SequencerPatternEngine patterns;
    SequencerArrangement arrangement;
    const auto clipId = arrangement.addMidiClip (9, 384, 384);
    const auto early = arrangement.addMidiNote (clipId, 384, 192, 60, 100); // content 0..192
    const auto late = arrangement.addMidiNote (clipId, 700, 68, 64, 80);    // content 316..384
    // Narrows the clip to 480..720 while its content stays at 384..768, so the source start
    // becomes 480 - 384 = 96.
    ASSERT_TRUE (arrangement.setMidiClipBounds (clipId, 480, 720, 384, 768));
    ASSERT_EQ (arrangement.findMidiClip (clipId)->sourceStartTick, 96);

    auto schedule = makeSchedule();
    ASSERT_TRUE (buildTimelineSchedule (patterns, arrangement, false, 0, 0, 0, *schedule));

    // The first note, 384..576, already sounds when the window opens and starts at 480 instead.
    // The second, 700..768, is ended at 720.
    const std::vector<Note> expected{{480, 576, early, 0, 60}, {700, 720, late, 0, 64}};
    EXPECT_EQ (notesOf (*schedule), expected);
    EXPECT_EQ (schedule->lengthTicks, 720);

    const auto& on = schedule->records[0];
    EXPECT_TRUE (on.isMidiClipNote);
    EXPECT_EQ (on.audioTrackId, 9u);
    EXPECT_EQ (on.velocity, 100);
    // The step is counted from the cut start on the timeline, not from where the note begins in
    // the clip.
    EXPECT_EQ (on.stepIndex, 20); // 480 / 24
    EXPECT_EQ (on.midiNoteId, static_cast<std::uint32_t> (early) + 100000u);
    EXPECT_EQ (on.probabilityPercent, 0);
}

TEST (PlaybackScheduleBuilder, MidiNotesAreCutOnlyByNotesOfTheSameTrackAndKey)
{
    struct Case
    {
        const char* name;
        std::uint64_t secondTrack;
        int secondKey;
        bool secondIsPad;
        Tick expectedFirstOff;
    };

    // The first note lasts from 0 to 200 and the second starts at 100, so an off at 100 means it
    // was cut. In the last row the track is unused, because the second note comes from a pattern
    // on pad 0.
    const Case cases[] = {
        {"same track and key", 1, 60, false, 100},
        {"another track", 2, 60, false, 200},
        {"another key", 1, 61, false, 200},
        {"a pad note of the same key", 0, 60, true, 200},
    };

    for (const auto& c : cases)
    {
        SequencerFixture f;
        const auto first = f.arrangement.addMidiClip (1, 0, 400);
        f.arrangement.addMidiNote (first, 0, 200, 60, 100);

        if (c.secondIsPad)
        {
            f.patterns.addEvent (f.patternId, 0, 100, eventSettings (24, c.secondKey));
            f.arrangement.placePattern (f.patterns, f.patternId, 0, 384);
        }
        else
        {
            const auto second = f.arrangement.addMidiClip (c.secondTrack, 0, 400);
            f.arrangement.addMidiNote (second, 100, 50, c.secondKey, 100);
        }

        auto schedule = makeSchedule();
        ASSERT_TRUE (buildTimelineSchedule (f.patterns, f.arrangement, false, 0, 0, 0, *schedule)) << c.name;
        const auto notes = notesOf (*schedule);
        ASSERT_EQ (notes.size(), 2u) << c.name;
        // The note at 0 sorts before the one at 100, so the front is the note under test.
        EXPECT_EQ (notes.front().on, 0) << c.name;
        EXPECT_EQ (notes.front().off, c.expectedFirstOff) << c.name;
    }
}

TEST (PlaybackScheduleBuilder, MidiNoteIdentityFoldsTheNoteIdAboveTheLiveRange)
{
    struct Case
    {
        juce::int64 noteId;
        std::uint32_t expected;
    };

    // The upper and lower 32 bits are combined by XOR, the low 30 bits kept, 0 replaced by 1, and
    // 100000 added. For 0x300000005 that is 3 XOR 5 = 6, giving 100006.
    const Case cases[] = {
        {5, 100005u},
        {0x40000005, 100005u},    // only the low 30 bits count
        {0x100000001LL, 100001u}, // high and low halves cancel to 0, which becomes 1
        {0x300000005LL, 100006u}, // 3 XOR 5
        {0x3FFFFFFF, 0x3FFFFFFFu + 100000u},
    };

    for (const auto& c : cases)
    {
        SequencerPatternEngine patterns;
        SequencerArrangement arrangement;
        const auto clipId = arrangement.addMidiClip (4, 0, 96);
        arrangement.addMidiNote (clipId, 0, 24, 60, 100);

        auto section = arrangement.writeJson();
        const auto clips = section.getProperty ("MidiClips", {});
        const auto notes = clips[0].getProperty ("notes", {});
        // addMidiNote chooses the id itself, so a given one has to be written through the stored
        // form. The var shares its objects with `section`, so the change reaches the readJson
        // below.
        notes[0].getDynamicObject()->setProperty ("noteId", c.noteId);
        ASSERT_TRUE (arrangement.readJson (section));
        ASSERT_EQ (arrangement.findMidiClip (clipId)->notes.front().noteId, static_cast<std::uint64_t> (c.noteId));

        auto schedule = makeSchedule();
        ASSERT_TRUE (buildMidiClipPreviewSchedule (arrangement, clipId, 0, *schedule));
        ASSERT_EQ (schedule->recordCount, 2);
        EXPECT_EQ (schedule->records[0].midiNoteId, c.expected) << c.noteId;
        // The off carries the same identity as the on, so that it ends the note that was started.
        EXPECT_EQ (schedule->records[1].midiNoteId, c.expected) << c.noteId;
    }
}

TEST (PlaybackScheduleBuilder, MidiClipPreviewPlaysOneClipOnceEvenWhenMuted)
{
    SequencerPatternEngine patterns;
    SequencerArrangement arrangement;
    const auto muted = arrangement.addMidiClip (3, 96, 192);
    const auto note = arrangement.addMidiNote (muted, 120, 48, 62, 90);
    const auto other = arrangement.addMidiClip (3, 0, 384);
    arrangement.addMidiNote (other, 0, 48, 70, 90);
    ASSERT_TRUE (arrangement.setMidiClipMuted (muted, true));

    auto schedule = makeSchedule();
    ASSERT_TRUE (buildMidiClipPreviewSchedule (arrangement, muted, 11, *schedule));
    // The preview keeps timeline positions: the note stays at 120 instead of moving to 24, its
    // place within the clip, and the length is the clip's end, 96 + 192 = 288.
    EXPECT_EQ (notesOf (*schedule), (std::vector<Note>{{120, 168, note, 0, 62}}));
    EXPECT_EQ (schedule->lengthTicks, 288);
    EXPECT_EQ (schedule->loopLengthTicks, 288);
    EXPECT_FALSE (schedule->looping);
    EXPECT_EQ (schedule->sourceId, 1u);

    // The timeline leaves the muted clip out.
    ASSERT_TRUE (buildTimelineSchedule (patterns, arrangement, false, 0, 0, 0, *schedule));
    // One note is left, the one with key 70 from the other clip.
    ASSERT_EQ (notesOf (*schedule).size(), 1u);
    EXPECT_EQ (notesOf (*schedule).front().key, 70);

    EXPECT_FALSE (buildMidiClipPreviewSchedule (arrangement, 0, 0, *schedule));
    EXPECT_FALSE (buildMidiClipPreviewSchedule (arrangement, 999, 0, *schedule));
}

TEST (PlaybackScheduleBuilder, PadClipPreviewPlaysOnlyTheListedClipsOnce)
{
    SequencerFixture f;
    f.patterns.addEvent (f.patternId, 0, 0, eventSettings (24, 60));
    f.patterns.addEvent (f.patternId, 1, 48, eventSettings (24, 60));
    const auto first = f.arrangement.placePattern (f.patterns, f.patternId, 0, 384);
    f.arrangement.placePattern (f.patterns, f.patternId, 768, 384);
    // Placing a pattern makes one clip for each pad that has notes, so two placements of two pads
    // give four. The returned id is that of pad 0's clip.
    ASSERT_EQ (f.arrangement.padClipCount(), 4);

    // A repeated id must not play its clip twice, and 0 or an unknown id is passed over as long as
    // another one in the list is found.
    const std::uint64_t ids[] = {first, 0, first, 9999};
    auto schedule = makeSchedule();
    ASSERT_TRUE (buildPadClipPreviewSchedule (f.patterns, f.arrangement, ids, 4, 5, *schedule));

    ASSERT_EQ (f.arrangement.findPadClip (first)->globalPadIndex, 0);
    // The pad 1 note at 48 is missing because its clip is not listed, although it comes from the
    // same placement.
    EXPECT_EQ (padNotesOf (*schedule), (std::vector<std::tuple<int, Tick, Tick>>{{0, 0, 24}}));
    EXPECT_EQ (schedule->lengthTicks, 384);
    EXPECT_FALSE (schedule->looping);

    // With no id that can be found, no list or a count of 0, there is nothing to play and the
    // build fails.
    const std::uint64_t none[] = {0, 9999};
    EXPECT_FALSE (buildPadClipPreviewSchedule (f.patterns, f.arrangement, none, 2, 5, *schedule));
    EXPECT_FALSE (buildPadClipPreviewSchedule (f.patterns, f.arrangement, nullptr, 2, 5, *schedule));
    EXPECT_FALSE (buildPadClipPreviewSchedule (f.patterns, f.arrangement, ids, 0, 5, *schedule));
}

TEST (PlaybackScheduleBuilder, ContentEndIsTheFurthestEndOfAnyTimelineItem)
{
    SongFixture f;
    EXPECT_EQ (computeContentEndTick (SequencerArrangement{}), 0);
    EXPECT_EQ (computeContentEndTick (f.arrangement), 768);

    // Each added item is of another kind and reaches further than what is there already: a pattern
    // clip to 700 + 300, a MIDI clip to 1000 + 100, and an audio clip to 1050 + 950. The MIDI clip
    // counts although it has no notes.
    f.arrangement.placePattern (f.patterns, f.patternId, 700, 300);
    EXPECT_EQ (computeContentEndTick (f.arrangement), 1000);

    f.arrangement.addMidiClip (4, 1000, 100);
    EXPECT_EQ (computeContentEndTick (f.arrangement), 1100);

    qo::sequencer::ArrangementAudioAsset asset;
    asset.audioAssetId = 1;
    asset.sourceLengthSamples = 48000;
    asset.sourceSampleRate = 48000.0;
    asset.numChannels = 2;
    // The asset has to be known to the arrangement before a clip can refer to it by its id.
    ASSERT_TRUE (f.arrangement.addAudioAsset (asset));
    const auto lane = f.arrangement.addAudioLane (8, false);
    ASSERT_NE (f.arrangement.addAudioClip (lane, 1, 1050, 950, 0, 48000), 0u);
    EXPECT_EQ (computeContentEndTick (f.arrangement), 2000);
}

TEST (PlaybackScheduleBuilder, RepeatedBuildsAllocateNothing)
{
    SongFixture f;
    const auto clipId = f.arrangement.addMidiClip (5, 0, 768);
    f.arrangement.addMidiNote (clipId, 0, 96, 48, 100);
    // The pattern is looked up and copied here, so neither step runs under the guard below.
    auto pattern = *f.patterns.findPattern (f.patternId);
    auto schedule = makeSchedule();

    // The first builds create this thread's working storage.
    ASSERT_TRUE (buildSequenceSchedule (f.patterns, f.sequences, 1, 0, *schedule));
    ASSERT_TRUE (buildTimelineSchedule (f.patterns, f.arrangement, true, 0, 384, 0, *schedule));

    // Stays in force to the end of the test. The guarded timeline build runs the full 768 ticks,
    // more than the 384 of the first one, so storage that grew with the content would show up
    // here.
    qo::test::ScopedRealtimeThread noAllocation;
    EXPECT_TRUE (buildPatternSchedule (pattern, 0, *schedule));
    EXPECT_TRUE (buildSequenceSchedule (f.patterns, f.sequences, 1, 0, *schedule));
    EXPECT_TRUE (buildTimelineSchedule (f.patterns, f.arrangement, false, 0, 0, 0, *schedule));
    EXPECT_TRUE (buildMidiClipPreviewSchedule (f.arrangement, clipId, 0, *schedule));
}
