#include "runtime/PadSampleJobMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using qo::runtime::regionEndSample;
using qo::runtime::regionStartSample;
using qo::runtime::ticksToSampleCount;

TEST (PadSampleJobMath, RegionPositionsStayInsideTheSample)
{
    struct Case
    {
        double fraction;
        std::int64_t length;
        std::int64_t start;
        std::int64_t end;
    };

    const Case cases[] = {
        {0.5, 1000, 500, 500},  {0.0005, 1000, 1, 1},   // half rounds away from zero
        {0.0004, 1000, 0, 1},                           // an end never lies before the first sample
        {-0.1, 1000, 0, 1},     {1.0, 1000, 999, 1000}, // a start never reaches the end
        {1.2, 1000, 999, 1000}, {0.0, 0, 0, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fraction << " of " << c.length);
        EXPECT_EQ (regionStartSample (c.fraction, c.length), c.start);
        EXPECT_EQ (regionEndSample (c.fraction, c.length), c.end);
    }
}

TEST (PadSampleJobMath, TicksBecomeSamplesAtTheTempo)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        std::int64_t ticks;
        double sampleRate;
        double tempo;
        std::int64_t samples;
    };

    const Case cases[] = {
        {96, 44100.0, 120.0, 22050},  // one beat
        {384, 48000.0, 20.0, 576000}, // slowest tempo
        {1, 1.0, 320.0, 1},           // a fraction of a sample still counts as one
        {0, 44100.0, 120.0, 0},
        {-96, 44100.0, 120.0, 0},
        {96, 0.0, 120.0, 0},
        {96, nan, 120.0, 0},
        {96, 44100.0, 19.9, 0},
        {96, 44100.0, 320.5, 0},
        {96, 44100.0, nan, 0},
        {std::numeric_limits<std::int64_t>::max(), 1.0e9, 20.0, 0}, // no 64-bit count holds it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.ticks << " ticks at " << c.tempo << " BPM, " << c.sampleRate << " Hz");
        EXPECT_EQ (ticksToSampleCount (c.ticks, c.sampleRate, c.tempo), c.samples);
    }
}
