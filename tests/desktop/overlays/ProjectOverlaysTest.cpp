/*
 * Exercises the project dialogs and the list row through clicks and keys, checking what they show
 * and when they call back. The decision and name overlays take their callbacks with each request
 * and drop them on closing, so a late click does nothing. The delete confirmation keeps one
 * callback from construction and forgets the folder instead. The name overlay is also tested in a
 * desktop window, where it must win the keyboard back from what held it before. Nothing is saved,
 * loaded or deleted on disk; the tests only record the calls.
 */
#include "desktop/overlays/DesktopProblemOverlay.h"
#include "desktop/overlays/DesktopProjectDecisionOverlay.h"
#include "desktop/overlays/DesktopProjectNameOverlay.h"
#include "desktop/overlays/ProjectDeleteConfirmOverlay.h"
#include "desktop/overlays/ProjectListRow.h"
#include "tests/support/FocusedTestWindow.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace project_overlays_test
{
// Opens a question in its constructor, so a test starts with the overlay visible and both
// callbacks set. The counters show which choice ran and how often.
struct DecisionOverlay : ::testing::Test
{
    DecisionOverlay()
    {
        overlay.setBounds (0, 0, 1280, 720);
        overlay.showDecision (
            "New project?", "The current project has unsaved changes.", "DISCARD", "SAVE & NEW", [this] { ++discards; },
            [this] { ++saves; });
    }

    qo::ui::ThemeSettings theme;
    DesktopProjectDecisionOverlay overlay{theme};
    int discards = 0, saves = 0;
};
} // namespace project_overlays_test

using namespace project_overlays_test;

TEST_F (DecisionOverlay, ShowsTheQuestionWithCancelAndTheTwoChoicesPlacedByTheLayout)
{
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTitle(), "New project?");
    EXPECT_EQ (overlay.getCancelButton().getButtonText(), "CANCEL");
    EXPECT_EQ (overlay.getDiscardButton().getButtonText(), "DISCARD");
    EXPECT_EQ (overlay.getSaveButton().getButtonText(), "SAVE & NEW");
    // Matches the rectangle the layout gives for the same 1280 by 720 bounds, which shows that the
    // component applies it to its buttons.
    EXPECT_EQ (overlay.getSaveButton().getBounds(), juce::Rectangle<int> (718, 406, 132, 40));
}

TEST_F (DecisionOverlay, EscapeAndCancelDropBothCallbacks)
{
    EXPECT_TRUE (qo::test::pressKey (overlay, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
    // The overlay is hidden by now, so the key is reported as unhandled and can go elsewhere.
    EXPECT_FALSE (qo::test::pressKey (overlay, juce::KeyPress ('a')));

    // The buttons of a dismissed question call nothing, even when clicked afterwards.
    overlay.setVisible (true);
    // The overlay was made visible by hand, without a new question. If dismissal had merely hidden
    // it, these clicks would still run the old callbacks.
    qo::test::click (overlay.getSaveButton());
    qo::test::click (overlay.getDiscardButton());
    EXPECT_EQ (discards + saves, 0);

    overlay.showDecision (
        "Load project?", "m", "DISCARD", "SAVE & LOAD", [this] { ++discards; }, [this] { ++saves; });
    qo::test::click (overlay.getCancelButton());
    EXPECT_FALSE (overlay.isVisible());
    // After CANCEL the overlay stays hidden, yet the click is still delivered to the button; the
    // count stays at 0 because the callback is gone.
    qo::test::click (overlay.getDiscardButton());
    EXPECT_EQ (discards + saves, 0);
}

// Covers a callback that opens the next question on the same overlay, as a chain of prompts needs.
// Hiding and clearing have to happen before the callback runs: done afterwards, they would close
// the new question or wipe its callbacks.
TEST_F (DecisionOverlay, AChoiceHidesFirstThenRunsOnceAndMayAskAgain)
{
    overlay.showDecision ("Q", "m", "DISCARD", "SAVE",
                          [this]
                          {
                              ++discards;
                              EXPECT_FALSE (overlay.isVisible());
                              // Replaces the stored callbacks while one of them is still running.
                              // The empty discard callback is accepted as a choice without an
                              // action.
                              overlay.showDecision ("Next", "m", "D", "S", {}, [this] { ++saves; });
                          },
                          {});
    qo::test::click (overlay.getDiscardButton());
    EXPECT_EQ (discards, 1);
    EXPECT_TRUE (overlay.isVisible()) << "the callback's own question shows";
    EXPECT_EQ (overlay.getTitle(), "Next");

    qo::test::click (overlay.getSaveButton());
    // The first click answers "Next" and uses up its callback, so the second leaves the count at
    // 1.
    qo::test::click (overlay.getSaveButton());
    EXPECT_EQ (saves, 1);
}

// Follows the text from the editor to the callback: it is cleaned into a usable project name, and
// a name with nothing left falls back to a default. Both Return and the button take this path.
TEST (NameOverlay, ReturnConfirmsTheSanitisedNameAndOnlySpacesBecomeNewProject)
{
    qo::ui::ThemeSettings theme;
    DesktopProjectNameOverlay overlay (theme);
    overlay.setBounds (0, 0, 1280, 720);
    std::vector<juce::String> confirmed;

    overlay.showNameRequest ("Save Project As", "Save", "Old", [&] (juce::String name) { confirmed.push_back (name); });
    EXPECT_EQ (overlay.getEditor().getText(), "Old");
    // The caret stands after the last of the three characters, so typing continues the suggested
    // name.
    EXPECT_EQ (overlay.getEditor().getCaretPosition(), 3);
    EXPECT_EQ (overlay.getSaveButton().getButtonText(), "Save") << "the confirm text as given";
    EXPECT_EQ (overlay.getTitle(), "Save Project As");
    EXPECT_EQ (overlay.getSaveButton().getBounds(), juce::Rectangle<int> (718, 401, 124, 40));

    overlay.getEditor().setText ("  My/Song?  ");
    EXPECT_TRUE (qo::test::pressKey (overlay.getEditor(), juce::KeyPress (juce::KeyPress::returnKey)));
    qo::test::drainPostedMessages(); // the editor reports Return from the message loop
    EXPECT_FALSE (overlay.isVisible());

    overlay.showNameRequest ("Save Project", "Save", "x", [&] (juce::String name) { confirmed.push_back (name); });
    overlay.getEditor().setText ("    ");
    qo::test::click (overlay.getSaveButton());
    // A second click adds no entry, because the request was already answered; the list below holds
    // one name per request.
    qo::test::click (overlay.getSaveButton());

    // "  My/Song?  " loses its outer spaces and the question mark, and the slash becomes a hyphen.
    EXPECT_EQ (confirmed, (std::vector<juce::String>{"My-Song", "NEW PROJECT"}));
}

// Focus handed back by a closing menu arrives after the overlay has opened, so taking the focus
// once in showNameRequest is not enough. The overlay must notice the loss and take the keys again.
TEST (NameOverlay, TheNameFieldKeepsTheKeysAfterTheMenuThatOpenedItHandsFocusBack)
{
    qo::ui::ThemeSettings theme;
    qo::test::FocusedTestWindow window;
    juce::TextEditor before; // what held the keys when the menu opened
    DesktopProjectNameOverlay overlay (theme);
    window.setBounds (0, 0, 1280, 720);
    before.setBounds (10, 10, 200, 24);
    overlay.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (before);
    window.addChildComponent (overlay);
    window.addToDesktop (0);
    window.setVisible (true);
    before.grabKeyboardFocus();
    ASSERT_TRUE (before.hasKeyboardFocus (false));

    overlay.showNameRequest ("Save Project As", "Save", "NEW PROJECT", [] (juce::String) {});
    EXPECT_TRUE (overlay.getEditor().hasKeyboardFocus (false));

    before.grabKeyboardFocus(); // the closing menu gives the focus back
    ASSERT_TRUE (before.hasKeyboardFocus (false)) << "the keys went back to what had them";
    // The overlay takes the focus back from the message loop, not inside the focus change: the
    // assertion above still finds it on the other field, and only running the posted messages
    // returns it.
    qo::test::drainPostedMessages();
    EXPECT_TRUE (overlay.getEditor().hasKeyboardFocus (false)) << "typing goes to the name";

    overlay.grabKeyboardFocus(); // a click on the dimmed area
    // No messages are run here, so the overlay must pass focus given to itself straight on to the
    // editor.
    EXPECT_TRUE (overlay.getEditor().hasKeyboardFocus (false));
    window.removeFromDesktop();
}

// Covers the harder order of events, in which the window itself loses the keys before the name is
// asked for and restores its own remembered field afterwards. It also sets the limit: a field
// outside the overlay's area may keep the focus.
TEST (NameOverlay, TheNameFieldTakesTheKeysBackFromWhatTheWindowRestoresAfterAMouseChosenMenu)
{
    qo::ui::ThemeSettings theme;
    qo::test::FocusedTestWindow window;
    juce::Component page;
    juce::TextEditor before; // what held the keys when the menu opened, under the overlay
    juce::TextEditor beside; // outside the area the overlay covers
    DesktopProjectNameOverlay overlay (theme);
    window.setBounds (0, 0, 1280, 720);
    // The page ends at y 600 and the overlay fills it, so the field at y 640 lies in the same
    // window but is not covered.
    page.setBounds (0, 0, 1280, 600);
    before.setBounds (10, 10, 200, 24);
    beside.setBounds (10, 640, 200, 24);
    overlay.setBounds (page.getLocalBounds());
    page.addAndMakeVisible (before);
    page.addChildComponent (overlay);
    window.addAndMakeVisible (page);
    window.addAndMakeVisible (beside);
    window.addToDesktop (0);
    window.setVisible (true);
    before.grabKeyboardFocus();
    ASSERT_TRUE (before.hasKeyboardFocus (false));

    // A press on the menu's own window takes the window's keys; the chosen item asks for a name
    // once the menu has gone; then the window gets the keys back and hands them to what had
    // them before the menu opened.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // On losing focus a JUCE peer remembers the focused component, here the field under the
    // overlay. It must therefore happen before the name request, or the peer would remember the
    // name editor and the test would prove nothing.
    peer->handleFocusLoss();
    overlay.showNameRequest ("Save Project As", "Save", "NEW PROJECT", [] (juce::String) {});
    qo::test::drainPostedMessages();
    // Gives the focus back to the remembered field; the messages run next are the overlay's chance
    // to reclaim it.
    peer->handleFocusGain();
    qo::test::drainPostedMessages();
    EXPECT_TRUE (overlay.getEditor().hasKeyboardFocus (false)) << "typing goes to the name";

    // Only what the overlay covers gives the keys back.
    beside.grabKeyboardFocus();
    // Runs the messages so that a wrongly posted attempt to take the keys back would show up in
    // the check below.
    qo::test::drainPostedMessages();
    EXPECT_TRUE (beside.hasKeyboardFocus (false));
    window.removeFromDesktop();
}

// Tries three ways out: Escape in the editor, Escape on the overlay and the CANCEL button. The
// direct confirm() after each would raise the count if the callback were still held.
TEST (NameOverlay, CancelAndEscapeDropTheCallback)
{
    qo::ui::ThemeSettings theme;
    DesktopProjectNameOverlay overlay (theme);
    overlay.setBounds (0, 0, 1280, 720);
    int confirmed = 0;

    overlay.showNameRequest ("Save Project", "Save", "A", [&] (juce::String) { ++confirmed; });
    qo::test::pressKey (overlay.getEditor(), juce::KeyPress (juce::KeyPress::escapeKey));
    // Escape typed into the text field is reported through the message loop, so the overlay closes
    // only once the messages have run. Escape sent to the overlay itself, further down, needs no
    // such step.
    qo::test::drainPostedMessages();
    EXPECT_FALSE (overlay.isVisible());
    overlay.confirm();

    overlay.showNameRequest ("Save Project", "Save", "A", [&] (juce::String) { ++confirmed; });
    EXPECT_TRUE (qo::test::pressKey (overlay, juce::KeyPress (juce::KeyPress::escapeKey)));
    overlay.confirm();

    overlay.showNameRequest ("Save Project", "Save", "A", [&] (juce::String) { ++confirmed; });
    qo::test::click (overlay.getCancelButton());
    overlay.confirm();

    EXPECT_EQ (confirmed, 0);
}

// The row decides nothing itself: it passes its folder to whichever callback is set and leaves
// loading or removing to the owner.
TEST (ProjectListRow, LoadAndRemoveOnlyHandTheFolderOver)
{
    qo::ui::ThemeSettings theme;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Row.qostudio");
    // juce::Time counts months from 0, so this is 2 January 2026 at 13:45:30 local time. The
    // folder need not exist, as the row just hands its path over.
    ProjectListRow row (theme, {"Row", juce::Time (2026, 0, 2, 13, 45, 30), folder});
    row.setBounds (0, 0, 400, 50);

    qo::test::click (row.getLoadButton()); // no callbacks: nothing happens
    std::vector<std::pair<juce::String, juce::File>> calls;
    row.onLoad = [&] (juce::File f) { calls.emplace_back ("load", f); };
    row.onRemove = [&] (juce::File f) { calls.emplace_back ("remove", f); };
    qo::test::click (row.getLoadButton());
    qo::test::click (row.getRemoveButton());

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], std::make_pair (juce::String ("load"), folder));
    EXPECT_EQ (calls[1], std::make_pair (juce::String ("remove"), folder));
    EXPECT_EQ (row.getRemoveButton().getBounds(), juce::Rectangle<int> (320, 8, 72, 34));
    // The time is shown to the minute: the seconds, 30, must not appear, while 13:45 must.
    EXPECT_FALSE (ProjectListRow::formatModificationTime (juce::Time (2026, 0, 2, 13, 45, 30)).contains (":30"));
    EXPECT_TRUE (ProjectListRow::formatModificationTime (juce::Time (2026, 0, 2, 13, 45, 30)).contains ("13:45"));
}

// The delete callback lives as long as the overlay, so the remembered folder is what decides
// whether a click may delete. CANCEL has to clear it.
TEST (ProjectDeleteConfirmOverlay, OnlyDeleteHandsTheFolderOverAndCancelForgetsIt)
{
    qo::ui::ThemeSettings theme;
    std::vector<juce::File> deleted;
    ProjectDeleteConfirmOverlay overlay (theme, [&] (juce::File f) { deleted.push_back (f); });
    overlay.setBounds (0, 0, 1280, 720);
    const juce::File folder ("/tmp/library/A.qostudio");

    overlay.showForProject (folder, "A");
    qo::test::click (overlay.getCancelButton());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getFolder(), juce::File());
    // The button is clicked after the cancel with the callback still in place; the empty folder is
    // what stops the call.
    qo::test::click (overlay.getDeleteButton());
    EXPECT_TRUE (deleted.empty()) << "a cancelled question deletes nothing";

    overlay.showForProject (folder, "A");
    qo::test::click (overlay.getDeleteButton());
    EXPECT_FALSE (overlay.isVisible());
    // The folder reaches the callback intact, so the overlay must not clear it before handing it
    // over.
    EXPECT_EQ (deleted, std::vector<juce::File>{folder});
}

TEST (ProblemOverlay, ShowsTheMessageUntilOkOrEscape)
{
    qo::ui::ThemeSettings theme;
    DesktopProblemOverlay overlay (theme);
    overlay.setBounds (0, 0, 1280, 720);

    overlay.showProblem ("QO STUDIO", "Delete failed", "Could not delete the selected project.");
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getMessage(), "Could not delete the selected project.");
    qo::test::click (overlay.getOkButton());
    EXPECT_FALSE (overlay.isVisible());

    overlay.showProblem ("QO STUDIO", "Save failed", "");
    // An empty message is replaced by a general sentence, so the user is not left with a blank
    // prompt.
    EXPECT_EQ (overlay.getMessage(), "The operation could not be completed.");
    EXPECT_TRUE (qo::test::pressKey (overlay, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
}

// Shows that title, heading and message each have their own default, and that Return is handled by
// the overlay itself, without a click on OK.
TEST (ProblemOverlay, EmptyTextsShowTheDefaultsAndReturnClosesLikeOk)
{
    qo::ui::ThemeSettings theme;
    DesktopProblemOverlay overlay (theme);
    overlay.setBounds (0, 0, 300, 400);

    overlay.showProblem ({}, {}, {});
    EXPECT_EQ (overlay.getShownTitle(), "QO STUDIO");
    EXPECT_EQ (overlay.getShownHeading(), "Operation failed");
    EXPECT_EQ (overlay.getMessage(), "The operation could not be completed.");
    // At 300 wide the panel is 264, which leaves 208 for the button, so OK keeps its full 112.
    EXPECT_EQ (overlay.getOkButton().getWidth(), 112);

    EXPECT_TRUE (qo::test::pressKey (overlay, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (overlay.isVisible());
    // A closed overlay must not swallow keys meant for the page below.
    EXPECT_FALSE (qo::test::pressKey (overlay, juce::KeyPress ('a')));
}
