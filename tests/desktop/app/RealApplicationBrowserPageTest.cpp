#include "desktop/browser/BrowserFolderListing.h"
#include "desktop/browser/BrowserSamplePreviewLayout.h"
#include "desktop/browser/BrowserWorkspaceLayout.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/app/BrowserHome.h"
#include "tests/desktop/app/BrowserPageMoves.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

#include <cmath>

// The BROWSER page in the real application on a private JACK server, with real input events.
// The home holds Samples: "Kick 808.wav" (44.1 kHz stereo, 1 kHz at -12 dBFS, 3 s),
// closed_hat_03.wav, BassKick.aif, notes.txt, Loops/"fx riser.wav" and Drums: "808 Kick Hard.wav",
// "clap.wav", "Kick Soft.wav" and "snare.WAV" (300, 400, 500 and 700 Hz tones), a text file and
// an empty folder; the settings hold the custom tag FX and Samples in folder slot 3.
//
// First run: BROWSER, Samples, Drums; the search "kick 808" lists that file and the folder only;
// Escape, a click on the list and Down five times select "Kick Soft.wav"; dragged onto pad A2, a
// press on A2 is heard at 500 Hz, and after Ctrl+Z the press is silent. Then "..", and the Drums
// row dragged onto the first EMPTY slot tab names that tab "Drums" and writes its key.
//
// Second run, with those settings: the tab is "Drums" again. Slot 3, then the Kick row: the
// preview is heard at 1 kHz, 1.94 dB under the file (its volume of 80); the VOLUME knob dragged
// 28 px up brings it to the file's level; STOP silences it (the engine's output stage scales
// both by 0.9). Slot 3's ANALYZE TAGS stores four tagged files, the
// KICK chip leaves two files and the folders, and Ctrl+Z empties the key and lists the rows as
// they were.

using namespace qo::test;

TEST (RealApplicationBrowserPage, SamplesAreBrowsedDraggedOntoPadsPreviewedTaggedAndAFolderSlotOutlivesARestart)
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
    const auto browserButton = app.places.inWindow (app.places.playerLayout().footerButtonAreas[7]).getCentre();

    // BROWSER, then Samples and Drums by clicks on their rows.
    ASSERT_TRUE (clickAndWait (app, browserButton, page)) << "the BROWSER page did not show";
    const auto homeRows = listedNames (home);
    ASSERT_TRUE (clickAndWait (app, browser.row (homeRows.indexOf ("Samples"), homeRows.size()).getCentre(), page));
    const auto sampleRows = listedNames (samples);
    ASSERT_EQ (sampleRows,
               juce::StringArray ({"..", "Drums", "Loops", "BassKick.aif", "closed_hat_03.wav", "Kick 808.wav"}));
    ASSERT_TRUE (clickAndWait (app, browser.row (sampleRows.indexOf ("Drums"), sampleRows.size()).getCentre(), page));
    ASSERT_EQ (listedNames (drums),
               juce::StringArray ({"..", "Empty", "808 Kick Hard.wav", "clap.wav", "Kick Soft.wav", "snare.WAV"}));

    // "kick 808": the file and the folder only.
    const auto rowFill = themeColour (qo::ui::ThemeColourRole::groupSelectorBackground);
    const auto background = themeColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground);
    const auto rowProbe = [&] (int index, int count, int top = 0)
    { return app.places.onScreen (browser.row (index, count, top).getTopRight() + juce::Point<int> (-6, 4)); };
    ASSERT_TRUE (clickAt (app.windowId, browser.search().getCentre()));
    const auto pageOnScreen = page + app.places.window.getPosition();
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
    ASSERT_TRUE (pointerDrag (app.windowId, browser.row (4, 6, top).getCentre(), a2.getCentre(), 10));
    ASSERT_TRUE (waitForChangeThatSettles (a2OnScreen, *emptyA2).has_value()) << "A2 did not take the file";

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

    // Back on BROWSER, scrolled to the top: "..", then Drums onto the first EMPTY tab (slot 3
    // holds Samples).
    ASSERT_TRUE (clickAndWait (app, browserButton, page));
    ASSERT_TRUE (moveTo (app.windowId, browser.list().getCentre()));

    for (int wheel = 0; wheel < 10; ++wheel)
        ASSERT_TRUE (runTool (commandLine ("xdotool", "click", "4")));

    ASSERT_TRUE (clickAndWait (app, browser.row (0, 6).getCentre(), page));
    const auto tab = browser.tab (3);
    const auto tabOnScreen = tab + app.places.window.getPosition();
    const auto emptyTab = takeScreenshot (tabOnScreen);
    ASSERT_TRUE (emptyTab.has_value());
    ASSERT_TRUE (pointerDrag (app.windowId, browser.row (sampleRows.indexOf ("Drums"), sampleRows.size()).getCentre(),
                              tab.getCentre(), 10));
    ASSERT_TRUE (moveTo (app.windowId, browser.search().getCentre()));
    const auto settingsFile = app.application->productFolder().getChildFile ("QO Studio.settings");
    ASSERT_TRUE (app.application->waitForFileContaining (settingsFile, "\"desktopBrowser.folderSlot.3\" val=\"" +
                                                                           drums.getFullPathName() + "\""))
        << settingsFile.loadFileAsString();
    const auto namedTab = waitForChangeThatSettles (tabOnScreen, *emptyTab);
    ASSERT_TRUE (namedTab.has_value()) << "the tab did not change";

    // A restart with those settings. The project changed, so a termination signal asks "Leave QO
    // Studio?", and LEAVE WITHOUT SAVING ends it.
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
    const auto first = std::move (app.application); // keeps the first home, and Samples in it
    app.prepareHome = [storedSettings] (const juce::File& nextHome)
    {
        const auto product = RunningApplication::productFolderIn (nextHome);
        product.createDirectory();
        product.getChildFile ("QO Studio.settings").replaceWithText (storedSettings);
    };
    ASSERT_EQ (app.startApplication (true), "");
    ASSERT_EQ (app.waitForApplicationPorts(), "");
    const BrowserPlaces again (app.places);
    const auto product = app.application->productFolder();
    ASSERT_TRUE (clickAndWait (app, browserButton, again.pane));
    ASSERT_TRUE (moveTo (app.windowId, again.search().getCentre()));
    EXPECT_TRUE (waitForScreen (again.tab (3) + app.places.window.getPosition(),
                                [&] (const Screenshot& shot) { return shot.pixels == namedTab->pixels; })
                     .has_value())
        << "the slot tab is not \"Drums\" after the restart";

    // Slot 3, then a click on the Kick row previews it: 1 kHz at -12 dBFS x 0.8; the knob 28 px
    // up makes it 100 (-12.0 dBFS); STOP silences it.
    ASSERT_TRUE (clickAndWait (app, again.tab (2).getCentre(), again.pane));
    const auto kickRow = again.row (sampleRows.indexOf ("Kick 808.wav"), sampleRows.size()).getCentre();
    JackCapture capture (app.folder.file, ApplicationOnJack::outputPorts);
    ASSERT_TRUE (capture.waitUntilRecording()) << capture.logText();
    auto heardFrom = capture.bytesWritten();
    ASSERT_TRUE (clickAt (app.windowId, kickRow));
    // The preview starts once its sample has been read on a worker, which a loaded machine
    // makes late: the knob is turned once the preview is heard, so that it turns what sounds.
    ASSERT_TRUE (waitFor ([&] { return capture.peakFrom (heardFrom, 2) > 0.05f; }, std::chrono::seconds (60)))
        << "the preview was not heard";
    ASSERT_TRUE (capture.waitForMoreThan (capture.bytesWritten(), 1.0, 2, browserRate));
    const auto knob = again.preview (&qo::desktop::SamplePreviewLayout::knob).getCentre();
    ASSERT_TRUE (moveTo (app.windowId, knob));
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousedown", "1")));

    for (int dy = 4; dy <= 28; dy += 4)
        ASSERT_TRUE (moveTo (app.windowId, knob - juce::Point<int> (0, dy)));

    ASSERT_TRUE (runTool (commandLine ("xdotool", "mouseup", "1")));
    ASSERT_TRUE (capture.waitForMoreThan (capture.bytesWritten(), 0.6, 2, browserRate));
    ASSERT_TRUE (clickAt (app.windowId, again.preview (&qo::desktop::SamplePreviewLayout::stopButton).getCentre()));
    ASSERT_TRUE (capture.waitForMoreThan (capture.bytesWritten(), 0.5, 2, browserRate));
    ASSERT_TRUE (capture.stop());
    double recordedRate = 0.0;
    const auto recorded = capture.read (recordedRate);
    ASSERT_EQ (recordedRate, browserRate);

    const auto peaks = windowPeaks (recorded);
    const auto loud = [] (float db) { return db > -60.0f; };
    const auto onset = std::find_if (peaks.begin(), peaks.end(), loud);
    const auto last = std::find_if (peaks.rbegin(), peaks.rend(), loud);
    ASSERT_NE (onset, peaks.end()) << "the preview was not heard";
    const auto firstIndex = static_cast<int> (onset - peaks.begin());
    const auto lastIndex = static_cast<int> (peaks.rend() - last) - 1;
    ASSERT_GT (lastIndex - firstIndex, 20);
    // The file's -12 dBFS at 0.8 and at 1.0, through the engine's output stage, which scales
    // everything it plays by 0.9.
    const auto outputStage = juce::Decibels::gainToDecibels (0.9f);
    EXPECT_NEAR (peaks[static_cast<std::size_t> (firstIndex + 2)], -13.94f + outputStage, 0.2f) << "at the knob's 80";
    EXPECT_NEAR (peaks[static_cast<std::size_t> (lastIndex - 2)], -12.0f + outputStage, 0.2f) << "at 100";
    EXPECT_GE (static_cast<int> (peaks.size()) - lastIndex, 10) << "STOP silenced it";

    const auto start = (firstIndex + 2) * (browserRate / 50);
    const auto length = browserRate / 2;
    const auto tone = findBurst (recorded.getReadPointer (0, start), length, browserRate);
    EXPECT_NEAR (tone.zeroCrossings / 2.0 / 0.5, 1000.0, 5.0);

    // Slot 3's ANALYZE TAGS: the tagged files of Samples and its subfolders stored.
    const auto slotTab = again.tab (2);
    const auto listOnScreen = again.list() + app.places.window.getPosition();
    const auto scrollListToTop = [&]
    {
        return moveTo (app.windowId, again.list().getCentre()) &&
               runTool (commandLine ("xdotool", "click", "--repeat", "10", "4")).has_value() &&
               moveTo (app.windowId, again.search().getCentre());
    };
    ASSERT_TRUE (scrollListToTop());
    const auto beforeAnalysis = waitForSettled (listOnScreen);
    ASSERT_TRUE (beforeAnalysis.has_value());
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", app.windowId, slotTab.getCentreX(),
                                       slotTab.getCentreY(), "click", "3")));
    ASSERT_TRUE (clickAt (app.windowId, {slotTab.getRight() - 20, slotTab.getBottom() + 30}));
    const auto expectedTags = samples.getChildFile ("BassKick.aif").getFullPathName() + "\tKICK,BASS";
    ASSERT_TRUE (waitFor ([&] { return storedAudioTags (product).contains (expectedTags); }, std::chrono::seconds (30)))
        << storedAudioTags (product);
    const auto lines = juce::StringArray::fromLines (storedAudioTags (product));
    EXPECT_EQ (lines.size(), 7) << "the four of Samples and three of Drums";

    for (const auto& [name, tags] : {std::pair<const char*, const char*> ("Kick 808.wav", "KICK"),
                                     {"closed_hat_03.wav", "HIHAT"},
                                     {"BassKick.aif", "KICK,BASS"},
                                     {"Loops/fx riser.wav", "FX"}})
        EXPECT_TRUE (lines.contains (samples.getChildFile (name).getFullPathName() + "\t" + tags)) << name;

    // The KICK chip: the two kick files and the folders.
    ASSERT_TRUE (clickAt (app.windowId, again.tagBar().getTopLeft() + juce::Point<int> (34, 12)));
    ASSERT_TRUE (moveTo (app.windowId, again.search().getCentre()));
    const auto count = sampleRows.size();
    const auto filtered = waitForScreen (listOnScreen,
                                         [&] (const Screenshot& shot)
                                         {
                                             const auto shown = again.row (4, count).getCentre();
                                             const auto gone = again.row (5, count).getCentre();
                                             const auto s = app.places.onScreen (shown);
                                             const auto g = app.places.onScreen (gone);
                                             return ! nearColour (shot.at (s.x, s.y), background) &&
                                                    nearColour (shot.at (g.x, g.y), background);
                                         });
    EXPECT_TRUE (filtered.has_value()) << "the KICK filter did not leave five rows";

    // Ctrl+Z: the analysis undone, the key empty and the rows as they were.
    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    EXPECT_TRUE (waitFor ([&] { return storedAudioTags (product).isEmpty(); }, std::chrono::seconds (30)));
    ASSERT_TRUE (scrollListToTop());
    // Alike to the pixel but for the anti-aliased edges of the folder icons, which a repaint of
    // part of a row may shade a step apart.
    const auto alike = [&] (const Screenshot& shot)
    {
        for (int y = listOnScreen.getY(); y < listOnScreen.getBottom(); ++y)
            for (int x = listOnScreen.getX(); x < listOnScreen.getRight(); ++x)
                if (! nearColour (shot.at (x, y), beforeAnalysis->at (x, y), 16))
                    return false;

        return true;
    };
    EXPECT_TRUE (waitForScreen (listOnScreen, alike).has_value())
        << "the rows are not as they were before the analysis";
}
