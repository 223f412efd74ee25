/*
 * Checks a pad details modal through its getters and simulated input: what showPad displays, which
 * clicks and keys dismiss it, and that a dismissal reports through onClose once. The fixture puts
 * the modal in a desktop window and shows it, so tests start with it open.
 */
#include "ui/pads/PadContextModalComponent.h"

#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

using namespace qo::ui;
using namespace qo::test;

namespace pad_context_modal_component_test
{
struct ContextModal : ::testing::Test
{
    ContextModal()
    {
        window.setBounds (0, 0, 300, 250);
        // Added without being made visible, so the first isVisible check proves that showPad opens
        // it.
        window.addChildComponent (modal);
        modal.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        modal.onClose = [this] { ++closed; };
        modal.showPad ("07", "Drums", "LOADED");
    }

    ~ContextModal() override { window.removeFromDesktop(); }

    ThemeSettings theme;
    juce::Component window;
    PadContextModalComponent modal{theme};
    int closed = 0;
};
} // namespace pad_context_modal_component_test

using namespace pad_context_modal_component_test;

TEST_F (ContextModal, ShowsThePadAndPlacesCloseInsideTheMargin)
{
    EXPECT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getPadText(), "07");
    EXPECT_EQ (modal.getStateText(), "LOADED");
    // In the 300 by 250 window the button ends at x 270 and y 220, 30 px from both edges.
    EXPECT_EQ (modal.getCloseButton().getBounds(), juce::Rectangle<int> (160, 182, 110, 38));
    EXPECT_EQ (modal.getCloseButton().getTitle(), "Close pad details");
}

TEST_F (ContextModal, APanelClickKeepsItTheBackdropClosesOnce)
{
    clickAt (modal, {40.0f, 40.0f});
    EXPECT_TRUE (modal.isVisible());
    EXPECT_EQ (closed, 0);

    clickAt (modal, {5.0f, 5.0f});
    EXPECT_FALSE (modal.isVisible());
    EXPECT_EQ (closed, 1);
}

TEST_F (ContextModal, CloseAndEscapeClose)
{
    click (modal.getCloseButton());
    EXPECT_FALSE (modal.isVisible());
    EXPECT_EQ (closed, 1);

    // The close count carries on across the reopening, hence 2 at the end.
    modal.showPad ("01", "A", "EMPTY");
    EXPECT_FALSE (pressKey (modal, juce::KeyPress ('a')));
    EXPECT_TRUE (modal.isVisible());
    EXPECT_TRUE (pressKey (modal, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (modal.isVisible());
    EXPECT_EQ (closed, 2);
}
