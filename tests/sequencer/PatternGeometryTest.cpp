#include "sequencer/PatternGeometry.h"

#include <gtest/gtest.h>

using namespace qo::sequencer;

namespace
{
struct GeometryCase
{
    int bars, numerator, denominator, timing;
    Tick barTicks, lengthTicks, stepTicks;
    int stepCount, pageCount, minimumBars;
};

constexpr GeometryCase geometryCases[] = {
    // bars  sig    timing  bar   length  step  steps pages min
    {1, 7, 8, 4, 336, 672, 24, 28, 2, 2},      // 7/8 is raised to its 2-bar minimum
    {65, 7, 8, 4, 336, 21504, 24, 896, 56, 2}, // and capped at 64 bars
    {2, 4, 4, 4, 384, 768, 24, 32, 2, 1},       {2, 4, 4, 1, 384, 768, 64, 12, 1, 1}, // 1/4t
    {2, 4, 4, 8, 384, 768, 24, 32, 2, 1},                                             // "NO" steps like 1/16
    {1, 5, 4, 0, 480, 960, 96, 10, 1, 2},       {0, 4, 4, 4, 384, 384, 24, 16, 1, 1},
    {-3, 3, 4, 7, 288, 288, 8, 36, 3, 1},       {3, 6, 8, 6, 288, 864, 12, 72, 5, 1},
    {1, 5, 8, 4, 384, 384, 24, 16, 1, 1},  // invalid signature measures as 4/4
    {1, 4, 4, 42, 384, 384, 24, 16, 1, 1}, // invalid timing steps like 1/16
    {64, 4, 4, 7, 384, 24576, 8, 3072, 192, 1},
};
} // namespace

TEST (PatternGeometry, DerivesSizesFromBarsSignatureAndTiming)
{
    for (const auto& c : geometryCases)
    {
        SCOPED_TRACE (testing::Message() << c.bars << " bars " << c.numerator << "/" << c.denominator << " timing "
                                         << c.timing);
        const PatternGeometry g (c.bars, c.numerator, c.denominator, c.timing);
        EXPECT_EQ (g.barTicks, c.barTicks);
        EXPECT_EQ (g.lengthTicks, c.lengthTicks);
        EXPECT_EQ (g.stepTicks, c.stepTicks);
        EXPECT_EQ (g.stepCount, c.stepCount);
        EXPECT_EQ (g.pageCount, c.pageCount);
        EXPECT_EQ (g.minimumBars, c.minimumBars);
    }
}
