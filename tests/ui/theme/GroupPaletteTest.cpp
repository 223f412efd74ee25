/*
 * Checks that a group index picks one of eight fixed colours and is first held to 0..7, so -3
 * gives the colour of 0 and 12 that of 7.
 */
#include "ui/theme/GroupPalette.h"

#include <gtest/gtest.h>

using namespace qo::ui;

TEST (GroupPalette, GivesTheFixedColourOfTheLimitedIndex)
{
    struct Case
    {
        int index;
        juce::uint32 argb;
    };

    const Case cases[]{
        {-3, 0xff2acfbeu}, {0, 0xff2acfbeu}, {1, 0xff619ddeu}, {2, 0xff9d84d8u}, {3, 0xffd67697u},
        {4, 0xffd6a656u},  {5, 0xff94b266u}, {6, 0xff7e9eabu}, {7, 0xffbe8068u}, {12, 0xffbe8068u},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (groupColour (testCase.index).getARGB(), testCase.argb) << testCase.index;
}
