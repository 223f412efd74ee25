/*
 * Tests the overlay's layout as plain arithmetic, then drives a real overlay through opening,
 * CANCEL and RESET. A counter in the confirm callback shows which click had an effect. The same
 * overlay is reopened after CANCEL, so closing it must leave it usable.
 */
#include "desktop/settings/ConfirmOverlay.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The reset question: its layout, and that only RESET runs what it confirms.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

TEST (ConfirmOverlay, ThePanelCentresAndSplitsItsButtonRow)
{
    const auto wide = computeConfirmOverlayLayout (700, 500);
    // Centred: (700 - 380) / 2 = 160 and (500 - 164) / 2 = 168. The 348 px button row less a 10 px
    // gap gives each button 169.
    EXPECT_EQ (wide.panel, Rect (160, 168, 380, 164));
    EXPECT_EQ (wide.question, Rect (176, 168, 348, 58));
    EXPECT_EQ (wide.explanation, Rect (178, 220, 344, 56));
    EXPECT_EQ (wide.cancel, Rect (176, 278, 169, 38));
    EXPECT_EQ (wide.reset, Rect (355, 278, 169, 38));

    const auto narrow = computeConfirmOverlayLayout (100, 300);
    // The width shrinks to 100 - 2 * 18 = 64 while the height stays 164. The buttons then share 32
    // - 10 = 22 px.
    EXPECT_EQ (narrow.panel, Rect (18, 68, 64, 164));
    EXPECT_EQ (narrow.cancel, Rect (34, 178, 11, 38));
    EXPECT_EQ (narrow.reset, Rect (55, 178, 11, 38));
}

TEST (ConfirmOverlay, CancelChangesNothingAndResetConfirmsOnce)
{
    qo::ui::ThemeSettings theme;
    // Declared before the overlay because the callback holds a reference to it.
    int confirmations = 0;
    ConfirmOverlay question (theme, [&] { ++confirmations; });
    question.setBounds (0, 0, 700, 500);
    EXPECT_FALSE (question.isVisible());
    EXPECT_TRUE (question.isAvailable());
    EXPECT_TRUE (question.getResetButton().isActive());
    EXPECT_FALSE (question.getCancelButton().isActive());

    question.openPanel();
    qo::test::click (question.getCancelButton());
    EXPECT_FALSE (question.isVisible());
    EXPECT_EQ (confirmations, 0);

    question.openPanel();
    qo::test::click (question.getResetButton());
    EXPECT_FALSE (question.isVisible());
    EXPECT_EQ (confirmations, 1);
}
