/*
 * Moves the lower workspace between the main window and a detached one, and hides and shows it,
 * then checks that the window state, the visible components, the undo history and the settings
 * file agree. Detaching, attaching and toggling each add a step and store the layout, while
 * undoing or redoing a detach changes the layout without writing the settings. A stored layout is
 * read when the player opens, so tests that need one set its values before open(). The detached
 * window's close button only posts a request, which takes effect once the messages are drained.
 */
#include "desktop/app/MainWindowBounds.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "desktop/workspace/DetachedWorkspaceLayout.h"
#include "desktop/workspace/HorizontalWorkspaceSplitter.h"
#include "desktop/workspace/WorkspaceLayoutPersistence.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

// Where the lower workspace lives, through the controller: detach, attach, hide and show, the
// detached window's panes and split, each one undo step, and the layout in the settings file.

using namespace qo::desktop;
using namespace qo::desktop::test;
namespace keys = qo::desktop::workspaceLayoutKeys;

namespace desktop_player_component_workspace_window_test
{
// Shortcuts to the settings, the detached window, the layout state and the step names, each read
// afresh on every call.
struct WorkspaceWindowFixture : ControllerFixture
{
    juce::PropertiesFile& settings() { return *properties.getUserSettings(); }
    // Null while the workspace is attached. Attaching destroys the window, so a pointer or a
    // reference into its content must not be kept across it.
    DesktopDetachedWorkspaceWindow* window() { return controller().getWorkspaceWindow().getDetachedWorkspaceWindow(); }
    // This refers to the live state, so a test that wants to compare with an earlier layout has to
    // copy it first.
    const DesktopWorkspaceWindowState& state() { return controller().getWorkspaceWindow().getWorkspaceWindowState(); }
    std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }
};
} // namespace desktop_player_component_workspace_window_test

using namespace desktop_player_component_workspace_window_test;

TEST_F (WorkspaceWindowFixture, DetachingFromPoolPutsMixerOnTopAndAttachingBringsTheTopPageBack)
{
    open();
    controller().showWorkspacePage (Page::pool);
    controller().getWorkspaceWindow().detachWorkspaceWindow();

    ASSERT_NE (window(), nullptr);
    EXPECT_TRUE (state().detached);
    EXPECT_EQ (state().embeddedPage, Page::pool);
    // POOL does not move to the top pane: MIXER is put there, while the embedded page still
    // remembers POOL.
    EXPECT_EQ (state().leftPage, Page::mixer);
    EXPECT_EQ (window()->getContent().getWorkspaceFooter().getSelectedLeft(), Page::mixer);
    // The rows offer the pages the application has.
    EXPECT_TRUE (window()->getContent().getWorkspaceFooter().getRightButton (Page::browser).isVisible());
    EXPECT_TRUE (window()->getContent().getWorkspaceFooter().getRightButton (Page::mixer).isVisible());
    EXPECT_TRUE (window()->getContent().getWorkspaceFooter().getRightButton (Page::live).isVisible());
    EXPECT_FALSE (controller().getLowerWorkspaceHost().isVisible());
    EXPECT_TRUE (controller().getModeBar().isDetached());
    EXPECT_TRUE (settings().getBoolValue (keys::detached));

    // Detaching again changes nothing.
    controller().getWorkspaceWindow().detachWorkspaceWindow();
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Detach workspace window"}));

    // The "left" buttons and the left page belong to the top pane, which is why the step is named
    // TOP WORKSPACE.
    qo::test::click (window()->getContent().getWorkspaceFooter().getLeftButton (Page::live));
    EXPECT_EQ (state().leftPage, Page::live);
    EXPECT_EQ (window()->getContent().getTopHost().getCurrentPage(), Page::live);

    // The bounds are changed just before attaching, so the checks below show that the window's
    // last position is kept when it closes.
    window()->setBounds (60, 70, 1000, 640);
    controller().getWorkspaceWindow().attachWorkspaceWindow();
    EXPECT_EQ (window(), nullptr);
    EXPECT_FALSE (state().detached);
    // The page in the top pane replaces the embedded page remembered at the detach, so LIVE comes
    // back and not POOL.
    EXPECT_EQ (state().embeddedPage, Page::live);
    EXPECT_EQ (state().detachedBounds, juce::Rectangle<int> (60, 70, 1000, 640));
    EXPECT_EQ (controller().getLowerWorkspaceHost().getCurrentPage(), Page::live);
    EXPECT_TRUE (controller().getLowerWorkspaceHost().isVisible());
    EXPECT_EQ (controller().getModeBar().getActivePage(), Page::live);
    // Moving and resizing the window adds no step; only the three layout changes are listed.
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Detach workspace window", "Change TOP WORKSPACE to LIVE",
                                                   "Attach workspace window"}));
    // The stored text is x, y, width and height.
    EXPECT_EQ (settings().getValue (keys::detachedBounds), "60,70,1000,640");
}

TEST_F (WorkspaceWindowFixture, TwoTogglesAreTwoStepsAndReturnToTheSameLayout)
{
    open();
    // A copy, because state() refers to the live layout that the toggles change.
    const auto before = state();
    auto& toggle = controller().getModeBar().getToggleButton();
    ASSERT_TRUE (toggle.isVisible());

    qo::test::click (toggle);
    EXPECT_TRUE (state().collapsed);
    EXPECT_TRUE (controller().getWorkspaceWindow().isLowerWorkspaceHidden());
    EXPECT_FALSE (controller().getLowerWorkspaceHost().isVisible());
    EXPECT_TRUE (toggle.isWorkspaceHidden());

    // The player's own toggle continues from what the mode bar button did, as both switch the same
    // state.
    player->toggleWorkspace();
    EXPECT_TRUE (isSameWorkspaceWindowState (state(), before));
    EXPECT_TRUE (controller().getLowerWorkspaceHost().isVisible());
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Toggle workspace visibility", "Toggle workspace visibility"}));

    // Undoing both hides and shows again, and the history walks back to the start.
    ASSERT_TRUE (controller().getUndoSteps().undo());
    // The first undo takes back the second toggle, which had shown the workspace, so it is hidden
    // again. The next one takes back the hiding.
    EXPECT_TRUE (state().collapsed);
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_FALSE (state().collapsed);
}

TEST_F (WorkspaceWindowFixture, UndoingADetachClosesTheWindowWithoutWritingTheSettings)
{
    open();
    controller().getWorkspaceWindow().detachWorkspaceWindow();
    ASSERT_NE (window(), nullptr);
    // Copied after the detach has written its values, so any later write that changes a value
    // shows up as a difference.
    const auto stored = settings().getAllProperties();

    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_EQ (window(), nullptr);
    EXPECT_FALSE (state().detached);
    EXPECT_TRUE (controller().getLowerWorkspaceHost().isVisible());
    // The settings still describe a detached workspace although the window is closed.
    EXPECT_EQ (settings().getAllProperties(), stored)
        << settings().getAllProperties().getDescription() << " vs " << stored.getDescription();

    ASSERT_TRUE (controller().getUndoSteps().redo());
    // The redo opens the window again, and opening it this way must not alter the stored values
    // either.
    EXPECT_NE (window(), nullptr);
    EXPECT_EQ (settings().getAllProperties(), stored)
        << settings().getAllProperties().getDescription() << " vs " << stored.getDescription();
}

TEST_F (WorkspaceWindowFixture, TheWindowsCloseButtonAttachesOnceItsPostedRequestRuns)
{
    open();
    controller().getWorkspaceWindow().detachWorkspaceWindow();
    ASSERT_NE (window(), nullptr);

    window()->closeButtonPressed();
    // The button only queues the request, so the window survives its own callback and is destroyed
    // later, when the messages are drained.
    EXPECT_NE (window(), nullptr);
    qo::test::drainPostedMessages();
    EXPECT_EQ (window(), nullptr);
    EXPECT_FALSE (state().detached);
    // Closing the window attaches the workspace and shows it; it does not hide it.
    EXPECT_FALSE (state().collapsed);
    EXPECT_EQ (steps().back(), "Attach workspace window");
}

TEST_F (WorkspaceWindowFixture, AClosePostedBeforeTheControllerGoesNeverReachesIt)
{
    open();
    controller().getWorkspaceWindow().detachWorkspaceWindow();
    window()->closeButtonPressed();

    // The request is still queued when the controller is destroyed. Draining afterwards lets it
    // run with no controller left, where a plain pointer would be dangling.
    player.reset();
    qo::test::drainPostedMessages();

    // An attach after the controller went would have stored the workspace as attached.
    EXPECT_TRUE (settings().getBoolValue (keys::detached));
}

TEST_F (WorkspaceWindowFixture, ADetachedSplitDragIsOneStepAndItsUndoMovesThePanesBack)
{
    open();
    controller().getWorkspaceWindow().detachWorkspaceWindow();
    auto& content = window()->getContent();
    // A fixed size makes the pane heights known for the numbers below.
    content.setSize (1000, 700);
    auto& splitter = content.getSplitter();
    const auto from = qo::test::centreOf (splitter);
    qo::test::dragFromTo (splitter, from, from + juce::Point<float> (0.0f, -97.0f), 6);

    EXPECT_EQ (steps().back(), "Change detached workspace split");
    // The detach is the first step and the whole drag the second, however many moves the drag is
    // made of.
    EXPECT_EQ (steps().size(), 2u);
    // The two panes share 634 pixels, 317 each at the initial ratio of 0.5. Dragging up by 97
    // leaves 220 for the top pane, and 220 / 634 is about 0.347.
    EXPECT_NEAR (state().splitRatio, 220.0f / 634.0f, 1.0e-6);
    EXPECT_NEAR (settings().getDoubleValue (keys::splitRatio), 220.0 / 634.0, 1.0e-6);

    ASSERT_TRUE (controller().getUndoSteps().undo());
    // The undo moves the panes themselves, not just the stored state: the top pane is 317 high
    // again.
    EXPECT_FLOAT_EQ (content.getSplitRatio(), 0.5f);
    EXPECT_EQ (content.getTopHost().getHeight(), 317);
}

TEST_F (WorkspaceWindowFixture, AStoredDetachedLayoutReopensTheWindowWithItsValuesReadSafely)
{
    // Set before open(), which reads them. Only "live" is taken over as it stands; the other page
    // names, the ratio and the bounds each come out as something else below.
    settings().setValue (keys::detached, true);
    settings().setValue (keys::embeddedPage, " SONG ");
    settings().setValue (keys::leftPage, "live");
    settings().setValue (keys::rightPage, "drums");
    settings().setValue (keys::splitRatio, 0.9);
    settings().setValue (keys::detachedBounds, "10,20,200,300");
    open();

    ASSERT_NE (window(), nullptr);
    EXPECT_EQ (state().embeddedPage, Page::pool);
    EXPECT_EQ (state().leftPage, Page::live);
    // The text "drums" does not lead to a page of that name; the bottom pane shows STEPS.
    EXPECT_EQ (state().rightPage, Page::steps);
    // The stored 0.9 is held at 0.75, which leaves the bottom pane a quarter of the height.
    EXPECT_FLOAT_EQ (window()->getContent().getSplitRatio(), 0.75f);
    // The stored 200 by 300 is not used. The window opens where it would with no stored bounds,
    // 1280 wide.
    EXPECT_EQ (window()->getBounds(), detachedWindowBounds ({}, qo::ui::collectDisplayUserAreas()));
    EXPECT_EQ (window()->getBounds().getWidth(), 1280);
    // The window reports where it opened, and that is stored at once.
    EXPECT_EQ (settings().getValue (keys::detachedBounds), qo::ui::formatWindowBounds (window()->getBounds()));
    EXPECT_FALSE (controller().getModeBar().getPageButton (Page::pads).isVisible());
}

TEST_F (WorkspaceWindowFixture, ADetachedWindowStoredOffEveryDisplayReopensWhereItCanBeSeen)
{
    const auto areas = qo::ui::collectDisplayUserAreas();
    // getFirst() on an empty array gives an empty rectangle, so the position below would mean
    // nothing without a display.
    ASSERT_FALSE (areas.isEmpty());
    const auto beyond = areas.getFirst().getBottomRight() + juce::Point<int> (4000, 4000);
    settings().setValue (keys::detached, true);
    // The size is the same as that of an ordinary window, so it is the position, 4000 pixels
    // beyond the display's corner both ways, that rules these bounds out.
    settings().setValue (keys::detachedBounds, qo::ui::formatWindowBounds ({beyond.x, beyond.y, 1000, 700}));
    open();

    ASSERT_NE (window(), nullptr);
    EXPECT_EQ (window()->getBounds(), detachedWindowBounds ({}, areas));
    EXPECT_TRUE (qo::ui::isWindowBoundsVisible (window()->getBounds(), areas));
}

TEST_F (WorkspaceWindowFixture, ChoosingAPageWritesNothingUntilItBringsAHiddenWorkspaceBack)
{
    open();
    controller().showWorkspacePage (Page::steps);
    EXPECT_EQ (state().embeddedPage, Page::steps);
    // Choosing a page while the workspace is visible changes the state only: nothing is stored and
    // no step is added.
    EXPECT_FALSE (settings().containsKey (keys::embeddedPage));
    EXPECT_TRUE (steps().empty());

    controller().getWorkspaceWindow().toggleWorkspaceVisibility();
    // Hiding the workspace stores the layout, including the page chosen earlier.
    EXPECT_EQ (settings().getValue (keys::embeddedPage), "steps");
    controller().showWorkspacePage (Page::live);
    EXPECT_FALSE (state().collapsed);
    EXPECT_TRUE (controller().getLowerWorkspaceHost().isVisible());
    EXPECT_EQ (settings().getValue (keys::embeddedPage), "live");
    EXPECT_FALSE (settings().getBoolValue (keys::collapsed));
    // Showing the workspace again by choosing a page is stored but is not a step; the one step is
    // the toggle that hid it.
    EXPECT_EQ (steps().size(), 1u);

    // Detached, the page buttons choose the top pane.
    controller().getWorkspaceWindow().detachWorkspaceWindow();
    controller().showWorkspacePage (Page::pads);
    EXPECT_EQ (state().leftPage, Page::pads);
    EXPECT_EQ (steps().back(), "Change TOP WORKSPACE to PADS");
}

TEST_F (WorkspaceWindowFixture, TheMainSplitterMovesTheSplitAndGoesWithTheLowerWorkspace)
{
    open();
    auto* divider = dynamic_cast<HorizontalWorkspaceSplitter*> (
        controller().getChromeComponent (DesktopPlayerComponent::Impl::ChromeSlot::splitter));
    // The cast gives null if the slot holds another kind of component, so this must pass before
    // the divider is used.
    ASSERT_NE (divider, nullptr);
    ASSERT_EQ (divider->getY(), 356);

    qo::test::hoverAt (*divider, qo::test::centreOf (*divider));
    EXPECT_TRUE (divider->isHovered());
    qo::test::exitAt (*divider, *divider, qo::test::centreOf (*divider));
    EXPECT_FALSE (divider->isHovered());

    const auto from = qo::test::centreOf (*divider);
    qo::test::dragFromTo (*divider, from, from + juce::Point<float> (0.0f, -60.0f));
    // Dragging up by 60 takes the divider from 356 to 296, and the lower workspace starts 8 pixels
    // below that, at 304.
    EXPECT_EQ (divider->getY(), 296);
    EXPECT_EQ (controller().getLowerWorkspaceHost().getY(), 304);

    controller().getWorkspaceWindow().toggleWorkspaceVisibility();
    EXPECT_FALSE (divider->isVisible());
    // A drag that arrives while the workspace is hidden must not move the split, so the divider
    // comes back at 296.
    controller().handleSplitterDrag (400);
    controller().getWorkspaceWindow().toggleWorkspaceVisibility();
    EXPECT_TRUE (divider->isVisible());
    EXPECT_EQ (divider->getY(), 296);
}

TEST_F (WorkspaceWindowFixture, TheToggleMenuDetachesAndAttaches)
{
    open();
    auto& toggle = controller().getModeBar().getToggleButton();
    auto& overlay = controller().getDropdownOverlay();
    // Opens the toggle's menu with a right click and picks its second item after checking its
    // text. The text depends on the current state, so the same item detaches first and attaches
    // next. A failed assertion leaves only the lambda, not the test.
    const auto choose = [&] (const juce::String& text)
    {
        qo::test::rightClickAt (toggle, qo::test::centreOf (toggle));
        auto& list = overlay.getMainList();
        ASSERT_EQ (list.getNumItems(), 2);
        ASSERT_EQ (list.getItemButton (1)->getItem().text, text);
        qo::test::click (*list.getItemButton (1));
    };

    choose ("DETACH");
    EXPECT_NE (window(), nullptr);
    choose ("ATTACH");
    EXPECT_EQ (window(), nullptr);
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Detach workspace window", "Attach workspace window"}));
}
