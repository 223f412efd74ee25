/*
 * Checks the sentence that names an undo step in the sequencer, found by comparing the patterns
 * and sequences before and after a change. Each case starts from two equal states, edits one or
 * both and passes them to describeSequencerChange() with a context that holds a given name, a verb
 * and the open page. A given name wins; otherwise the first difference decides, and the page
 * selects between the wording for STEPS and for PIANO. The last test covers note names.
 */
#include "desktop/undo/SequencerChangeNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using qo::desktop::Page;
using qo::desktop::PatternSummaries;
using qo::desktop::SequencerChangeContext;
using qo::desktop::SequenceSummaries;
using qo::sequencer::Pattern;
using qo::sequencer::PhraseEvent;
using qo::sequencer::Sequence;

namespace
{
/** The patterns and sequences on one side of a change. */
struct State
{
    PatternSummaries patterns;
    SequenceSummaries sequences;

    // at() throws on an unknown id, so a mistaken case fails instead of quietly adding an entry.
    // sequence() works the same way.
    Pattern& pattern (std::uint64_t id) { return patterns.at (id); }
    Sequence& sequence (std::uint8_t number) { return sequences.at (number); }

    // Looks through all patterns, so a case needs only the event id. An unknown id throws, as
    // there would be nothing to edit.
    PhraseEvent& event (std::uint64_t eventId)
    {
        for (auto& [id, pattern] : patterns)
            for (auto& phrase : pattern.padPhrases)
                for (auto& event : phrase.events)
                    if (event.eventId == eventId)
                        return event;

        throw std::out_of_range ("no such event");
    }

    // Puts the event in the pad's phrase if there is one. Otherwise it creates a phrase with
    // probability 0, which does not count as a change to the pad row, so the added event names the
    // step.
    void addEvent (std::uint64_t patternId, int padIndex, PhraseEvent event)
    {
        auto& phrases = pattern (patternId).padPhrases;

        for (auto& phrase : phrases)
            if (phrase.globalPadIndex == padIndex)
                return phrase.events.push_back (event);

        phrases.push_back (
            {100 + static_cast<std::uint64_t> (padIndex), static_cast<std::uint8_t> (padIndex), 0, {event}});
    }
};

// The length of 24 ticks is one step of 1/16, so a start tick divided by 24, plus 1, gives the
// step number in the texts.
PhraseEvent makeEvent (std::uint64_t id, qo::sequencer::Tick start)
{
    PhraseEvent event;
    event.eventId = id;
    event.startTick = start;
    event.lengthTicks = 24;
    event.velocity = 100;
    return event;
}

/** PATTERN 1 of GROUP A (unnamed, 2 bars of 1/16): GROUP A PAD 01 plays event 1 on step 05,
    PAD 02 event 2 on step 01. "KEYS" (id 2) of GROUP B is empty. SEQUENCE 1 plays PATTERN 1
    from its first bar. */
State baseState()
{
    State state;
    Pattern first;
    first.patternId = 1;
    state.patterns.emplace (1, first);
    // 96 / 24 + 1 = 5, hence step 05. Pad index 0 is PAD 01.
    state.addEvent (1, 0, makeEvent (1, 96));
    state.addEvent (1, 1, makeEvent (2, 0));

    Pattern keys;
    keys.patternId = 2;
    keys.groupIndex = 1;
    keys.name = "Keys";
    state.patterns.emplace (2, keys);

    Sequence sequence;
    sequence.sequenceNumber = 1;
    // A slot holds the group index, the pattern id and the start tick.
    sequence.patternSlots.push_back ({0, 1, 0});
    state.sequences.emplace (1, sequence);
    return state;
}

// Only the number is set, so two of these are equal apart from it, which is what makes one count
// as a duplicate of the other.
Sequence freshSequence (std::uint8_t number)
{
    Sequence sequence;
    sequence.sequenceNumber = number;
    return sequence;
}
} // namespace

TEST (SequencerChangeNames, TheFirstDifferenceInTheFixedOrderNamesTheStep)
{
    // The change receives both sides, because some cases need a different starting point than the
    // base state.
    struct Case
    {
        const char* what;
        std::function<void (State& before, State& after)> change;
        SequencerChangeContext context;
        const char* expected;
    };

    // The empty first field means that no name is given, so the rules have to find one. The three
    // contexts differ only in the verb and the page.
    const SequencerChangeContext steps{{}, {}, Page::steps};
    const SequencerChangeContext piano{{}, {}, Page::piano};
    const SequencerChangeContext record{{}, "Record", Page::steps};

    // Grouped by what changes: the given name, sequences, patterns, pad rows and events. The tempo
    // cases show that a difference of up to 0.001 is ignored. At 0.002 it counts, although both
    // tempos then read 120.0 because the text has one decimal.
    const Case cases[] = {
        // The given name and the order of the families.
        {"a given name, nothing changed",
         [] (State&, State&) {},
         {"Rename PATTERN 1", {}, Page::steps},
         "Rename PATTERN 1"},
        {"a given name over pattern and sequence changes",
         [] (State&, State& after)
         {
             // A pattern and a sequence both differ, but neither is looked at once a name is
             // given.
             after.pattern (1).swingPercent = 60;
             after.sequence (1).bars = 3;
         },
         {"Change TEMPO", {}, Page::mixer},
         "Change TEMPO"},
        {"a pattern removed with its only slot: the sequence rules alone",
         [] (State& before, State& after)
         {
             // The extra slot keeps the sequence from ending up empty, which would read as
             // clearing it. The erased pattern is not reported as deleted: the sequence rules
             // decide first, and the slot is still named from the pattern that existed before.
             before.sequence (1).patternSlots.push_back ({1, 2, 384});
             after.patterns.erase (1);
             after.sequence (1).patternSlots = {{1, 2, 384}};
         },
         steps, "Remove PATTERN 1 GROUP A BAR 01 from SEQUENCE 1"},
        {"nothing differs on STEPS", [] (State&, State&) {}, steps, "Change STEPS"},
        {"nothing differs on PIANO", [] (State&, State&) {}, piano, "Change PIANO"},

        // Sequence list.
        {"a fresh sequence beside a fresh SEQUENCE 1",
         [] (State& before, State& after)
         {
             // Both sides are replaced, as SEQUENCE 1 of the base state has a slot and a fresh
             // SEQUENCE 2 would not match it. The next case shows just that and reads as Create.
             before.sequences = {{1, freshSequence (1)}};
             after.sequences = {{1, freshSequence (1)}, {2, freshSequence (2)}};
         },
         steps, "Duplicate SEQUENCE 1 to SEQUENCE 2"},
        {"a new sequence like no other", [] (State&, State& after) { after.sequences.emplace (2, freshSequence (2)); },
         steps, "Create SEQUENCE 2"},
        {"the first sequence of an empty song",
         [] (State& before, State& after)
         {
             // No sequence exists beforehand that could have been copied, so the text is Create.
             before.sequences.clear();
             after.sequences = {{1, freshSequence (1)}};
         },
         steps, "Create SEQUENCE 1"},
        {"every sequence removed", [] (State&, State& after) { after.sequences.clear(); }, steps, "Delete SEQUENCE 1"},
        {"a tempo moved by less than 0.001 is no change",
         [] (State&, State& after) { after.sequence (1).tempoBpm = 120.0005; }, steps, "Change STEPS"},
        {"a tempo moved by exactly 0.001 is no change",
         [] (State&, State& after) { after.sequence (1).tempoBpm = 120.001; }, steps, "Change STEPS"},
        {"a tempo moved down by exactly 0.001 is no change",
         [] (State&, State& after) { after.sequence (1).tempoBpm = 119.999; }, steps, "Change STEPS"},
        {"a tempo moved by 0.002 is a change", [] (State&, State& after) { after.sequence (1).tempoBpm = 120.002; },
         steps, "Change TEMPO 120.0 to 120.0 for SEQUENCE 1"},

        // One sequence.
        {"slots cleared", [] (State&, State& after) { after.sequence (1).patternSlots.clear(); }, steps,
         "Clear SEQUENCE 1"},
        {"a slotless sequence 2 to 4 bars",
         [] (State& before, State& after)
         {
             // Going from 2 to 4 bars reads as doubling only while the sequence has no slots; with
             // slots, the next case names the bars.
             before.sequence (1).patternSlots.clear();
             after.sequence (1).patternSlots.clear();
             after.sequence (1).bars = 4;
         },
         steps, "Double SEQUENCE 1"},
        {"a sequence with slots 2 to 4 bars", [] (State&, State& after) { after.sequence (1).bars = 4; }, steps,
         "Change BARS 2 to 4 for SEQUENCE 1"},
        {"renamed", [] (State&, State& after) { after.sequence (1).name = " Intro "; }, steps,
         "Rename SEQUENCE 1 to INTRO"},
        {"tempo", [] (State&, State& after) { after.sequence (1).tempoBpm = 128.0; }, steps,
         "Change TEMPO 120.0 to 128.0 for SEQUENCE 1"},
        {"signature",
         [] (State&, State& after)
         {
             // Numerator and denominator are one signature, so changing both gives a single text.
             after.sequence (1).signatureNumerator = 7;
             after.sequence (1).signatureDenominator = 8;
         },
         steps, "Change SIGNATURE 4/4 to 7/8 for SEQUENCE 1"},
        {"a slot moved to bar 3 (bars of the sequence's own signature)",
         [] (State& before, State& after)
         {
             // In 3/4 a bar has 3 * 96 = 288 ticks, so tick 576 begins bar 3. Counted in 4/4 bars
             // of 384 ticks it would lie in bar 2. Both sides get the signature, so that it is not
             // itself the first difference.
             before.sequence (1).signatureNumerator = 3;
             after.sequence (1).signatureNumerator = 3;
             after.sequence (1).patternSlots[0].startTick = 2 * 288;
         },
         steps, "Move PATTERN 1 GROUP A BAR 01 to BAR 03 in SEQUENCE 1"},
        {"a slot added",
         [] (State&, State& after) {
             // 768 / 384 = 2 full bars come before the slot, so it starts in bar 3.
             after.sequence (1).patternSlots.push_back ({1, 2, 768});
         },
         steps, "Add KEYS GROUP B BAR 03 to SEQUENCE 1"},
        {"a slot of a pattern the store no longer has",
         [] (State&, State& after) {
             // There is no pattern 9 to ask, so the text falls back to the id and takes the group
             // from the slot, where index 2 is GROUP C.
             after.sequence (1).patternSlots.push_back ({2, 9, 0});
         },
         steps, "Add PATTERN 9 GROUP C BAR 01 to SEQUENCE 1"},

        // Pattern list.
        {"a pattern created with a blank name: its id, not its place",
         [] (State&, State& after)
         {
             // Two spaces count as no name. The pattern is the third in the store but is called 7,
             // after its id.
             Pattern created;
             created.patternId = 7;
             created.groupIndex = 1;
             created.name = "  ";
             after.patterns.emplace (7, created);
         },
         steps, "Create PATTERN 7 for GROUP B"},
        {"a pattern deleted", [] (State&, State& after) { after.patterns.erase (2); }, steps,
         "Delete KEYS for GROUP B"},

        // Pattern settings.
        {"events cleared", [] (State&, State& after) { after.pattern (1).padPhrases.clear(); }, steps,
         "Clear PATTERN 1 for GROUP A"},
        {"BARS 2 to 4, events kept", [] (State&, State& after) { after.pattern (1).bars = 4; }, steps,
         "Double PATTERN 1 for GROUP A"},
        {"BARS 16 to 32",
         [] (State& before, State& after)
         {
             // Twice as many bars is not enough to read as Double here, unlike 2 to 4 in the case
             // before.
             before.pattern (1).bars = 16;
             after.pattern (1).bars = 32;
         },
         steps, "Change BARS 16 to 32 for PATTERN 1 for GROUP A"},
        {"BARS 2 to 4 losing an event",
         [] (State&, State& after)
         {
             // Only PAD 02 loses its event. The pattern is therefore not cleared, but since an
             // event is missing the change is not a plain doubling either.
             after.pattern (1).bars = 4;
             after.pattern (1).padPhrases[1].events.clear();
         },
         steps, "Change BARS 2 to 4 for PATTERN 1 for GROUP A"},
        {"renamed", [] (State&, State& after) { after.pattern (2).name = "bass"; }, steps,
         "Rename KEYS for GROUP B to BASS"},
        {"signature", [] (State&, State& after) { after.pattern (1).signatureNumerator = 3; }, steps,
         "Change SIGNATURE 4/4 to 3/4 for PATTERN 1 for GROUP A"},
        {"timing", [] (State&, State& after) { after.pattern (1).timing = 3; }, steps,
         "Change TIMING 1/16 to 1/8T for PATTERN 1 for GROUP A"},
        {"swing", [] (State&, State& after) { after.pattern (1).swingPercent = 62; }, steps,
         "Change SWING 50 to 62 for PATTERN 1 for GROUP A"},
        {"humanize", [] (State&, State& after) { after.pattern (1).humanizePercent = 10; }, steps,
         "Change HUMANIZE 0 to 10 for PATTERN 1 for GROUP A"},
        {"probability", [] (State&, State& after) { after.pattern (1).probabilityPercent = 25; }, steps,
         "Change PROBABILITY 0 to 25 for PATTERN 1 for GROUP A"},
        {"a group change alone reaches the event rules",
         [] (State&, State& after) { after.pattern (2).groupIndex = 2; }, steps, "Change STEPS for KEYS for GROUP C"},
        {"the same on PIANO", [] (State&, State& after) { after.pattern (2).groupIndex = 2; }, piano,
         "Change PIANO for KEYS for GROUP C"},

        // Pad rows.
        {"a phrase of probability 40 removed while others keep events",
         [] (State& before, State& after)
         {
             // A removed phrase counts as probability 0. Event 1 disappears with it, but the pad
             // row is compared before the events, and event 2 keeps the pattern from counting as
             // cleared.
             before.pattern (1).padPhrases[0].probabilityPercent = 40;
             after.pattern (1).padPhrases.erase (after.pattern (1).padPhrases.begin());
         },
         steps, "Change PAD PROP 40 to 0 for GROUP A PAD 01"},
        {"a row probability raised on a new phrase",
         [] (State&, State& after) {
             // The phrase has id 9, pad index 3 and probability 20, without events. Index 3 is PAD
             // 04, and the missing phrase on the other side counts as 0.
             after.pattern (1).padPhrases.push_back ({9, 3, 20, {}});
         },
         steps, "Change PAD PROP 0 to 20 for GROUP A PAD 04"},
        {"the first event on a pad: a phrase of probability 0 is no pad change",
         [] (State&, State& after) { after.addEvent (1, 2, makeEvent (3, 96)); }, steps,
         "Add step 05 for GROUP A PAD 03"},

        // Events.
        {"an event added", [] (State&, State& after) { after.addEvent (1, 0, makeEvent (3, 0)); }, steps,
         "Add step 01 for GROUP A PAD 01"},
        {"a recorded event added at 0", [] (State&, State& after) { after.addEvent (1, 0, makeEvent (3, 0)); }, record,
         "Record step 01 for GROUP A PAD 01"},
        {"an event added on PIANO, step 128 of 8 bars",
         [] (State& before, State& after)
         {
             // Both sides get 8 bars, so that the length is no difference. They hold 8 * 16 = 128
             // steps, and the tick 127 * 24 lies on the last one, whose number needs three digits.
             before.pattern (1).bars = 8;
             after.pattern (1).bars = 8;
             after.addEvent (1, 0, makeEvent (3, 127 * 24));
         },
         piano, "Add note 128 for GROUP A PAD 01"},
        {"an event removed", [] (State&, State& after) { after.pattern (1).padPhrases[0].events.clear(); }, steps,
         "Remove step 05 from GROUP A PAD 01"},
        {"Record names the first event on both sides, whatever changed",
         [] (State&, State& after) { after.event (2).velocity = 90; }, record, "Record step 05 for GROUP A PAD 01"},
        {"an event moved to another pad",
         [] (State&, State& after)
         {
             // The event keeps its id on the new pad, so it is seen as moved rather than as
             // removed and added. It has to be copied before the old phrase is cleared.
             auto& phrases = after.pattern (1).padPhrases;
             phrases[1].events.push_back (phrases[0].events[0]);
             phrases[0].events.clear();
         },
         steps, "Move step 05 to GROUP A PAD 02"},
        {"an event moved from step 01 to 03", [] (State&, State& after) { after.event (2).startTick = 48; }, steps,
         "Move step 01 to 03 for GROUP A PAD 02"},
        {"start and length on STEPS: the move",
         [] (State&, State& after)
         {
             // 120 / 24 + 1 = 6, so the step moves from 05 to 06. The length changes as well but
             // goes unmentioned, because the start is compared first on STEPS.
             after.event (1).startTick = 120;
             after.event (1).lengthTicks = 48;
         },
         steps, "Move step 05 to 06 for GROUP A PAD 01"},
        {"start and length on PIANO: the length first",
         [] (State&, State& after)
         {
             // The same move on PIANO, where the length comes first: 36 / 24 = 1.5 rounds up to
             // 2x. The step at the end of the text is the new one, 06.
             after.event (1).startTick = 120;
             after.event (1).lengthTicks = 36;
         },
         piano, "Change LENGTH 1x to 2x for GROUP A PAD 01 STEP 06"},
        {"nudge from 0", [] (State&, State& after) { after.event (1).nudgePercent = 3; }, steps,
         "Change NUDGE 0 to +3 for GROUP A PAD 01 STEP 05"},
        {"nudge to 0",
         [] (State& before, State& after)
         {
             // The starting value has to be set too, as an event in the base state has nudge 0. A
             // negative value keeps its sign, a positive one gets a plus, and 0 has neither.
             before.event (1).nudgePercent = -5;
             after.event (1).nudgePercent = 0;
         },
         steps, "Change NUDGE -5 to 0 for GROUP A PAD 01 STEP 05"},
        {"a length of 1.5 steps rounds up, below half a step is one",
         [] (State& before, State& after)
         {
             // 36 / 24 = 1.5 rounds up to 2x. 11 / 24 is below one half and would round to 0, but
             // a length reads as at least 1x.
             before.event (1).lengthTicks = 36;
             after.event (1).lengthTicks = 11;
         },
         steps, "Change LENGTH 2x to 1x for GROUP A PAD 01 STEP 05"},
        {"pan", [] (State&, State& after) { after.event (1).panPercent = -100; }, steps,
         "Change PAN C to L100 for GROUP A PAD 01 STEP 05"},
        {"pan right", [] (State&, State& after) { after.event (1).panPercent = 25; }, steps,
         "Change PAN C to R25 for GROUP A PAD 01 STEP 05"},
        {"key 60 to 62 on STEPS", [] (State&, State& after) { after.event (1).key = 62; }, steps,
         "Change KEY C3 to D3 for GROUP A PAD 01 STEP 05"},
        {"key 60 to 62 on PIANO", [] (State&, State& after) { after.event (1).key = 62; }, piano,
         "Move note 05 for GROUP A PAD 01"},
        {"velocity", [] (State&, State& after) { after.event (1).velocity = 127; }, steps,
         "Change VELOCITY 100 to 127 for GROUP A PAD 01 STEP 05"},
        {"slice", [] (State&, State& after) { after.event (1).sliceNumber = 2; }, steps,
         "Change SLICE -- to 2 for GROUP A PAD 01 STEP 05"},
        {"only the first difference: the lower event id",
         [] (State&, State& after)
         {
             // Event 2 is edited first and its move would have a text of its own, but event 1 is
             // compared earlier, so its velocity names the step.
             after.event (2).startTick = 48;
             after.event (1).velocity = 90;
         },
         steps, "Change VELOCITY 100 to 90 for GROUP A PAD 01 STEP 05"},
        {"an event's id changes nothing else: added before removed",
         [] (State&, State& after) { after.event (1).eventId = 5; }, steps, "Add step 05 for GROUP A PAD 01"},
        {"phrases reordered only",
         [] (State&, State& after) { std::swap (after.pattern (1).padPhrases[0], after.pattern (1).padPhrases[1]); },
         steps, "Change STEPS for PATTERN 1 for GROUP A"},
    };

    for (const auto& c : cases)
    {
        // Both sides are built anew for each case, so they are equal until the change runs and no
        // case sees the edits of another.
        auto before = baseState();
        auto after = baseState();
        c.change (before, after);

        EXPECT_EQ (qo::desktop::describeSequencerChange (before.patterns, after.patterns, before.sequences,
                                                         after.sequences, c.context),
                   juce::String (c.expected))
            << c.what;
    }
}

// The octave is the key divided by 12, less 2: 60 gives 5 - 2 = 3, and 127 gives 10 - 2 = 8 with a
// remainder of 7, which is G. Key 35 gives 2 - 2 = 0 with a remainder of 11, so B0. Keys outside 0
// to 127 take the nearest end, so -4 reads like 0 and 300 like 127.
TEST (SequencerChangeNames, NoteNamesClampTheKeyAndCountOctavesFromC3AtSixty)
{
    const std::pair<int, const char*> cases[] = {{60, "C3"},  {61, "C#3"}, {0, "C-2"}, {127, "G8"},
                                                 {-4, "C-2"}, {300, "G8"}, {35, "B0"}};

    for (const auto& [key, name] : cases)
        EXPECT_EQ (qo::desktop::noteName (key), juce::String (name)) << key;
}
