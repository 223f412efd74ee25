/*
 * Checks three small session helpers at the edges of their ranges: the gain floor, the two tempo
 * limits and the sleep that a flag can end early.
 */
#include "runtime/SessionHelpers.h"

#include <gtest/gtest.h>

#include <limits>

TEST (SessionHelpers, DecibelsToGain)
{
    struct Case
    {
        float decibels;
        float gain;
    };

    // Without a floor, -96 dB would give 10^(-96 / 20) = 0.0000158, which lies outside the
    // tolerance of 0.000001.
    const Case cases[] = {{-96.0f, 0.0f}, {-200.0f, 0.0f}, {0.0f, 1.0f},
                          {20.0f, 10.0f}, {-20.0f, 0.1f},  {std::numeric_limits<float>::quiet_NaN(), 0.0f}};

    for (const auto& c : cases)
        EXPECT_NEAR (qo::runtime::decibelsToGain (c.decibels), c.gain, 1.0e-6f) << c.decibels;
}

TEST (SessionHelpers, ProjectTempoRange)
{
    struct Case
    {
        double bpm;
        bool valid;
    };

    // Both limits belong to the range. NaN fails each ordered comparison, so a check written as
    // two rejections would let it through.
    const Case cases[] = {{20.0, true},
                          {320.0, true},
                          {120.0, true},
                          {19.999, false},
                          {320.001, false},
                          {std::numeric_limits<double>::quiet_NaN(), false},
                          {std::numeric_limits<double>::infinity(), false}};

    for (const auto& c : cases)
        EXPECT_EQ (qo::runtime::isValidProjectTempo (c.bpm), c.valid) << c.bpm;
}

TEST (SessionHelpers, SleepUnlessCancelledReturnsAtOnceWithoutTimeOrWhenCancelled)
{
    std::atomic<bool> cancelled{false};
    EXPECT_TRUE (qo::runtime::sleepUnlessCancelled (cancelled, 0));
    EXPECT_TRUE (qo::runtime::sleepUnlessCancelled (cancelled, -5));

    cancelled = true;
    // The long time would hold the test up if the flag were read after the wait.
    EXPECT_FALSE (qo::runtime::sleepUnlessCancelled (cancelled, 60000));
}
