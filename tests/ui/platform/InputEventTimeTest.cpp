#include "ui/platform/InputEventTime.h"

#include <gtest/gtest.h>

#include <vector>

// When an input event was played, on the engine's clock: a mouse event's stamp by its distance
// from the event handled soonest, a MIDI message's stamp as it stands, and neither when it cannot
// be trusted.

namespace qo::test::inputtime
{

TEST (InputEventTime, AMouseEventIsPlacedByItsStampsDistanceFromTheEventHandledSoonest)
{
    // Events of one session in the order they are handled: a stamp (ms, on JUCE's offset of the
    // server's clock) and the engine's clock when it is handled.
    struct Event
    {
        juce::int64 stampMs;
        double handledAt;
        std::optional<double> expected;
    };

    struct Case
    {
        const char* what;
        std::vector<Event> events;
    };

    constexpr juce::int64 wall = 1'700'000'000'000;
    // JUCE's offset fixed at an event sent with no time: every stamp hours ahead of the wall.
    constexpr juce::int64 skewed = wall + 14'102'845;

    const Case cases[] = {
        {"two hits reaching a busy thread together keep their spacing",
         {{wall, 100.0, 100.0}, {wall + 250, 100.25, 100.25}, {wall + 500, 101.0, 100.5}, {wall + 750, 101.0, 100.75}}},
        {"an offset hours off (a first event with no time) changes nothing",
         {{skewed, 100.0, 100.0}, {skewed + 400, 100.9, 100.4}}},
        {"a first event handled late is corrected by one handled sooner",
         {{wall, 100.2, 100.2}, {wall + 250, 100.25, 100.25}, {wall + 500, 101.0, 100.5}}},
        {"a stamp behind the event handled soonest is not moved ahead of it",
         {{wall + 1000, 100.0, 100.0}, {wall + 500, 100.1, 99.5}}},
        {"older than ten seconds has no time", {{wall, 100.0, 100.0}, {wall + 100, 120.0, std::nullopt}}},
        {"a made-up stamp (the epoch) is the moment it is handled", {{0, 100.0, 100.0}}},
    };

    for (const auto& c : cases)
    {
        auto lead = ui::noInputEventLeadYet;

        for (size_t i = 0; i < c.events.size(); ++i)
        {
            const auto& event = c.events[i];
            const auto played = ui::inputEventEngineSeconds (event.stampMs, event.handledAt, lead);
            ASSERT_EQ (played.has_value(), event.expected.has_value()) << c.what << ", event " << i;

            if (played.has_value())
            {
                EXPECT_NEAR (*played, *event.expected, 1e-6) << c.what << ", event " << i;
            }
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
