/*
 * Names an undo step by comparing copies of patterns and sequences taken before and after a
 * change. A given name wins; otherwise the search goes from the sequences to created and deleted
 * patterns, and then into the first pattern that differs, down to its events. Each level runs its
 * checks in a fixed order and returns at the first hit, so the order decides the name when several
 * things changed at once. Lookups with at() rely on earlier loops having returned for ids found on
 * one side only. The functions keep no state, and the small text helpers at the end supply the
 * wording.
 */
#include "desktop/undo/SequencerChangeNames.h"

#include "desktop/chrome/TempoSignatureText.h"
#include "desktop/undo/PadStepNames.h"
#include "desktop/undo/UndoStepNames.h"
#include "sequencer/TempoTolerance.h"
#include "sequencer/TickRules.h"
#include "ui/pads/PadCellTables.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    juce::String twoDigits (std::int64_t value)
    {
        return juce::String (value).paddedLeft ('0', 2);
    }

    // Group indexes count from 0 here, while the formatter is handed a number counting from 1, so
    // index 0 goes in as 1.
    juce::String groupText (int groupIndex)
    {
        return "GROUP " + formatGroupShortName ({}, groupIndex + 1);
    }

    juce::String patternLabel (const sequencer::Pattern& pattern)
    {
        return patternDisplayName (pattern) + " for " + groupText (pattern.groupIndex);
    }

    // The length is passed with the pointer, so the name does not have to end in a null character.
    juce::String timingText (int timing)
    {
        const auto name = sequencer::quantizeName (timing);
        return juce::String (name.data(), name.size()).toUpperCase();
    }

    juce::String tempoText (double bpm)
    {
        return juce::String (bpm, 1);
    }

    // Tempos are floating-point values, so they are compared with a tolerance; a tiny rounding
    // difference must not become a TEMPO step.
    bool sameTempo (double a, double b)
    {
        return sequencer::tempoWithinTolerance (a, b);
    }

    juce::String noun (const SequencerChangeContext& context)
    {
        return context.page == Page::piano ? "note" : "step";
    }

    juce::String changeText (const juce::String& what, const juce::String& before, const juce::String& after,
                             const juce::String& label)
    {
        return "Change " + what + " " + before + " to " + after + " for " + label;
    }

    sequencer::Tick stepTicksOf (const sequencer::Pattern& pattern)
    {
        return pattern.geometry().stepTicks;
    }

    // Compares whole slots, so a slot that only changed its start counts as missing from the other
    // list. The move, add and remove rules depend on this.
    bool containsSlot (const std::vector<sequencer::SequencePatternSlot>& slots,
                       const sequencer::SequencePatternSlot& slot)
    {
        return std::find (slots.begin(), slots.end(), slot) != slots.end();
    }

    // Indexes the row probabilities by global pad. If two phrases name the same pad, the later one
    // wins.
    std::map<int, int> padProbabilities (const sequencer::Pattern& pattern)
    {
        std::map<int, int> probabilities;

        for (const auto& phrase : pattern.padPhrases)
            probabilities.insert_or_assign (phrase.globalPadIndex, phrase.probabilityPercent);

        return probabilities;
    }

    // A pad without a phrase reads as 0, so a missing phrase and a phrase at 0 percent compare as
    // equal.
    int probabilityOf (const std::map<int, int>& probabilities, int pad)
    {
        const auto found = probabilities.find (pad);
        return found != probabilities.end() ? found->second : 0;
    }

    /** The checks of one event present on both sides, in their order; empty when none applies. */
    juce::String describeEventDifference (const sequencer::Pattern& before, const sequencer::Pattern& after,
                                          int beforePad, const sequencer::PhraseEvent& oldEvent, int afterPad,
                                          const sequencer::PhraseEvent& newEvent, const SequencerChangeContext& context)
    {
        const auto piano = context.page == Page::piano;
        // The labels are lambdas so that their text is built just for the check that fires. The
        // step label uses the after side: the name points to where the event is now.
        const auto stepLabel = [&] { return describeEventStep (after, afterPad, newEvent); };
        const auto lengthChange = [&]
        {
            return changeText ("LENGTH", makeStepLengthMultiplierText (before, oldEvent),
                               makeStepLengthMultiplierText (after, newEvent), stepLabel());
        };

        if (context.eventVerb == "Record")
            return "Record " + noun (context) + " " + formatEventStepNumber (after, newEvent) + " for " +
                   describeGlobalPad (afterPad);

        // The pad is compared before the timing, so an event moved to another pad and another step
        // at once is named by its new pad.
        if (beforePad != afterPad)
            return "Move " + noun (context) + " " + formatEventStepNumber (before, oldEvent) + " to " +
                   describeGlobalPad (afterPad);

        // On the piano page the length comes before the start. A note whose start and length both
        // changed therefore reads as a LENGTH change there, but as a move on the other pages,
        // which reach the length check further down.
        if (piano && oldEvent.lengthTicks != newEvent.lengthTicks)
            return lengthChange();

        // Both positions become step numbers. With 24 ticks to a step, a start going from 96 to
        // 144 gives 96 / 24 + 1 = 5 and 144 / 24 + 1 = 7, hence "Move step 05 to 07".
        if (oldEvent.startTick != newEvent.startTick)
            return "Move " + noun (context) + " " + formatEventStepNumber (before, oldEvent) + " to " +
                   formatEventStepNumber (after, newEvent) + " for " + describeGlobalPad (afterPad);

        if (oldEvent.nudgePercent != newEvent.nudgePercent)
            return changeText ("NUDGE", formatSignedStep (oldEvent.nudgePercent),
                               formatSignedStep (newEvent.nudgePercent), stepLabel());

        if (oldEvent.lengthTicks != newEvent.lengthTicks)
            return lengthChange();

        if (oldEvent.panPercent != newEvent.panPercent)
            return changeText ("PAN", formatPanText (oldEvent.panPercent), formatPanText (newEvent.panPercent),
                               stepLabel());

        // On the piano page a new key counts as moving the note, so the text names its step and
        // pad but not the keys. The other pages show the old and new note names.
        if (oldEvent.key != newEvent.key)
            return piano ? "Move " + noun (context) + " " + formatEventStepNumber (before, oldEvent) + " for " +
                               describeGlobalPad (afterPad)
                         : changeText ("KEY", noteName (oldEvent.key), noteName (newEvent.key), stepLabel());

        if (oldEvent.velocity != newEvent.velocity)
            return changeText ("VELOCITY", juce::String (oldEvent.velocity), juce::String (newEvent.velocity),
                               stepLabel());

        if (oldEvent.sliceNumber != newEvent.sliceNumber)
            return changeText ("SLICE", formatSliceText (oldEvent.sliceNumber), formatSliceText (newEvent.sliceNumber),
                               stepLabel());

        // Empty tells the caller to go on with the next event.
        return {};
    }
} // namespace

//==============================================================================
bool isSequencerEditorPage (Page page) noexcept
{
    return page == Page::steps || page == Page::piano || page == Page::sequence;
}

juce::String describeSequencerChange (const PatternSummaries& beforePatterns, const PatternSummaries& afterPatterns,
                                      const SequenceSummaries& beforeSequences, const SequenceSummaries& afterSequences,
                                      const SequencerChangeContext& context)
{
    // A given name ends the search before anything is compared.
    if (context.givenName.isNotEmpty())
        return context.givenName;

    // Sequences come before patterns, so an edit that touches both is named after the sequence.
    // The after patterns go along because slot texts need pattern names.
    if (! sameSequences (beforeSequences, afterSequences))
        return describeSequenceListChange (beforeSequences, afterSequences, afterPatterns);

    // Creation is tested before deletion: going from patterns 1 and 2 to patterns 1 and 3 is named
    // as creating 3, not as deleting 2.
    for (const auto& [id, pattern] : afterPatterns)
        if (! beforePatterns.contains (id))
            return "Create " + patternLabel (pattern);

    for (const auto& [id, pattern] : beforePatterns)
        if (! afterPatterns.contains (id))
            return "Delete " + patternLabel (pattern);

    // Both maps hold the same ids by now, since the two loops above return for an id on one side
    // only. That is what keeps at() from throwing.
    for (const auto& [id, pattern] : beforePatterns)
        if (const auto& after = afterPatterns.at (id); ! samePattern (pattern, after))
            return describePatternChange (pattern, after, context);

    // Reached when no comparison found a difference; the step still needs a name.
    return context.page == Page::piano ? "Change PIANO" : "Change STEPS";
}

//==============================================================================
juce::String describeSequenceListChange (const SequenceSummaries& before, const SequenceSummaries& after,
                                         const PatternSummaries& livePatterns)
{
    for (const auto& [number, created] : after)
    {
        if (before.contains (number))
            continue;

        // A new sequence counts as a duplicate when its bars, tempo, signature and slots match one
        // from the before side. Number and name are left out of the test, because a copy may
        // differ in both.
        for (const auto& [existingNumber, existing] : before)
            if (existing.bars == created.bars && sameTempo (existing.tempoBpm, created.tempoBpm) &&
                existing.signatureNumerator == created.signatureNumerator &&
                existing.signatureDenominator == created.signatureDenominator && sameSequenceSlots (existing, created))
                return "Duplicate " + sequenceDisplayName (existing) + " to " + sequenceDisplayName (created);

        return "Create " + sequenceDisplayName (created);
    }

    // No sequence was created, so an empty before side means the after side is empty too and there
    // is nothing to compare.
    if (before.empty())
        return "Change SEQUENCE";

    for (const auto& [number, removed] : before)
        if (! after.contains (number))
            return "Delete " + sequenceDisplayName (removed);

    // The numbers match on both sides here, as additions and removals have already returned, so
    // at() finds its entry.
    for (const auto& [number, sequence] : before)
        if (const auto& changed = after.at (number); ! sameSequence (sequence, changed))
            return describeSequenceChange (sequence, changed, livePatterns);

    return "Change SEQUENCE";
}

juce::String describeSequenceChange (const sequencer::Sequence& before, const sequencer::Sequence& after,
                                     const PatternSummaries& livePatterns)
{
    const auto label = sequenceDisplayName (after);

    // Clearing comes first, so a change that removes the last slot and also alters another setting
    // still reads as "Clear".
    if (! before.patternSlots.empty() && after.patternSlots.empty())
        return "Clear " + label;

    // Doubling needs exactly twice the bars and at least twice the slots. From 4 bars with 3
    // slots, 8 bars with 6 slots reads as "Double", while 8 bars with 5 slots falls through to
    // "Change BARS 4 to 8". Without the test for more than 0 bars, 0 bars on both sides would also
    // satisfy the equation.
    if (before.bars > 0 && after.bars == 2 * before.bars && after.patternSlots.size() >= 2 * before.patternSlots.size())
        return "Double " + label;

    if (before.name != after.name)
        return "Rename " + sequenceDisplayName (before) + " to " + label;

    if (before.bars != after.bars)
        return changeText ("BARS", juce::String (before.bars), juce::String (after.bars), label);

    if (! sameTempo (before.tempoBpm, after.tempoBpm))
        return changeText ("TEMPO", tempoText (before.tempoBpm), tempoText (after.tempoBpm), label);

    if (before.signatureNumerator != after.signatureNumerator ||
        before.signatureDenominator != after.signatureDenominator)
        return changeText ("SIGNATURE", formatSignature (before.signatureNumerator, before.signatureDenominator),
                           formatSignature (after.signatureNumerator, after.signatureDenominator), label);

    return describeSequenceSlotChange (before, after, livePatterns);
}

juce::String describeSequenceSlotChange (const sequencer::Sequence& before, const sequencer::Sequence& after,
                                         const PatternSummaries& livePatterns)
{
    const auto& oldSlots = before.patternSlots;
    const auto& newSlots = after.patternSlots;

    // A move keeps the slot count and pairs an old slot with a new one of the same group and
    // pattern at another tick. The two containsSlot tests keep unmoved slots out of the pairing.
    // Take one pattern at ticks 0 and 100, with the second moved to 200: 0 with 200 fails because
    // 0 is still in the new list, 100 with 0 fails because 0 was in the old list, and 100 with 200
    // is the move.
    if (oldSlots.size() == newSlots.size())
        for (const auto& oldSlot : oldSlots)
            for (const auto& newSlot : newSlots)
                if (oldSlot.groupIndex == newSlot.groupIndex && oldSlot.patternId == newSlot.patternId &&
                    oldSlot.startTick != newSlot.startTick && ! containsSlot (oldSlots, newSlot) &&
                    ! containsSlot (newSlots, oldSlot))
                    return "Move " + describeSequenceSlot (oldSlot, after, livePatterns) + " to BAR " +
                           twoDigits (sequencer::barIndexForTick (newSlot.startTick, after.barTicks()) + 1) + " in " +
                           sequenceDisplayName (after);

    // With moves ruled out, additions go before removals, so swapping one pattern for another in
    // the same place is named by the pattern that came in.
    for (const auto& slot : newSlots)
        if (! containsSlot (oldSlots, slot))
            return "Add " + describeSequenceSlot (slot, after, livePatterns) + " to " + sequenceDisplayName (after);

    // The slot is gone from the after side, so its bar and the sequence name come from the before
    // side.
    for (const auto& slot : oldSlots)
        if (! containsSlot (newSlots, slot))
            return "Remove " + describeSequenceSlot (slot, before, livePatterns) + " from " +
                   sequenceDisplayName (before);

    // Each list contains the other's slots here, which still allows a different order or a
    // repeated slot.
    return "Change " + sequenceDisplayName (after);
}

juce::String describeSequenceSlot (const sequencer::SequencePatternSlot& slot, const sequencer::Sequence& sequence,
                                   const PatternSummaries& livePatterns)
{
    const auto pattern = livePatterns.find (slot.patternId);
    const auto name = pattern != livePatterns.end() ? patternDisplayName (pattern->second)
                                                    : "PATTERN " + juce::String (slot.patternId);

    // The bar index counts from 0 and the text from 1, so index 2 reads "BAR 03".
    return name + " " + groupText (slot.groupIndex) + " BAR " +
           twoDigits (sequencer::barIndexForTick (slot.startTick, sequence.barTicks()) + 1);
}

//==============================================================================
juce::String describePatternChange (const sequencer::Pattern& before, const sequencer::Pattern& after,
                                    const SequencerChangeContext& context)
{
    const auto label = patternLabel (after);
    const auto oldEvents = before.eventCount();
    const auto newEvents = after.eventCount();
    // Limits "Double" to patterns that started with 1, 2, 4 or 8 bars. Going from 3 to 6 or from
    // 16 to 32 is named as a BARS change instead.
    const auto doublable = before.bars == 1 || before.bars == 2 || before.bars == 4 || before.bars == 8;

    // Needs events on the before side, so editing a pattern that was already empty does not read
    // as clearing it.
    if (oldEvents > 0 && newEvents == 0)
        return "Clear " + label;

    // Unlike the sequence rule, this one asks only that no events were lost: 2 bars with 10 events
    // becoming 4 bars with the same 10 still reads as "Double". It must stay ahead of the BARS
    // check, which would otherwise take the change.
    if (doublable && after.bars == 2 * before.bars && newEvents >= oldEvents)
        return "Double " + label;

    // The group is given once, with the old name, as in "Rename PATTERN 3 for GROUP A to VERSE".
    if (before.name != after.name)
        return "Rename " + patternLabel (before) + " to " + patternDisplayName (after);

    if (before.bars != after.bars)
        return changeText ("BARS", juce::String (before.bars), juce::String (after.bars), label);

    if (before.signatureNumerator != after.signatureNumerator ||
        before.signatureDenominator != after.signatureDenominator)
        return changeText ("SIGNATURE", formatSignature (before.signatureNumerator, before.signatureDenominator),
                           formatSignature (after.signatureNumerator, after.signatureDenominator), label);

    if (before.timing != after.timing)
        return changeText ("TIMING", timingText (before.timing), timingText (after.timing), label);

    if (before.swingPercent != after.swingPercent)
        return changeText ("SWING", juce::String (before.swingPercent), juce::String (after.swingPercent), label);

    if (before.humanizePercent != after.humanizePercent)
        return changeText ("HUMANIZE", juce::String (before.humanizePercent), juce::String (after.humanizePercent),
                           label);

    if (before.probabilityPercent != after.probabilityPercent)
        return changeText ("PROBABILITY", juce::String (before.probabilityPercent),
                           juce::String (after.probabilityPercent), label);

    // An empty answer means no pad's probability differs, which leaves the events to name the
    // step.
    if (auto padProbability = describePadPhraseProbabilityChange (before, after); padProbability.isNotEmpty())
        return padProbability;

    return describePatternEventChange (before, after, context);
}

juce::String describePadPhraseProbabilityChange (const sequencer::Pattern& before, const sequencer::Pattern& after)
{
    const auto oldProbabilities = padProbabilities (before);
    const auto newProbabilities = padProbabilities (after);
    const auto changed = [] (int pad, int oldProbability, int newProbability)
    {
        return changeText ("PAD PROP", juce::String (oldProbability), juce::String (newProbability),
                           describeGlobalPad (pad));
    };

    // Covers the pads that had a phrase before, including those whose phrase is now gone and so
    // reads as 0.
    for (const auto& [pad, probability] : oldProbabilities)
        if (const auto now = probabilityOf (newProbabilities, pad); now != probability)
            return changed (pad, probability, now);

    // Catches pads that have a phrase on the after side only. If global pad 5 gains one at 40
    // percent, the name is "Change PAD PROP 0 to 40 for GROUP A PAD 06". Pads on both sides were
    // found equal by the first loop.
    for (const auto& [pad, probability] : newProbabilities)
        if (const auto was = probabilityOf (oldProbabilities, pad); was != probability)
            return changed (pad, was, probability);

    return {};
}

juce::String describePatternEventChange (const sequencer::Pattern& before, const sequencer::Pattern& after,
                                         const SequencerChangeContext& context)
{
    // Events are matched by id rather than by position, so a moved event is seen as one event that
    // changed, not as a removal plus an addition.
    const auto oldIndex = collectPatternEvents (before);
    const auto newIndex = collectPatternEvents (after);

    // The map is sorted by id, so when several events were added the lowest new id names the step.
    for (const auto& [id, entry] : newIndex)
        if (! oldIndex.contains (id))
            return (context.eventVerb.isNotEmpty() ? context.eventVerb : juce::String ("Add")) + " " + noun (context) +
                   " " + formatEventStepNumber (after, entry.second) + " for " + describeGlobalPad (entry.first);

    // Pad and step number come from the before side, the only one that still has the event.
    for (const auto& [id, entry] : oldIndex)
        if (! newIndex.contains (id))
            return "Remove " + noun (context) + " " + formatEventStepNumber (before, entry.second) + " from " +
                   describeGlobalPad (entry.first);

    // Both indexes hold the same ids here. The first event, by ascending id, that yields a text
    // names the step, even if others changed too.
    for (const auto& [id, oldEntry] : oldIndex)
    {
        const auto& newEntry = newIndex.at (id);
        auto name = describeEventDifference (before, after, oldEntry.first, oldEntry.second, newEntry.first,
                                             newEntry.second, context);

        if (name.isNotEmpty())
            return name;
    }

    // The patterns differ in something the checks above do not compare, so the name stops at the
    // pattern.
    return (context.page == Page::piano ? "Change PIANO for " : "Change STEPS for ") + patternLabel (after);
}

std::map<std::uint64_t, std::pair<int, sequencer::PhraseEvent>> collectPatternEvents (const sequencer::Pattern& pattern)
{
    // Pad and event are copied into the index, so it does not depend on the pattern staying alive.
    std::map<std::uint64_t, std::pair<int, sequencer::PhraseEvent>> events;

    for (const auto& phrase : pattern.padPhrases)
        for (const auto& event : phrase.events)
            events.insert_or_assign (event.eventId,
                                     std::pair<int, sequencer::PhraseEvent> (phrase.globalPadIndex, event));

    return events;
}

//==============================================================================
juce::String patternDisplayName (const sequencer::Pattern& pattern)
{
    // The stored bytes are read as UTF-8, which the plain char pointer constructor of juce::String
    // does not do. Trimming comes before the empty test, so a name made of blanks falls back to
    // the id.
    const auto name = juce::String::fromUTF8 (pattern.name.c_str()).trim().toUpperCase();
    return name.isNotEmpty() ? name : "PATTERN " + juce::String (pattern.patternId);
}

juce::String sequenceDisplayName (const sequencer::Sequence& sequence)
{
    const auto name = juce::String::fromUTF8 (sequence.name.c_str()).trim().toUpperCase();
    return name.isNotEmpty() ? name : "SEQUENCE " + juce::String (sequence.sequenceNumber);
}

juce::String describeGlobalPad (int globalPadIndex)
{
    // Sixteen pads make a group: pad 18 gives group index 18 / 16 = 1 and pad number 18 % 16 + 1 =
    // 3, so "GROUP B PAD 03". The index must not be negative, as the remainder would then be
    // negative too.
    return groupText (globalPadIndex / 16) + " PAD " + twoDigits (globalPadIndex % 16 + 1);
}

juce::String formatEventStepNumber (const sequencer::Pattern& pattern, const sequencer::PhraseEvent& event)
{
    const auto stepTicks = stepTicksOf (pattern);
    // Integer division assigns an event that starts off the grid to the step it falls in: tick 100
    // with 24 ticks to a step gives 4, shown as "05". A step size below 1 would mean dividing by
    // zero, so such events are shown on step 01.
    return twoDigits ((stepTicks >= 1 ? event.startTick / stepTicks : 0) + 1);
}

juce::String describeEventStep (const sequencer::Pattern& pattern, int globalPadIndex,
                                const sequencer::PhraseEvent& event)
{
    return describeGlobalPad (globalPadIndex) + " STEP " + formatEventStepNumber (pattern, event);
}

juce::String makeStepLengthMultiplierText (const sequencer::Pattern& pattern, const sequencer::PhraseEvent& event)
{
    return formatStepLengthMultiplier (event.lengthTicks, stepTicksOf (pattern));
}

juce::String formatStepLengthMultiplier (sequencer::Tick lengthTicks, sequencer::Tick stepTicks)
{
    if (stepTicks < 1)
        return juce::String (lengthTicks);

    // Dividing as doubles lets the result round to the nearest step instead of being cut off. With
    // 24 ticks to a step, 36 ticks are 1.5 steps and read "2x"; 10 ticks round to 0 and are lifted
    // to "1x".
    const auto steps = std::llround (static_cast<double> (lengthTicks) / static_cast<double> (stepTicks));
    return juce::String (std::max<long long> (1, steps)) + "x";
}

juce::String formatPanText (int pan)
{
    if (pan == 0)
        return "C";

    return pan < 0 ? "L" + juce::String (-pan) : "R" + juce::String (pan);
}

juce::String noteName (int key)
{
    // Limited once for both parts, so pitch class and octave describe the same key: 140 becomes
    // 127, and 127 / 12 - 2 = 8 gives "G8".
    const auto clamped = juce::jlimit (0, 127, key);
    return ui::pitchClassName (clamped) + juce::String (clamped / 12 - 2);
}

juce::String formatSliceText (int slice)
{
    return slice > 0 ? juce::String (slice) : juce::String ("--");
}

} // namespace qo::desktop
