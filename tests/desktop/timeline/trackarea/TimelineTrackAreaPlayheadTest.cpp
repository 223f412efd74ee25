/*
 * Puts a track area through song positions, scroll offsets and engine changes, then reads the
 * outcome from its playhead overlay, its driver or a repaint recorder. The position test starts
 * the song at a tick and syncs the overlay by hand, because an area that is not on screen has no
 * driver to do it. The driver test adds a real desktop window, and the region test calls the
 * repaint directly with chosen rectangles.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

// The song playhead over the band and the lanes (x 220 to 986, 386 px high): where the song
// plays, hidden for another playback target or left of the view, driven at display rate only
// while the area shows, and the repaint of the region it crosses.

using qo::sequencer::Tick;
using TimelineTrackAreaPlayhead = qo::test::TimelineTrackAreaFixture;

namespace
{
// The line counts as shown only when both the playhead flag and the overlay component are visible.
// The x is relative to the overlay, which starts at 220, so 0.0 means the lanes' left edge.
std::optional<double> shownX (qo::desktop::TimelineTrackArea& area)
{
    const auto& overlay = area.getSongPlayheadOverlay();
    return overlay.isPlayheadVisible() && overlay.isVisible() ? std::optional<double> (overlay.getPlayheadX())
                                                              : std::nullopt;
}
} // namespace

TEST_F (TimelineTrackAreaPlayhead, TheLineFollowsTheSongAndShowsOnBothEdgesOfTheView)
{
    prepareSong();
    view.pixelsPerBar = 384; // a pixel per tick

    struct Case
    {
        Tick tick;
        int scrollX;
        std::optional<double> x;
    };
    // The expected x is tick minus scroll, and both ends of the 766 px width count: 766 still
    // shows and 767 does not. Tick 100 scrolled by 101 would lie at -1 and is hidden, while
    // scrolled by 100 it lies at 0.
    const Case cases[] = {{100, 0, 100.0},          {0, 0, 0.0},    {766, 0, 766.0}, {767, 0, std::nullopt},
                          {100, 101, std::nullopt}, {100, 100, 0.0}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE ("tick " + std::to_string (test.tick) + " scrolled " + std::to_string (test.scrollX));
        view.scrollX = test.scrollX;
        playFrom (test.tick);
        area.syncSongPlayheadOverlay (blockTime());
        EXPECT_EQ (area.getSongPlayheadOverlay().getBounds(), juce::Rectangle<int> (220, 0, 766, 386));
        EXPECT_EQ (shownX (area), test.x);
    }

    // A pattern as the target: no song playhead at all.
    const auto pattern = engine.getPatternEngine().createPattern (0, "");
    ASSERT_TRUE (engine.selectPatternPlaybackTarget (pattern));
    view.scrollX = 0;
    playFrom (100);
    area.syncSongPlayheadOverlay (blockTime());
    EXPECT_FALSE (shownX (area).has_value());

    area.setPlayheadHeldAtStart (true);
    EXPECT_EQ (shownX (area), 0.0) << "held at the start, whatever plays";
}

TEST_F (TimelineTrackAreaPlayhead, TheDisplayRateDriverRunsOnlyWhileTheAreaShowsWithAnEngine)
{
    EXPECT_FALSE (area.hasPlayheadDriver()) << "not on screen";

    juce::Component window;
    window.setBounds (0, 0, 1000, 400);
    // A JUCE component counts as showing only with a desktop peer above it, so visibility alone
    // would not start the driver.
    window.addToDesktop (0);
    window.setVisible (true);
    window.addAndMakeVisible (area);
    EXPECT_TRUE (area.hasPlayheadDriver());

    area.setAuditionEngine (nullptr);
    EXPECT_FALSE (area.hasPlayheadDriver());
    area.syncSongPlayheadOverlay (0.0);
    EXPECT_FALSE (shownX (area).has_value()) << "no engine, no song to follow";

    area.setAuditionEngine (&engine);
    EXPECT_TRUE (area.hasPlayheadDriver());
    window.removeChildComponent (&area);
    EXPECT_FALSE (area.hasPlayheadDriver());
    window.removeFromDesktop();
}

TEST_F (TimelineTrackAreaPlayhead, ThePlayheadRegionIsTheUnionWidenedOrEverything)
{
    auto& recorder = qo::test::RepaintRecorder::installOn (area);

    area.repaintPlayheadRegion (std::nullopt, std::nullopt);
    area.repaintPlayheadRegion (juce::Rectangle<int> (300, 50, 0, 100), std::nullopt);
    EXPECT_EQ (fullRepaints (recorder), 2) << "no rectangle with a size: everything";

    recorder.areas.clear();
    area.repaintPlayheadRegion (juce::Rectangle<int> (300, 50, 4, 300), juce::Rectangle<int> (310, 50, 4, 300));
    ASSERT_EQ (recorder.areas.size(), 1u);
    // The union spans x 300 to 314 and y 50 to 350. Adding 18 px at each side and 12 px above and
    // below gives 282 to 332 and 38 to 362.
    EXPECT_EQ (recorder.areas[0], juce::Rectangle<int> (282, 38, 50, 324));

    recorder.areas.clear();
    area.repaintPlayheadRegion (std::nullopt, juce::Rectangle<int> (990, 380, 4, 40));
    ASSERT_EQ (recorder.areas.size(), 1u);
    // Widened, this reaches 1012 by 432, and the cut at the area's 1000 by 400 leaves 28 by 32.
    EXPECT_EQ (recorder.areas[0], juce::Rectangle<int> (972, 368, 28, 32)) << "within the area";
}
