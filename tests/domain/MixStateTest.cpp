/*
 * Checks which mixes count as valid and that the pad version follows the same limits. One table of
 * values goes through MixState::isValid and then, converted by fromMixState, through
 * PadTrackMixState::isValid, so the two cannot drift apart unnoticed. The pad type adds an output
 * route, which has its own rule and test; the last test converts a mix to the pad type and back.
 */
#include "domain/MixState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qo::domain;

namespace
{
// NaN makes every ordered comparison false, so a check that only looks for values below or above
// the limits would let it pass. The table tries it in all four number fields.
constexpr double nanValue = std::numeric_limits<double>::quiet_NaN();
constexpr double infiniteValue = std::numeric_limits<double>::infinity();

MixState mixWith (double level, double pan, double sendA, double sendB)
{
    MixState mix;
    mix.levelDecibels = level;
    mix.pan = pan;
    mix.sendALevel = sendA;
    mix.sendBLevel = sendB;
    return mix;
}
} // namespace

TEST (MixState, DefaultIsTheZeroMixAndValid)
{
    const MixState mix;
    EXPECT_EQ (mix.levelDecibels, 0.0);
    EXPECT_EQ (mix.pan, 0.0);
    EXPECT_EQ (mix.sendALevel, 0.0);
    EXPECT_EQ (mix.sendBLevel, 0.0);
    EXPECT_FALSE (mix.muted);
    EXPECT_FALSE (mix.soloed);
    EXPECT_TRUE (mix.isValid());
}

TEST (MixState, RangesAreClosedAndNaNIsRefused)
{
    struct Case
    {
        double level, pan, sendA, sendB;
        bool valid;
    };
    // Level runs from -96 to 12, pan from -1 to 1 and the sends from 0 to 1, ends included. Each
    // refused row breaks a single field.
    const Case cases[] = {
        {-96.0, -1.0, 0.0, 0.0, true},    {12.0, 1.0, 1.0, 1.0, true},
        {-3.5, 0.25, 0.5, 0.75, true},    {-96.5, 0.0, 0.0, 0.0, false},
        {12.001, 0.0, 0.0, 0.0, false},   {0.0, 1.01, 0.0, 0.0, false},
        {0.0, -1.01, 0.0, 0.0, false},    {0.0, 0.0, -0.01, 0.0, false},
        {0.0, 0.0, 0.0, 1.01, false},     {nanValue, 0.0, 0.0, 0.0, false},
        {0.0, nanValue, 0.0, 0.0, false}, {0.0, 0.0, nanValue, 0.0, false},
        {0.0, 0.0, 0.0, nanValue, false}, {-infiniteValue, 0.0, 0.0, 0.0, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (mixWith (c.level, c.pan, c.sendA, c.sendB).isValid(), c.valid)
            << c.level << " " << c.pan << " " << c.sendA << " " << c.sendB;

        // The conversion must not clamp: if -96.5 became -96, the pad mix would pass and this row
        // would fail.
        auto padMix = PadTrackMixState::fromMixState (mixWith (c.level, c.pan, c.sendA, c.sendB));
        EXPECT_EQ (padMix.isValid(), c.valid);
    }
}

TEST (MixState, MuteAndSoloDoNotAffectValidity)
{
    auto mix = mixWith (-12.0, 0.5, 0.2, 0.3);
    mix.muted = true;
    mix.soloed = true;
    EXPECT_TRUE (mix.isValid());
}

TEST (PadTrackMixState, RouteMustBeParentGroup)
{
    PadTrackMixState padMix;
    EXPECT_EQ (padMix.outputRoute, PadTrackOutputRoute::parentGroup);
    EXPECT_EQ (static_cast<std::int32_t> (padMix.outputRoute), 0);
    EXPECT_TRUE (padMix.isValid());

    // Everything else is still at its valid default, so the route alone causes the refusal.
    padMix.outputRoute = static_cast<PadTrackOutputRoute> (1);
    EXPECT_FALSE (padMix.isValid());
    padMix.outputRoute = static_cast<PadTrackOutputRoute> (-1);
    EXPECT_FALSE (padMix.isValid());
}

TEST (PadTrackMixState, ConvertsToAndFromMixStateKeepingEveryValue)
{
    auto mix = mixWith (-6.0, -0.5, 0.25, 0.75);
    mix.muted = true;
    const auto padMix = PadTrackMixState::fromMixState (mix);
    EXPECT_EQ (padMix.levelDecibels, -6.0);
    EXPECT_EQ (padMix.pan, -0.5);
    EXPECT_EQ (padMix.sendALevel, 0.25);
    EXPECT_EQ (padMix.sendBLevel, 0.75);
    EXPECT_TRUE (padMix.muted);
    EXPECT_FALSE (padMix.soloed);
    EXPECT_EQ (padMix.outputRoute, PadTrackOutputRoute::parentGroup);
    EXPECT_EQ (padMix.mixState(), mix);
}
