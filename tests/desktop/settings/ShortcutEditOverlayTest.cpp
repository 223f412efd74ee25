/*
 * Drives the shortcut editor through real key presses and button clicks in a focused window, and
 * checks its layout arithmetic on its own. Each test opens the editor with a callback that appends
 * to a list, so the list shows both how often a commit ran and with which text. Key presses change
 * only the pending text; the callback runs when CONFIRM is clicked, directly or through Return.
 * Since Return queues that click, the tests run the message loop before they read the list.
 */
#include "desktop/settings/ShortcutEditOverlay.h"

#include "tests/support/FocusedTestWindow.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The shortcut editor under Xvfb with hand-made key events: which keys it takes, what they make
// of the pending shortcut, and when the commit it was opened with is called.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

namespace qo::desktop::test
{
struct ShortcutEditor : ::testing::Test
{
    ShortcutEditor()
    {
        owner.setBounds (0, 0, 700, 500);
        editor.setBounds (owner.getLocalBounds());
        // Added hidden, so that openForShortcut has to show the editor itself.
        owner.addChildComponent (editor);
        // Keyboard focus needs a native window, so the owner goes on the desktop before any test
        // opens the editor.
        owner.addToDesktop (0);
        owner.setVisible (true);
    }

    ~ShortcutEditor() override { owner.removeFromDesktop(); }

    void open (const juce::String& text = "CMND/CTRL+6")
    {
        editor.openForShortcut ("OPEN MIXER", text, [this] (juce::String confirmed) { commits.push_back (confirmed); });
    }

    bool press (int keyCode, juce::ModifierKeys modifiers = {}, juce::juce_wchar character = 0)
    {
        return qo::test::pressKey (editor, juce::KeyPress (keyCode, modifiers, character));
    }

    // The editor is built from the theme and sits in the owner, so both are declared before it and
    // outlive it.
    qo::ui::ThemeSettings theme;
    qo::test::FocusedTestWindow owner;
    ShortcutEditOverlay editor{theme};
    std::vector<juce::String> commits;
};
} // namespace qo::desktop::test

using ShortcutEditor = qo::desktop::test::ShortcutEditor;

TEST (ShortcutEditLayout, ThePanelCentresWithItsButtonsRightAligned)
{
    // The 520 x 238 panel is centred: (700 - 520) / 2 = 90 and (500 - 238) / 2 = 131. The buttons
    // are placed from the right: CONFIRM ends at 590, 20 px inside the panel, and each further one
    // ends 10 px before its neighbour.
    const auto layout = computeShortcutEditLayout (700, 500);
    EXPECT_EQ (layout.panel, Rect (90, 131, 520, 238));
    EXPECT_EQ (layout.title, Rect (110, 147, 436, 40));
    EXPECT_EQ (layout.shortcutCaption, Rect (110, 209, 480, 20));
    EXPECT_EQ (layout.keyBox, Rect (110, 237, 480, 56));
    EXPECT_EQ (layout.closeButton, Rect (550, 147, 40, 40));
    EXPECT_EQ (layout.confirm, Rect (486, 315, 104, 38));
    EXPECT_EQ (layout.cancel, Rect (372, 315, 104, 38));
    EXPECT_EQ (layout.clean, Rect (258, 315, 104, 38));

    // Narrow: each button takes what is left.
    const auto narrow = computeShortcutEditLayout (300, 300);
    EXPECT_EQ (narrow.confirm, Rect (158, 215, 104, 38));
    EXPECT_EQ (narrow.cancel, Rect (44, 215, 104, 38));
    // CANCEL starts at 44, so after the 10 px gap CLEAN would have to end at 34, left of the
    // content edge at 38. Its width becomes 0 and its x stays at 38.
    EXPECT_EQ (narrow.clean, Rect (38, 215, 0, 38));
}

TEST_F (ShortcutEditor, EveryKeyWithANameBecomesTheShortcutAndReturnConfirmsIt)
{
    open();
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.hasKeyboardFocus (false));
    EXPECT_EQ (editor.getCommandLabel(), "OPEN MIXER");
    EXPECT_EQ (editor.getPendingText(), "CMND/CTRL+6");

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    struct Case
    {
        int keyCode;
        juce::ModifierKeys modifiers;
        juce::juce_wchar character;
        const char* pending;
    };

    // The cases run in this order on one open editor, each replacing what the last one left.
    // Backspace and Delete each follow a key that set a text, so their empty result shows that
    // they clear it. The last case leaves the text that the checks after the loop expect.
    const Case cases[] = {
        {'S', juce::ModifierKeys (ctrl | shift), 0, "CMND/CTRL+SHIFT+S"},
        {'+', juce::ModifierKeys (ctrl | shift), '+', "CMND/CTRL++"},
        {juce::KeyPress::tabKey, {}, 0, "TAB"},
        {juce::KeyPress::backspaceKey, {}, 0, ""},
        {juce::KeyPress::F5Key, {}, 0, "F5"},
        {juce::KeyPress::deleteKey, {}, 0, ""},
        {'s', ctrl, 's', "CMND/CTRL+S"},
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (press (c.keyCode, c.modifiers, c.character)) << c.pending;
        EXPECT_EQ (editor.getPendingText(), c.pending);
    }

    // A key without a name changes nothing and passes on.
    EXPECT_FALSE (press (juce::KeyPress::F13Key));
    EXPECT_EQ (editor.getPendingText(), "CMND/CTRL+S");

    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_TRUE (commits.empty()) << "Return clicks CONFIRM after its own handling";
    qo::test::drainPostedMessages();
    EXPECT_EQ (commits, std::vector<juce::String>{"CMND/CTRL+S"});
    EXPECT_FALSE (editor.isVisible());
    EXPECT_FALSE (editor.hasPendingCommit());

    // The button still exists on the hidden editor, but the first confirm has used up the
    // callback.
    qo::test::click (editor.getConfirmButton());
    EXPECT_EQ (commits.size(), 1u) << "a commit is called once";
}

TEST_F (ShortcutEditor, EscapeCloseAndCancelDropTheCommitAndCleanConfirmsNone)
{
    const std::function<void()> ways[] = {
        [this] { EXPECT_TRUE (press (juce::KeyPress::escapeKey)); },
        [this] { qo::test::click (editor.getCloseButton()); },
        [this] { qo::test::click (editor.getCancelButton()); },
        [this] { editor.closePanel(); },
    };

    for (const auto& drop : ways)
    {
        open();
        // Changes the pending text first; otherwise the check for the old text would pass even if
        // nothing were restored.
        press ('7', juce::ModifierKeys::ctrlModifier, '7');
        drop();
        EXPECT_FALSE (editor.isVisible());
        EXPECT_FALSE (editor.hasPendingCommit());
        EXPECT_EQ (editor.getPendingText(), "CMND/CTRL+6") << "back to what it was";
    }

    // Lets any click still queued run, so that a late commit would show up in the list.
    qo::test::drainPostedMessages();
    EXPECT_TRUE (commits.empty());

    // Return queued, then Escape: the queued CONFIRM finds nothing to call.
    open();
    press (juce::KeyPress::returnKey);
    press (juce::KeyPress::escapeKey);
    qo::test::drainPostedMessages();
    EXPECT_TRUE (commits.empty());

    open();
    qo::test::click (editor.getCleanButton());
    EXPECT_EQ (editor.getPendingText(), "");
    EXPECT_TRUE (editor.isVisible());
    qo::test::click (editor.getConfirmButton());
    // One empty string is a commit that removes the shortcut, unlike an empty list, which means
    // that nothing was committed.
    EXPECT_EQ (commits, std::vector<juce::String>{""});
}
