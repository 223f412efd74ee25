#include "desktop/overlays/ProjectOverlayLayout.h"
#include "desktop/settings/SettingsProjectPage.h"
#include "tests/desktop/app/SettingsWindowsMoves.h"

#include <gtest/gtest.h>

// What a musician sets in the small windows and the preferences, in the real application on a
// private JACK server and display, by real clicks, drags and keys. View > Metronome, TYPE PLAY
// and PLAY: the clicks are heard a beat apart, half a beat after GRID 1/8, a beat again after
// Ctrl+Z, and without each bar's first click once 1 BAR ACCENT is dragged down to 0 %. In the
// preferences OPEN MIXER is given F5 (Ctrl+S and Tab typed into the editor are its own), and
// the lower workspace's background is picked anew while the pane shows it at once. After a
// restart F5 still shows the MIXER page (CMND/CTRL+6 no longer does) and the pane keeps its
// colour; on the PROJECT page REMOVE only asks, and the question's DELETE removes the
// library's package.

using namespace qo::test;

namespace
{
constexpr int settingsWindowsRate = ApplicationOnJack::sampleRate;
/** One beat at the project's 120 BPM. */
constexpr int beatFrames = settingsWindowsRate / 2;
constexpr int settingsWindowsTolerance = settingsWindowsRate / 1000;
/** The lower workspace's colour the first start is given, unlike any other role's. */
const juce::Colour storedPaneColour (0xff123456);

/** `seconds` of the outputs while the transport plays; the clicks on the left channel, or
    nothing with the reason in `problem`. */
std::vector<qo::test::settingsmoves::HeardClick> recordClicks (ApplicationOnJack& application, double seconds,
                                                               juce::String& problem)
{
    JackCapture capture (application.folder.file, ApplicationOnJack::outputPorts);
    double recordedRate = 0.0;

    if (! capture.waitUntilRecording())
        problem = "jack_capture did not record";
    else if (! capture.waitForMoreThan (capture.bytesWritten(), seconds, 2, settingsWindowsRate) || ! capture.stop())
        problem = "jack_capture ended early";

    const auto recorded = problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();

    if (problem.isEmpty() && (recordedRate != settingsWindowsRate || recorded.getNumChannels() != 2))
        problem = "the recording is not two channels at the server's rate";

    if (problem.isNotEmpty())
    {
        problem += "; jack_capture: " + capture.logText();
        return {};
    }

    return qo::test::settingsmoves::findMetronomeClicks (recorded.getReadPointer (0), recorded.getNumSamples(),
                                                         settingsWindowsRate, true);
}

bool everyGapIsOne (const std::vector<qo::test::settingsmoves::HeardClick>& clicks, int frames)
{
    return qo::test::settingsmoves::everyGapIs (clicks, frames, settingsWindowsTolerance);
}
} // namespace

TEST (RealApplicationSettingsWindows, TheMetronomeIsHeardAsSetAndAShortcutAndAColourOutliveARestart)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    namespace moves = qo::test::settingsmoves;
    using Role = qo::ui::ThemeColourRole;
    const auto paneColourKey = qo::ui::themeColourSettingKey (Role::desktopLowerWorkspaceBackground);
    ApplicationOnJack application (settingsWindowsRate / 4);
    application.storeSettings = [&paneColourKey] (juce::PropertiesFile& settings)
    {
        settings.setValue (qo::ui::themePaletteVersionKey, 1);
        settings.setValue (paneColourKey, storedPaneColour.toString());
    };
    ASSERT_EQ (application.start(), "");
    ASSERT_TRUE (application.loadRecentProject());

    const auto& places = application.places;
    const moves::SettingsWindowsPlaces at (places);
    const auto& id = application.windowId;
    const auto window = places.window;
    const auto& metronomeLayout = at.metronomeLayout;
    auto& running = *application.application;

    //==============================================================================
    // View > Metronome, TYPE PLAY, then PLAY: a click every beat, a bar's first the higher one.
    ASSERT_EQ (moves::showMetronomeWindow (application), "");
    ASSERT_EQ (moves::chooseMetronomeType (application, 1), "");

    const auto play = places.footerControl (1);
    ASSERT_TRUE (clickAt (id, play.getCentre()));
    ASSERT_TRUE (
        waitForScreen (window, [&] (const Screenshot& shot) { return showsActive (shot, places, play); }).has_value());

    juce::String problem;
    const auto quarters = recordClicks (application, 2.6, problem);
    ASSERT_EQ (problem, "");
    ASSERT_GE (quarters.size(), 4u) << moves::describeClicks (quarters);
    EXPECT_TRUE (everyGapIsOne (quarters, beatFrames)) << moves::describeClicks (quarters);
    EXPECT_GE (std::count_if (quarters.begin(), quarters.end(), [] (const moves::HeardClick& c) { return c.barClick; }),
               1)
        << moves::describeClicks (quarters);

    // GRID 1/8: every half beat.
    ASSERT_TRUE (clickAt (id, at.inMetronome (metronomeLayout.gridSegments[1]).getCentre()));
    ASSERT_TRUE (moves::waitForStoredValue (running, qo::desktop::metronomeSettingKeys::division, "1/8"))
        << "GRID 1/8 was not taken";
    const auto eighths = recordClicks (application, 1.6, problem);
    ASSERT_EQ (problem, "");
    EXPECT_TRUE (everyGapIsOne (eighths, beatFrames / 2)) << moves::describeClicks (eighths);

    // Ctrl+Z takes the grid back.
    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    ASSERT_TRUE (moves::waitForStoredValue (running, qo::desktop::metronomeSettingKeys::division, "1/4"))
        << "Ctrl+Z did not take the grid back";
    const auto undone = recordClicks (application, 1.6, problem);
    ASSERT_EQ (problem, "");
    EXPECT_TRUE (everyGapIsOne (undone, beatFrames)) << moves::describeClicks (undone);

    // 1 BAR ACCENT dragged down 160 px (140 span its range): each bar's first click is gone.
    const auto knobColumn = at.inMetronome (metronomeLayout.knobColumns[0]);
    ASSERT_TRUE (pointerDrag (id, knobColumn.getCentre(), knobColumn.getCentre() + juce::Point<int> (0, 160), 8));
    ASSERT_TRUE (moves::waitForStoredValue (running, qo::desktop::metronomeSettingKeys::barAccent, "0.0"))
        << "the drag did not take 1 BAR ACCENT to 0 %";
    const auto withoutBars = recordClicks (application, 3.2, problem);
    ASSERT_EQ (problem, "");
    ASSERT_GE (withoutBars.size(), 4u) << moves::describeClicks (withoutBars);
    const auto gaps = moves::gapsBetween (withoutBars);
    const auto near = [] (int gap, int frames) { return std::abs (gap - frames) <= settingsWindowsTolerance; };
    EXPECT_TRUE (
        std::none_of (withoutBars.begin(), withoutBars.end(), [] (const moves::HeardClick& c) { return c.barClick; }))
        << moves::describeClicks (withoutBars);
    EXPECT_GE (std::count_if (gaps.begin(), gaps.end(), [&] (int gap) { return near (gap, 2 * beatFrames); }), 1)
        << "no bar's first click missing: " << moves::describeClicks (withoutBars);
    EXPECT_TRUE (std::all_of (gaps.begin(), gaps.end(),
                              [&] (int gap) { return near (gap, beatFrames) || near (gap, 2 * beatFrames); }))
        << moves::describeClicks (withoutBars);

    const auto stop = places.footerControl (0);
    ASSERT_TRUE (clickAt (id, stop.getCentre()));
    ASSERT_TRUE (
        waitForScreen (window, [&] (const Screenshot& shot) { return showsActive (shot, places, stop); }).has_value());
    ASSERT_EQ (moves::closeMetronomeWindow (application), "");

    //==============================================================================
    // Preferences, SHORTCUTS, OPEN MIXER's key: Ctrl+S and Tab are the editor's (the project is
    // not saved, no keyboard window opens), F5 replaces them, Return confirms.
    const auto projectDocument = application.package.getChildFile ("project.json");
    const auto savedAt = projectDocument.getLastModificationTime();
    ASSERT_EQ (moves::openShortcutsPage (application), "");
    ASSERT_EQ (moves::typeIntoShortcutEditor (application, 11, {"ctrl+s", "Tab", "F5", "Return"}), "");
    ASSERT_TRUE (moves::waitForStoredValue (running, "desktop.shortcut.openMixer", "F5"));
    EXPECT_EQ (projectDocument.getLastModificationTime(), savedAt) << "Ctrl+S saved the project";

    // UI: the Desktop Lower Workspace Background row and a drag in the picker; the pane shows
    // the picked colour itself once SETTINGS is closed, and no window floats over the player.
    juce::Colour picked;
    ASSERT_EQ (moves::pickColourForRow (application, storedPaneColour, paneColourKey, picked), "");
    ASSERT_EQ (moves::closeSettings (application), "");
    EXPECT_TRUE (moves::paneShows (application, picked)) << "the pane does not show " << picked.toString();
    const auto shown = takeScreenshot (window);
    const auto keyboardWindow = places.inWindow (places.player().withZeroOrigin().withSizeKeepingCentre (620, 218));
    const auto keyboardHeader = places.onScreen (keyboardWindow.getTopRight() + juce::Point<int> (-20, 20));
    ASSERT_TRUE (shown.has_value());
    EXPECT_NE (shown->at (keyboardHeader.x, keyboardHeader.y), themeColour (Role::desktopTransportFooterBackground))
        << "Tab opened the keyboard window";

    //==============================================================================
    // Ctrl+S outside the editor saves (PLAY gave the group its first pattern), so the
    // termination signal ends the program without a question. The next start gets the settings
    // file this one left.
    ASSERT_TRUE (pressKeys ({"ctrl+s"}));
    ASSERT_TRUE (moves::waitUntil ([&] { return projectDocument.getLastModificationTime() != savedAt; }))
        << "Ctrl+S did not save the project";
    ASSERT_EQ (whyItDidNotEndCleanly (running), "");

    const auto keptSettings = application.folder.file.getChildFile ("kept.settings");
    ASSERT_TRUE (moves::settingsFileIn (running).copyFileTo (keptSettings));
    application.storeSettings = nullptr;
    application.prepareHome = [&keptSettings] (const juce::File& home)
    {
        const auto product = RunningApplication::productFolderIn (home);
        qo::desktop::createPrivateDirectory (product.getParentDirectory());
        qo::desktop::createPrivateDirectory (product);
        keptSettings.copyFileTo (qo::desktop::DesktopSettingsStore::makeOptions (product).getDefaultFile());
    };
    ASSERT_EQ (application.startApplication (true), "");
    const moves::SettingsWindowsPlaces again (application.places);
    const auto& placesAgain = application.places;
    EXPECT_TRUE (moves::paneShows (application, picked))
        << "after the restart the pane does not show " << picked.toString();

    // CMND/CTRL+6, then SETTINGS opened and closed, which shows both keys were taken: the pads
    // page is still shown. F5 shows the MIXER page.
    ASSERT_TRUE (clickAt (application.windowId, again.paneMargin() - placesAgain.window.getPosition()));
    ASSERT_TRUE (pressKeys ({"ctrl+6", "ctrl+comma"}));
    ASSERT_TRUE (waitForScreen (placesAgain.window, [&] (const Screenshot& shot) { return again.showsSettings (shot); })
                     .has_value());
    ASSERT_EQ (moves::closeSettings (application), "");
    const auto closed = takeScreenshot (placesAgain.window);
    ASSERT_TRUE (closed.has_value());
    EXPECT_TRUE (again.tileLit (*closed, 0)) << "PADS";
    EXPECT_FALSE (again.tileLit (*closed, 5)) << "CMND/CTRL+6 showed the MIXER page";
    EXPECT_EQ (moves::keyShowsMixer (application, "F5"), "");

    //==============================================================================
    // Preferences, PROJECT: the library's one project, "A1 Sine", in the first row; REMOVE
    // asks, DELETE removes the package.
    ASSERT_TRUE (pressKeys ({"ctrl+comma"}));
    ASSERT_TRUE (waitForScreen (placesAgain.window, [&] (const Screenshot& shot) { return again.showsSettings (shot); })
                     .has_value());
    const auto list = qo::desktop::computeSettingsProjectPageLayout (again.frame.page).list;
    const auto row = qo::desktop::settingsProjectRowBounds (0, list.getWidth()) + list.getPosition();
    const auto remove = placesAgain.inWindow (
        qo::desktop::computeProjectListRowLayout (row.getWidth(), row.getHeight()).remove + row.getPosition());
    ASSERT_TRUE (application.package.isDirectory());
    ASSERT_TRUE (clickAt (application.windowId, remove.getCentre()));
    ASSERT_TRUE (
        waitForScreen (placesAgain.window, [&] (const Screenshot& shot) { return ! again.showsSettings (shot); })
            .has_value())
        << "REMOVE asked nothing";
    EXPECT_TRUE (application.package.isDirectory()) << "REMOVE deleted without asking";

    const auto question = qo::desktop::computeDeleteConfirmLayout (again.frame.panel.withZeroOrigin());
    ASSERT_TRUE (clickAt (application.windowId,
                          placesAgain.inWindow (question.deleteButton + again.frame.panel.getPosition()).getCentre()));
    EXPECT_TRUE (moves::waitUntil ([&] { return ! application.package.exists(); })) << "DELETE left the package";
    ASSERT_EQ (moves::closeSettings (application), "");

    EXPECT_EQ (whyItDidNotEndCleanly (*application.application), "");
}
