#include "desktop/sequencer/PatternPlayheadStep.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"

#include <gtest/gtest.h>

// Where the transport plays a pattern, on a real engine played by hand through its device
// callback (a fake device): each check asks at the moment of the engine's last block, so the
// extrapolated position is the published one and nothing depends on time.

using qo::sequencer::Tick;

namespace pattern_playhead_step_test
{
struct PatternPlayhead : ::testing::Test
{
    PatternPlayhead() { engine.audioDeviceAboutToStart (&device); }
    ~PatternPlayhead() override { engine.audioDeviceStopped(); }

    void playFrom (Tick tick)
    {
        engine.playFromTick (tick);
        qo::test::runDeviceCallback (engine, nullptr, buffers, 0);
        ASSERT_TRUE (engine.isPlaying());
    }

    std::optional<double> position (std::uint64_t pattern, double afterSeconds = 0.0)
    {
        const auto now = engine.readTransportSnapshot().blockTimeSeconds + afterSeconds;
        return qo::desktop::patternPlayheadPosition (session, engine, pattern, now);
    }

    std::optional<Tick> step (std::uint64_t pattern)
    {
        return qo::desktop::patternPlayheadStep (session, engine, pattern);
    }

    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::test::SequencerTestEngine stores;
    qo::audio::PadAuditionEngine& engine = stores.engine;
    qo::test::FakeAudioDevice device{48000.0, 512, 2};
    qo::test::CallbackBuffers buffers{2, 512};
};
} // namespace pattern_playhead_step_test

using namespace pattern_playhead_step_test;

TEST_F (PatternPlayhead, AOneBarPatternInTheSecondSlotOfATwoBarSequence)
{
    const auto pattern = stores.addPattern (0, "A", {{0, 0}});
    ASSERT_TRUE (session.setPatternBars (engine, pattern, 1));
    int sequence = 0;
    ASSERT_TRUE (session.createSequence (engine, "", sequence, false));
    ASSERT_TRUE (session.assignPatternToSequence (engine, sequence, pattern, Tick{384}));
    ASSERT_TRUE (session.getActivePlaybackTarget().isSequence());

    EXPECT_FALSE (position (pattern).has_value()) << "the transport stands";

    const struct
    {
        Tick playhead;
        std::optional<double> shown;
    } cases[] = {
        {1200, 48.0},        // 1200 folds to 432 in the 768-tick sequence: 48 into the slot
        {900, std::nullopt}, // 132: before the slot
        {384, 0.0},
        {767, 383.0},
    };

    for (const auto& c : cases)
    {
        playFrom (c.playhead);
        EXPECT_EQ (position (pattern), c.shown) << c.playhead;
        // The steps page asks the same question in whole ticks.
        EXPECT_EQ (step (pattern),
                   c.shown.has_value() ? std::optional<Tick> (static_cast<Tick> (*c.shown)) : std::nullopt)
            << c.playhead;
    }

    EXPECT_FALSE (position (0).has_value()) << "pattern 0";
}

TEST_F (PatternPlayhead, ThePositionMovesOnWithTheClockBetweenBlocksAndWrapsIntoThePattern)
{
    const auto pattern = stores.addPattern (0, "A", {{0, 0}});
    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    ASSERT_TRUE (session.setPlaybackPattern (engine, pattern));
    ASSERT_EQ (engine.getActivePlaybackPatternId(), pattern);

    playFrom (766);
    const auto atBlock = position (pattern);
    ASSERT_TRUE (atBlock.has_value());
    EXPECT_EQ (*atBlock, 766.0);

    // 50 ms at 120 BPM (192 ticks a second) is 9.6 ticks: past the 768-tick pattern's end.
    const auto later = position (pattern, 0.05);
    ASSERT_TRUE (later.has_value());
    EXPECT_NEAR (*later, 766.0 + 9.6 - 768.0, 1.0e-6);
    EXPECT_EQ (step (pattern), Tick{766}) << "whole ticks, not moved on";

    const auto other = stores.addPattern (0, "B", {{0, 0}});
    EXPECT_FALSE (position (other).has_value()) << "not the active pattern";
}
