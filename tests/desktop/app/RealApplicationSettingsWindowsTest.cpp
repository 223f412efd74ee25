#include "desktop/metronome/DesktopMetronomeModal.h"
#include "desktop/metronome/MetronomeModalLayout.h"
#include "desktop/overlays/ProjectOverlayLayout.h"
#include "desktop/settings/ColorEditorOverlay.h"
#include "desktop/settings/MetronomeSettingsStorage.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsProjectPage.h"
#include "desktop/settings/SettingsShortcutsPage.h"
#include "desktop/settings/SettingsUiPage.h"
#include "desktop/settings/ShortcutEditOverlay.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include <gtest/gtest.h>

// What a musician sets in the small windows and the preferences, in the real application on a
// private JACK server and display, by real clicks, drags and keys. View > Metronome, TYPE PLAY
// and PLAY: the clicks are heard a beat apart, half a beat after GRID 1/8, a beat again after
// Ctrl+Z, and without each bar's first click once 1 BAR ACCENT is dragged down to 0 %. In the
// preferences OPEN MIXER is given F5, and the lower workspace's background is picked anew while
// the pane shows it at once. After a restart F5 still shows the MIXER page (CMND/CTRL+6 no
// longer does) and the pane keeps its colour; on the PROJECT page REMOVE only asks, and the
// question's DELETE removes the library's package.

using namespace qo::test;

namespace
{
constexpr int settingsWindowsRate = ApplicationOnJack::sampleRate;
/** One beat at the project's 120 BPM. */
constexpr int beatFrames = settingsWindowsRate / 2;
constexpr int settingsWindowsTolerance = settingsWindowsRate / 1000;
/** The lower workspace's colour the first start is given, unlike any other role's. */
const juce::Colour storedPaneColour (0xff123456);

/** One click heard: where it starts and whether it is a bar's first (1760 Hz, against the
    others' 1320, 1120 and 990 Hz). */
struct HeardClick
{
    int frame = 0;
    bool barClick = false;
};

/** The clicks of a channel: the first sample above -40 dBFS after 50 ms below it (so not a
    click the recording began in), named a bar click when its zero crossings over the next 15 ms
    are nearer to 1760 Hz than to 1320 Hz. */
std::vector<HeardClick> findClicks (const float* samples, int count)
{
    constexpr float threshold = 0.01f;
    const auto quietFrames = settingsWindowsRate / 20;
    const auto window = static_cast<int> (0.015 * settingsWindowsRate);
    std::vector<HeardClick> clicks;
    auto quiet = 0;

    for (int i = 0; i < count - window; ++i)
    {
        if (std::abs (samples[i]) <= threshold)
        {
            ++quiet;
            continue;
        }

        if (quiet >= quietFrames)
        {
            int crossings = 0;

            for (int j = i + 1; j < i + window; ++j)
                crossings += (samples[j - 1] < 0.0f) != (samples[j] < 0.0f) ? 1 : 0;

            const auto hertz = crossings / (2.0 * 0.015);
            clicks.push_back ({i, std::abs (hertz - 1760.0) < std::abs (hertz - 1320.0)});
        }

        quiet = 0;
    }

    return clicks;
}

/** The frames between one click and the next. */
std::vector<int> gapsBetween (const std::vector<HeardClick>& clicks)
{
    std::vector<int> gaps;

    for (size_t i = 1; i < clicks.size(); ++i)
        gaps.push_back (clicks[i].frame - clicks[i - 1].frame);

    return gaps;
}

juce::String describe (const std::vector<HeardClick>& clicks)
{
    juce::StringArray texts;

    for (const auto& click : clicks)
        texts.add (juce::String (click.frame) + (click.barClick ? " bar" : ""));

    return texts.joinIntoString (", ");
}

/** `seconds` of the outputs while the transport plays; the clicks on the left channel, or
    nothing with the reason in `problem`. */
std::vector<HeardClick> recordClicks (ApplicationOnJack& application, double seconds, juce::String& problem)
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

    return findClicks (recorded.getReadPointer (0), recorded.getNumSamples());
}

/** Whether every gap between the clicks is `frames` long. */
bool everyGapIs (const std::vector<HeardClick>& clicks, int frames)
{
    const auto gaps = gapsBetween (clicks);
    return ! gaps.empty() &&
           std::all_of (gaps.begin(), gaps.end(),
                        [frames] (int gap) { return std::abs (gap - frames) <= settingsWindowsTolerance; });
}

/** Where the windows and the preferences' parts are, in the window's coordinates. */
struct SettingsWindowsPlaces
{
    explicit SettingsWindowsPlaces (const WindowPlaces& placesToUse)
        : places (placesToUse)
        , metronome (places.inWindow (places.player().withZeroOrigin().withSizeKeepingCentre (
              qo::desktop::DesktopMetronomeModal::firstWidth, qo::desktop::DesktopMetronomeModal::firstHeight)))
        , metronomeLayout (qo::desktop::computeMetronomeModalLayout (metronome.getWidth(), metronome.getHeight()))
        , frame (qo::desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()))
    {
    }

    juce::Rectangle<int> inMetronome (juce::Rectangle<int> area) const { return area + metronome.getPosition(); }

    /** Entry `item` of a menu placed against the 1 x 1 anchor at the bottom-right corner of a
        box of the metronome window: right edges aligned, 2 px below, 40 px rows after 4 px. */
    juce::Point<int> menuItem (juce::Rectangle<int> box, int item) const
    {
        const auto corner = inMetronome (box).getBottomRight();
        return {corner.x + 1 - 30, corner.y + 1 + 2 + 4 + 40 * item + 20};
    }

    juce::Rectangle<int> tab (int index) const
    {
        const auto selector = frame.pageSelector;
        return places.inWindow (qo::ui::computeSettingsPageTabs (selector.getWidth(), selector.getHeight(),
                                                                 8)[static_cast<size_t> (index)] +
                                selector.getPosition());
    }

    /** Whether the screen shows the settings panel: its colour in its margin. */
    bool showsSettings (const Screenshot& shot) const
    {
        const auto margin = places.onScreen (places.inWindow (frame.panel).getBottomLeft() + juce::Point<int> (4, -4));
        return shot.at (margin.x, margin.y) == themeColour (qo::ui::ThemeColourRole::modalBackground);
    }

    /** The mode bar's page tile (0 PADS .. 5 MIXER) shows lit: its glyph in the selected
        icon colour. */
    bool tileLit (const Screenshot& shot, int page) const
    {
        const auto tile = places.inWindow (places.playerLayout().footerButtonAreas[static_cast<size_t> (page)]);
        const auto lit = themeColour (qo::ui::ThemeColourRole::navigationSelectedIcon);

        for (int y = tile.getY(); y < tile.getBottom(); ++y)
            for (int x = tile.getX(); x < tile.getRight(); ++x)
                if (const auto p = places.onScreen ({x, y}); shot.at (p.x, p.y) == lit)
                    return true;

        return false;
    }

    /** A point of the lower pane's margin, on the screen. */
    juce::Point<int> paneMargin() const
    {
        const auto pane = places.inWindow (places.playerLayout().lowerPaneArea);
        return places.onScreen ({pane.getX() + 6, pane.getCentreY()});
    }

    const WindowPlaces& places;
    juce::Rectangle<int> metronome;
    qo::desktop::MetronomeModalLayout metronomeLayout;
    qo::desktop::SettingsModalFrameLayout frame;
};

bool pointerDrag (const juce::String& windowId, juce::Point<int> from, juce::Point<int> to, int steps)
{
    if (! runTool (commandLine ("xdotool", "mousemove", "--window", windowId, from.x, from.y, "mousedown", "1")))
        return false;

    for (int step = 1; step <= steps; ++step)
    {
        const auto at = from + (to - from) * step / steps;

        if (! runTool (commandLine ("xdotool", "mousemove", "--window", windowId, at.x, at.y)))
            return false;
    }

    return runTool (commandLine ("xdotool", "mouseup", "1")).has_value();
}

/** The screen shows something else in `area` than `before`, then holds still (two shots
    alike). */
std::optional<Screenshot> waitForChangeThatSettles (juce::Rectangle<int> area, const Screenshot& before)
{
    std::optional<Screenshot> previous;
    return waitForScreen (area,
                          [&] (const Screenshot& shot)
                          {
                              const auto settled =
                                  ! shot.sameAs (before) && previous.has_value() && shot.sameAs (*previous);
                              previous = shot;
                              return settled;
                          });
}

juce::File settingsFileIn (const RunningApplication& application)
{
    return qo::desktop::DesktopSettingsStore::makeOptions (application.productFolder()).getDefaultFile();
}

juce::String storedValue (const RunningApplication& application, const juce::String& key)
{
    juce::PropertiesFile settings (qo::desktop::DesktopSettingsStore::makeOptions (application.productFolder()));
    return settings.getValue (key, "(absent)");
}

/** Polls `done` every 50 ms for up to 30 s. */
bool waitUntilSettingsShow (const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        if (done())
            return true;

        juce::Thread::sleep (50);
    }

    return done();
}

/** Waits until the settings file holds `value` under `key`: the application has taken what
    led there (a screenshot could change with the pointer alone). */
bool waitForStoredValue (RunningApplication& application, const juce::String& key, const juce::String& value)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 30000;

    while (storedValue (application, key) != value)
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;

        application.waitForFileContaining (settingsFileIn (application), value, 1000);
    }

    return true;
}
} // namespace

TEST (RealApplicationSettingsWindows, TheMetronomeIsHeardAsSetAndAShortcutAndAColourOutliveARestart)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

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
    const SettingsWindowsPlaces at (places);
    const auto& id = application.windowId;
    const auto window = places.window;
    const auto& metronomeLayout = at.metronomeLayout;

    //==============================================================================
    // View > Metronome: the window shows, centred on the player.
    const auto header = places.onScreen (at.metronome.getTopRight() + juce::Point<int> (-20, 20));
    const auto showsMetronome = [&] (const Screenshot& shot)
    { return shot.at (header.x, header.y) == themeColour (Role::desktopTransportFooterBackground); };
    ASSERT_EQ (walkMenuBar (id, window, places.menuBarHeight, keysChoosingViewItem ("Metronome")), "");
    ASSERT_TRUE (waitForScreen (window, showsMetronome).has_value()) << "View > Metronome showed no window";

    // TYPE: PLAY, the second entry of its menu.
    const auto typeArea = at.inMetronome (metronomeLayout.typeBox) + window.getPosition();
    const auto menuArea = juce::Rectangle<int> (typeArea.getRight() - 280, typeArea.getBottom(), 282, 170);
    const auto beforeMenu = takeScreenshot (menuArea);
    ASSERT_TRUE (beforeMenu.has_value());
    ASSERT_TRUE (clickAt (id, at.inMetronome (metronomeLayout.typeBox).getCentre()));
    ASSERT_TRUE (waitForChangeThatSettles (menuArea, *beforeMenu).has_value()) << "TYPE opened no menu";
    ASSERT_TRUE (clickAt (id, at.menuItem (metronomeLayout.typeBox, 1)));
    auto& running = *application.application;
    ASSERT_TRUE (waitForStoredValue (running, qo::desktop::metronomeSettingKeys::type, "PLAY"))
        << "TYPE did not change";

    // PLAY: a click every beat, each bar's first the higher one.
    const auto play = places.footerControl (1);
    ASSERT_TRUE (clickAt (id, play.getCentre()));
    ASSERT_TRUE (
        waitForScreen (window, [&] (const Screenshot& shot) { return showsActive (shot, places, play); }).has_value());

    juce::String problem;
    const auto quarters = recordClicks (application, 2.6, problem);
    ASSERT_EQ (problem, "");
    ASSERT_GE (quarters.size(), 4u) << describe (quarters);
    EXPECT_TRUE (everyGapIs (quarters, beatFrames)) << describe (quarters);
    EXPECT_GE (std::count_if (quarters.begin(), quarters.end(), [] (const HeardClick& c) { return c.barClick; }), 1)
        << describe (quarters);

    // GRID 1/8: every half beat. The click is taken before the next key or recording.
    ASSERT_TRUE (clickAt (id, at.inMetronome (metronomeLayout.gridSegments[1]).getCentre()));
    ASSERT_TRUE (waitForStoredValue (running, qo::desktop::metronomeSettingKeys::division, "1/8"))
        << "GRID 1/8 was not taken";
    const auto eighths = recordClicks (application, 1.6, problem);
    ASSERT_EQ (problem, "");
    EXPECT_TRUE (everyGapIs (eighths, beatFrames / 2)) << describe (eighths);

    // Ctrl+Z takes the grid back.
    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    ASSERT_TRUE (waitForStoredValue (running, qo::desktop::metronomeSettingKeys::division, "1/4"))
        << "Ctrl+Z did not take the grid back";
    const auto undone = recordClicks (application, 1.6, problem);
    ASSERT_EQ (problem, "");
    EXPECT_TRUE (everyGapIs (undone, beatFrames)) << describe (undone);

    // 1 BAR ACCENT dragged down 160 px (140 span its range): each bar's first click is gone.
    const auto knobColumn = at.inMetronome (metronomeLayout.knobColumns[0]);
    ASSERT_TRUE (pointerDrag (id, knobColumn.getCentre(), knobColumn.getCentre() + juce::Point<int> (0, 160), 8));
    ASSERT_TRUE (waitForStoredValue (running, qo::desktop::metronomeSettingKeys::barAccent, "0.0"))
        << "the drag did not take 1 BAR ACCENT to 0 %";
    const auto withoutBars = recordClicks (application, 3.2, problem);
    ASSERT_EQ (problem, "");
    ASSERT_GE (withoutBars.size(), 4u) << describe (withoutBars);
    const auto gaps = gapsBetween (withoutBars);
    const auto near = [] (int gap, int frames) { return std::abs (gap - frames) <= settingsWindowsTolerance; };
    EXPECT_TRUE (std::none_of (withoutBars.begin(), withoutBars.end(), [] (const HeardClick& c) { return c.barClick; }))
        << describe (withoutBars);
    EXPECT_GE (std::count_if (gaps.begin(), gaps.end(), [&] (int gap) { return near (gap, 2 * beatFrames); }), 1)
        << "no bar's first click missing: " << describe (withoutBars);
    EXPECT_TRUE (std::all_of (gaps.begin(), gaps.end(),
                              [&] (int gap) { return near (gap, beatFrames) || near (gap, 2 * beatFrames); }))
        << describe (withoutBars);

    // STOP, and the window's Close.
    const auto stop = places.footerControl (0);
    ASSERT_TRUE (clickAt (id, stop.getCentre()));
    ASSERT_TRUE (
        waitForScreen (window, [&] (const Screenshot& shot) { return showsActive (shot, places, stop); }).has_value());
    ASSERT_TRUE (clickAt (id, at.inMetronome (metronomeLayout.header.closeButton).getCentre()));
    ASSERT_TRUE (waitForScreen (window, [&] (const Screenshot& shot) { return ! showsMetronome (shot); }).has_value())
        << "Close did not hide the metronome window";

    //==============================================================================
    // Preferences, SHORTCUTS, OPEN MIXER's key, F5, Return, Escape.
    ASSERT_TRUE (pressKeys ({"ctrl+comma"}));
    ASSERT_TRUE (waitForScreen (window, [&] (const Screenshot& shot) { return at.showsSettings (shot); }).has_value());
    ASSERT_TRUE (clickAt (id, at.tab (6).getCentre()));

    const auto shortcuts = qo::desktop::computeSettingsShortcutsPageLayout (at.frame.page);
    const auto contentWidth = std::max (360, shortcuts.list.getWidth() - 8);
    const auto key = places.inWindow (qo::desktop::settingsShortcutKeyBounds (11, contentWidth, shortcuts.keyWidth) +
                                      shortcuts.list.getPosition());
    ASSERT_LE (key.getBottom(), places.inWindow (shortcuts.list).getBottom()) << "OPEN MIXER's key is out of view";

    // The editor dims the settings panel around its own, its margin included.
    const auto panel = places.inWindow (at.frame.panel);
    const auto showsOverlay = [&] (const Screenshot& shot) { return ! at.showsSettings (shot); };
    ASSERT_TRUE (clickAt (id, key.getCentre()));
    ASSERT_TRUE (waitForScreen (window, showsOverlay).has_value()) << "OPEN MIXER's key opened no editor";

    // Ctrl+S and Tab are the editor's: the project is not saved, no keyboard window opens.
    const auto projectDocument = application.package.getChildFile ("project.json");
    const auto savedAt = projectDocument.getLastModificationTime();
    ASSERT_TRUE (pressKeys ({"ctrl+s", "Tab", "F5", "Return"}));
    ASSERT_TRUE (waitForScreen (window, [&] (const Screenshot& shot) { return at.showsSettings (shot); }).has_value())
        << "Return did not confirm";
    ASSERT_TRUE (application.application->waitForFileContaining (settingsFileIn (*application.application),
                                                                 "desktop.shortcut.openMixer"));
    EXPECT_EQ (storedValue (*application.application, "desktop.shortcut.openMixer"), "F5");
    EXPECT_EQ (projectDocument.getLastModificationTime(), savedAt) << "Ctrl+S saved the project";

    //==============================================================================
    // UI: the Desktop Lower Workspace Background row, found by its swatch, and a drag in the
    // picker; the pane behind the dimmed backdrop changes while the editor is open.
    ASSERT_TRUE (clickAt (id, at.tab (4).getCentre()));
    const auto uiViewport = places.inWindow (qo::desktop::computeSettingsUiPageLayout (at.frame.page).viewport);
    const auto uiOnScreen = uiViewport + window.getPosition();
    const auto findSwatch = [&] (const Screenshot& shot) -> std::optional<int>
    {
        for (int y = uiOnScreen.getY(); y < uiOnScreen.getBottom(); ++y)
            for (int x = uiOnScreen.getX(); x < uiOnScreen.getRight(); ++x)
                if (shot.at (x, y) == storedPaneColour)
                    return y - window.getY();

        return std::nullopt;
    };

    std::optional<int> rowY;
    ASSERT_TRUE (runTool (
        commandLine ("xdotool", "mousemove", "--window", id, uiViewport.getCentreX(), uiViewport.getCentreY())));

    for (int scrolls = 0; scrolls < 40 && ! rowY.has_value(); ++scrolls)
    {
        auto shot = takeScreenshot (uiOnScreen);
        ASSERT_TRUE (shot.has_value());

        if ((rowY = findSwatch (*shot)).has_value())
            break;

        ASSERT_TRUE (runTool (commandLine ("xdotool", "click", "--repeat", "4", "--delay", "20", "5")));
        ASSERT_TRUE (
            waitForScreen (uiOnScreen, [&] (const Screenshot& next) { return ! next.sameAs (*shot); }).has_value())
            << "the UI page did not scroll";
    }

    ASSERT_TRUE (rowY.has_value()) << "no row shows the lower workspace's colour";
    const auto paneMargin = at.paneMargin();
    const auto beforePick = takeScreenshot (window);
    ASSERT_TRUE (beforePick.has_value());
    ASSERT_TRUE (clickAt (id, {uiViewport.getX() + 60, *rowY}));
    ASSERT_TRUE (waitForScreen (window, [&] (const Screenshot& shot) { return ! at.showsSettings (shot); }).has_value())
        << "the row opened no editor";

    const auto editor = qo::desktop::computeColourEditorLayout (panel.getWidth(), panel.getHeight());
    const auto selector = editor.selector + panel.getPosition();
    // Inside the colour space: below the colour shown at the top, left of the hue strip.
    const auto pickFrom = selector.getTopLeft() + juce::Point<int> (selector.getWidth() / 3, 60);
    const auto pickTo = pickFrom + juce::Point<int> (selector.getWidth() / 5, 80);
    ASSERT_TRUE (pointerDrag (id, pickFrom, pickTo, 6));

    ASSERT_TRUE (
        waitForScreen (window, [&] (const Screenshot& shot)
                       { return shot.at (paneMargin.x, paneMargin.y) != beforePick->at (paneMargin.x, paneMargin.y); })
            .has_value())
        << "the pane did not change while the editor was open";
    const auto picked = juce::Colour::fromString (storedValue (*application.application, paneColourKey));
    EXPECT_NE (picked, storedPaneColour) << "the picked colour was not stored";

    // DONE, Escape: the pane shows the picked colour itself.
    ASSERT_TRUE (clickAt (id, (editor.done + panel.getPosition()).getCentre()));
    ASSERT_TRUE (pressKeys ({"Escape"}));
    const auto closedSettings =
        waitForScreen (window, [&] (const Screenshot& shot)
                       { return shot.at (paneMargin.x, paneMargin.y) == picked.withAlpha (1.0f); });
    ASSERT_TRUE (closedSettings.has_value()) << "the pane does not show " << picked.toString();
    EXPECT_NE (closedSettings->at (header.x, header.y), themeColour (Role::desktopTransportFooterBackground))
        << "a window floats over the player: Tab opened the keyboard window";

    //==============================================================================
    // Ctrl+S outside the editor saves (PLAY gave the group its first pattern), so the
    // termination signal ends the program without a question. The next start gets the settings
    // file this one left: F5 shows the MIXER page, CMND/CTRL+6 no longer does, and the pane keeps
    // its colour.
    ASSERT_TRUE (pressKeys ({"ctrl+s"}));
    ASSERT_TRUE (waitUntilSettingsShow ([&] { return projectDocument.getLastModificationTime() != savedAt; }))
        << "Ctrl+S did not save the project";
    ASSERT_EQ (whyItDidNotEndCleanly (*application.application), "");

    const auto keptSettings = application.folder.file.getChildFile ("kept.settings");
    ASSERT_TRUE (settingsFileIn (*application.application).copyFileTo (keptSettings));
    application.storeSettings = nullptr;
    application.prepareHome = [&keptSettings] (const juce::File& home)
    {
        const auto product = RunningApplication::productFolderIn (home);
        qo::desktop::createPrivateDirectory (product.getParentDirectory());
        qo::desktop::createPrivateDirectory (product);
        keptSettings.copyFileTo (qo::desktop::DesktopSettingsStore::makeOptions (product).getDefaultFile());
    };
    ASSERT_EQ (application.startApplication (true), "");
    const SettingsWindowsPlaces again (application.places);
    const auto margin = again.paneMargin();
    ASSERT_TRUE (waitForScreen (application.places.window, [&] (const Screenshot& shot)
                                { return shot.at (margin.x, margin.y) == picked.withAlpha (1.0f); })
                     .has_value())
        << "after the restart the pane does not show " << picked.toString();

    // A click on the pane's margin gives the player the keys.
    ASSERT_TRUE (clickAt (application.windowId, margin - application.places.window.getPosition()));
    ASSERT_TRUE (pressKeys ({"ctrl+6", "ctrl+comma"}));
    ASSERT_TRUE (
        waitForScreen (application.places.window, [&] (const Screenshot& shot) { return again.showsSettings (shot); })
            .has_value());
    ASSERT_TRUE (pressKeys ({"Escape"}));
    const auto closed = waitForScreen (application.places.window,
                                       [&] (const Screenshot& shot) { return ! again.showsSettings (shot); });
    ASSERT_TRUE (closed.has_value());
    EXPECT_TRUE (again.tileLit (*closed, 0)) << "PADS";
    EXPECT_FALSE (again.tileLit (*closed, 5)) << "CMND/CTRL+6 showed the MIXER page";

    ASSERT_TRUE (pressKeys ({"F5"}));
    EXPECT_TRUE (
        waitForScreen (application.places.window, [&] (const Screenshot& shot) { return again.tileLit (shot, 5); })
            .has_value())
        << "F5 did not show the MIXER page";

    // Preferences, PROJECT: the library's one project, "A1 Sine", in the first row.
    const auto& placesAgain = application.places;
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
    EXPECT_TRUE (waitUntilSettingsShow ([&] { return ! application.package.exists(); })) << "DELETE left the package";
    ASSERT_TRUE (pressKeys ({"Escape"}));

    EXPECT_EQ (whyItDidNotEndCleanly (*application.application), "");
}
