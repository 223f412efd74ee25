/*
 * Checks two lookups that turn a number into display text, with values on both sides of each
 * range: an unknown mode reads as PADS, an unknown group as an empty string.
 */
#include "ui/pads/PadMode.h"

#include <gtest/gtest.h>

using namespace qo::ui;

TEST (PadMode, LabelsEachModeAndFallsBackToPads)
{
    struct Case
    {
        int mode;
        const char* label;
    };

    const Case cases[]{
        {0, "PADS"}, {1, "NOTES"}, {2, "CHORDS"}, {3, "LEVELS"}, {4, "SLICES"}, {7, "PADS"}, {-1, "PADS"},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (padModeLabel (testCase.mode), juce::String (testCase.label)) << testCase.mode;
}

TEST (PadMode, GroupLetterCoversOnlyTheFirstFourGroups)
{
    struct Case
    {
        int index;
        const char* letter;
    };

    // Indices count from 0, so 3 is the last with a letter.
    const Case cases[]{
        {0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {4, ""}, {-1, ""},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (groupLetterForIndex (testCase.index), juce::String (testCase.letter)) << testCase.index;
}
