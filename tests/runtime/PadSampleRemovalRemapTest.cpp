/*
 * Feeds playback settings and a cut range to the remapping function and checks where the loop,
 * crossfade and region end up. The first test walks a table of cuts through each way a loop point
 * can meet the cut; the second covers the crossfade limit and ranges that count as no cut. Both
 * build their input with one helper, so the region always starts as 0.1 to 0.9 and must come back
 * as the full sample.
 */
#include "runtime/PadSampleRemovalRemap.h"

#include <gtest/gtest.h>

#include <utility>

using qo::domain::SampleLoopSettings;
using qo::domain::SamplePlaybackSettings;

// Samples of 1000 frames from which [removeStart, removeEnd) is cut.

namespace
{

SamplePlaybackSettings loopedSettings (double start, double end, double release)
{
    SamplePlaybackSettings settings;
    // A region other than the full range, so that a remap which forgot to reset it would fail the
    // check.
    settings.region = {0.1, 0.9};
    settings.loop = {true, start, end, 0.0, release};
    return settings;
}

} // namespace

TEST (RemapPlaybackAfterRemoval, LoopPointsFollowTheAudioAcrossTheCut)
{
    struct Case
    {
        const char* name;
        SampleLoopSettings loop;
        std::int64_t removeStart, removeEnd;
        SampleLoopSettings expected;
    };

    // What a loop with no length left falls back to: switched off, spanning the whole sample,
    // without crossfade.
    const SampleLoopSettings reset{false, 0.0, 1.0, 0.0, 1.0};

    // Third row: 800 frames remain, start 300 moves to the cut at 200, giving 200 / 800 = 0.25,
    // and end 800 becomes 600 / 800 = 0.75.
    const Case cases[] = {
        // 500 of 1000 frames remain; points before the cut stay, points after move left by 500.
        {"cut after the loop", {true, 0.1, 0.2, 0.0, 0.3}, 500, 1000, {true, 0.2, 0.4, 0.0, 0.6}},
        {"cut before the loop", {true, 0.6, 0.8, 0.0, 0.9}, 0, 500, {true, 0.2, 0.6, 0.0, 0.8}},
        {"loop start inside the cut lands on it", {true, 0.3, 0.8, 0.0, 1.0}, 200, 400, {true, 0.25, 0.75, 0.0, 1.0}},
        {"loop start lands on the loop end", {true, 0.3, 0.4, 0.0, 1.0}, 200, 400, reset},
        {"whole loop inside the cut", {true, 0.25, 0.35, 0.0, 0.36}, 200, 400, reset},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto settings =
            loopedSettings (c.loop.loopStartNormalized, c.loop.loopEndNormalized, c.loop.loopReleaseNormalized);
        const auto remapped = qo::runtime::remapPlaybackAfterRemoval (settings, 1000, c.removeStart, c.removeEnd, 10.0);

        EXPECT_EQ (remapped.region, (qo::domain::SampleRegion{0.0, 1.0}));
        EXPECT_EQ (remapped.loop.loopActive, c.expected.loopActive);
        EXPECT_NEAR (remapped.loop.loopStartNormalized, c.expected.loopStartNormalized, 1e-12);
        EXPECT_NEAR (remapped.loop.loopEndNormalized, c.expected.loopEndNormalized, 1e-12);
        EXPECT_NEAR (remapped.loop.loopReleaseNormalized, c.expected.loopReleaseNormalized, 1e-12);
        EXPECT_EQ (remapped.loop.crossfadeSeconds, c.expected.crossfadeSeconds);
    }
}

TEST (RemapPlaybackAfterRemoval, CrossfadeIsLimitedToHalfTheNewLoopAndNothingMovesWithoutACut)
{
    auto settings = loopedSettings (0.6, 0.8, 0.9);
    settings.loop.crossfadeSeconds = 5.0;

    // The loop is 0.4 of a 2 s sample afterwards: at most 0.4 s of crossfade.
    const auto cut = qo::runtime::remapPlaybackAfterRemoval (settings, 1000, 0, 500, 2.0);
    EXPECT_NEAR (cut.loop.crossfadeSeconds, 0.4, 1e-12);

    // An empty range, the whole sample and a range past its end all leave the loop alone, even its
    // 5 s crossfade, yet the region is still reset.
    for (const auto& [start, end] : {std::pair<std::int64_t, std::int64_t>{300, 300}, {0, 1000}, {0, 2000}})
    {
        const auto unchanged = qo::runtime::remapPlaybackAfterRemoval (settings, 1000, start, end, 2.0);
        EXPECT_EQ (unchanged.region, (qo::domain::SampleRegion{0.0, 1.0}));
        EXPECT_EQ (unchanged.loop, settings.loop);
    }
}
