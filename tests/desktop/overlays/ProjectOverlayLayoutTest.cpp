/*
 * Pins the rectangles of the project dialogs and of a row in the project list, using the layout
 * functions alone. The dialogs centre a panel of limited width in the bounds and place their
 * buttons from the panel's edges or centre. The list row instead works inwards from its right
 * edge.
 */
#include "desktop/overlays/ProjectOverlayLayout.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (ProjectOverlayLayout, DecisionButtonsAt1280By720Are132WideAt430And574And718OnRow406)
{
    const auto layout = computeDecisionOverlayLayout ({0, 0, 1280, 720});

    EXPECT_EQ (layout.panel, juce::Rectangle<int> (380, 250, 520, 220));
    // Three buttons of 132 and two gaps of 12 take 420 pixels, centred in the 520 panel: 380 +
    // (520 - 420) / 2 = 430.
    EXPECT_EQ (layout.cancel, juce::Rectangle<int> (430, 406, 132, 40));
    EXPECT_EQ (layout.discard, juce::Rectangle<int> (574, 406, 132, 40));
    EXPECT_EQ (layout.save, juce::Rectangle<int> (718, 406, 132, 40));
}

TEST (ProjectOverlayLayout, DecisionPanelNeverExceeds520AndButtonsNever132)
{
    // 556 is the narrowest width at which the panel reaches 520, as it keeps 36 pixels clear of
    // the window's width.
    for (const auto width : {300, 556, 900, 1920, 4000})
    {
        const auto layout = computeDecisionOverlayLayout ({0, 0, width, 600});
        EXPECT_LE (layout.panel.getWidth(), 520) << width;
        EXPECT_LE (layout.save.getWidth(), 132) << width;
        EXPECT_EQ (layout.discard.getX() - layout.cancel.getRight(), 12) << width;
    }

    // 300 wide: panel 264, content 208, buttons (208 - 24) / 3 = 61.
    const auto narrow = computeDecisionOverlayLayout ({0, 0, 300, 600});
    EXPECT_EQ (narrow.panel.getWidth(), 264);
    // The division drops a remainder: 3 * 61 + 24 = 207, one pixel less than the content.
    EXPECT_EQ (narrow.cancel.getWidth(), 61);
}

TEST (ProjectOverlayLayout, NameOverlaySaveIs124WideAt718AndCancel104WideTenToItsLeft)
{
    const auto layout = computeNameOverlayLayout ({0, 0, 1280, 720});

    EXPECT_EQ (layout.panel, juce::Rectangle<int> (410, 257, 460, 206));
    EXPECT_EQ (layout.editor, juce::Rectangle<int> (438, 343, 404, 38));
    // SAVE ends 28 inside the panel, at 870 - 28 = 842, the same right edge as the editor.
    EXPECT_EQ (layout.save, juce::Rectangle<int> (718, 401, 124, 40));
    EXPECT_EQ (layout.cancel, juce::Rectangle<int> (604, 401, 104, 40));
}

TEST (ProjectOverlayLayout, ListRowPutsRemoveAtTheRightAndLoadBesideIt)
{
    const auto layout = computeProjectListRowLayout (400, 50);
    // Placed from the right: REMOVE ends 8 before the edge at 392, LOAD ends 8 before REMOVE, and
    // the name gets what remains up to 12 before LOAD. A narrower row therefore takes its pixels
    // from the name.
    EXPECT_EQ (layout.remove, juce::Rectangle<int> (320, 8, 72, 34));
    EXPECT_EQ (layout.load, juce::Rectangle<int> (250, 8, 62, 34));
    EXPECT_EQ (layout.name, juce::Rectangle<int> (12, 7, 226, 21));
}

TEST (ProjectOverlayLayout, DeleteConfirmationSharesTheInnerWidthBetweenItsButtons)
{
    const auto layout = computeDeleteConfirmLayout ({0, 0, 1280, 720});
    EXPECT_EQ (layout.panel, juce::Rectangle<int> (430, 271, 420, 178));
    // The inner width is 420 - 32 = 388; less the gap of 10, each button gets 189.
    EXPECT_EQ (layout.cancel, juce::Rectangle<int> (446, 395, 189, 38));
    EXPECT_EQ (layout.deleteButton, juce::Rectangle<int> (645, 395, 189, 38));
}
