#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/app/RealApplicationTest.h"

#include <gtest/gtest.h>

#include <csignal>

// The SONG page in the real application on a display of its own: a project of the library with
// a 2-bar group A pattern at tick 0 and a 2-second audio clip at bar 3, loaded with File > Load
// Recent, shows in the upper pane where the layout functions put it: the track list's fill,
// GROUP A's title in ink, and the audio clip's body in its track's colour.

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

    if (! session.addAudioClipFromFile (engine, take, 768, 0, 0, "TAKE").ok)
        return {};

    library.createDirectory();
    const auto package = library.getChildFile ("Song.qostudio");
    const auto outcome =
        qo::project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {});
    return outcome.succeeded ? package : juce::File();
}

/** Where the SONG page's track area shows in a window shown at `shown` (screen coordinates),
    and its track list width. */
struct TrackAreaOnScreen
{
    juce::Rectangle<int> area;
    int trackListWidth = 0;
};

TrackAreaOnScreen trackAreaOnScreen (juce::Rectangle<int> shown, int menuBarHeight)
{
    const auto player = shown.withTrimmedTop (menuBarHeight);
    const auto layout = qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window;
    return {layout.upperBodyArea + player.getPosition(), layout.upperLeftColumnArea.getWidth()};
}
} // namespace

class RealApplicationTimeline : public RealApplicationTest
{
protected:
    void prepareHome (const juce::File& home) override
    {
        package = writeSongProject (RunningApplication::libraryIn (home));
    }

    juce::File package;
};

TEST_F (RealApplicationTimeline, ALoadedSongShowsItsGroupAndAudioClipOnTheSongPage)
{
    ASSERT_NE (package, juce::File()) << "the project could not be written";
    ASSERT_TRUE (waitForLowerPaneBackground().has_value()) << "the window never laid out: " << lastSeen;

    // File > Load Recent: New, Load... and Load Recent are the enabled items from the top; Right
    // opens the list on its only entry.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, {"Down", "Down", "Down", "Right", "Return"});
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto trackListFill = themeColour (qo::ui::ThemeColourRole::timelineTrackListBackground);
    const auto groupText = themeColour (qo::ui::ThemeColourRole::timelineGroupText);
    const auto clipBody = themeColour (qo::ui::ThemeColourRole::timelineBackground)
                              .overlaidWith (themeColour (qo::ui::ThemeColourRole::accent).withAlpha (0.2f));

    const auto shown = waitForWindowShowing (
        [&] (juce::Rectangle<int> shownWindow, const Screenshot& shot) -> juce::String
        {
            const auto [area, listWidth] = trackAreaOnScreen (shownWindow, menuBarHeight);
            const auto regions = qo::desktop::computeTimelineAreaRegions (area.getWidth(), area.getHeight(), listWidth);
            const auto origin = area.getPosition();

            // Rows: GROUP A's header (32 px), then the audio track (44 px).
            const juce::Rectangle<int> header (0, qo::desktop::timelineBandHeight, listWidth, 32);
            qo::desktop::TimelineRow groupRow;
            groupRow.height = 32;
            const auto title = qo::desktop::trackHeaderTitleBounds (groupRow, header) + origin;
            auto titleInk = 0;

            for (int y = title.getY(); y < title.getBottom(); ++y)
                for (int x = title.getX(); x < title.getX() + 60; ++x)
                    titleInk += nearColour (shot.at (x, y), groupText, 40) ? 1 : 0;

            const auto listProbe = origin + juce::Point<int> (12, qo::desktop::timelineBandHeight + 32 + 44 + 20);
            // The clip from bar 3 at 88 px a bar, 4 px inside its row; below its centre line.
            const auto clipProbe = origin + juce::Point<int> (regions.lanes.getX() + 2 * 88 + 20,
                                                              qo::desktop::timelineBandHeight + 32 + 4 + 26);

            const auto list = shot.at (listProbe.x, listProbe.y);
            const auto clip = shot.at (clipProbe.x, clipProbe.y);

            if (titleInk > 0 && nearColour (list, trackListFill) && nearColour (clip, clipBody))
                return {};

            return "title ink " + juce::String (titleInk) + ", track list " + list.toString() + ", clip " +
                   clip.toString() + " (expected " + trackListFill.toString() + " and " + clipBody.toString() + ")";
        });

    EXPECT_TRUE (shown.has_value()) << "the song does not show where the layout puts it: " << lastSeen;

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
