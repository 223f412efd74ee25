#include "audio/engine/PadAuditionEngine.h"
#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/keyboard/DesktopKeyboardWindowFlow.h"
#include "desktop/keyboard/DesktopShortcuts.h"
#include "desktop/settings/ShortcutCommands.h"
#include "desktop/timeline/DesktopTimelineCommands.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "project/ProjectFolders.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/controller/TimelineStandIn.h"
#include "tests/support/FocusedTestWindow.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"

#include <algorithm>

using namespace qo::desktop;
using Action = SettingsShortcutAction;
using qo::desktop::test::TimelineStandIn;

namespace desktop_player_component_shortcuts_test
{
juce::KeyPress ctrl (char character)
{
    // As X delivers it: the key's code, a control code as its text.
    const auto upper = juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (character));
    // A letter's text is its place in the alphabet: 's' gives 'S' - 'A' + 1 = 19. Digits and signs
    // such as '6' or '=' have no control code here and get 0.
    const auto text = upper >= 'A' && upper <= 'Z' ? upper - 'A' + 1 : 0;
    return juce::KeyPress (character, juce::ModifierKeys::ctrlModifier, static_cast<juce::juce_wchar> (text));
}

// Without modifiers the key's text is the character itself, unlike the control code that ctrl()
// supplies.
juce::KeyPress plain (char character)
{
    return juce::KeyPress (character, juce::ModifierKeys(), static_cast<juce::juce_wchar> (character));
}

struct ControllerShortcuts : test::ControllerFixture
{
    ~ControllerShortcuts() override
    {
        // The player goes first, so no part of it is still alive when the project folder is
        // deleted. Left to the base fixture, it would be destroyed only after this body.
        player.reset();
        library.deleteRecursively();
    }

    bool press (const juce::KeyPress& key) { return qo::test::pressKey (controller(), key); }

    TimelineStandIn& addTimeline()
    {
        auto timeline = std::make_unique<TimelineStandIn>();
        auto& view = *timeline;
        controller().setChromeComponent (DesktopPlayerComponent::Impl::ChromeSlot::timelineWorkspace,
                                         std::move (timeline));
        return view;
    }

    /** A keyboard window standing in for the real one, shown over the controller on a desktop
        window so that focus can move. */
    juce::Component& showKeyboardWindow()
    {
        auto keyboard = std::make_unique<juce::Component>();
        keyboard->setWantsKeyboardFocus (true);
        keyboard->setBounds (10, 10, 620, 218);
        auto& view = *keyboard;
        // Ownership moves to the keyboard window here, which is why the reference was taken on the
        // line before. The view is shown last, once the player has a native window.
        controller().getKeyboardWindow().setWindow (std::move (keyboard));
        player->addToDesktop (0);
        player->setVisible (true);
        view.setVisible (true);
        return view;
    }

    // Member initialisers run after the base fixture's constructor, so the folder is looked up
    // with the base's set-up already in place.
    juce::File library = qo::project::projectLibraryDirectory();
};
} // namespace desktop_player_component_shortcuts_test

using namespace desktop_player_component_shortcuts_test;

TEST_F (ControllerShortcuts, CtrlSSavesASavedProjectInPlace)
{
    open();
    // Saving under a name first is what lets Ctrl+S write in place. The hidden name overlay at the
    // end shows that no name was asked for.
    ASSERT_TRUE (session().saveProjectAs ("Key Song", &engine()).succeeded);
    ASSERT_TRUE (setGroupLevel (-4.0));
    ASSERT_TRUE (session().hasUnsavedChanges());

    EXPECT_TRUE (press (ctrl ('s')));

    EXPECT_FALSE (session().hasUnsavedChanges());
    EXPECT_FALSE (controller().getProjectNameOverlay().isVisible());
}

TEST_F (ControllerShortcuts, WithTheKeyboardWindowShownItsKeysFocusItAndPageKeysSwitchNothing)
{
    open();
    auto& keyboard = showKeyboardWindow();
    // Focus starts on the controller, so the keyboard window can only have gained it from the Q
    // press.
    controller().grabKeyboardFocus();
    ASSERT_FALSE (keyboard.hasKeyboardFocus (true));
    // Q would undo were the window hidden.
    controller().getShortcuts().setShortcutText (Action::undo, "Q");
    // The level change is wrapped in a begin and a commit to become an undoable step. Without one,
    // Q would have nothing to undo and the level check below would prove nothing.
    controller().getEditTransactions().beginProjectEdit ("Change LEVEL");
    ASSERT_TRUE (setGroupLevel (-3.0));
    controller().getEditTransactions().commitProjectEdit();

    EXPECT_TRUE (press (plain ('q')));
    EXPECT_TRUE (keyboard.hasKeyboardFocus (true));
    EXPECT_DOUBLE_EQ (groupLevel(), -3.0) << "Q played the keyboard instead of undoing";

    // The openMixer key (CMND/CTRL+6) and any page command are used but switch nothing.
    ASSERT_TRUE (controller().showWorkspacePage (Page::steps));
    EXPECT_TRUE (press (ctrl ('6')));
    // The loop walks the enum from openPads to openBrowser, so the page commands have to stay next
    // to each other in SettingsShortcutAction.
    for (int index = static_cast<int> (Action::openPads); index <= static_cast<int> (Action::openBrowser); ++index)
        EXPECT_TRUE (controller().getShortcuts().runShortcutCommand (index)) << index;
    EXPECT_EQ (controller().getLowerWorkspaceHost().getCurrentPage(), Page::steps);

    // Hidden again: Q undoes and the page keys switch.
    keyboard.setVisible (false);
    EXPECT_TRUE (press (plain ('q')));
    // Only a change away from -3.0 is required, because the test does not fix the level that the
    // group had at the start.
    EXPECT_NE (groupLevel(), -3.0);
    EXPECT_TRUE (press (ctrl ('1')));
    EXPECT_EQ (controller().getLowerWorkspaceHost().getCurrentPage(), Page::pads);
    player->removeFromDesktop();
}

TEST_F (ControllerShortcuts, OneTextOnTwoCommandsRunsTheLowerIndexIgnoringCase)
{
    open();
    // The two texts differ only in case, so a comparison that respected case would see two
    // separate shortcuts.
    controller().getShortcuts().setShortcutText (Action::toggleWorkspace, "cmnd/ctrl+k");
    controller().getShortcuts().setShortcutText (Action::toggleTransportLoop, "CMND/CTRL+K");
    const auto loopBefore = engine().isSongLoopEnabled();

    EXPECT_TRUE (press (ctrl ('k')));

    EXPECT_TRUE (controller().getWorkspaceWindow().isLowerWorkspaceHidden()) << "TOGGLE WORKSPACE comes first";
    EXPECT_EQ (engine().isSongLoopEnabled(), loopBefore) << "TOGGLE LOOP is never reached";

    // An empty text takes the key away from the first command, and the same press now falls
    // through to the loop command.
    controller().getShortcuts().setShortcutText (Action::toggleWorkspace, {});
    EXPECT_TRUE (press (ctrl ('k')));
    EXPECT_NE (engine().isSongLoopEnabled(), loopBefore);
}

TEST_F (ControllerShortcuts, AKeyWithoutANameNeverMatchesAnUnassignedCommand)
{
    open();
    controller().getShortcuts().setShortcutText (Action::saveProject, {});
    ASSERT_TRUE (setGroupLevel (-2.0));

    // This key yields no shortcut text and SAVE PROJECT now has an empty one. A bare comparison
    // would find the two equal and start a save, so an empty text has to be skipped.
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::insertKey)));
    EXPECT_FALSE (press (ctrl ('s'))) << "SAVE PROJECT has no shortcut now";
    EXPECT_FALSE (controller().getProjectNameOverlay().isVisible());
    // Neither -1 nor 28 names a command, and the answer for both is false.
    EXPECT_FALSE (controller().getShortcuts().runShortcutCommand (-1));
    EXPECT_FALSE (controller().getShortcuts().runShortcutCommand (28));
}

TEST_F (ControllerShortcuts, StoredTextsAreLoadedAtStartAndShownByTheMenu)
{
    // The settings are written before open() because the shortcut texts are read while the
    // controller starts.
    auto* settings = properties.getUserSettings();
    settings->setValue ("desktop.shortcut.toggleTransportLoop", "F5");
    settings->setValue ("desktop.shortcut.openPads", "1");
    settings->setValue ("desktop.shortcut.undo", "");
    open();
    int menuRebuilds = 0;
    // The counter is attached after open(), so it sees the one later edit and nothing from the
    // loading.
    player->onCommandStateChanged = [&] { ++menuRebuilds; };
    auto& menu = player->getMenuCommands();

    // Four cases follow. A stored "F5" is used as it is, a stored "1" for OPEN PADS gives way to
    // CMND/CTRL+1, a stored empty text stays empty and means no shortcut, and a command with
    // nothing stored keeps its default.
    EXPECT_EQ (menu.shortcutTextFor ("TOGGLE LOOP"), "F5");
    EXPECT_EQ (menu.shortcutTextFor ("OPEN PADS"), "CMND/CTRL+1");
    EXPECT_EQ (menu.shortcutTextFor ("UNDO"), "");
    EXPECT_EQ (menu.shortcutTextFor ("SAVE PROJECT"), "CMND/CTRL+S");

    const auto loopBefore = engine().isSongLoopEnabled();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_NE (engine().isSongLoopEnabled(), loopBefore);

    controller().getShortcuts().setShortcutText (Action::saveProject, "CMND/CTRL+ALT+S");
    EXPECT_EQ (menuRebuilds, 1);
    EXPECT_EQ (menu.shortcutTextFor ("SAVE PROJECT"), "CMND/CTRL+ALT+S");
}

TEST_F (ControllerShortcuts, ChoosingTheActiveToolAgainCallsNoToolChange)
{
    open();
    EXPECT_TRUE (press (plain ('2'))) << "the SONG page is the timeline the tool keys reach";
    ASSERT_NE (controller().findTimelineWorkspace(), nullptr);
    EXPECT_EQ (controller().findTimelineWorkspace()->getEditTool(), 1);

    auto& timeline = addTimeline();

    EXPECT_TRUE (press (plain ('1')));
    EXPECT_TRUE (timeline.toolChanges.empty()) << "select was already the tool";
    EXPECT_TRUE (press (plain ('5')));
    EXPECT_TRUE (press (plain ('5')));
    // Number 6 selects nothing, so with the repeated '5' ignored as well, the list holds the
    // single change to 4.
    controller().getTimelineCommands().selectTimelineTool (6);
    EXPECT_EQ (timeline.toolChanges, std::vector<int>{4});
    EXPECT_EQ (timeline.getEditTool(), 4);
}

TEST_F (ControllerShortcuts, ReverseTakesTheSelectedBendTargetElseTheLowestSelectedClip)
{
    open();
    auto& timeline = addTimeline();
    // The selection and the bend target decide together. Target 12 is not selected, so the lowest
    // clip, 4, is reversed; target 7 is selected and is taken while the tool is 4. With tool 0 the
    // target is ignored and 4 is reversed again, and an empty selection returns false.
    timeline.selected = {9, 4, 7};
    timeline.bendTarget = 12;
    timeline.tool = 4;

    EXPECT_TRUE (press (ctrl ('r')));
    timeline.bendTarget = 7;
    EXPECT_TRUE (controller().getTimelineCommands().reverseSelectedTimelineAudioClip());
    timeline.tool = 0;
    EXPECT_TRUE (controller().getTimelineCommands().reverseSelectedTimelineAudioClip());
    timeline.selected.clear();
    EXPECT_FALSE (controller().getTimelineCommands().reverseSelectedTimelineAudioClip());

    EXPECT_EQ (timeline.reversed, (std::vector<std::uint64_t>{4, 7, 4}));
}

TEST_F (ControllerShortcuts, TheEditMenusCopyAndPasteReachWhicheverTimelineIsInItsSlotAndRefreshTheMenu)
{
    open();
    auto& commands = player->getMenuCommands();
    auto& timeline = addTimeline();
    auto refreshes = 0;
    player->onCommandStateChanged = [&refreshes] { ++refreshes; };

    EXPECT_FALSE (commands.canCopyTimelineSelection());
    EXPECT_FALSE (commands.canPasteTimelineClipboard());
    EXPECT_FALSE (commands.canDuplicateTimelineSelection());
    EXPECT_FALSE (commands.canReverseTimelineAudioClip());

    timeline.selected = {4};
    EXPECT_TRUE (commands.canCopyTimelineSelection());
    EXPECT_TRUE (commands.canDuplicateTimelineSelection());
    EXPECT_TRUE (commands.canReverseTimelineAudioClip());
    commands.copyTimelineSelection();
    // Paste was disabled before the copy, so the copy is what enables it.
    EXPECT_TRUE (commands.canPasteTimelineClipboard());
    commands.pasteTimelineClipboard();
    EXPECT_EQ (timeline.copies, 1);
    EXPECT_EQ (timeline.pastes, 1);
    // Only the copy and the paste are counted; asking the can... functions refreshes nothing.
    EXPECT_EQ (refreshes, 2) << "each command refreshes the menu's enabled states";
}

TEST_F (ControllerShortcuts, TheEditMenusBouncesAndTheirKeysReachTheTimelineAndRefreshTheMenu)
{
    open();
    auto& commands = player->getMenuCommands();
    auto& timeline = addTimeline();
    auto refreshes = 0;
    player->onCommandStateChanged = [&refreshes] { ++refreshes; };

    EXPECT_FALSE (commands.canBounceTimelineSelection());
    EXPECT_FALSE (commands.canBounceTimelineSelectionInPlace());
    // Called with nothing selected, the command bounces nothing yet still refreshes the menu. That
    // is the first of the three refreshes expected below, and the two real bounces add the others.
    commands.bounceTimelineSelectionToNewTrack();
    EXPECT_EQ (timeline.bounces, 0) << "nothing selected";

    timeline.selected = {4, 9};
    EXPECT_TRUE (commands.canBounceTimelineSelection());
    EXPECT_TRUE (commands.canBounceTimelineSelectionInPlace());
    commands.bounceTimelineSelectionToNewTrack();
    commands.bounceTimelineSelectionInPlace();
    EXPECT_EQ (refreshes, 3) << "each command refreshes the menu's enabled states";

    EXPECT_TRUE (press (ctrl ('b')));
    // This key is built by hand because ctrl() sets no Shift. Its text is the control code for B:
    // 'B' - 'A' + 1 = 2.
    EXPECT_TRUE (press (juce::KeyPress ('b', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier,
                                        static_cast<juce::juce_wchar> (2))));
    // Each counter reaches 2 from one menu command and one key press.
    EXPECT_EQ (timeline.bounces, 2);
    EXPECT_EQ (timeline.bouncesHere, 2);
}

TEST_F (ControllerShortcuts, ClearingMutesOrSolosRepaintsOnlyWhenATrackChanged)
{
    open();
    EXPECT_EQ (controller().getTimelineCommands().clearTimelineTrackMutes(), 0);
    auto& timeline = addTimeline();
    timeline.mutedTracks = 2;

    // The first call clears both mutes. The solo call and the second mute call then find nothing
    // to change, which leaves one repaint for three calls.
    EXPECT_EQ (controller().getTimelineCommands().clearTimelineTrackMutes(), 2);
    EXPECT_EQ (controller().getTimelineCommands().clearTimelineTrackSolos(), 0);
    EXPECT_EQ (controller().getTimelineCommands().clearTimelineTrackMutes(), 0);
    EXPECT_EQ (timeline.repaints, 1);

    // One request object is sent three times. Kind 3 with no parameter set is dropped, kind 3 with
    // "mix.pan" is passed on, and kind 0 is dropped although the parameter is still set.
    DesktopAutomationFocusRequest request;
    request.kind = 3;
    controller().getTimelineCommands().focusAutomationLane (request);
    request.parameterId = "mix.pan";
    controller().getTimelineCommands().focusAutomationLane (request);
    request.kind = 0;
    controller().getTimelineCommands().focusAutomationLane (request);
    ASSERT_EQ (timeline.focused.size(), 1u);
    EXPECT_EQ (timeline.focused[0].parameterId, "mix.pan");
}

TEST_F (ControllerShortcuts, TheGridKeysMoveTheSongGridOneNamedStepAtATime)
{
    open();
    auto& arrangement = engine().getArrangement();
    auto& timeline = addTimeline();
    // The grid is an index that grows finer: 0 is NO, 1 is BAR and 6 is 1/32. From 5 the first
    // press reaches 6 and the second has nowhere to go, so it records no step.
    ASSERT_EQ (arrangement.songTimelineGrid(), 5);

    EXPECT_TRUE (press (ctrl ('=')));
    EXPECT_TRUE (press (ctrl ('='))) << "at 1/32 the key is still used";
    // Setting the arrangement directly makes no undo step and no grid repaint, so both counts
    // below come from the key presses alone.
    ASSERT_TRUE (arrangement.setSongTimelineGrid (2));
    EXPECT_TRUE (press (ctrl ('-')));

    EXPECT_EQ (arrangement.songTimelineGrid(), 1);
    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames(),
               (std::vector<juce::String>{"Change SONG GRID to 1/32", "Change SONG GRID to BAR"}));
    EXPECT_EQ (timeline.gridRepaints, 2);
    // From 1 a shift of -5 stops at 0 and still counts as a move. The next shift starts at 0,
    // cannot move and returns false.
    EXPECT_TRUE (controller().getTimelineCommands().shiftSongGrid (-5));
    EXPECT_FALSE (controller().getTimelineCommands().shiftSongGrid (-1)) << "NO is the coarsest";
    EXPECT_EQ (arrangement.songTimelineGrid(), 0);
}

namespace qo::desktop::test
{
/** The player in a window that keeps the keyboard focus, so that keys go where a user's would:
    to the focused component first, then up its parents. */
struct ControllerShortcutEditing : ControllerFixture
{
    // The player becomes a child of the window before the window goes on the desktop. The window
    // has a peer, which typeIntoWindow needs, only after addToDesktop.
    ControllerShortcutEditing()
    {
        open();
        window.setBounds (0, 0, 1280, 800);
        player->setBounds (window.getLocalBounds());
        window.addAndMakeVisible (*player);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    // The window only borrows the player, which the base fixture owns, so the player is detached
    // before the window is destroyed.
    ~ControllerShortcutEditing() override
    {
        window.removeChildComponent (player.get());
        window.removeFromDesktop();
    }

    // Goes through the window's native peer, so an open shortcut editor with the focus sees the
    // key before the controller does. press() below aims at the controller and passes the editor
    // by.
    bool typeIntoWindow (const juce::KeyPress& key) { return window.getPeer()->handleKeyPress (key); }
    bool press (const juce::KeyPress& key) { return qo::test::pressKey (controller(), key); }

    qo::test::FocusedTestWindow window;
};
} // namespace qo::desktop::test

using qo::desktop::test::ControllerShortcutEditing;

TEST_F (ControllerShortcutEditing, TheEditorKeepsItsKeysAndAConfirmedShortcutRunsAtOnce)
{
    auto& c = controller();
    auto& modal = *c.getSettingsModal();
    player->getMenuCommands().openPreferences();
    modal.setActivePage (7);
    // Button 11 belongs to the openMixer command. The same index is used for its text in
    // getShortcutTexts() further down.
    qo::test::click (*modal.getShortcutKeyButtons()[11]);
    auto& editor = modal.getShortcutEditor();
    ASSERT_TRUE (editor.isShowing());
    ASSERT_TRUE (editor.hasKeyboardFocus (false));

    // Ctrl+S saves nothing and Tab opens no keyboard window: both become the pending shortcut.
    EXPECT_TRUE (typeIntoWindow (ctrl ('s')));
    EXPECT_FALSE (c.getProjectNameOverlay().isVisible());
    EXPECT_TRUE (typeIntoWindow (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (c.getKeyboardWindow().isVisible());

    // A newly typed key replaces the pending one, so F5 displaces Tab, which had displaced Ctrl+S.
    // Return confirms and does not become a shortcut itself.
    EXPECT_TRUE (typeIntoWindow (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_TRUE (typeIntoWindow (juce::KeyPress (juce::KeyPress::returnKey)));
    // Messages posted by the confirmation are run here, before the editor and the stored texts are
    // checked.
    qo::test::drainPostedMessages();
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (c.getShortcuts().getShortcutTexts()[11], "F5");
    EXPECT_EQ (properties.getUserSettings()->getValue ("desktop.shortcut.openMixer"), "F5");
    EXPECT_EQ (player->getMenuCommands().shortcutTextFor ("OPEN MIXER"), "F5") << "the menu bar's column";

    modal.close();
    // Moving to the pads page first makes the last check meaningful, because F5 then has to switch
    // the page to the mixer.
    EXPECT_TRUE (press (ctrl ('1')));
    EXPECT_EQ (c.getLowerWorkspaceHost().getCurrentPage(), Page::pads);
    EXPECT_FALSE (press (ctrl ('6'))) << "no command has CMND/CTRL+6 any more";
    EXPECT_EQ (c.getLowerWorkspaceHost().getCurrentPage(), Page::pads);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_EQ (c.getLowerWorkspaceHost().getCurrentPage(), Page::mixer);
}
