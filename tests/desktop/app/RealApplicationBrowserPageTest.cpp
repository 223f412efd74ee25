#include "desktop/browser/BrowserFolderListing.h"
#include "desktop/browser/BrowserWorkspaceLayout.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

#include <cmath>

// The BROWSER page in the real application on a private JACK server. The home holds
// Samples/Drums: "808 Kick Hard.wav", "clap.wav", "Kick Soft.wav" and "snare.WAV" (300, 400,
// 500 and 700 Hz tones), a text file and an empty folder. With real input events: BROWSER,
// Samples, Drums; the search "kick 808" lists that file and the folder only; Escape, a click
// on the list and Down five times select "Kick Soft.wav"; dragged onto pad A2, a press on A2 is
// heard at 500 Hz, and after Ctrl+Z the press is silent. Then "..", and the Drums row dragged
// onto the first EMPTY slot tab names that tab "Drums", writes its key to the settings file, and
// the tab is there again after a restart.

using namespace qo::test;

namespace qo::test::browser
{
constexpr int browserRate = ApplicationOnJack::sampleRate;
constexpr int browserToneFrames = browserRate * 3 / 10;

inline void writeTone (const juce::File& file, double frequency)
{
    writeFloatWav (file, 1, browserToneFrames, browserRate,
                   [frequency] (int, int frame)
                   {
                       return 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency *
                                                                    frame / browserRate));
                   });
}

inline void fillHome (const juce::File& home)
{
    const auto drums = home.getChildFile ("Samples/Drums");
    drums.getChildFile ("Empty").createDirectory();
    writeTone (drums.getChildFile ("808 Kick Hard.wav"), 300.0);
    writeTone (drums.getChildFile ("clap.wav"), 400.0);
    writeTone (drums.getChildFile ("Kick Soft.wav"), 500.0);
    writeTone (drums.getChildFile ("snare.WAV"), 700.0);
    drums.getChildFile ("notes.txt").replaceWithText ("not audio");
}

/** The BROWSER page of a window: its layout in the window's coordinates. */
struct BrowserPlaces
{
    explicit BrowserPlaces (const WindowPlaces& windowPlaces)
        : places (windowPlaces)
        , pane (places.inWindow (places.playerLayout().lowerPaneArea))
        , layout (qo::desktop::computeBrowserWorkspaceLayout (pane.withZeroOrigin()))
    {
    }

    juce::Rectangle<int> list() const { return layout.list + pane.getPosition(); }
    juce::Rectangle<int> tab (int index) const
    {
        return layout.tabs[static_cast<std::size_t> (index)] + pane.getPosition();
    }
    juce::Rectangle<int> search() const { return layout.searchBox + pane.getPosition(); }

    /** Row `index` of a list of `count` rows scrolled to `top`. */
    juce::Rectangle<int> row (int index, int count, int top = 0) const
    {
        const auto area = list();
        const auto height = qo::desktop::browserListContentHeight (count, area.getHeight());
        const auto scrollBar = height > area.getHeight() ? 8 : 0;
        return qo::desktop::browserRowBounds (index, area.getWidth() - scrollBar, height) + area.getPosition() -
               juce::Point<int> (0, top);
    }

    /** A pad cell of the page's pads column (0 top left). */
    juce::Rectangle<int> padCell (int cell) const
    {
        const auto grid =
            qo::ui::computePadsWorkspaceLayout (pane.withZeroOrigin().reduced (14, 12), false).padGridArea +
            pane.getPosition();
        return qo::ui::computePadGridLayout (grid.withZeroOrigin(), false).cells[static_cast<std::size_t> (cell)] +
               grid.getPosition();
    }

    WindowPlaces places;
    juce::Rectangle<int> pane;
    qo::desktop::BrowserWorkspaceLayout layout;
};

/** The row labels the page lists for a folder: "..", its folders, its audio files. */
inline juce::StringArray listedNames (const juce::File& folder)
{
    qo::desktop::BrowserFolderLister lister;
    const auto listing = lister.list (folder);
    juce::StringArray names ("..");

    for (const auto& child : listing->folders)
        names.add (child.name);

    for (const auto& child : listing->audioFiles)
        names.add (child.name);

    return names;
}

inline bool moveTo (const juce::String& window, juce::Point<int> point)
{
    return runTool (commandLine ("xdotool", "mousemove", "--window", window, point.x, point.y)).has_value();
}

/** A press at `from`, a move in ten steps to `to`, a release there. */
inline bool dragFromTo (const juce::String& window, juce::Point<int> from, juce::Point<int> to)
{
    if (! moveTo (window, from) || ! runTool (commandLine ("xdotool", "mousedown", "1")))
        return false;

    for (int step = 1; step <= 10; ++step)
        if (! moveTo (window, from + (to - from) * step / 10))
            return false;

    return runTool (commandLine ("xdotool", "mouseup", "1")).has_value();
}

/** Waits until the area differs from `before` and then stays the same for one more look. */
inline std::optional<Screenshot> waitForChange (juce::Rectangle<int> area, const Screenshot& before)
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

/** Clicks and waits for the area to change; false when it never did. */
inline bool clickAndWait (ApplicationOnJack& app, juce::Point<int> point, juce::Rectangle<int> watched)
{
    const auto area = watched + app.places.window.getPosition();
    const auto before = takeScreenshot (area);
    return before.has_value() && clickAt (app.windowId, point) && waitForChange (area, *before).has_value();
}

/** Pad 03 takes the selection, jack_capture records, A2 is pressed and recorded for a second
    more; the left channel's burst, or the problem. */
inline Burst recordPressOnA2 (ApplicationOnJack& app, juce::String& problem)
{
    if (! app.pressPadCell (2))
    {
        problem = "the press on pad 03 was not taken";
        return {};
    }

    JackCapture capture (app.folder.file, ApplicationOnJack::outputPorts);
    double recordedRate = 0.0;

    if (! capture.waitUntilRecording())
        problem = "jack_capture did not record";
    else if (! app.pressPadCell (1))
        problem = "the press on A2 was not taken";
    else if (! capture.waitForMoreThan (capture.bytesWritten(), 1.0, 2, browserRate) || ! capture.stop())
        problem = "jack_capture ended early";

    if (problem.isNotEmpty())
        return {};

    const auto recorded = capture.read (recordedRate);
    return findBurst (recorded.getReadPointer (0), recorded.getNumSamples(), browserRate);
}
} // namespace qo::test::browser

TEST (RealApplicationBrowserPage, ASearchedSampleDraggedOntoA2IsHeardAndAFolderSlotOutlivesARestart)
{
    using namespace qo::test::browser;

    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack app (browserRate / 4);
    app.prepareHome = [] (const juce::File& home) { fillHome (home); };
    ASSERT_EQ (app.start(), "");

    const auto home = app.application->home;
    const auto samples = home.getChildFile ("Samples");
    const auto drums = samples.getChildFile ("Drums");
    const BrowserPlaces browser (app.places);
    const auto page = browser.pane;

    // BROWSER, then Samples and Drums by clicks on their rows.
    ASSERT_TRUE (
        clickAndWait (app, app.places.inWindow (app.places.playerLayout().footerButtonAreas[7]).getCentre(), page))
        << "the BROWSER page did not show";
    const auto homeRows = listedNames (home);
    ASSERT_TRUE (clickAndWait (app, browser.row (homeRows.indexOf ("Samples"), homeRows.size()).getCentre(), page));
    ASSERT_TRUE (clickAndWait (app, browser.row (listedNames (samples).indexOf ("Drums"), 2).getCentre(), page));
    const auto drumRows = listedNames (drums);
    ASSERT_EQ (drumRows,
               juce::StringArray ({"..", "Empty", "808 Kick Hard.wav", "clap.wav", "Kick Soft.wav", "snare.WAV"}));

    // "kick 808": the file and the folder only.
    const auto rowFill = themeColour (qo::ui::ThemeColourRole::groupSelectorBackground);
    const auto background = themeColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground);
    const auto rowProbe = [&] (int index, int count, int top = 0)
    { return app.places.onScreen (browser.row (index, count, top).getTopRight() + juce::Point<int> (-6, 4)); };
    ASSERT_TRUE (clickAt (app.windowId, browser.search().getCentre()));
    const auto pageOnScreen = page + app.places.window.getPosition();
    const auto beforeSearch = takeScreenshot (pageOnScreen);
    ASSERT_TRUE (beforeSearch.has_value());
    ASSERT_TRUE (runTool (commandLine ("xdotool", "type", "--delay", "40", "kick 808")));
    const auto searched = waitForScreen (pageOnScreen,
                                         [&] (const Screenshot& shot)
                                         {
                                             const auto listed = rowProbe (2, 3);
                                             const auto gone = rowProbe (3, 3);
                                             return nearColour (shot.at (listed.x, listed.y), rowFill) &&
                                                    nearColour (shot.at (gone.x, gone.y), background);
                                         });
    ASSERT_TRUE (searched.has_value()) << "the search did not leave three rows";

    // Escape empties the search; a click on the list's margin gives it the keys; Down five
    // times walks "..", Empty, 808 Kick Hard, clap and stops on Kick Soft.
    ASSERT_TRUE (pressKeys ({"Escape"}));
    ASSERT_TRUE (waitForScreen (pageOnScreen,
                                [&] (const Screenshot& shot)
                                {
                                    const auto back = rowProbe (3, 6);
                                    return nearColour (shot.at (back.x, back.y), rowFill);
                                })
                     .has_value())
        << "Escape did not list every row again";
    ASSERT_TRUE (clickAt (app.windowId, browser.list().getTopLeft() + juce::Point<int> (2, 3)));
    ASSERT_TRUE (moveTo (app.windowId, browser.search().getCentre()));
    ASSERT_TRUE (pressKeys ({"Down", "Down", "Down", "Down", "Down"}));

    auto top = 0;

    for (int index = 0; index <= 4; ++index)
        if (const auto scrolled = qo::desktop::browserScrollTopToShowRow (index, top, browser.list().getHeight()))
            top = std::clamp (*scrolled, 0,
                              qo::desktop::browserListContentHeight (6, browser.list().getHeight()) -
                                  browser.list().getHeight());

    const auto selectedFill =
        rowFill.interpolatedWith (themeColour (qo::ui::ThemeColourRole::groupSelectorSelectedText), 0.08f);
    const auto selected = waitForScreen (pageOnScreen,
                                         [&] (const Screenshot& shot)
                                         {
                                             const auto kick = rowProbe (4, 6, top);
                                             const auto clap = rowProbe (3, 6, top);
                                             return nearColour (shot.at (kick.x, kick.y), selectedFill) &&
                                                    nearColour (shot.at (clap.x, clap.y), rowFill);
                                         });
    ASSERT_TRUE (selected.has_value()) << "Kick Soft.wav is not the highlighted row";

    // Kick Soft dragged onto A2 of the page's pads column loads it.
    const auto a2 = browser.padCell (1);
    const auto a2OnScreen = a2 + app.places.window.getPosition();
    const auto emptyA2 = takeScreenshot (a2OnScreen);
    ASSERT_TRUE (emptyA2.has_value());
    ASSERT_TRUE (dragFromTo (app.windowId, browser.row (4, 6, top).getCentre(), a2.getCentre()));
    ASSERT_TRUE (waitForChange (a2OnScreen, *emptyA2).has_value()) << "A2 did not take the file";

    // On the PADS page: A2 is heard at 500 Hz; after Ctrl+Z it is silent.
    ASSERT_TRUE (
        clickAt (app.windowId, app.places.inWindow (app.places.playerLayout().footerButtonAreas[0]).getCentre()));
    juce::String problem;
    const auto heard = recordPressOnA2 (app, problem);
    ASSERT_EQ (problem, "");
    ASSERT_GT (heard.length(), 0) << "A2 did not sound";
    const auto frequency = heard.zeroCrossings / 2.0 / (heard.length() / static_cast<double> (browserRate));
    EXPECT_NEAR (frequency, 500.0, 10.0);
    EXPECT_NEAR (heard.length(), browserToneFrames, 2 * ApplicationOnJack::period);

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    const auto undone = recordPressOnA2 (app, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (undone.length(), 0) << "A2 still sounds after Ctrl+Z";

    // Back on BROWSER, scrolled to the top: "..", then Drums onto the first EMPTY tab.
    ASSERT_TRUE (
        clickAndWait (app, app.places.inWindow (app.places.playerLayout().footerButtonAreas[7]).getCentre(), page));
    ASSERT_TRUE (moveTo (app.windowId, browser.list().getCentre()));

    for (int wheel = 0; wheel < 10; ++wheel)
        ASSERT_TRUE (runTool (commandLine ("xdotool", "click", "4")));

    ASSERT_TRUE (clickAndWait (app, browser.row (0, 6).getCentre(), page));
    const auto tab = browser.tab (2);
    const auto tabOnScreen = tab + app.places.window.getPosition();
    const auto emptyTab = takeScreenshot (tabOnScreen);
    ASSERT_TRUE (emptyTab.has_value());
    ASSERT_TRUE (dragFromTo (app.windowId, browser.row (listedNames (samples).indexOf ("Drums"), 2).getCentre(),
                             tab.getCentre()));
    ASSERT_TRUE (moveTo (app.windowId, browser.search().getCentre()));
    const auto settingsFile = app.application->productFolder().getChildFile ("QO Studio.settings");
    ASSERT_TRUE (app.application->waitForFileContaining (settingsFile, "\"desktopBrowser.folderSlot.2\" val=\"" +
                                                                           drums.getFullPathName() + "\""))
        << settingsFile.loadFileAsString();
    const auto namedTab = waitForChange (tabOnScreen, *emptyTab);
    ASSERT_TRUE (namedTab.has_value()) << "the tab did not change";

    // A restart with those settings shows the tab as it was. The project changed, so a
    // termination signal asks "Leave QO Studio?", and LEAVE WITHOUT SAVING ends it.
    ASSERT_EQ (::kill (app.application->pid, SIGTERM), 0);
    const auto panel = app.places.onScreen (app.places.decisionPanel().getPosition() + juce::Point<int> (12, 12));
    ASSERT_TRUE (
        waitForScreen (app.places.window, [&] (const Screenshot& shot)
                       { return shot.at (panel.x, panel.y) == themeColour (qo::ui::ThemeColourRole::modalBackground); })
            .has_value())
        << "no \"Leave QO Studio?\" question";
    ASSERT_TRUE (clickAt (app.windowId, app.places.decision().discard.getCentre()));
    const auto ended = app.application->waitForExit();
    ASSERT_TRUE (ended.has_value());
    EXPECT_EQ (*ended, 0);
    const auto storedSettings = settingsFile.loadFileAsString();
    const auto first = std::move (app.application); // keeps the first home, and Drums in it
    app.prepareHome = [storedSettings] (const juce::File& nextHome)
    {
        const auto product = RunningApplication::productFolderIn (nextHome);
        product.createDirectory();
        product.getChildFile ("QO Studio.settings").replaceWithText (storedSettings);
    };
    ASSERT_EQ (app.startApplication (true), "");
    const BrowserPlaces again (app.places);
    ASSERT_TRUE (clickAndWait (app, app.places.inWindow (app.places.playerLayout().footerButtonAreas[7]).getCentre(),
                               again.pane));
    ASSERT_TRUE (moveTo (app.windowId, again.search().getCentre()));
    const auto restoredTab = waitForScreen (again.tab (2) + app.places.window.getPosition(),
                                            [&] (const Screenshot& shot) { return shot.pixels == namedTab->pixels; });
    EXPECT_TRUE (restoredTab.has_value()) << "the slot tab is not \"Drums\" after the restart";
}
