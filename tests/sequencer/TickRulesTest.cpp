/*
 * Pins down the tick arithmetic of the sequencer, in which a quarter note is 96 ticks. Tables run
 * the signature, step and grid rules over good and bad input, and direct checks cover bars, sums,
 * pad numbers and value ranges. Bad input must give a defined fallback such as 384 ticks, 0 or -1,
 * so the expected values on the invalid rows matter as much as the others.
 */
#include "sequencer/TickRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::sequencer;

namespace
{
// On a row with `valid` false, `barTicks` and `minimumBars` hold the 4/4 fallback of 384 ticks and
// one bar.
struct SignatureCase
{
    int numerator, denominator;
    bool valid;
    Tick barTicks;
    int minimumBars;
};

// A bar is numerator * 384 / denominator ticks, so 7/8 gives 7 * 48 = 336. Being well formed is
// not enough: 2/4, 5/8 and 12/8 are refused and count as 384, not as their own length. The row 4/0
// makes sure that the denominator is checked before it divides.
constexpr SignatureCase signatureCases[] = {
    {3, 4, true, 288, 1},  {4, 4, true, 384, 1},   {5, 4, true, 480, 2},   {6, 8, true, 288, 1},
    {7, 8, true, 336, 2},  {5, 8, false, 384, 1},  {2, 4, false, 384, 1},  {4, 0, false, 384, 1},
    {0, 4, false, 384, 1}, {-4, 4, false, 384, 1}, {12, 8, false, 384, 1},
};
} // namespace

TEST (TickRules, SignaturesHaveTheirBarLengthAndInvalidOnesCountAsFourFour)
{
    for (const auto& c : signatureCases)
    {
        SCOPED_TRACE (testing::Message() << c.numerator << "/" << c.denominator);
        EXPECT_EQ (isValidTimeSignature (c.numerator, c.denominator), c.valid);
        EXPECT_EQ (barTicksForSignature (c.numerator, c.denominator), c.barTicks);
        EXPECT_EQ (minimumPatternBars (c.numerator, c.denominator), c.minimumBars);
    }
}

namespace
{
struct TimingCase
{
    int timing;
    const char* name;
    Tick stepTicks;
    bool valid;
    bool swings;
};

// A triplet step is two thirds of the straight one: 96 becomes 64, and 24 becomes 16. Timing 8 is
// valid and steps like 1/16 but does not swing, while numbers outside 0 to 8 share its 24 ticks
// with an empty name. The step alone therefore cannot show whether a timing is valid.
constexpr TimingCase timingCases[] = {
    {0, "1/4", 96, true, false},  {1, "1/4t", 64, true, false}, {2, "1/8", 48, true, true},
    {3, "1/8t", 32, true, false}, {4, "1/16", 24, true, true},  {5, "1/16t", 16, true, false},
    {6, "1/32", 12, true, true},  {7, "1/32t", 8, true, false}, {8, "NO", 24, true, false},
    {9, "", 24, false, false},    {-1, "", 24, false, false},   {1000, "", 24, false, false},
};
} // namespace

TEST (TickRules, StepTimingsHaveTheirNamesStepsAndSwing)
{
    for (const auto& c : timingCases)
    {
        SCOPED_TRACE (c.timing);
        EXPECT_EQ (quantizeName (c.timing), c.name);
        EXPECT_EQ (ticksForQuantize (c.timing), c.stepTicks);
        EXPECT_EQ (isValidQuantize (c.timing), c.valid);
        EXPECT_EQ (isSwingTiming (c.timing), c.swings);
    }
}

namespace
{
struct GridCase
{
    int grid;
    Tick barTicks;
    const char* name;
    Tick stepTicks;
    bool valid;
};

// Grids 1 and 2 follow the bar, so 1/2 in a 336-tick bar is 168; grids 3 to 6 have fixed steps,
// and 1/4 stays 96 in a 288-tick bar. A bar of zero or less counts as 384. Grid 0 is valid with a
// step of 0, so a caller must not divide by it unchecked. Invalid grids answer like 1/16.
constexpr GridCase gridCases[] = {
    {0, 384, "NO", 0, true},     {1, 384, "BAR", 384, true},   {1, 0, "BAR", 384, true},   {1, -5, "BAR", 384, true},
    {1, 288, "BAR", 288, true},  {2, 336, "1/2", 168, true},   {2, 288, "1/2", 144, true}, {2, 0, "1/2", 192, true},
    {3, 288, "1/4", 96, true},   {4, 480, "1/8", 48, true},    {5, 336, "1/16", 24, true}, {6, 384, "1/32", 12, true},
    {7, 384, "1/16", 24, false}, {-1, 384, "1/16", 24, false},
};
} // namespace

TEST (TickRules, SongGridsHaveTheirNamesAndSteps)
{
    for (const auto& c : gridCases)
    {
        SCOPED_TRACE (testing::Message() << "grid " << c.grid << " bar " << c.barTicks);
        EXPECT_EQ (songGridName (c.grid), c.name);
        EXPECT_EQ (songGridStepTicks (c.grid, c.barTicks), c.stepTicks);
        EXPECT_EQ (isValidSongGrid (c.grid), c.valid);
    }
    EXPECT_EQ (songGridName (defaultSongGrid), "1/16");
}

TEST (TickRules, BarArithmetic)
{
    // A pattern has 1 to 64 bars, and a count outside that range gives length 0 instead of being
    // clamped. A bar length of 0 counts as 384, hence 2 * 384 = 768 below.
    EXPECT_EQ (patternLengthTicks (0, 384), 0);
    EXPECT_EQ (patternLengthTicks (65, 384), 0);
    EXPECT_EQ (patternLengthTicks (1, 384), 384);
    EXPECT_EQ (patternLengthTicks (64, 336), 64 * 336);
    EXPECT_EQ (patternLengthTicks (2, 0), 768);
    EXPECT_EQ (patternLengthTicksForSignature (2, 7, 8), 672);
    // The refused signature 5/8 falls back to 384 ticks per bar, not 5 * 48 = 240.
    EXPECT_EQ (patternLengthTicksForSignature (1, 5, 8), 384);
    EXPECT_EQ (patternLengthTicksForSignature (65, 4, 4), 0);

    // Unlike a pattern length, this has no limit at 64 bars: 100 bars give 38,400 ticks. Negative
    // counts give 0.
    EXPECT_EQ (ticksForBars (-3, 384), 0);
    EXPECT_EQ (ticksForBars (100, 384), 38'400);
    EXPECT_EQ (ticksForBars (3, 0), 1152);

    // The index counts from 0 and rounds down, so tick 384 is the first one of bar 1, and 700 /
    // 336 falls in bar 2.
    EXPECT_EQ (barIndexForTick (383, 384), 0);
    EXPECT_EQ (barIndexForTick (384, 384), 1);
    EXPECT_EQ (barIndexForTick (700, 336), 2);
    EXPECT_EQ (barIndexForTick (800, 0), 2);
}

TEST (TickRules, RoundingUpToWholeBars)
{
    struct Case
    {
        Tick ticks, bar, expected;
    };
    // A whole bar stays as it is and one tick more takes the next: 289 becomes 2 * 288 = 576.
    // Ticks of zero or less give 0, and a bar of zero or less counts as 384, so 385 becomes 768.
    const Case cases[] = {
        {1, 288, 288}, {288, 288, 288}, {289, 288, 576}, {0, 288, 0}, {-5, 288, 0}, {1, 0, 384}, {385, -1, 768},
    };
    for (const auto& c : cases)
        EXPECT_EQ (roundUpToBar (c.ticks, c.bar), c.expected) << c.ticks << " / " << c.bar;

    EXPECT_EQ (roundUpToFourFourBar (0), 0);
    EXPECT_EQ (roundUpToFourFourBar (-1), 0);
    EXPECT_EQ (roundUpToFourFourBar (1), 384);
    EXPECT_EQ (roundUpToFourFourBar (384), 384);
    EXPECT_EQ (roundUpToFourFourBar (385), 768);

    // A song ending near the last tick rounds to the last whole bar instead of wrapping negative.
    constexpr Tick last = std::numeric_limits<Tick>::max();
    // Subtracting the remainder gives the largest multiple of 384 in range. Here the rounded value
    // lies below the input, so callers cannot rely on a result at least as large as what they
    // passed.
    EXPECT_EQ (roundUpToFourFourBar (last), last - last % 384);
    EXPECT_EQ (roundUpToBar (last - 5, 288), last - last % 288);
}

TEST (TickRules, SaturatingSumsStopAtTheRangeEnds)
{
    constexpr Tick last = std::numeric_limits<Tick>::max();
    constexpr Tick first = std::numeric_limits<Tick>::min();
    struct Case
    {
        Tick a, b, expected;
    };
    // The rows sit on both sides of each limit: last - 1 plus 1 reaches the end exactly, plus 2 is
    // held there. Operands of opposite sign cannot overflow, so last + first must give the true
    // sum of -1.
    const Case cases[] = {
        {1, 2, 3},          {last - 1, 1, last}, {last - 1, 2, last}, {last, last, last}, {first + 1, -2, first},
        {first, -1, first}, {last, first, -1},   {-5, 5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (saturatingAddTicks (c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST (TickRules, PadIndicesAndGroups)
{
    EXPECT_TRUE (isValidGlobalPadIndex (0));
    EXPECT_TRUE (isValidGlobalPadIndex (127));
    EXPECT_FALSE (isValidGlobalPadIndex (128));
    EXPECT_FALSE (isValidGlobalPadIndex (-1));

    EXPECT_TRUE (isValidGroupIndex (7));
    EXPECT_FALSE (isValidGroupIndex (8));
    EXPECT_FALSE (isValidGroupIndex (-1));

    EXPECT_EQ (groupIndexForGlobalPad (0), 0);
    EXPECT_EQ (groupIndexForGlobalPad (15), 0);
    EXPECT_EQ (groupIndexForGlobalPad (16), 1);
    EXPECT_EQ (groupIndexForGlobalPad (127), 7);
    EXPECT_EQ (groupIndexForGlobalPad (128), -1);
    EXPECT_EQ (groupIndexForGlobalPad (-16), -1);

    EXPECT_TRUE (isGlobalPadInGroup (16, 1));
    EXPECT_TRUE (isGlobalPadInGroup (127, 7));
    EXPECT_FALSE (isGlobalPadInGroup (15, 1));
    // Division alone would accept this pair, as 128 / 16 = 8, and also the next, as -1 / 16
    // truncates to 0. Both need the range check on the pad.
    EXPECT_FALSE (isGlobalPadInGroup (128, 8));
    EXPECT_FALSE (isGlobalPadInGroup (-1, 0));
}

TEST (TickRules, PackedPadAddressesRoundTripAndRejectOutOfRangeBytes)
{
    for (int index = 0; index < padCount; ++index)
    {
        // The group is in the low byte and the pad within the group in the next one: index 37 is
        // group 2, pad 5, packed as 2 + 5 * 256 = 1282.
        const auto address = padAddressFromGlobalPadIndex (index);
        EXPECT_EQ (address & 0xff, index / 16);
        EXPECT_EQ (address >> 8, index % 16);
        EXPECT_EQ (globalPadIndexFromPadAddress (address), index);
    }

    EXPECT_EQ (globalPadIndexFromPadAddress (static_cast<PadAddress> (7 | (15 << 8))), 127);
    // Each byte needs its own check. Without it, pad 16 of group 0 on the next line would turn
    // into index 16, which is really pad 0 of group 1.
    EXPECT_EQ (globalPadIndexFromPadAddress (static_cast<PadAddress> (8 | (0 << 8))), -1);
    EXPECT_EQ (globalPadIndexFromPadAddress (static_cast<PadAddress> (0 | (16 << 8))), -1);
    EXPECT_EQ (globalPadIndexFromPadAddress (0xffff), -1);

    // An invalid index packs to the address of group 0 pad 0; callers check first.
    EXPECT_EQ (padAddressFromGlobalPadIndex (128), 0);
    EXPECT_EQ (padAddressFromGlobalPadIndex (-1), 0);
    EXPECT_EQ (padAddressFromGlobalPadIndex (0), 0);
}

TEST (TickRules, SequenceNumbersAndTempos)
{
    EXPECT_FALSE (isValidSequenceNumber (0));
    EXPECT_TRUE (isValidSequenceNumber (1));
    EXPECT_TRUE (isValidSequenceNumber (99));
    EXPECT_FALSE (isValidSequenceNumber (100));

    EXPECT_FALSE (isValidSequenceTempo (19.999));
    EXPECT_TRUE (isValidSequenceTempo (20.0));
    EXPECT_TRUE (isValidSequenceTempo (300.0));
    EXPECT_FALSE (isValidSequenceTempo (300.5));
    EXPECT_FALSE (isValidSequenceTempo (320.0));
    // NaN compares false with both limits, so a check written as "below 20 or above 300" would let
    // it through.
    EXPECT_FALSE (isValidSequenceTempo (std::numeric_limits<double>::quiet_NaN()));
}
