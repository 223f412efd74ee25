#pragma once

#include "desktop/undo/SequencerSummaries.h"
#include "desktop/workspace/Page.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <utility>

namespace qo::desktop
{

/*
    The names of sequencer undo steps: what the controller calls a change of
    patterns and sequences, found by comparing copies taken before and after
    it. The first difference in a fixed order names the step ("Change SWING 50
    to 62 for PATTERN 3 for GROUP A", "Move step 05 to 07 for GROUP A PAD 03",
    "Add PATTERN 2 GROUP B BAR 03 to SEQUENCE 1"). Undo names call a pattern
    by its id, never by its place in its group.

    Pure functions of copies; message thread like their callers.
*/

/** What the controller knows of the change besides the copies. */
struct SequencerChangeContext
{
    /** The name the caller gave its sequencer edit; when set, it is the step's name. */
    juce::String givenName;
    /** "Record" while a recorded hit is written; empty otherwise ("Add"). */
    juce::String eventVerb;
    /** The lower workspace's page: PIANO speaks of notes, every other page of steps. */
    Page page = Page::steps;
};

/** STEPS, PIANO and SEQUENCE: the pages whose unnamed sequencer changes become steps. */
bool isSequencerEditorPage (Page page) noexcept;

/** The step name of the change from the before to the after copies; never empty. The after
    patterns stand for the live pattern store when a sequence slot names its pattern. */
juce::String describeSequencerChange (const PatternSummaries& beforePatterns, const PatternSummaries& afterPatterns,
                                      const SequenceSummaries& beforeSequences, const SequenceSummaries& afterSequences,
                                      const SequencerChangeContext& context);

//==============================================================================
// Sequence rules; `livePatterns` names the patterns of slots.

juce::String describeSequenceListChange (const SequenceSummaries& before, const SequenceSummaries& after,
                                         const PatternSummaries& livePatterns);
juce::String describeSequenceChange (const sequencer::Sequence& before, const sequencer::Sequence& after,
                                     const PatternSummaries& livePatterns);
juce::String describeSequenceSlotChange (const sequencer::Sequence& before, const sequencer::Sequence& after,
                                         const PatternSummaries& livePatterns);
/** "PATTERN 7 GROUP A BAR 03": the slot's pattern as it is now ("PATTERN " and the id when it
    is gone), its lane and its bar in the sequence. */
juce::String describeSequenceSlot (const sequencer::SequencePatternSlot& slot, const sequencer::Sequence& sequence,
                                   const PatternSummaries& livePatterns);

//==============================================================================
// Pattern rules

juce::String describePatternChange (const sequencer::Pattern& before, const sequencer::Pattern& after,
                                    const SequencerChangeContext& context);
/** "Change PAD PROP 40 to 0 for GROUP A PAD 01" for the first pad whose row probability
    differs (a pad without a phrase counts as 0); empty when none differs. */
juce::String describePadPhraseProbabilityChange (const sequencer::Pattern& before, const sequencer::Pattern& after);
juce::String describePatternEventChange (const sequencer::Pattern& before, const sequencer::Pattern& after,
                                         const SequencerChangeContext& context);

/** Every event of the pattern by id, ascending, with the global pad of its phrase; an id met
    twice keeps the last. */
std::map<std::uint64_t, std::pair<int, sequencer::PhraseEvent>>
collectPatternEvents (const sequencer::Pattern& pattern);

//==============================================================================
// Texts the names are made of

/** The name trimmed and upper-cased; "PATTERN " and the id when that is empty. */
juce::String patternDisplayName (const sequencer::Pattern& pattern);
/** The name trimmed and upper-cased; "SEQUENCE " and the number when that is empty. */
juce::String sequenceDisplayName (const sequencer::Sequence& sequence);
/** "GROUP A PAD 01" for global pad 0: the group letter and the pad's two-digit number. */
juce::String describeGlobalPad (int globalPadIndex);
/** The 1-based step the event starts on, two digits at least ("05", "128"). */
juce::String formatEventStepNumber (const sequencer::Pattern& pattern, const sequencer::PhraseEvent& event);
/** "GROUP A PAD 01 STEP 05". */
juce::String describeEventStep (const sequencer::Pattern& pattern, int globalPadIndex,
                                const sequencer::PhraseEvent& event);
/** The length in steps, rounded, at least 1, with "x" ("2x"); the ticks without steps. */
juce::String makeStepLengthMultiplierText (const sequencer::Pattern& pattern, const sequencer::PhraseEvent& event);
/** The same text for a length and a step size; the plain ticks when the step is not positive. */
juce::String formatStepLengthMultiplier (sequencer::Tick lengthTicks, sequencer::Tick stepTicks);
/** "C" for 0, "L40", "R25". */
juce::String formatPanText (int pan);
/** The key limited to 0..127, named with octave key / 12 - 2: 60 is "C3", 0 "C-2", 127 "G8". */
juce::String noteName (int key);
/** The slice number above 0, else "--". */
juce::String formatSliceText (int slice);

} // namespace qo::desktop
