/*
 * Checks the plain-number rules behind step editing: moving timing and signature along their
 * ladders, assigning unquantized ticks to steps of a looping pattern, and wording a step move.
 * Nothing is shared between the tests.
 */
#include "desktop/sequencer/PatternStepRules.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (PatternStepRules, TimingLadderClampsAndTakesTripletsAsSixteenths)
{
    struct Case
    {
        // From the bottom the ladder runs 8, 0, 2, 4, 6, so 8 by 1 gives 0 and 8 by -1 stays.
        // Values off it (3, 5, 42) count as 4 before the step.
        int quantize, delta, expected;
    };

    // Quantize values: 0 1/4, 2 1/8, 3 1/8t, 4 1/16, 6 1/32, 8 NO.
    for (const auto& c : std::vector<Case>{
             {3, 1, 6}, {3, -1, 2}, {4, 1, 6}, {6, 1, 6}, {8, -1, 8}, {8, 1, 0}, {0, -1, 8}, {5, 0, 4}, {42, 1, 6}})
    {
        SCOPED_TRACE (::testing::Message() << c.quantize << " by " << c.delta);
        EXPECT_EQ (steppedPatternTiming (c.quantize, c.delta), c.expected);
    }
}

TEST (PatternStepRules, SignatureLadderWrapsBothWays)
{
    using Signature = std::pair<int, int>;
    EXPECT_EQ (steppedPatternSignature (4, 4, -1), Signature (6, 8));
    EXPECT_EQ (steppedPatternSignature (6, 8, 1), Signature (4, 4));
    EXPECT_EQ (steppedPatternSignature (4, 4, 1), Signature (3, 4));
    EXPECT_EQ (steppedPatternSignature (3, 4, 1), Signature (7, 8));
    EXPECT_EQ (steppedPatternSignature (2, 4, 1), Signature (3, 4)) << "an unknown signature counts as 4/4";
}

TEST (PatternStepRules, UnquantizedEventsBelongToTheNearestSixteenth)
{
    // Two bars of 4/4: 768 ticks, 32 steps of 24.
    EXPECT_EQ (unquantizedStepOfTick (11, 768, 24, 32), 0);
    EXPECT_EQ (unquantizedStepOfTick (13, 768, 24, 32), 1);
    EXPECT_EQ (unquantizedStepOfTick (760, 768, 24, 32), 0) << "near the end counts as the first step";
    EXPECT_EQ (unquantizedStepOfTick (-5, 768, 24, 32), 0) << "folded into the pattern first";
    EXPECT_EQ (unquantizedStepOfTick (780, 768, 24, 32), 1);
    EXPECT_EQ (unquantizedStepOfTick (11, 0, 24, 32), -1);

    // Measured the short way round the loop: step 0 comes 8 ticks after tick 760.
    EXPECT_EQ (circularStepDistance (760, 0, 768, 24), 8);
    EXPECT_EQ (circularStepDistance (13, 1, 768, 24), 11);
}

TEST (PatternStepRules, StepMoveNames)
{
    EXPECT_EQ (describeStepMove (0, 2, 0), "Move step 01 to 03 for GROUP A PAD 01");
    EXPECT_EQ (describeStepMove (2, 4, 0), "Move step 03 to 05 for GROUP A PAD 01");
    // Steps and pads count from 0 but print from 1. With 16 pads to a group, pad 17 is the second
    // pad of the second group.
    EXPECT_EQ (describeStepMove (15, 127, 17), "Move step 16 to 128 for GROUP B PAD 02");
    EXPECT_EQ (patternGroupIndexForSelection (0), 0);
    // Selections count from 1, and the resulting index is held in 0..7.
    EXPECT_EQ (patternGroupIndexForSelection (3), 2);
    EXPECT_EQ (patternGroupIndexForSelection (12), 7);
}
