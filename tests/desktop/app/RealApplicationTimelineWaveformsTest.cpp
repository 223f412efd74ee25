#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

// The SONG timeline's waveforms in the real application on a display of its own: a project of
// the library whose song holds one 10-s stereo clip on an audio track, loaded with File > Load
// Recent. In one start: the clip shows its waveform (a band of ink in the clip's colour across
// the clip, from the tiles or drawn directly) and the log holds one resolution of its asset,
// whose file exists. Further checks on the same clip belong in the same start, after these.

using namespace qo::test;

namespace
{
constexpr double takeSeconds = 10.0;
constexpr float takeLevel = 0.8f;

/** The project, written by the session and the package code the application uses; the package,
    or nothing when that failed. */
juce::File writeWaveformProject (const juce::File& library)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});

    // A 220 Hz sine at 0.8 on both channels: its peaks make a solid band 0.8 of the way up.
    const auto take = writePadSampleWav (
        "timeline-waveform-take.wav", 2, static_cast<int> (takeSeconds * 48000.0), 48000.0,
        [] (int, int frame)
        {
            return takeLevel *
                   static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * frame / 48000.0));
        });

    if (! session.addAudioClipFromFile (engine, take, 0, 0, 0, "TAKE").ok ||
        ! session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song()))
        return {};

    library.createDirectory();
    const auto package = library.getChildFile ("Waveform.qostudio");
    const auto outcome =
        qo::project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {});
    return outcome.succeeded ? package : juce::File();
}
} // namespace

class RealApplicationTimelineWaveforms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<ApplicationOnJack> (writeWaveformProject);

        if (const auto problem = app->startApplication (false); problem.isNotEmpty())
            FAIL() << problem;
    }

    /** The track area on the screen and its lanes (relative to it). */
    void findTrackArea()
    {
        const auto layout = app->places.playerLayout();
        area = app->places.inWindow (layout.upperBodyArea) + app->places.window.getPosition();
        lanes = qo::desktop::computeTimelineAreaRegions (area.getWidth(), area.getHeight(),
                                                         layout.upperLeftColumnArea.getWidth())
                    .lanes;
    }

    juce::Colour at (const Screenshot& shot, int x, int y) const { return shot.at (area.getX() + x, area.getY() + y); }

    /** The clip's x range in the track area at the view's first zoom (88 px per bar, 2 s a bar
        at 120 BPM), 12 px inside its edges. */
    juce::Range<int> clipInterior() const
    {
        const qo::desktop::TimelineViewState view;
        const auto left = qo::desktop::tickToX (view, 384, lanes.getX(), 0);
        const auto right =
            left + qo::desktop::ticksToWidth (view, 384, static_cast<qo::sequencer::Tick> (takeSeconds / 2.0 * 384));
        return {left + 12, std::min (right, lanes.getRight()) - 12};
    }

    /** The longest vertical run of the waveform's ink in one column of the lanes. */
    int inkRun (const Screenshot& shot, int x) const
    {
        auto longest = 0;
        auto run = 0;

        for (int y = lanes.getY(); y < lanes.getBottom(); ++y)
        {
            run = nearColour (at (shot, x, y), ink, 36) ? run + 1 : 0;
            longest = std::max (longest, run);
        }

        return longest;
    }

    std::unique_ptr<ApplicationOnJack> app;
    juce::Rectangle<int> area;
    juce::Rectangle<int> lanes;
    /** The audio track's colour (the accent) at the waveform's 0.86 over the clip's body. */
    const juce::Colour ink = themeColour (qo::ui::ThemeColourRole::timelineBackground)
                                 .overlaidWith (themeColour (qo::ui::ThemeColourRole::accent).withAlpha (0.2f))
                                 .overlaidWith (themeColour (qo::ui::ThemeColourRole::accent).withAlpha (0.86f));
};

TEST_F (RealApplicationTimelineWaveforms, ALoadedClipShowsItsWaveformAndItsAssetIsResolvedOnce)
{
    const auto walked = app->chooseLoadRecent();
    ASSERT_TRUE (walked.isEmpty()) << walked;
    findTrackArea();

    // The pointer away from the lanes, so no hover mark lies over the clip.
    const auto away = app->places.inWindow (app->places.playerLayout().upperLeftColumnArea).getBottomLeft();
    ASSERT_TRUE (
        runTool (commandLine ("xdotool", "mousemove", "--window", app->windowId, away.x + 4, away.y - 4)).has_value());

    // The band is 2 x 0.46 x 0.8 of the clip's content height (28 px in a 44 px row): at least
    // 12 px of ink in nearly every column across the clip.
    const auto columns = clipInterior();
    juce::String lastSeen;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto shown = waitForScreen (area,
                                      [&] (const Screenshot& shot)
                                      {
                                          auto inked = 0;
                                          auto probed = 0;

                                          for (int x = columns.getStart(); x < columns.getEnd(); x += 8, ++probed)
                                              inked += inkRun (shot, x) >= 12 ? 1 : 0;

                                          lastSeen =
                                              juce::String (inked) + " of " + juce::String (probed) + " columns inked";
                                          return probed > 20 && inked >= probed - 2;
                                      });
    ASSERT_TRUE (shown.has_value()) << "no waveform across the clip: " << lastSeen << "\n"
                                    << app->application->describeForFailure();
    RecordProperty ("waveformShownAfterMs", static_cast<int> (juce::Time::getMillisecondCounterHiRes() - started));

    const auto log = juce::StringArray::fromLines (app->application->logFile().loadFileAsString());
    juce::StringArray resolutions;

    for (const auto& line : log)
        if (line.contains ("QO Studio waveform: timeline resolved audioAssetId="))
            resolutions.add (line);

    ASSERT_EQ (resolutions.size(), 1) << resolutions.joinIntoString ("\n");
    EXPECT_TRUE (resolutions[0].contains (" exists=yes")) << resolutions[0];
    EXPECT_TRUE (resolutions[0].contains (" metadataSamples=480000")) << resolutions[0];
    EXPECT_TRUE (resolutions[0].contains (" waveformKeyEmpty=no")) << resolutions[0];

    ASSERT_EQ (::kill (app->application->pid, SIGTERM), 0);
    const auto exitCode = app->application->waitForExit();
    ASSERT_TRUE (exitCode.has_value()) << app->application->describeForFailure();
    EXPECT_EQ (*exitCode, 0);
}
