#include "desktop/sequencer/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The SEQUENCE page's playhead on a real engine played by hand through its device callback (a
// fake device, no sound card): the page shows on a window of the test display, and each check
// syncs the overlay at the moment of the engine's last block, so nothing depends on time.

using qo::sequencer::Tick;

namespace desktop_sequence_workspace_playhead_test
{
struct SequencePlayhead : ::testing::Test
{
    SequencePlayhead()
    {
        engine.audioDeviceAboutToStart (&device);
        window.setBounds (0, 0, 740, 500);
        window.addToDesktop (0);
        window.setVisible (true);
        window.addAndMakeVisible (page);
        // Lanes 448 px wide: 400 px of bars.
        page.setBounds (0, 0, 740, 500);
        page.setAuditionEngine (&engine);
        page.setPageActive (true);
        session.createSequence (engine, "", sequenceNumber, false);
    }

    ~SequencePlayhead() override
    {
        page.setPageActive (false);
        window.removeFromDesktop();
        engine.audioDeviceStopped();
    }

    /** Plays from the tick and renders one empty block, which publishes the transport. */
    void playFrom (Tick tick)
    {
        engine.playFromTick (tick);
        qo::test::runDeviceCallback (engine, nullptr, buffers, 0);
        ASSERT_TRUE (engine.isPlaying());
    }

    /** Syncs the page at the moment its position was published. */
    void syncNow() { page.syncPlayheadOverlay (engine.readTransportSnapshot().blockTimeSeconds); }

    std::optional<double> shownX()
    {
        const auto& overlay = page.getPlayheadOverlay();
        return overlay.isPlayheadVisible() ? std::optional<double> (overlay.getPlayheadX()) : std::nullopt;
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::test::SequencerTestEngine stores;
    qo::audio::PadAuditionEngine& engine = stores.engine;
    qo::test::FakeAudioDevice device{48000.0, 512, 2};
    qo::test::CallbackBuffers buffers{2, 512};
    juce::Component window;
    qo::desktop::DesktopSequenceWorkspace page{theme, session};
    int sequenceNumber = 0;
};
} // namespace desktop_sequence_workspace_playhead_test

using namespace desktop_sequence_workspace_playhead_test;

TEST_F (SequencePlayhead, ATwoBarSequencePlayedAt384ShowsHalfWayAlongItsBars)
{
    ASSERT_EQ (sequenceNumber, 1);
    ASSERT_EQ (page.getLaneArea().getWidth(), 448);
    EXPECT_TRUE (page.hasPlayheadDriver()) << "active, showing, with an engine";

    syncNow();
    EXPECT_FALSE (shownX().has_value()) << "the transport stands";

    playFrom (384);
    syncNow();
    EXPECT_EQ (page.getPlayheadOverlay().getBounds(), page.getLaneArea());
    EXPECT_EQ (shownX(), 238.0);

    // A sequence of 768 ticks played past its end wraps into it.
    playFrom (768 + 192);
    syncNow();
    EXPECT_EQ (shownX(), 138.0);

    engine.stop();
    qo::test::runDeviceCallback (engine, nullptr, buffers, 0);
    syncNow();
    EXPECT_FALSE (shownX().has_value());
}

TEST_F (SequencePlayhead, AnInactivePageDropsItsDriverAndHidesItsLine)
{
    playFrom (384);
    syncNow();
    ASSERT_TRUE (shownX().has_value());

    page.setPageActive (false);
    EXPECT_FALSE (page.hasPlayheadDriver());
    EXPECT_FALSE (shownX().has_value()) << "an inactive page hides its line";

    page.setPageActive (true);
    syncNow();
    EXPECT_TRUE (shownX().has_value());
}

TEST_F (SequencePlayhead, TheSongShowsThePositionInsideABlockOfTheSequence)
{
    // A block needs something to play: one 2-bar pattern with one hit.
    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (0, "");
    ASSERT_NE (patterns.addEvent (pattern, 0, 0, {}), 0u);
    ASSERT_TRUE (session.assignPatternToSequence (engine, 1, pattern, Tick{0}));
    ASSERT_NE (engine.getArrangement().placeSequence (engine.getPatternEngine(), engine.getSequenceEngine(), 1, 768),
               0u);
    ASSERT_TRUE (engine.selectSongPlaybackTarget());

    playFrom (1152);
    syncNow();
    EXPECT_EQ (shownX(), 238.0) << "384 ticks into the block";

    playFrom (384);
    syncNow();
    EXPECT_FALSE (shownX().has_value()) << "before the block";
}

TEST_F (SequencePlayhead, WithTheSongLoopingAPositionOnTheLoopEndShowsAtTheEnd)
{
    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (0, "");
    ASSERT_NE (patterns.addEvent (pattern, 0, 0, {}), 0u);
    ASSERT_TRUE (session.assignPatternToSequence (engine, 1, pattern, Tick{0}));
    ASSERT_NE (engine.getArrangement().placeSequence (engine.getPatternEngine(), engine.getSequenceEngine(), 1, 0), 0u);
    ASSERT_TRUE (engine.selectSongPlaybackTarget());
    engine.setSongLoopRange (0, 768);
    engine.setSongLoopEnabled (true);

    playFrom (768);
    syncNow();
    EXPECT_EQ (shownX(), 438.0) << "the end of the block, not its start";
}
