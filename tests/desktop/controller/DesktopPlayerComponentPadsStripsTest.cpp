/*
 * Drives the pads mixer strips and the pads page inside an opened controller and checks what
 * reaches the session and the undo history. Input comes in at different depths: real mouse events
 * on a strip, a strip's callbacks called by hand, or the edit method called directly. Each test
 * then compares the full list of undo step names, so a surplus step fails as surely as a missing
 * one. The pad strip and the pads page act on the selected pad track, so a test selects the pad
 * before using them.
 */
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "desktop/workspace/DesktopPadsMixerStrips.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/controller/TimelineStandIn.h"
#include "tests/support/UiEvents.h"

// The pads mixer strips in the controller: a strip gesture is one undo step named after the
// parameter and the channel, a send is clamped before the session sees it, and EDIT
// AUTOMATION from a strip's menu makes one lane step and asks the timeline to focus the lane.

namespace qo::desktop::test
{

using ControllerPadsStrips = ControllerFixture;

TEST_F (ControllerPadsStrips, APadPanDragOfTwentyValuesIsOneStep)
{
    open();
    auto& c = controller();
    ASSERT_TRUE (session().selectPadTrack (domain::PadTrackId ("pad-track-1-1")));
    auto* strip = c.getLowerWorkspaceHost().getPadsMixerStrips().getPadStrip();
    ASSERT_NE (strip, nullptr);
    ASSERT_TRUE (strip->isVisible());
    // An empty pan area would give a meaningless centre, and the drag below would miss the
    // control.
    ASSERT_FALSE (strip->getLayout().pan.isEmpty());

    const auto from = strip->getLayout().pan.getCentre().toFloat();
    // Twenty moves of one pixel to the left send many pan values within a single press and
    // release. They must end up as one step, and undoing it must return to exactly 0.0, not to the
    // value before the last move.
    qo::test::dragFromTo (*strip, from, from - juce::Point<float> (20.0f, 0.0f), 20);

    EXPECT_LT (session().findPadTrack (domain::PadTrackId ("pad-track-1-1"))->mix().pan, -0.3);
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames(), std::vector<juce::String> ({"Change PAN for GROUP A PAD 01"}));
    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_EQ (session().findPadTrack (domain::PadTrackId ("pad-track-1-1"))->mix().pan, 0.0);
}

TEST_F (ControllerPadsStrips, ASendAboveOneIsWrittenAsOne)
{
    open();
    auto& c = controller();
    auto* strip = c.getLowerWorkspaceHost().getPadsMixerStrips().getGroupStrip();
    ASSERT_NE (strip, nullptr);
    // The start and end calls bracket the change as a mouse gesture would, and the kind passed at
    // the start matches the SEND A in the step's name.
    strip->onEditGestureStarted (ChannelStripEditKind::sendA);
    strip->onSendAChanged (1.4f);
    strip->onEditGestureEnded();

    EXPECT_EQ (session().findGroup (1)->mix().sendALevel, 1.0);
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames(), std::vector<juce::String> ({"Change SEND A for GROUP A"}));
}

TEST_F (ControllerPadsStrips, EditAutomationFromTheMenuIsOneLaneStepThenFocusOnly)
{
    open();
    auto& c = controller();
    // The level is set first so that the new lane has a value to pick up: both of its points are
    // at -6.0, which makes it flat and leaves the sound level unchanged. Setting it adds no undo
    // step, as the list below shows.
    ASSERT_TRUE (setGroupLevel (-6.0));
    auto& strips = c.getLowerWorkspaceHost().getPadsMixerStrips();
    strips.editGroupAutomation (1, ChannelStripEditKind::volume);
    // The repeat finds the lane already there, so neither a second lane nor a second step may
    // appear.
    strips.editGroupAutomation (1, ChannelStripEditKind::volume);

    const auto* lanes = session().findGroupAutomation (1);
    ASSERT_NE (lanes, nullptr);
    ASSERT_EQ (lanes->size(), 1u);
    EXPECT_EQ (lanes->front().points, (std::vector<domain::AutomationPoint>{{0.0, -6.0}, {384.0, -6.0}}));
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames(),
               std::vector<juce::String> ({"Edit automation VOLUME for GROUP A"}));
}

TEST_F (ControllerPadsStrips, EditAutomationOnThePadStripFocusesThePadsLaneOnTheTimeline)
{
    open();
    auto& c = controller();
    auto timeline = std::make_unique<TimelineStandIn>();
    // Taken before ownership moves to the controller. Moving the unique_ptr leaves the object
    // where it is, so the reference stays valid while the controller keeps the timeline.
    auto& focused = timeline->focused;
    c.setChromeComponent (DesktopPlayerComponent::Impl::ChromeSlot::timelineWorkspace, std::move (timeline));
    const domain::PadTrackId pad ("pad-track-2-3");
    ASSERT_TRUE (session().selectPadTrack (pad));
    auto* strip = c.getLowerWorkspaceHost().getPadsMixerStrips().getPadStrip();
    ASSERT_NE (strip, nullptr);
    ASSERT_FALSE (strip->getLayout().pan.isEmpty());

    // Right-click on PAN, then EDIT AUTOMATION, the menu's first item; twice: the second finds
    // the lane and only focuses it.
    auto& menu = c.getDropdownOverlay();

    for (int round = 0; round < 2; ++round)
    {
        qo::test::pressAt (*strip, strip->getLayout().pan.getCentre().toFloat(),
                           juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (menu.isShowingMenu());
        ASSERT_EQ (menu.getMainList().getItemButton (0)->getItem().text, "EDIT AUTOMATION");
        qo::test::click (*menu.getMainList().getItemButton (0));
    }

    // Both rounds must ask for focus although only the first creates a lane, hence two requests
    // here but one undo step below.
    ASSERT_EQ (focused.size(), 2u);

    for (const auto& request : focused)
    {
        EXPECT_EQ (request.kind, 2) << "a pad's lane";
        EXPECT_EQ (request.padTrackId, pad);
        EXPECT_EQ (request.parameterId, "mix.pan");
    }

    EXPECT_EQ (c.getUndoHistory().getUndoStepNames(),
               std::vector<juce::String> ({"Edit automation PAN for GROUP B PAD 03"}));
}

TEST_F (ControllerPadsStrips, ThePadsPageAutomatesItsControlsOnTheSelectedPad)
{
    open();
    auto& c = controller();
    ASSERT_TRUE (session().selectPadTrack (domain::PadTrackId ("pad-track-1-1")));
    auto* page = dynamic_cast<DesktopPadsPage*> (c.getLowerWorkspaceHost().getPage (Page::pads));
    ASSERT_NE (page, nullptr);
    auto& pads = page->getPads();
    // Calling an empty std::function would throw, so the test stops here if the controller has not
    // connected the page.
    ASSERT_TRUE (pads.onEditAutomation != nullptr);

    EXPECT_FALSE (pads.hasAutomation ("PITCH"));
    // The padded lower-case name must reach the same control as PITCH, so names are matched
    // without regard to case or outer spaces.
    pads.onEditAutomation (" pitch ");
    EXPECT_TRUE (pads.hasAutomation ("PITCH"));
    // The controller learns MIDI, so the page offers MAP MIDI, which arms a learn for the pad.
    EXPECT_TRUE (pads.canMapMidi ("PITCH"));
    pads.onMapMidi ("PITCH");
    ASSERT_TRUE (c.getMidiMapping().getMidiMappedControl().getPendingTarget().has_value());
    EXPECT_EQ (c.getMidiMapping().getMidiMappedControl().getPendingTarget()->parameterId, "pad.pitch");
    pads.onRemoveAutomation ("PITCH");

    // Steps are listed oldest first. Arming the MIDI learn in between leaves no entry, as it adds
    // no undo step.
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames(),
               std::vector<juce::String> (
                   {"Edit automation PITCH for GROUP A PAD 01", "Remove automation PITCH for GROUP A PAD 01"}));
}

} // namespace qo::desktop::test
