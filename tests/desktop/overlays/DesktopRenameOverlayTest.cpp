/*
 * Drives the rename overlays as a user would, through typed text, keys and clicks, and checks
 * which names reach the callback. A show() call stores a name and a callback. RENAME or Return
 * closes the overlay and hands over the trimmed text, while Escape or CANCEL closes it and drops
 * the callback. The sequence overlay carries the behaviour tests inside a real window, because
 * keyboard focus needs one; the pattern overlay is checked for its texts and its narrow layout.
 */
#include "desktop/overlays/DesktopRenameOverlay.h"

#include "tests/support/FocusedTestWindow.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace desktop_rename_overlay_test
{
// Keeps the overlay in a visible desktop window for the length of a test and records the committed
// names in order. The overlay is built from the theme, so the theme has to be declared before it.
struct RenameOverlay : ::testing::Test
{
    RenameOverlay()
    {
        overlay.setBounds (0, 0, 400, 300);
        window.setBounds (0, 0, 400, 300);
        window.addAndMakeVisible (overlay);
        // JUCE gives keyboard focus only to a component that is showing, which takes a window on
        // the desktop that is also visible. Without these two calls the editor could not hold the
        // focus the first test expects.
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~RenameOverlay() override { window.removeFromDesktop(); }

    void show (const juce::String& name)
    {
        overlay.show (name, [this] (juce::String committed) { names.push_back (committed); });
    }

    qo::ui::ThemeSettings theme;
    qo::test::FocusedTestWindow window;
    DesktopSequenceRenameOverlay overlay{theme};
    std::vector<juce::String> names;
};
} // namespace desktop_rename_overlay_test

using namespace desktop_rename_overlay_test;

TEST_F (RenameOverlay, ShowsTheNameSelectedInAFocusedFieldWithTheButtonsPlacedByTheLayout)
{
    show ("SEQUENCE 1");

    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTitle(), "RENAME SEQUENCE");
    EXPECT_EQ (overlay.getFieldLabel(), "SEQUENCE NAME");
    EXPECT_EQ (overlay.getRenameButton().getButtonText(), "RENAME");
    // The panel is 400 - 36 = 364 wide at x 18, with 28 pixels of padding. RENAME ends at 382 - 28
    // = 354 and so starts at 230; CANCEL ends 10 to its left at 220.
    EXPECT_EQ (overlay.getRenameButton().getBounds(), juce::Rectangle<int> (230, 191, 124, 40));
    EXPECT_EQ (overlay.getCancelButton().getBounds(), juce::Rectangle<int> (116, 191, 104, 40));
    EXPECT_EQ (overlay.getEditor().getBounds(), juce::Rectangle<int> (46, 133, 308, 38));
    EXPECT_TRUE (overlay.getEditor().hasKeyboardFocus (false));
    // The range covers all ten characters of "SEQUENCE 1", so the first key typed replaces the
    // whole name.
    EXPECT_EQ (overlay.getEditor().getHighlightedRegion(), juce::Range<int> (0, 10));

    // Typing replaces the selected name.
    qo::test::typeText (overlay.getEditor(), "  Verse  ");
    qo::test::click (overlay.getRenameButton());

    EXPECT_FALSE (overlay.isVisible());
    // The spaces around the typed name are trimmed before the callback gets it.
    EXPECT_EQ (names, std::vector<juce::String>{"Verse"});

    qo::test::click (overlay.getRenameButton());
    EXPECT_EQ (names.size(), 1u) << "a closed overlay calls back no more";
}

TEST_F (RenameOverlay, ReturnCommitsBlankAndUnchangedNamesAsTheyAre)
{
    show ("Intro");
    EXPECT_TRUE (qo::test::pressKey (overlay.getEditor(), juce::KeyPress (juce::KeyPress::returnKey)));
    qo::test::drainPostedMessages(); // the field reports Return from the message loop

    // A blank name is not refused here: three spaces are trimmed to an empty string and still
    // committed, so the callback's owner has to decide what an empty name means.
    show ("Intro");
    qo::test::typeText (overlay.getEditor(), "   ");
    qo::test::pressKey (overlay.getEditor(), juce::KeyPress (juce::KeyPress::returnKey));
    qo::test::drainPostedMessages();

    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (names, (std::vector<juce::String>{"Intro", ""}));
}

TEST_F (RenameOverlay, EscapeAndCancelCloseWithoutCallingBack)
{
    show ("A");
    qo::test::typeText (overlay.getEditor(), "B");
    qo::test::pressKey (overlay.getEditor(), juce::KeyPress (juce::KeyPress::escapeKey));
    qo::test::drainPostedMessages();
    EXPECT_FALSE (overlay.isVisible());
    // Calling commit() directly bypasses the hidden button and shows that closing dropped the
    // callback itself. The same probe follows each way of closing.
    overlay.commit();

    show ("A");
    // This time the key goes to the overlay itself, not to its text field, so Escape must work
    // from either place.
    EXPECT_TRUE (qo::test::pressKey (overlay, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (qo::test::pressKey (overlay, juce::KeyPress ('a'))) << "other keys pass on";
    EXPECT_FALSE (overlay.isVisible());
    overlay.commit();

    show ("A");
    qo::test::click (overlay.getCancelButton());
    EXPECT_FALSE (overlay.isVisible());
    overlay.commit();

    EXPECT_TRUE (names.empty());
}

TEST_F (RenameOverlay, ShowingAgainReplacesTheNameAndTheCallback)
{
    int first = 0;
    // This callback must never run: the second show() replaces it while the overlay is still open.
    overlay.show ("One", [&] (juce::String) { ++first; });
    show ("Two");
    EXPECT_EQ (overlay.getEditor().getText(), "Two");

    qo::test::click (overlay.getRenameButton());
    EXPECT_EQ (first, 0);
    EXPECT_EQ (names, std::vector<juce::String>{"Two"});
}

TEST (RenameOverlayTexts, ThePatternOverlayDiffersOnlyInItsTexts)
{
    qo::ui::ThemeSettings theme;
    DesktopPatternRenameOverlay overlay (theme);
    EXPECT_EQ (overlay.getTitle(), "RENAME PATTERN");
    EXPECT_EQ (overlay.getFieldLabel(), "PATTERN NAME");
    EXPECT_FALSE (overlay.isVisible()) << "starts hidden";

    // Narrower than 496: the panel is the page minus 36 and CANCEL takes what RENAME leaves.
    overlay.setBounds (0, 0, 300, 300);
    juce::String committed = "none";
    overlay.show ("P", [&] (juce::String name) { committed = name; });
    EXPECT_EQ (overlay.getLayout().panel, juce::Rectangle<int> (18, 47, 264, 206));
    EXPECT_EQ (overlay.getRenameButton().getBounds(), juce::Rectangle<int> (130, 191, 124, 40));
    // The content is 264 - 56 = 208 wide; after RENAME's 124 and the gap of 10, CANCEL is left
    // with 74 instead of its usual 104.
    EXPECT_EQ (overlay.getCancelButton().getBounds(), juce::Rectangle<int> (46, 191, 74, 40));

    qo::test::click (overlay.getRenameButton());
    EXPECT_EQ (committed, "P");
}
