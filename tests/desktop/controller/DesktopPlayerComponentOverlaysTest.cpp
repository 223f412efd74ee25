/*
 * Checks the desktop player's overlays and what works behind them: the problem dialog, the project
 * title, the settings modal, floating windows and audio dragged out as files. The TEST_F cases
 * open a controller through the fixture, act on it and read the result back from its components,
 * while the plain TEST cases call a rule or class directly. The file export tests supply their own
 * renderer and clock, so the age limit is reached without waiting. Where a test hands the
 * controller a component that is a local variable, it detaches it again before the variable goes
 * out of scope.
 */
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "desktop/chrome/DesktopHeader.h"
#include "desktop/controller/DesktopExternalAudioDrag.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "desktop/controller/DesktopSettingsModalView.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/timeline/drags/TimelineDragPayloads.h"
#include "desktop/workspace/PadAutomationParameters.h"
#include "domain/ProjectFactory.h"
#include "tests/support/UiEvents.h"
#include "ui/sequencer/PianoRollComponent.h"

#include <sys/stat.h>

namespace qo::desktop::test
{

using ControllerOverlays = ControllerFixture;
using Rect = juce::Rectangle<int>;

namespace
{
    /** The settings modal as the controller sees it, recording what it is asked. */
    struct RecordingSettingsModal final : DesktopSettingsModalView
    {
        juce::Component& getModalComponent() override { return component; }
        // The modal's page, scroll, menu and setup calls append to one list, so a test can check
        // their order and not just that they happened.
        void setActivePage (int pageId) override { calls.add ("page " + juce::String (pageId)); }
        void scrollAreasToTop() override { calls.add ("scroll"); }
        void closeMenusAndSubPanels() override { calls.add ("close menus"); }
        void setRenderSetup (const DesktopRenderSetup& setup) override
        {
            calls.add ("render setup");
            renderSetup = setup;
        }
        int getThemePresetIndex() const override { return presetIndex; }
        // Kept out of calls: the selection is already pushed when the view is attached, and an
        // entry there would shift the order compared after show().
        void showThemePresetSelection (const std::array<bool, 4>& selected) override { presetSelection = selected; }

        juce::Component component;
        juce::StringArray calls;
        // Stays empty until a setup arrives, which tells a setup that was never sent from a
        // default one.
        std::optional<DesktopRenderSetup> renderSetup;
        int presetIndex = 0;
        std::array<bool, 4> presetSelection{};
    };

} // namespace

TEST_F (ControllerOverlays, AProblemInA300PxPlayerGetsA264PxPanelAnd112PxOk)
{
    open();
    // Resized after open(), so the dialog has to lay itself out in a player far narrower than the
    // 1280 px it opens with. A 264 px panel leaves 300 - 264 = 36 px beside it.
    player->setSize (300, 720);
    auto& c = controller();
    ASSERT_EQ (c.getWidth(), 300);

    // The empty last argument makes the overlay fall back to its general message, checked below.
    c.showProblemOverlay ("QO STUDIO", "Save failed", {});
    auto& overlay = c.getProblemOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), c.getLocalBounds());
    EXPECT_EQ (overlay.getMessage(), "The operation could not be completed.");
    EXPECT_EQ (overlay.getOkButton().getBounds(), Rect (142, 416, 112, 38));

    qo::test::click (overlay.getOkButton());
    EXPECT_FALSE (overlay.isVisible());

    // The same overlay serves again after being dismissed. An empty reason gives the import's own
    // fallback and not the general message above; a reason that is passed in is shown unchanged.
    c.showAudioImportFailed ({});
    EXPECT_EQ (overlay.getTitle(), "QO STUDIO");
    EXPECT_EQ (overlay.getHeading(), "Audio import failed");
    EXPECT_EQ (overlay.getMessage(), "Selected file could not be imported.");
    c.showAudioImportFailed ("Selected file could not be decoded as audio.");
    EXPECT_EQ (overlay.getMessage(), "Selected file could not be decoded as audio.");
}

TEST_F (ControllerOverlays, TheTitleIsTheTrimmedNameOrNewProjectWithAStarForASavedProjectWithChanges)
{
    open();
    auto& c = controller();
    const auto package = root.getChildFile ("My Song.qostudio");
    ASSERT_TRUE (package.createDirectory());

    struct Case
    {
        std::string name;
        bool saved, changed;
        juce::String title;
    };

    // The star needs both flags. A project without a package gets none even when changed, because
    // there is no saved state to differ from, and a saved one without changes gets none either. A
    // blank name counts as no name, yet can still carry the star, as the second row shows.
    for (const auto& t : std::vector<Case>{{"   ", false, true, "NEW PROJECT"},
                                           {"", true, true, "NEW PROJECT *"},
                                           {" My Song ", true, true, "My Song *"},
                                           {"My Song", true, false, "My Song"},
                                           {"My Song", false, true, "My Song"}})
    {
        auto project = domain::makeNewProjectWithEightGroups();
        project.setProjectName (t.name);
        // An empty juce::File stands for never saved. The changed flag is passed separately, so
        // each row can set the two independently.
        session().adoptProject (std::move (project), t.saved ? package : juce::File(), t.changed);
        c.updateProjectTitle();
        EXPECT_EQ (c.getHeader().getTitle().getProjectText(), t.title) << "'" << t.name << "'";
    }
}

TEST (AutomatablePadParameters, AllButEnvelopeSlicesAndSensitivity)
{
    // An empty id must be refused as well, while a numbered id such as pad.chopCue3 and a mixer id
    // outside the pad prefix are accepted.
    for (const auto& [id, automatable] : std::vector<std::pair<juce::String, bool>>{{"pad.pitch", true},
                                                                                    {"pad.slices", false},
                                                                                    {"pad.adsr", false},
                                                                                    {"pad.sensitivity", false},
                                                                                    {"", false},
                                                                                    {"pad.chopCue3", true},
                                                                                    {"mix.levelDecibels", true}})
        EXPECT_EQ (isAutomatablePadParameter (id.toStdString()), automatable) << id;
}

TEST_F (ControllerOverlays, TheSettingsModalOpensOnlyOnceAttachedOnPageOneWithARenderSetup)
{
    open();
    auto& c = controller();
    // The controller attaches the modal it owns; detached, nothing shows.
    c.getSettingsModalFlow().setView (nullptr);
    EXPECT_FALSE (c.getSettingsModalFlow().show()) << "nothing to show";
    // Closing with no view attached has to be harmless; returning normally is all that is checked.
    c.getSettingsModalFlow().close();

    RecordingSettingsModal modal;
    modal.presetIndex = 2;
    // Attaching makes the component a hidden child of the controller and asks the view for its
    // preset index. The answer goes back as button flags, so index 2 sets the third of the four.
    c.getSettingsModalFlow().setView (&modal);
    EXPECT_EQ (modal.component.getParentComponent(), &c);
    EXPECT_FALSE (modal.component.isVisible());
    EXPECT_EQ (modal.presetSelection, (std::array<bool, 4>{false, false, true, false}));

    ASSERT_TRUE (c.getSettingsModalFlow().show());
    // The whole list is compared, so this also proves that attaching logged nothing and that the
    // setup reaches the view before the page is chosen.
    EXPECT_EQ (modal.calls, juce::StringArray ({"render setup", "page 1", "scroll"}));
    EXPECT_TRUE (modal.component.isVisible());
    EXPECT_EQ (modal.component.getBounds(), c.getLocalBounds());
    ASSERT_TRUE (modal.renderSetup.has_value());
    EXPECT_EQ (modal.renderSetup->projectName, juce::String (session().getProjectName()));

    c.getSettingsModalFlow().close();
    // show() filled entries 0 to 2, so index 3 is the first call made by close().
    EXPECT_EQ (modal.calls[3], "close menus");
    EXPECT_FALSE (modal.component.isVisible());
    // The controller outlives this local modal, so the flow must let go of the pointer before the
    // modal is destroyed.
    c.getSettingsModalFlow().setView (nullptr);
    EXPECT_EQ (modal.component.getParentComponent(), nullptr);
}

TEST (ThemePresetButtons, OnlyTheChosenPresetsButtonIsSelected)
{
    using Selection = std::array<bool, 4>;
    EXPECT_EQ (themePresetButtonSelection (0), (Selection{true, false, false, false}));
    EXPECT_EQ (themePresetButtonSelection (3), (Selection{false, false, false, true}));
    // An index outside 0 to 3 selects no button. It is neither clamped to the nearest preset nor
    // used to write past the four flags.
    EXPECT_EQ (themePresetButtonSelection (5), (Selection{false, false, false, false}));
    EXPECT_EQ (themePresetButtonSelection (-1), (Selection{false, false, false, false}));
}

TEST_F (ControllerOverlays, AFloatingWindowIsCentredWhenFirstShownAndKeptInsideOnResize)
{
    open();
    auto& c = controller();
    ASSERT_EQ (c.getLocalBounds(), Rect (0, 0, 1280, 720));

    // A stand-in for the keyboard window (620 x 218).
    juce::Component keyboard;
    // Added hidden and without bounds, so that becoming visible is what triggers the first
    // placement: x = (1280 - 620) / 2 = 330 and y = (720 - 218) / 2 = 251.
    c.addChildComponent (keyboard);
    c.getFloatingWindows().add (keyboard, {620, 218});
    keyboard.setVisible (true);
    EXPECT_EQ (keyboard.getBounds(), Rect (330, 251, 620, 218));

    // Dragged partly out of the player: the next resize brings it back, the least move.
    keyboard.setBounds (1000, 600, 620, 218);
    // In a 1200 x 700 player the window would reach 1620 across and 818 down, so each axis moves
    // back only as far as needed: 1200 - 620 = 580 and 700 - 218 = 482.
    player->setSize (1200, 700);
    EXPECT_EQ (keyboard.getBounds(), Rect (580, 482, 620, 218));

    // Now 620 x 218 exceeds the player in both directions, so moving is not enough and the size
    // itself shrinks.
    player->setSize (500, 200);
    EXPECT_EQ (keyboard.getBounds(), Rect (0, 0, 500, 200)) << "capped to the player's area";

    // Unregistered before the local component is destroyed, since the floating windows were given
    // a reference to it.
    c.getFloatingWindows().remove (keyboard);
    c.removeChildComponent (&keyboard);
}

TEST (FloatingWindowPlacement, CentredAtFirstThenMovedTheLeastToLieInside)
{
    const Rect player (0, 0, 1280, 720);

    struct Case
    {
        Rect current;
        juce::Point<int> firstSize;
        Rect placed;
    };

    // An empty current rectangle means not yet placed, and only then does firstSize count.
    // Otherwise each axis is shifted on its own: 900 becomes 1280 - 498 = 782, 650 becomes 720 -
    // 356 = 364, and -40 becomes 0. The last row is larger than the player, so it is cut to 1280 x
    // 720 and firstSize is ignored.
    for (const auto& t : std::vector<Case>{{{}, {620, 218}, {330, 251, 620, 218}},
                                           {{}, {498, 356}, {391, 182, 498, 356}},
                                           {{10, 20, 620, 218}, {620, 218}, {10, 20, 620, 218}},
                                           {{900, 650, 498, 356}, {498, 356}, {782, 364, 498, 356}},
                                           {{-40, -10, 620, 218}, {620, 218}, {0, 0, 620, 218}},
                                           {{100, 100, 1500, 800}, {620, 218}, {0, 0, 1280, 720}}})
        EXPECT_EQ (placeFloatingWindow (player, t.current, t.firstSize), t.placed) << t.current.toString();
}

//==============================================================================
TEST_F (ControllerOverlays, ADragWithoutRenderingAnswersNoFilesAndSaysWhy)
{
    open();
    // Capturing starts after open(), so lines logged while the player opens cannot enter the
    // count.
    qo::test::LogCapture log;
    const auto drag = controller().getDragExports().prepare ({});
    EXPECT_FALSE (drag.succeeded);
    EXPECT_TRUE (drag.files.isEmpty());
    EXPECT_EQ (log.countStartingWith ("QO Studio external audio drag: "), 1);
}

TEST (ExternalAudioDragExports, FilesAreNamedFromTheRendersLabelAndLiveFiveMinutes)
{
    // createTempFile only picks an unused name. The folder does not exist yet, so the exports have
    // to create it themselves.
    const auto folder = juce::File::createTempFile ("drag-exports");
    double now = 1000.0;
    std::optional<runtime::TimelineAudioClipRenderResult> next;
    // The lambdas hold now and next by reference, so changing either variable steers the next
    // prepare() or purge. Both are declared before exports and therefore outlive it.
    auto exports = std::make_unique<DesktopExternalAudioDragExports> (folder, [&now] { return now; });
    exports->setRenderer ([&next] (const juce::var&) { return next; });
    qo::test::LogCapture log;

    // Two ways to fail: no result at all gives the general reason, while a result marked as failed
    // has its own message logged.
    next = std::nullopt;
    EXPECT_FALSE (exports->prepare ({}).succeeded);
    next = runtime::TimelineAudioClipRenderResult{false, {}, {}, "clip is empty"};
    EXPECT_FALSE (exports->prepare ({}).succeeded);
    EXPECT_EQ (log.lines(), juce::StringArray ({"QO Studio external audio drag: Dragged audio source is not available.",
                                                "QO Studio external audio drag: clip is empty"}));

    const auto render = [&next] (const juce::String& label)
    {
        // Each render is a real file on disk, because prepare() moves it into the folder and the
        // test checks that the source is gone.
        const auto rendered = juce::File::createTempFile (".wav");
        EXPECT_TRUE (rendered.replaceWithText ("RIFF"));
        next = runtime::TimelineAudioClipRenderResult{true, rendered, label, {}};
        return rendered;
    };

    struct Case
    {
        juce::String label, fileName;
    };

    // The order matters: the second BOUNCE becomes BOUNCE(2) only because the first file is still
    // in the folder. Labels are trimmed and lose a .wav ending in either case, one with no usable
    // characters falls back to a fixed name, and 100 letters are cut to 80 before .wav is added.
    const Case cases[] = {{"BOUNCE", "BOUNCE.wav"},
                          {"BOUNCE", "BOUNCE(2).wav"},
                          {" kick.WAV ", "kick.wav"},
                          {"*?:/", "QO Studio Drag.wav"},
                          {juce::String::repeatedString ("a", 100), juce::String::repeatedString ("a", 80) + ".wav"}};

    for (const auto& c : cases)
    {
        const auto rendered = render (c.label);
        const auto drag = exports->prepare ({});
        ASSERT_TRUE (drag.succeeded) << c.label;
        ASSERT_EQ (drag.files.size(), 1);
        const juce::File file (drag.files[0]);
        EXPECT_EQ (file.getFileName(), c.fileName);
        EXPECT_EQ (file.getParentDirectory(), folder);
        EXPECT_FALSE (rendered.exists()) << "the render is moved into the folder";
    }

    ASSERT_EQ (exports->getFiles().size(), 5u);
    // The path is copied out first, because the entry it comes from disappears with the purge.
    const juce::File first (exports->getFiles().front().file);
    // All five files were made at 1000.0, as the clock stood still in the loop. At 300999 they are
    // 299999 ms old and stay; one millisecond later they reach 300000 and go, so the limit itself
    // counts as expired.
    now += 299999.0;
    exports->purge (false);
    EXPECT_TRUE (first.existsAsFile()) << "299999 ms old";
    now += 1.0;
    exports->purgeWhenDue();
    EXPECT_FALSE (first.existsAsFile()) << "300000 ms old";
    EXPECT_TRUE (exports->getFiles().empty());

    // This file has age 0 when the exports are destroyed, so its removal comes from the destructor
    // and not from the age limit.
    render ("LAST");
    const auto last = juce::File (exports->prepare ({}).files[0]);
    exports.reset();
    EXPECT_FALSE (last.exists()) << "the files go with the controller";
    folder.deleteRecursively();
}

TEST (ExternalAudioDragExports, AFolderThatIsNotPrivatelyOursIsLeftAlone)
{
    const auto home = juce::File::createTempFile ("drag-homes");
    ASSERT_TRUE (home.createDirectory());
    const auto elsewhere = home.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto linked = home.getChildFile ("QO Studio Drag Exports");
    // The link is created at the path linked and points to elsewhere; false means an existing file
    // there would not be replaced.
    ASSERT_TRUE (elsewhere.createSymbolicLink (linked, false));
    const auto open = home.getChildFile ("open");
    ASSERT_TRUE (open.createDirectory());
    // Set explicitly because the mode given to a new directory is narrowed by the process umask,
    // which chmod is not.
    ASSERT_EQ (::chmod (open.getFullPathName().toRawUTF8(), 0777), 0);

    for (const auto& folder : {linked, open})
    {
        DesktopExternalAudioDragExports exports (folder, [] { return 1.0; });
        exports.setRenderer (
            [] (const juce::var&)
            {
                const auto rendered = juce::File::createTempFile (".wav");
                rendered.replaceWithText ("RIFF");
                return std::optional<runtime::TimelineAudioClipRenderResult> ({true, rendered, "kick", {}});
            });

        // A refused folder does not fail the drag: the file still comes out under its usual name,
        // only in another directory.
        const auto drag = exports.prepare ({});
        ASSERT_TRUE (drag.succeeded);
        const juce::File file (drag.files[0]);
        EXPECT_NE (file.getParentDirectory(), folder) << folder.getFileName();
        EXPECT_EQ (file.getFileName(), "kick.wav");
        // The struct keyword is required, since the function stat hides the type of the same name.
        struct stat facts
        {
        };
        // lstat describes the path itself and does not follow a link, so a link in this place
        // could not borrow the mode of its target.
        ASSERT_EQ (::lstat (file.getParentDirectory().getFullPathName().toRawUTF8(), &facts), 0);
        EXPECT_EQ (facts.st_mode & 0777, 0700u) << "a fresh private folder";
    }

    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFiles), 0) << "nothing written through the link";
    EXPECT_EQ (open.getNumberOfChildFiles (juce::File::findFiles), 0);
    home.deleteRecursively();
}

TEST_F (ControllerOverlays, AudioDraggedOutOfTheWindowLeavesAsARenderedWavAndAPatternAsNothing)
{
    open();
    auto& c = controller();
    const auto tone = juce::File::createTempFile (".wav");
    {
        // The writer takes over the stream only when it is created successfully, so the unique_ptr
        // lets go after the null check. The enclosing block destroys the writer, which finishes
        // the file before it is imported.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (tone.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> audio (1, 4410);
        audio.clear();
        audio.setSample (0, 100, 0.5f);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    const auto clip = session().addAudioClipFromFile (c.getEngine(), tone, 0, 0, 0, "kick.WAV");
    ASSERT_TRUE (clip.ok) << clip.message;

    juce::StringArray files;
    // Starts as true so that the EXPECT_FALSE below proves the call cleared it: the receiver is
    // offered a copy, not a move.
    bool canMove = true;
    const juce::DragAndDropTarget::SourceDetails audio (makeTimelineAudioClipDragDescription (clip.audioClipId, {}),
                                                        nullptr, {});
    ASSERT_TRUE (c.shouldDropFilesWhenDraggedExternally (audio, files, canMove));
    ASSERT_EQ (files.size(), 1);
    EXPECT_FALSE (canMove);
    const auto name = juce::File (files[0]).getFileName();
    EXPECT_TRUE (name.startsWith ("kick") && name.endsWith (".wav")) << name;
    EXPECT_GT (juce::File (files[0]).getSize(), 44);

    // Capturing begins after the audio drag and files is emptied, so both checks below speak for
    // the pattern alone.
    qo::test::LogCapture log;
    files.clear();
    const juce::DragAndDropTarget::SourceDetails pattern (
        juce::JSON::parse (R"({"type": "qostudio.desktop.pattern", "patternId": "1"})"), nullptr, {});
    EXPECT_FALSE (c.shouldDropFilesWhenDraggedExternally (pattern, files, canMove));
    EXPECT_TRUE (files.isEmpty());
    EXPECT_EQ (log.lines(),
               juce::StringArray ({"QO Studio external audio drag: Dragged audio source is not available."}));
    tone.deleteFile();
}

} // namespace qo::desktop::test
