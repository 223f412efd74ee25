/*
 * Checks the list of cue points that cuts a sample into slices. Cues are fractions of the sample
 * length in a fixed set of slots with a count beside them; a valid list starts at 0, rises
 * strictly and stays below 1. Normalizing turns arbitrary positions into such a list, while
 * appending and moving work on an existing one. These three keep cues apart by a minimum spacing
 * derived from the sample length, which is 0.001 for the 1000 samples used in many cases.
 */
#include "domain/SampleChop.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace qo::domain;

namespace
{
// Copies the cues without sorting or checking, so that tests can also build invalid chops. The
// count comes from the whole list, even where the list is longer than the slots.
SampleChop makeChop (const std::vector<double>& cues, ChopCreationMode mode = ChopCreationMode::manual)
{
    SampleChop chop;
    for (std::size_t i = 0; i < cues.size() && i < chop.cuePositionsNormalized.size(); ++i)
        chop.cuePositionsNormalized[i] = cues[i];
    chop.cueCount = static_cast<std::int32_t> (cues.size());
    chop.creationMode = mode;
    return chop;
}

// Needs a count from 0 up to the number of slots, as the end iterator is computed from it without
// a check.
std::vector<double> cuesOf (const SampleChop& chop)
{
    return {chop.cuePositionsNormalized.begin(), chop.cuePositionsNormalized.begin() + chop.cueCount};
}

bool slotsAfterCountAreZero (const SampleChop& chop)
{
    for (auto i = static_cast<std::size_t> (chop.cueCount); i < chop.cuePositionsNormalized.size(); ++i)
        if (chop.cuePositionsNormalized[i] != 0.0)
            return false;
    return true;
}
} // namespace

TEST (SampleChop, Validity)
{
    struct Case
    {
        const char* what;
        SampleChop chop;
        bool valid;
    };
    const Case cases[] = {
        {"no cues", SampleChop{}, true},
        {"ascending from 0", makeChop ({0.0, 0.25, 0.5}), true},
        {"detect mode", makeChop ({0.0, 0.5}, ChopCreationMode::detect), true},
        {"first cue not 0", makeChop ({0.001, 0.5}), false},
        {"equal cues", makeChop ({0.0, 0.5, 0.5}), false},
        {"descending", makeChop ({0.0, 0.6, 0.5}), false},
        {"cue at 1", makeChop ({0.0, 1.0}), false},
        {"mode 3", makeChop ({0.0, 0.5}, static_cast<ChopCreationMode> (3)), false},
        {"mode -1 without cues", makeChop ({}, static_cast<ChopCreationMode> (-1)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.chop.isValid(), c.valid) << c.what;

    auto tooMany = SampleChop{};
    tooMany.cueCount = 65;
    EXPECT_FALSE (tooMany.isValid());
    tooMany.cueCount = -1;
    EXPECT_FALSE (tooMany.isValid());
}

TEST (SampleChop, MinimumCueSpacingIsOneSample)
{
    EXPECT_DOUBLE_EQ (chopMinimumCueSpacing (1000), 0.001);
    EXPECT_DOUBLE_EQ (chopMinimumCueSpacing (2), 0.5);
    // The spacing is 1 divided by the length from two samples up. A length of 1 would give a
    // spacing as wide as the whole sample, so it shares the fallback of 0.0001 with zero and
    // negative lengths.
    EXPECT_DOUBLE_EQ (chopMinimumCueSpacing (1), 0.0001);
    EXPECT_DOUBLE_EQ (chopMinimumCueSpacing (0), 0.0001);
    EXPECT_DOUBLE_EQ (chopMinimumCueSpacing (-5), 0.0001);
}

TEST (SampleChop, NormalizeBuildsAValidManualChop)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<double> positions;
        std::int64_t length;
        std::vector<double> cues;
    };
    // In the first row 1.0 and -0.1 fall out of range, sorting leaves 0.25, 0.25000001 and 0.5,
    // the second is closer than 0.001 to the first and goes, and 0 is put in front. In the second
    // row length 1 means a spacing of 0.0001, and 0.00005 lies within that of the added 0.
    const Case cases[] = {
        {"drops out-of-range and near duplicates, adds 0", {0.5, 0.25, 1.0, -0.1, 0.25000001}, 1000, {0.0, 0.25, 0.5}},
        {"near duplicate of the inserted 0 is removed", {0.00005, 0.4}, 1, {0.0, 0.4}},
        {"exactly one spacing apart is kept", {0.0, 0.001, 0.002}, 1000, {0.0, 0.001, 0.002}},
        {"nothing in range gives no cues", {1.0, -0.5, 2.0}, 1000, {}},
        {"NaN is dropped", {nan, 0.5}, 1000, {0.0, 0.5}},
        {"empty input", {}, 1000, {}},
    };
    for (const auto& c : cases)
    {
        const auto chop = normalizeChopCuePositions (c.positions, c.length);
        EXPECT_EQ (cuesOf (chop), c.cues) << c.what;
        EXPECT_EQ (chop.creationMode, ChopCreationMode::manual) << c.what;
        EXPECT_TRUE (slotsAfterCountAreZero (chop)) << c.what;
        EXPECT_TRUE (chop.isValid()) << c.what;
    }
}

TEST (SampleChop, NormalizeKeepsAtMostSixtyFourCues)
{
    std::vector<double> positions;
    for (int i = 0; i < 100; ++i)
        positions.push_back (i / 100.0);

    // The positions lie 0.01 apart, far more than 1/44100, so none is merged. The limit alone cuts
    // the list, and the lowest 64 stay, ending at 0.63.
    const auto chop = normalizeChopCuePositions (positions, 44100);
    EXPECT_EQ (chop.cueCount, 64);
    EXPECT_DOUBLE_EQ (chop.cuePositionsNormalized[63], 0.63);
    EXPECT_TRUE (chop.isValid());
}

TEST (SampleChop, AppendedCue)
{
    const auto chop = makeChop ({0.0, 0.5});

    const auto appended = SampleChop::withAppendedCue (chop, 0.75, 1000);
    ASSERT_TRUE (appended.has_value());
    EXPECT_EQ (cuesOf (*appended), (std::vector<double>{0.0, 0.5, 0.75}));

    // The new cue must lie one spacing after the last cue and one before the end, here from 0.501
    // to 0.999. Both ends are allowed, while 0.5005 and 0.9995 miss by half a spacing.
    EXPECT_TRUE (SampleChop::withAppendedCue (chop, 0.501, 1000).has_value());
    EXPECT_TRUE (SampleChop::withAppendedCue (chop, 0.999, 1000).has_value());
    EXPECT_FALSE (SampleChop::withAppendedCue (chop, 0.5005, 1000).has_value());
    EXPECT_FALSE (SampleChop::withAppendedCue (chop, 0.9995, 1000).has_value());
    EXPECT_FALSE (SampleChop::withAppendedCue (chop, 0.25, 1000).has_value());
    EXPECT_FALSE (SampleChop::withAppendedCue (chop, std::numeric_limits<double>::quiet_NaN(), 1000).has_value());

    // A chop without cues cannot be extended, since its first cue would have to be 0.
    EXPECT_FALSE (SampleChop::withAppendedCue (SampleChop{}, 0.5, 1000).has_value());

    std::vector<double> full;
    for (int i = 0; i < 64; ++i)
        full.push_back (i / 128.0);
    // The last cue is 63/128, about 0.49, so 0.9 has plenty of room and the full slots are the
    // reason for the refusal.
    EXPECT_FALSE (SampleChop::withAppendedCue (makeChop (full), 0.9, 1000).has_value());
}

TEST (SampleChop, MovedCueStaysBetweenItsNeighbours)
{
    const auto chop = makeChop ({0.0, 0.25, 0.5});

    struct Case
    {
        const char* what;
        std::int32_t index;
        double position;
        std::vector<double> cues;
    };
    // Cue 1 may move from 0.0 + 0.001 to 0.5 - 0.001, and the last cue up to 1 - 0.001. A bad
    // index or a NaN position returns the chop unchanged.
    const Case cases[] = {
        {"free move", 1, 0.3, {0.0, 0.3, 0.5}},
        {"clamped above the previous cue", 1, 0.0, {0.0, 0.001, 0.5}},
        {"clamped below the next cue", 1, 0.7, {0.0, 0.499, 0.5}},
        {"last cue clamped below the end", 2, 1.5, {0.0, 0.25, 0.999}},
        {"first cue never moves", 0, 0.1, {0.0, 0.25, 0.5}},
        {"index past the cues", 3, 0.7, {0.0, 0.25, 0.5}},
        {"negative index", -1, 0.7, {0.0, 0.25, 0.5}},
        {"NaN position", 1, std::numeric_limits<double>::quiet_NaN(), {0.0, 0.25, 0.5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (cuesOf (SampleChop::withMovedCue (chop, c.index, c.position, 1000)), c.cues) << c.what;

    // No room between the neighbours: the cue sits one spacing after the previous one.
    const auto crowded = makeChop ({0.0, 0.0005, 0.001});
    // The lower limit is 0 + 0.001 and the upper one 0.001 - 0.001 = 0, so the limits cross and
    // the lower one wins.
    EXPECT_DOUBLE_EQ (SampleChop::withMovedCue (crowded, 1, 0.9, 1000).cuePositionsNormalized[1], 0.001);
}

TEST (SampleChop, MovedCueNeverReadsPastTheSlotsOfADamagedChop)
{
    std::vector<double> cues;
    for (int i = 0; i < 64; ++i)
        cues.push_back (i / 64.0);
    auto damaged = makeChop (cues);
    damaged.cueCount = 1000;

    // Index 200 is below the count of 1000 but beyond the 64 slots, so the index has to be checked
    // against the slots as well.
    EXPECT_EQ (SampleChop::withMovedCue (damaged, 200, 0.5, 1000), damaged);
    // Slot 63 has no slot after it, whatever the count says, so its upper limit comes from the
    // sample end: 0.99 is below 0.999 and is kept.
    const auto last = SampleChop::withMovedCue (damaged, 63, 0.99, 1000);
    EXPECT_DOUBLE_EQ (last.cuePositionsNormalized[63], 0.99);
}
