/*
 * Drives the header's TEMPO and SIGNATURE steppers with simulated mouse drags and reads the
 * outcome from the engine, the undo history and the edit transactions. The cases turn on who owns
 * the open project edit. A tempo gesture made by itself gives one undo step, one made inside
 * another edit joins that edit, and a cancelled edit takes the pending gesture with it.
 */
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "desktop/chrome/DesktopHeader.h"
#include "desktop/chrome/DesktopTempoSignatureChanges.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "tests/support/UiEvents.h"

namespace qo::desktop::test
{

using ControllerHeader = ControllerFixture;

TEST_F (ControllerHeader, TheHeaderSitsInTheHeaderRowAndADragIsOneTempoStep)
{
    open();
    auto& c = controller();
    auto& header = c.getHeader();
    EXPECT_EQ (c.getChromeComponent (DesktopPlayerComponent::Impl::ChromeSlot::header), &header);
    // The two flags are the detached and MIDI monitor switches, both off here, so the expected
    // area is that of the attached window.
    EXPECT_EQ (header.getBounds(),
               computeDesktopPlayerLayout (c.getLocalBounds(), c.getSplitRatio(), false, false).window.headerArea);
    EXPECT_EQ (header.getTitle().getProjectText(), "NEW PROJECT");

    auto& tempo = header.getTempoStepper();
    qo::test::hover (tempo);
    auto& value = tempo.getStepper();
    const auto centre = qo::test::centreOf (value);
    // Up is a smaller y, hence the subtraction. The 100 px raise the tempo from 120 to 140, one
    // BPM for 5 px, and the whole drag folds into a single step named after the final value.
    qo::test::dragFromTo (value, centre, centre - juce::Point<float> (0.0f, 100.0f));

    EXPECT_DOUBLE_EQ (engine().getTempoBpm(), 140.0);
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames(), std::vector<juce::String> ({"Change TEMPO to 140"}));

    // Undo puts 120 back and the header's poll shows it.
    ASSERT_TRUE (c.getUndoSteps().undo());
    header.refreshValues();
    EXPECT_EQ (value.getValueText(), "120");
}

TEST_F (ControllerHeader, SignatureStepsCycleAndATempoStepInsideAnotherEditLeavesItOpen)
{
    open();
    auto& c = controller();
    auto& signature = c.getHeader().getSignatureStepper();
    qo::test::hover (signature);
    auto& value = signature.getStepper();
    const auto centre = qo::test::centreOf (value);
    // 5 px downwards are enough to go from 4/4 to 7/8; numerator and denominator change together
    // in one step.
    qo::test::dragFromTo (value, centre, centre + juce::Point<float> (0.0f, 5.0f), 1);

    EXPECT_EQ (engine().getSignatureNumerator(), 7);
    EXPECT_EQ (engine().getSignatureDenominator(), 8);
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames(), std::vector<juce::String> ({"Change SIGNATURE 4/4 to 7/8"}));

    // A strip drag's edit is open: the TEMPO gesture joins it and leaves it open.
    c.getEditTransactions().beginProjectEdit ("Change VOLUME for GROUP A");
    auto& tempo = c.getHeader().getTempoStepper().getStepper();
    qo::test::dragFromTo (tempo, qo::test::centreOf (tempo),
                          qo::test::centreOf (tempo) - juce::Point<float> (0.0f, 5.0f), 1);
    EXPECT_TRUE (c.getEditTransactions().isProjectEditOpen());
    EXPECT_EQ (c.getEditTransactions().getProjectEditName(), "Change VOLUME for GROUP A");
    c.getEditTransactions().commitProjectEdit();
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames().back(), "Change VOLUME for GROUP A");
}

TEST_F (ControllerHeader, ACancelledProjectEditEndsAnOpenTempoGesture)
{
    open();
    auto& c = controller();
    auto& changes = c.getTempoSignatureChanges();
    changes.beginTempoChange();
    ASSERT_TRUE (changes.isTempoChangePending());

    c.getEditTransactions().cancelProjectEdit();
    EXPECT_FALSE (changes.isTempoChangePending());

    // The gesture's end then leaves a later edit alone.
    c.getEditTransactions().beginProjectEdit ("Change VOLUME for GROUP A");
    // No gesture is pending by now, so finishing must not commit: the open edit belongs to VOLUME.
    changes.finishTempoChange();
    EXPECT_TRUE (c.getEditTransactions().isProjectEditOpen());
}

} // namespace qo::desktop::test
