/*
 * Checks a bounded memory that maps a pad and the cues of its chop to a detect sensitivity. Each
 * test fills a fresh memory through remember and reads it back through find, which gives no value
 * for a pad or cue set it has not seen. Together they pin down when two chops share an entry,
 * which entry answers when several match, and which one leaves when the memory is full.
 */
#include "ui/pads/details/PadDetectSensitivityMemory.h"

#include <gtest/gtest.h>

using namespace qo::ui;
using qo::domain::PadTrackId;
using qo::domain::SampleChop;

namespace
{

// Only the second of the two counted cues varies, so chops built from different positions differ
// in exactly one cue.
SampleChop detectChopWithCue (double position)
{
    SampleChop chop;
    chop.cueCount = 2;
    chop.cuePositionsNormalized[1] = position;
    chop.creationMode = qo::domain::ChopCreationMode::detect;
    return chop;
}

const auto padOne = PadTrackId::fromGroupAndPad (1, 1);
const auto padTwo = PadTrackId::fromGroupAndPad (1, 2);

} // namespace

TEST (PadDetectSensitivityMemory, AnIdenticalChopUpdatesItsEntry)
{
    PadDetectSensitivityMemory memory;
    memory.remember (padOne, detectChopWithCue (0.5), 40);
    memory.remember (padOne, detectChopWithCue (0.5), 60);

    EXPECT_EQ (memory.size(), 1u);
    EXPECT_EQ (memory.find (padOne, detectChopWithCue (0.5)), 60);

    memory.remember (padTwo, detectChopWithCue (0.5), 70);
    memory.remember (padOne, detectChopWithCue (0.25), 130);

    EXPECT_EQ (memory.size(), 3u) << "another pad or other cues are other entries";
    EXPECT_EQ (memory.find (padOne, detectChopWithCue (0.25)), 100) << "limited to 100";
    EXPECT_EQ (memory.find (padTwo, detectChopWithCue (0.5)), 70);
    EXPECT_FALSE (memory.find (padTwo, detectChopWithCue (0.25)).has_value());
}

TEST (PadDetectSensitivityMemory, LooksUpByCuesWhateverTheType)
{
    PadDetectSensitivityMemory memory;
    auto chop = detectChopWithCue (0.5);
    memory.remember (padOne, chop, 30);

    chop.creationMode = qo::domain::ChopCreationMode::manual;
    EXPECT_EQ (memory.find (padOne, chop), 30);

    memory.remember (padOne, chop, 80);
    EXPECT_EQ (memory.size(), 2u) << "a chop of another type is remembered apart";
    EXPECT_EQ (memory.find (padOne, chop), 80) << "the newest entry answers";

    auto stray = detectChopWithCue (0.5);
    stray.cuePositionsNormalized[5] = 0.9; // past the count: not part of the chop
    // The stray chop is of type detect again, yet it gets the 80 stored for the manual one, not
    // the 30 stored under its own type: the newest match wins.
    EXPECT_EQ (memory.find (padOne, stray), 80);
}

TEST (PadDetectSensitivityMemory, The129thDistinctChopEvictsTheOldest)
{
    PadDetectSensitivityMemory distinct;

    // The index doubles as the sensitivity: position 0.001 holds 0 and leaves when the 129th
    // arrives, 0.002 holds 1, and 0.129 is given 128, which reads back as 100.
    for (int i = 0; i < 129; ++i)
        distinct.remember (padOne, detectChopWithCue ((i + 1) / 1000.0), i);

    EXPECT_EQ (distinct.size(), 128u);
    EXPECT_FALSE (distinct.find (padOne, detectChopWithCue (1 / 1000.0)).has_value());
    EXPECT_EQ (distinct.find (padOne, detectChopWithCue (2 / 1000.0)), 1);
    EXPECT_EQ (distinct.find (padOne, detectChopWithCue (129 / 1000.0)), 100);
}
