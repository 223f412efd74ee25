#include "tests/desktop/controller/ControllerTestFixture.h"

#include "desktop/chrome/DesktopHeader.h"
#include "desktop/controller/DesktopExternalAudioDrag.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/controller/DesktopSettingsModalView.h"
#include "domain/ProjectFactory.h"
#include "tests/support/UiEvents.h"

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
        void setActivePage (int pageId) override { calls.add ("page " + juce::String (pageId)); }
        void scrollAreasToTop() override { calls.add ("scroll"); }
        void closeMenusAndSubPanels() override { calls.add ("close menus"); }
        void setRenderSetup (const DesktopRenderSetup& setup) override
        {
            calls.add ("render setup");
            renderSetup = setup;
        }
        int getThemePresetIndex() const override { return presetIndex; }
        void showThemePresetSelection (const std::array<bool, 4>& selected) override { presetSelection = selected; }

        juce::Component component;
        juce::StringArray calls;
        std::optional<DesktopRenderSetup> renderSetup;
        int presetIndex = 0;
        std::array<bool, 4> presetSelection{};
    };

    struct FailingRenderer final : DesktopDragAudioRenderer
    {
        DesktopDragRenderResult renderDraggedAudioToFile (const DesktopExternalAudioDragDescription&) override
        {
            return result;
        }

        DesktopDragRenderResult result;
    };
} // namespace

TEST_F (ControllerOverlays, AProblemInA300PxPlayerGetsA264PxPanelAnd112PxOk)
{
    open();
    player->setSize (300, 720);
    auto& c = controller();
    ASSERT_EQ (c.getWidth(), 300);

    c.showProblemOverlay ("QO STUDIO", "Save failed", {});
    auto& overlay = c.getProblemOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), c.getLocalBounds());
    EXPECT_EQ (overlay.getMessage(), "The operation could not be completed.");
    EXPECT_EQ (overlay.getOkButton().getBounds(), Rect (142, 416, 112, 38));

    qo::test::click (overlay.getOkButton());
    EXPECT_FALSE (overlay.isVisible());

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

    for (const auto& t : std::vector<Case>{{"   ", false, true, "NEW PROJECT"},
                                           {"", true, true, "NEW PROJECT *"},
                                           {" My Song ", true, true, "My Song *"},
                                           {"My Song", true, false, "My Song"},
                                           {"My Song", false, true, "My Song"}})
    {
        auto project = domain::makeNewProjectWithEightGroups();
        project.setProjectName (t.name);
        session().adoptProject (std::move (project), t.saved ? package : juce::File(), t.changed);
        c.updateProjectTitle();
        EXPECT_EQ (c.getHeader().getTitle().getProjectText(), t.title) << "'" << t.name << "'";
    }
}

TEST (AutomatablePadParameters, AllButEnvelopeSlicesAndSensitivity)
{
    for (const auto& [id, automatable] : std::vector<std::pair<juce::String, bool>>{{"pad.pitch", true},
                                                                                    {"pad.slices", false},
                                                                                    {"pad.adsr", false},
                                                                                    {"pad.sensitivity", false},
                                                                                    {"", false},
                                                                                    {"pad.chopCue3", true},
                                                                                    {"mix.levelDecibels", true}})
        EXPECT_EQ (DesktopPlayerComponent::Impl::isAutomatablePadParameter (id), automatable) << id;
}

TEST_F (ControllerOverlays, TheSettingsModalOpensOnlyOnceAttachedOnPageOneWithARenderSetup)
{
    open();
    auto& c = controller();
    // The controller attaches the modal it owns; detached, nothing shows.
    c.setSettingsModal (nullptr);
    EXPECT_FALSE (c.showSettingsModal()) << "nothing to show";
    c.closeSettingsModal();

    RecordingSettingsModal modal;
    modal.presetIndex = 2;
    c.setSettingsModal (&modal);
    EXPECT_EQ (modal.component.getParentComponent(), &c);
    EXPECT_FALSE (modal.component.isVisible());
    EXPECT_EQ (modal.presetSelection, (std::array<bool, 4>{false, false, true, false}));

    ASSERT_TRUE (c.showSettingsModal());
    EXPECT_EQ (modal.calls, juce::StringArray ({"render setup", "page 1", "scroll"}));
    EXPECT_TRUE (modal.component.isVisible());
    EXPECT_EQ (modal.component.getBounds(), c.getLocalBounds());
    ASSERT_TRUE (modal.renderSetup.has_value());
    EXPECT_EQ (modal.renderSetup->projectName, juce::String (session().getProjectName()));

    c.closeSettingsModal();
    EXPECT_EQ (modal.calls[3], "close menus");
    EXPECT_FALSE (modal.component.isVisible());
    c.setSettingsModal (nullptr);
    EXPECT_EQ (modal.component.getParentComponent(), nullptr);
}

TEST (ThemePresetButtons, OnlyTheChosenPresetsButtonIsSelected)
{
    using Selection = std::array<bool, 4>;
    EXPECT_EQ (themePresetButtonSelection (0), (Selection{true, false, false, false}));
    EXPECT_EQ (themePresetButtonSelection (3), (Selection{false, false, false, true}));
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
    c.addChildComponent (keyboard);
    c.addFloatingWindow (keyboard, {620, 218});
    keyboard.setVisible (true);
    EXPECT_EQ (keyboard.getBounds(), Rect (330, 251, 620, 218));

    // Dragged partly out of the player: the next resize brings it back, the least move.
    keyboard.setBounds (1000, 600, 620, 218);
    player->setSize (1200, 700);
    EXPECT_EQ (keyboard.getBounds(), Rect (580, 482, 620, 218));

    player->setSize (500, 200);
    EXPECT_EQ (keyboard.getBounds(), Rect (0, 0, 500, 200)) << "capped to the player's area";

    c.removeFloatingWindow (keyboard);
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
    qo::test::LogCapture log;
    const auto drag = controller().prepareExternalAudioDrag ({});
    EXPECT_FALSE (drag.succeeded);
    EXPECT_TRUE (drag.files.isEmpty());
    EXPECT_EQ (log.countStartingWith ("QO Studio external audio drag: "), 1);
}

TEST (ExternalAudioDragExports, FailuresAreLoggedAndRenderedFilesLiveFiveMinutes)
{
    const auto folder = juce::File::createTempFile ("drag-exports");
    double now = 1000.0;
    DesktopExternalAudioDragExports exports (folder, [&now] { return now; });
    FailingRenderer renderer;
    exports.setRenderer (&renderer);
    qo::test::LogCapture log;

    renderer.result = {false, {}, "clip is empty"};
    EXPECT_FALSE (exports.prepare ({}).succeeded);
    renderer.result = {true, folder.getSiblingFile ("never-written.wav"), {}};
    EXPECT_FALSE (exports.prepare ({}).succeeded);
    EXPECT_EQ (log.lines(), juce::StringArray ({"QO Studio external audio drag: clip is empty",
                                                "QO Studio external audio drag: rendered file is missing"}));

    const auto rendered = juce::File::createTempFile (".wav");
    ASSERT_TRUE (rendered.replaceWithText ("RIFF"));
    renderer.result = {true, rendered, {}};
    DesktopExternalAudioDragDescription description;
    description.displayName = "KICK: 01";
    const auto drag = exports.prepare (description);
    ASSERT_TRUE (drag.succeeded);
    ASSERT_EQ (drag.files.size(), 1);
    const juce::File file (drag.files[0]);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), folder);
    EXPECT_EQ (file.getFileExtension(), ".wav");
    EXPECT_FALSE (file.getFileName().containsChar (':'));
    EXPECT_EQ (exports.getFiles().size(), 1u);

    now += 299000.0;
    exports.purgeWhenDue();
    EXPECT_TRUE (file.existsAsFile()) << "younger than five minutes";
    now += 2000.0;
    exports.purgeWhenDue();
    EXPECT_TRUE (file.existsAsFile()) << "at most one purge every five seconds";
    now += 5000.0;
    exports.purgeWhenDue();
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_TRUE (exports.getFiles().empty());

    folder.deleteRecursively();
}

} // namespace qo::desktop::test
