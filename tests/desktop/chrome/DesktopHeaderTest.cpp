/*
 * Builds a complete header over callbacks that the test supplies and drives it with simulated
 * mouse and key events. The header keeps no tempo of its own: it fetches the text, asks whether a
 * step is possible and reports steps and gestures through the callbacks, so the tests check the
 * fixture's counters and the displayed text. A stepper has two faces, a value button while
 * collapsed and the real stepper while expanded, and hovering swaps them.
 */
#include "desktop/chrome/DesktopHeader.h"

#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

namespace qo::desktop::test
{

namespace desktop_header_test
{

    /** A header over a tempo value the test owns, recording what the header asks of it. */
    struct DesktopHeaderTest : ::testing::Test
    {
        DesktopHeaderTest() { header.setBounds (0, 0, 1280, 64); }

        // The order of the lambdas is the order of the fields in ValueCallbacks. The range of 30
        // to 320 is enforced only by the third one; the second adds whatever it is given.
        DesktopHeader::ValueCallbacks tempoCallbacks()
        {
            return {[this] { return juce::String (tempo); },
                    [this] (int delta) { tempo += delta; },
                    [this] (int direction) { return direction < 0 ? tempo > 30 : tempo < 320; },
                    [this] (juce::String text) { committed.add (text); },
                    [this] { ++gesturesBegun; },
                    [this] { ++gesturesEnded; }};
        }

        ui::ThemeSettings theme;
        int tempo = 120;
        juce::StringArray committed;
        int gesturesBegun = 0, gesturesEnded = 0, settingsClicks = 0;
        // Declared last because its initialiser uses the members above. It is therefore also
        // destroyed first, while the values its callbacks refer to still exist. The signature
        // callbacks are left empty, and the two null arguments leave Import and MCP without a
        // target.
        DesktopHeader header{theme, tempoCallbacks(), {}, nullptr, nullptr, [this] { ++settingsClicks; }};
    };

} // namespace desktop_header_test

using namespace desktop_header_test;

TEST_F (DesktopHeaderTest, TheValueButtonSitsRightInItsStepperAndOpensOnHover)
{
    auto& stepper = header.getTempoStepper();
    EXPECT_EQ (stepper.getBounds(), juce::Rectangle<int> (908, 14, 104, 36));
    EXPECT_EQ (stepper.getValueButton().getBounds(), juce::Rectangle<int> (2, 0, 102, 36));
    EXPECT_TRUE (stepper.getValueButton().isVisible());

    // A click opens nothing; the pointer entering the button does.
    qo::test::click (stepper.getValueButton());
    EXPECT_FALSE (stepper.isExpanded());

    qo::test::enterAt (stepper, stepper.getValueButton(), {50.0f, 18.0f});
    EXPECT_TRUE (stepper.isExpanded());
    EXPECT_TRUE (stepper.getStepper().isVisible());
    EXPECT_FALSE (stepper.getValueButton().isVisible());
    // Expanded, the stepper fills the whole box, not just the 102 pixels the value button had.
    EXPECT_EQ (stepper.getStepper().getBounds(), stepper.getLocalBounds());
}

TEST_F (DesktopHeaderTest, LeavingTheBoxOrEscapeCollapsesMovingInsideItDoesNot)
{
    auto& stepper = header.getTempoStepper();
    auto& arrow = stepper.getStepper().getIncrementButton();
    qo::test::hover (stepper);
    ASSERT_TRUE (stepper.isExpanded());

    // From the stepper onto its arrow: the exit lands inside the 104 x 36 box.
    qo::test::exitAt (stepper, stepper.getStepper(), {100.0f, 10.0f});
    EXPECT_TRUE (stepper.isExpanded());

    // Leaving the arrow past the box's right edge.
    const auto outside = juce::Point<float> (static_cast<float> (arrow.getWidth() + 30), 5.0f);
    qo::test::exitAt (stepper, arrow, outside);
    EXPECT_FALSE (stepper.isExpanded());
    EXPECT_TRUE (stepper.getValueButton().isVisible());

    qo::test::hover (stepper);
    EXPECT_TRUE (qo::test::pressKey (stepper, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (stepper.isExpanded());
    // Escape is consumed by a collapsed stepper as well, whereas other keys are passed on.
    EXPECT_TRUE (qo::test::pressKey (stepper, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (qo::test::pressKey (stepper, juce::KeyPress ('a')));
}

TEST_F (DesktopHeaderTest, ADragOnTheOpenStepperIsOneGestureOfSteps)
{
    auto& stepper = header.getTempoStepper();
    qo::test::hover (stepper);
    auto& value = stepper.getStepper();
    const auto centre = qo::test::centreOf (value);
    // Dragging up raises the value: 100 pixels add 20, so 120 becomes 140. However many steps that
    // takes, the gesture must begin once and end once.
    qo::test::dragFromTo (value, centre, centre - juce::Point<float> (0.0f, 100.0f));

    EXPECT_EQ (tempo, 140);
    EXPECT_EQ (gesturesBegun, 1);
    EXPECT_EQ (gesturesEnded, 1);
    EXPECT_EQ (value.getValueText(), "140");
}

TEST_F (DesktopHeaderTest, ThePollShowsValuesChangedElsewhereAndTheRangeEnds)
{
    // Set behind the header's back, so it learns of the change only through refreshValues(), which
    // must update both faces of the stepper.
    tempo = 320;
    header.refreshValues();
    auto& value = header.getTempoStepper().getStepper();
    EXPECT_EQ (value.getValueText(), "320");
    EXPECT_EQ (header.getTempoStepper().getValueButton().currentText(), "320");

    // At 320 the next arrow is off: a step up asks nothing.
    value.stepBy (1);
    EXPECT_EQ (tempo, 320);
}

TEST_F (DesktopHeaderTest, EmptyCallbacksShow120StepBothWaysAndHideButtonsWithNothingToOpen)
{
    auto& signature = header.getSignatureStepper();
    // Without a text callback the stepper falls back to "120".
    EXPECT_EQ (signature.getStepper().getValueText(), "120");
    EXPECT_EQ (signature.getBounds(), juce::Rectangle<int> (1018, 14, 104, 36));

    // No target: hidden, its place kept.
    EXPECT_FALSE (header.getImportFromAppButton().isVisible());
    EXPECT_FALSE (header.getMcpButton().isVisible());
    // The hidden button keeps the bounds it has in the layout, so the controls to its left do not
    // move.
    EXPECT_EQ (header.getMcpButton().getBounds(), juce::Rectangle<int> (1174, 12, 40, 40));

    ASSERT_TRUE (header.getSettingsButton().isVisible());
    EXPECT_EQ (header.getSettingsButton().getTooltip(), "Settings");
    qo::test::click (header.getSettingsButton());
    EXPECT_EQ (settingsClicks, 1);
}

TEST_F (DesktopHeaderTest, TheTitleShowsTheVersionAndFollowsTheProjectText)
{
    EXPECT_EQ (header.getTitle().getVersionText(), "0.2.100");
    EXPECT_EQ (header.getTitle().getBounds(), juce::Rectangle<int> (24, 0, 870, 64));
    // Both start as true, so the false values below can only have been written by the call.
    bool clicks = true, childClicks = true;
    header.getTitle().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    // The name is trimmed and the star depends on the last flag. With an empty name and the second
    // flag false the result is "NEW PROJECT" without a star, even though the last flag is true.
    header.setProjectText (headerProjectText ("  Night Drive ", true, true));
    EXPECT_EQ (header.getTitle().getProjectText(), "Night Drive *");
    EXPECT_EQ (headerProjectText ("", false, true), "NEW PROJECT");
    EXPECT_EQ (headerProjectText ("Demo", true, false), "Demo");
}

} // namespace qo::desktop::test
