#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

// The SONG page in the real application on a display of its own and a private JACK server (the
// transport only moves while a device runs): a project of the library whose song has a 2-bar
// group A pattern at tick 0 and a 1-bar audio clip at bar 3, the song being what the transport
// plays, loaded with File > Load Recent. In one start, where the layout functions put them: the
// track list's fill, GROUP A's title in ink, the audio clip's body in its track's colour and the
// playhead at tick 0; a press on the clip selects it (its outline shows) and a press beside it
// clears that; a wheel step zooms in around the pointer, so the clip moves where the view rules
// say and the playhead, now left of the view, hides; a step back shows it again; PLAY moves it
// to the right.

using namespace qo::test;

namespace
{
/** The project, written by the session and the package code the application uses; the package,
    or nothing when that failed. */
juce::File writeSongProject (const juce::File& library)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});

    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (0, "VERSE");

    for (int step = 0; step < 8; ++step)
        patterns.addEvent (pattern, step % 2, step * 96, {});

    if (engine.addPatternToArrangement (pattern, 0, 768) == 0)
        return {};

    session.commitSequencerEdit (engine, false);

    // Two seconds at 120 BPM: 384 ticks, one bar, from bar 3.
    const auto take = writeSineBurstWav ("timeline-take.wav", 96000, 48000.0);

    if (! session.addAudioClipFromFile (engine, take, 768, 0, 0, "TAKE").ok ||
        ! session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song()))
        return {};

    library.createDirectory();
    const auto package = library.getChildFile ("Song.qostudio");
    const auto outcome =
        qo::project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {});
    return outcome.succeeded ? package : juce::File();
}

/** One wheel step as JUCE's X11 peer reports it (a button 4 or 5 press: 50/256 up or down),
    turned into the zoom factor the track area applies to it. */
float wheelZoomFactor (bool up)
{
    return qo::desktop::wheelZoomFactor ((up ? 50.0f : -50.0f) / 256.0f);
}
} // namespace

class RealApplicationTimeline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
            GTEST_SKIP() << why;

        app = std::make_unique<ApplicationOnJack> (4800);
        app->projectWriter = writeSongProject;

        if (const auto problem = app->start(); problem.isNotEmpty())
            FAIL() << problem;
    }

    /** The track area on the screen, its regions (relative to it) and the track list's width. */
    void findTrackArea()
    {
        const auto layout = app->places.playerLayout();
        area = app->places.inWindow (layout.upperBodyArea) + app->places.window.getPosition();
        regions = qo::desktop::computeTimelineAreaRegions (area.getWidth(), area.getHeight(),
                                                           layout.upperLeftColumnArea.getWidth());
        trackListWidth = layout.upperLeftColumnArea.getWidth();
    }

    /** A point of the track area on the screen. */
    juce::Point<int> onScreen (int x, int y) const { return area.getPosition() + juce::Point<int> (x, y); }

    /** A point of the track area in the window (for xdotool). */
    juce::Point<int> inWindow (int x, int y) const { return onScreen (x, y) - app->places.window.getPosition(); }

    /** Waits until the track area shows what `stillMissing` looks for (an empty text); what the
        last look saw lands in `lastSeen`. */
    bool waitForTrackArea (const std::function<juce::String (const Screenshot&)>& stillMissing)
    {
        return waitForScreen (area,
                              [&] (const Screenshot& shot)
                              {
                                  lastSeen = stillMissing (shot);
                                  return lastSeen.isEmpty();
                              })
            .has_value();
    }

    juce::Colour at (const Screenshot& shot, int x, int y) const
    {
        const auto p = onScreen (x, y);
        return shot.at (p.x, p.y);
    }

    /** Where the playhead line shows on a row of empty lanes (x relative to the track area,
        from `fromX`), or -1. */
    int playheadXOn (const Screenshot& shot, int y, int fromX) const
    {
        for (int x = fromX; x < regions.lanes.getRight(); ++x)
            if (nearColour (at (shot, x, y), text, 12))
                return x;

        return -1;
    }

    bool wheel (juce::Point<int> point, bool up)
    {
        return runTool (commandLine ("xdotool", "mousemove", "--window", app->windowId, point.x, point.y, "click",
                                     up ? "4" : "5"))
            .has_value();
    }

    std::unique_ptr<ApplicationOnJack> app;
    juce::Rectangle<int> area;
    qo::desktop::TimelineAreaRegions regions;
    int trackListWidth = 0;
    juce::String lastSeen;
    const juce::Colour text = themeColour (qo::ui::ThemeColourRole::primaryText);
};

TEST_F (RealApplicationTimeline, ALoadedSongShowsOnTheSongPageZoomsAroundThePointerPicksClipsAndPlays)
{
    const auto walked = app->chooseLoadRecent();
    ASSERT_TRUE (walked.isEmpty()) << walked;
    findTrackArea();

    const auto trackListFill = themeColour (qo::ui::ThemeColourRole::timelineTrackListBackground);
    const auto groupText = themeColour (qo::ui::ThemeColourRole::timelineGroupText);
    const auto clipBody = themeColour (qo::ui::ThemeColourRole::timelineBackground)
                              .overlaidWith (themeColour (qo::ui::ThemeColourRole::accent).withAlpha (0.2f));

    // Rows: GROUP A's header (32 px), then the audio track (44 px) with its clip 4 px inside;
    // below them empty lanes.
    const auto lanes = regions.lanes;
    const auto groupTop = lanes.getY();
    const auto trackTop = groupTop + 32;
    const auto emptyY = trackTop + 44 + 12;
    const auto clipTop = trackTop + 4;
    const auto clipProbeY = clipTop + 26; // below the clip's centre line, above its bottom outline
    ASSERT_LT (emptyY, lanes.getBottom()) << "the upper pane is too low for the rows";

    qo::desktop::TimelineViewState view;
    const auto barTicks = qo::sequencer::Tick{384};
    const auto clipLeft = [&] { return qo::desktop::tickToX (view, barTicks, lanes.getX(), 768); };
    const auto clipRight = [&] { return clipLeft() + qo::desktop::ticksToWidth (view, barTicks, 384); };

    qo::desktop::TimelineRow groupRow;
    groupRow.height = 32;
    const auto title = qo::desktop::trackHeaderTitleBounds (groupRow, {0, groupTop, trackListWidth, 32});

    const auto shown = waitForTrackArea (
        [&] (const Screenshot& shot) -> juce::String
        {
            auto titleInk = 0;

            for (int y = title.getY(); y < title.getBottom(); ++y)
                for (int x = title.getX(); x < title.getX() + 60; ++x)
                    titleInk += nearColour (at (shot, x, y), groupText, 40) ? 1 : 0;

            const auto list = at (shot, 12, emptyY);
            const auto clip = at (shot, clipLeft() + 20, clipProbeY);
            const auto playhead = at (shot, lanes.getX(), emptyY);

            if (titleInk > 0 && nearColour (list, trackListFill) && nearColour (clip, clipBody) &&
                nearColour (playhead, text, 12))
                return {};

            return "title ink " + juce::String (titleInk) + ", track list " + list.toString() + ", clip " +
                   clip.toString() + ", playhead " + playhead.toString();
        });
    ASSERT_TRUE (shown) << "the song does not show where the layout puts it: " << lastSeen;

    // The press on the clip selects it: its selection outline runs 1 px inside its own.
    const auto selectedOutline = [&] (const Screenshot& shot)
    { return nearColour (at (shot, clipLeft() + 1, clipProbeY), text, 12); };
    ASSERT_TRUE (clickAt (app->windowId, inWindow (clipLeft() + 40, clipProbeY)));
    EXPECT_TRUE (waitForTrackArea ([&] (const Screenshot& shot) -> juce::String
                                   { return selectedOutline (shot) ? juce::String() : "no selection outline"; }))
        << "a press on the clip did not select it";

    ASSERT_TRUE (clickAt (app->windowId, inWindow (clipRight() + 200, clipProbeY)));
    EXPECT_TRUE (waitForTrackArea ([&] (const Screenshot& shot) -> juce::String
                                   { return selectedOutline (shot) ? "still selected" : juce::String(); }))
        << "a press on empty lanes did not clear the selection";

    // A wheel step up zooms in around the pointer, 400 px into the lanes: the clip moves and
    // widens as the view rules say, and the playhead at tick 0 lies left of the view.
    const auto anchor = 400;
    const auto before = std::pair (clipLeft(), clipRight());
    const auto contentHeight = 32 + 44 + 2 * 44;
    ASSERT_TRUE (qo::desktop::zoomTimelineViewAt (view, wheelZoomFactor (true), anchor, lanes.getWidth()));
    qo::desktop::clampTimelineView (view, lanes.getWidth(), lanes.getHeight(), contentHeight);
    ASSERT_GT (view.scrollX, 0);
    ASSERT_TRUE (wheel (inWindow (lanes.getX() + anchor, emptyY), true));

    const auto zoomedAsTheRulesSay = [&] (const Screenshot& shot) -> juce::String
    {
        // Inside the clip where it is now, and past its right edge where it is not.
        const auto inside = at (shot, clipLeft() + 10, clipProbeY);
        const auto beyond = at (shot, clipRight() + 6, clipProbeY);
        const auto playheadX = playheadXOn (shot, emptyY, lanes.getX());
        const auto playheadShows = qo::desktop::tickToX (view, barTicks, lanes.getX(), 0) >= lanes.getX();

        if (nearColour (inside, clipBody) && ! nearColour (beyond, clipBody) &&
            (playheadX == lanes.getX()) == playheadShows)
            return {};

        return "clip " + inside.toString() + " beyond it " + beyond.toString() + ", playhead at " +
               juce::String (playheadX) + " (pixels per bar " + juce::String (view.pixelsPerBar) + ", scroll " +
               juce::String (view.scrollX) + ")";
    };

    EXPECT_TRUE (waitForTrackArea (zoomedAsTheRulesSay)) << "the zoom in did not show: " << lastSeen;
    EXPECT_NE (std::pair (clipLeft(), clipRight()), before);

    // A step down zooms out around the same point; the view is back at tick 0.
    ASSERT_TRUE (qo::desktop::zoomTimelineViewAt (view, wheelZoomFactor (false), anchor, lanes.getWidth()));
    qo::desktop::clampTimelineView (view, lanes.getWidth(), lanes.getHeight(), contentHeight);
    ASSERT_EQ (view.scrollX, 0);
    ASSERT_TRUE (wheel (inWindow (lanes.getX() + anchor, emptyY), false));
    EXPECT_TRUE (waitForTrackArea (zoomedAsTheRulesSay)) << "the zoom out did not show: " << lastSeen;

    // PLAY: the playhead leaves tick 0 and keeps moving right.
    ASSERT_TRUE (clickAt (app->windowId, app->places.footerControl (1).getCentre()));
    auto firstX = -1;
    EXPECT_TRUE (waitForTrackArea (
        [&] (const Screenshot& shot) -> juce::String
        {
            firstX = playheadXOn (shot, emptyY, lanes.getX() + 4);
            return firstX > 0 ? juce::String() : "no playhead right of tick 0";
        }))
        << "the playhead did not move";
    EXPECT_TRUE (waitForTrackArea (
        [&] (const Screenshot& shot) -> juce::String
        {
            const auto x = playheadXOn (shot, emptyY, lanes.getX() + 4);
            return x >= firstX + 4 ? juce::String() : "the playhead at " + juce::String (x);
        }))
        << "the playhead stopped at " << firstX << ": " << lastSeen;
    ASSERT_TRUE (clickAt (app->windowId, app->places.footerControl (0).getCentre()));

    ASSERT_EQ (::kill (app->application->pid, SIGTERM), 0);
    const auto exitCode = app->application->waitForExit();
    ASSERT_TRUE (exitCode.has_value()) << app->application->describeForFailure();
    EXPECT_EQ (*exitCode, 0);
}
