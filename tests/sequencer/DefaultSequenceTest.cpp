/*
 * Runs isDefaultSequence over a table of small edits. Every case starts from a new Sequence
 * numbered 3 and named "SEQUENCE 3", applies its edit and compares the verdict, so no case sees
 * the edit of another.
 */
#include "sequencer/Sequence.h"

#include <gtest/gtest.h>

#include <functional>

// Which sequences count as new and untouched: the pool leaves them out and duplicating reuses
// them.

using qo::sequencer::Sequence;

TEST (DefaultSequence, OnlyAnUnchangedNewSequenceCounts)
{
    // The number matters through the name: "SEQUENCE 4" on number 3 is refused, while number 0
    // goes with "SEQUENCE 1". Outer blanks are ignored, letter case is not. A tempo of 120.001
    // still counts as unchanged and 120.002 does not.
    const struct
    {
        const char* name;
        std::function<void (Sequence&)> change;
        bool isDefault;
    } cases[] = {
        {"as created", [] (Sequence&) {}, true},
        {"empty name", [] (Sequence& s) { s.name = ""; }, true},
        {"blank name", [] (Sequence& s) { s.name = "  \t"; }, true},
        {"default name padded", [] (Sequence& s) { s.name = " SEQUENCE 3 "; }, true},
        {"tempo within 0.001", [] (Sequence& s) { s.tempoBpm = 120.0005; }, true},
        {"tempo exactly 0.001 above", [] (Sequence& s) { s.tempoBpm = 120.001; }, true},
        {"tempo exactly 0.001 below", [] (Sequence& s) { s.tempoBpm = 119.999; }, true},
        {"renamed", [] (Sequence& s) { s.name = "VERSE"; }, false},
        {"another number's name", [] (Sequence& s) { s.name = "SEQUENCE 4"; }, false},
        {"lower case default", [] (Sequence& s) { s.name = "sequence 3"; }, false},
        {"bars", [] (Sequence& s) { s.bars = 4; }, false},
        {"tempo", [] (Sequence& s) { s.tempoBpm = 120.002; }, false},
        {"signature", [] (Sequence& s) { s.signatureNumerator = 3; }, false},
        {"a slot", [] (Sequence& s) { s.patternSlots.push_back ({}); }, false},
        {"number 0 named as 1", [] (Sequence& s) { s.sequenceNumber = 0, s.name = "SEQUENCE 1"; }, true},
    };

    for (const auto& c : cases)
    {
        Sequence sequence;
        sequence.sequenceNumber = 3;
        sequence.name = "SEQUENCE 3";
        c.change (sequence);
        // The case name is printed on failure, since the loop gives all cases the same source
        // line.
        EXPECT_EQ (qo::sequencer::isDefaultSequence (sequence), c.isDefault) << c.name;
    }
}
