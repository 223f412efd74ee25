#include "desktop/overlays/DesktopCrashRecoveryOverlay.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace desktop_crash_recovery_overlay_test
{
struct CrashRecoveryOverlay : ::testing::Test
{
    CrashRecoveryOverlay()
    {
        parent.setBounds (0, 0, 700, 600);
        parent.addChildComponent (overlay);
        overlay.setBounds (parent.getLocalBounds());
    }

    void show()
    {
        overlay.show (
            "1b2c3d4e-run", "/tmp/markers/previous-unclean-session-x.json", [this] { ++exports; },
            [this] { ++openLogs; }, [this] { ++copies; }, [this] { ++safeModes; });
    }

    qo::ui::ThemeSettings theme;
    juce::Component parent;
    DesktopCrashRecoveryOverlay overlay{theme};
    int exports = 0, openLogs = 0, copies = 0, safeModes = 0;
};
} // namespace desktop_crash_recovery_overlay_test

using namespace desktop_crash_recovery_overlay_test;

TEST_F (CrashRecoveryOverlay, EachButtonRunsItsActionAndThePromptStaysOpenUntilContinue)
{
    EXPECT_FALSE (overlay.isVisible());
    show();
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getReportId(), "1b2c3d4e-run");
    EXPECT_EQ (overlay.getSessionMarkerText(), "/tmp/markers/previous-unclean-session-x.json");

    // The buttons sit where the row puts them at 700 px: the third is COPY REPORT ID, 113 wide.
    EXPECT_EQ (overlay.getButton (DesktopCrashRecoveryOverlay::copyReportIdButton).getButtonText(), "COPY REPORT ID");
    EXPECT_EQ (overlay.getButton (DesktopCrashRecoveryOverlay::copyReportIdButton).getWidth(), 113);

    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::exportButton));
    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::openLogsButton));
    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::copyReportIdButton));
    EXPECT_EQ (exports, 1);
    EXPECT_EQ (openLogs, 1);
    EXPECT_EQ (copies, 1);
    EXPECT_TRUE (overlay.isVisible());

    overlay.setStatusText ("LOGS FOLDER OPENED");
    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::continueButton));
    EXPECT_FALSE (overlay.isVisible());

    // A dismissed prompt has no actions left: a later click does nothing, and showing it
    // again clears the old status.
    overlay.setVisible (true);
    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::exportButton));
    EXPECT_EQ (exports, 1);
    show();
    EXPECT_TRUE (overlay.getStatusText().isEmpty());
}

TEST_F (CrashRecoveryOverlay, EscapeAndReturnCloseThePromptOtherKeysPassOn)
{
    const juce::KeyPress closing[] = {juce::KeyPress (juce::KeyPress::escapeKey),
                                      juce::KeyPress (juce::KeyPress::returnKey)};

    for (const auto& key : closing)
    {
        show();
        EXPECT_FALSE (qo::test::pressKey (overlay, juce::KeyPress ('q')));
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_TRUE (qo::test::pressKey (overlay, key));
        EXPECT_FALSE (overlay.isVisible());
    }

    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::safeModeButton));
    EXPECT_EQ (safeModes, 0);
}

TEST_F (CrashRecoveryOverlay, FocusAskedForOffScreenWaitsUntilTheOverlayShowsAndEndsWhenItHides)
{
    // Not on screen (the parent is on no desktop): the request stays pending.
    show();
    EXPECT_TRUE (overlay.isKeyboardFocusPending());
    overlay.tryGrabPendingKeyboardFocus();
    EXPECT_TRUE (overlay.isKeyboardFocusPending());

    overlay.dismiss();
    EXPECT_FALSE (overlay.isKeyboardFocusPending());

    show();
    overlay.setVisible (false);
    overlay.tryGrabPendingKeyboardFocus();
    EXPECT_FALSE (overlay.isKeyboardFocusPending());
}

TEST (CrashRecoveryOverlayInAWindow, TakesTheFocusTheMomentItsWindowComesOnScreen)
{
    qo::ui::ThemeSettings theme;
    juce::Component window, player;
    DesktopCrashRecoveryOverlay overlay{theme};
    window.setBounds (0, 0, 700, 600);
    player.setBounds (window.getLocalBounds());
    overlay.setBounds (player.getLocalBounds());
    // The player wants the focus too, as the real one does.
    player.setWantsKeyboardFocus (true);
    player.addChildComponent (overlay);

    // Shown while the player is in no window, as during the controller's construction.
    overlay.show ("1b2c3d4e-run", "/tmp/markers/m.json", {}, {}, {}, {});
    window.addAndMakeVisible (player);
    window.addToDesktop (0);
    EXPECT_TRUE (overlay.isKeyboardFocusPending());
    EXPECT_FALSE (overlay.hasKeyboardFocus (true));

    // The window shown: the prompt holds the focus at once, no message or timer run.
    window.setVisible (true);
    EXPECT_TRUE (overlay.hasKeyboardFocus (true));
    EXPECT_FALSE (overlay.isKeyboardFocusPending());

    // Escape goes where the focus is and closes the prompt; the player takes the focus back.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    EXPECT_TRUE (qo::test::pressKey (*focused, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (player.hasKeyboardFocus (false));

    // Shown again on screen: the focus at once.
    overlay.show ("1b2c3d4e-run", "/tmp/markers/m.json", {}, {}, {}, {});
    EXPECT_TRUE (overlay.hasKeyboardFocus (true));

    window.removeFromDesktop();
}
