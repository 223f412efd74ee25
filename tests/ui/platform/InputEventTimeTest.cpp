#include "ui/platform/InputEventTime.h"

#include <gtest/gtest.h>

// When an input event was played, on the engine's clock: a mouse event's wall-clock stamp by its
// age, a MIDI message's stamp as it stands, and neither when it cannot be trusted.

namespace qo::test::inputtime
{

TEST (InputEventTime, AMouseEventIsPlacedByItsAgeOnTheEnginesClock)
{
    struct Case
    {
        const char* what;
        juce::int64 eventWallMs, nowWallMs;
        std::optional<double> expected;
    };

    const Case cases[] = {
        {"400 ms old", 1'700'000'000'000, 1'700'000'000'400, 99.6},
        {"from now", 1'700'000'000'400, 1'700'000'000'400, 100.0},
        {"stamped ahead of the wall clock counts as now", 1'700'000'000'900, 1'700'000'000'400, 100.0},
        {"10 s old is still believed", 1'700'000'000'000, 1'700'000'010'000, 90.0},
        {"a made-up stamp (the epoch) has no time", 0, 1'700'000'000'400, std::nullopt},
    };

    for (const auto& c : cases)
    {
        const auto played = ui::inputEventEngineSeconds (c.eventWallMs, c.nowWallMs, 100.0);
        ASSERT_EQ (played.has_value(), c.expected.has_value()) << c.what;

        if (played.has_value())

        {

            EXPECT_NEAR (*played, *c.expected, 1e-9) << c.what;
        }
    }
}

TEST (InputEventTime, AMidiMessageKeepsItsStampUnlessItCannotBeTrue)
{
    struct Case
    {
        const char* what;
        double stamp;
        std::optional<double> expected;
    };

    const Case cases[] = {
        {"400 ms old", 99.6, 99.6},
        {"a hair ahead (another thread read the clock) is now", 100.0002, 100.0},
        {"made by code", 0.0, std::nullopt},
        {"far ahead", 150.0, std::nullopt},
        {"older than ten seconds", 80.0, std::nullopt},
    };

    for (const auto& c : cases)
    {
        const auto played = ui::midiMessageEngineSeconds (c.stamp, 100.0);
        ASSERT_EQ (played.has_value(), c.expected.has_value()) << c.what;

        if (played.has_value())

        {

            EXPECT_NEAR (*played, *c.expected, 1e-9) << c.what;
        }
    }
}

} // namespace qo::test::inputtime
