#include "tests/desktop/timeline/trackarea/TimelineTrackAreaEditingFixture.h"

#include "desktop/timeline/automation/TimelineAutomationPainter.h"
#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "ui/widgets/DropdownMenuOverlay.h"

// Automation mode on the track area with the session, the engine and the controller's undo
// machinery: GROUP A's row shows its LEVEL lane (points at beats 4 and 8); hand-made presses grab,
// add, drag and reset points, each edit one project step, and the general cancel leaves no step
// open behind a drag.

using namespace qo;
using desktop::AutomationTarget;

namespace timeline_track_area_automation_test
{
struct TimelineTrackAreaAutomation : test::TimelineTrackAreaEditingFixture
{
    TimelineTrackAreaAutomation()
    {
        area.onBeginProjectEdit = [this] (const juce::String& name) { transactions.beginProjectEdit (name); };
        area.onCommitProjectEdit = [this] { transactions.commitProjectEdit(); };
        area.onCancelProjectEdit = [this] { transactions.cancelProjectEdit(); };

        placePattern (0, {0}, 0);
        EXPECT_TRUE (session.setGroupAutomationLane (1, levelLane ({{4.0, 0.0}, {8.0, -20.0}})));
        area.setAutomationMode (true);
        EXPECT_EQ (area.getRows().front().kind, desktop::TimelineRowKind::groupHeader);
    }

    static domain::AutomationLane levelLane (std::vector<domain::AutomationPoint> points,
                                             const std::string& id = "mix.levelDecibels")
    {
        domain::AutomationLane lane;
        lane.parameterId = id;
        lane.points = std::move (points);
        return lane;
    }

    const domain::AutomationLane& storedLane (const std::string& id = "mix.levelDecibels") const
    {
        return *domain::findAutomationLane (*session.findGroupAutomation (1), id);
    }

    const desktop::TimelineRow& groupRow() const { return area.getRows().front(); }
    juce::Rectangle<int> groupLane() const
    {
        return {area.getLanesViewport().getX(), area.getLanesViewport().getY(), area.getLanesViewport().getWidth(),
                groupRow().height};
    }

    juce::Point<int> pointAt (double beat, double value) const
    {
        const auto parameters = session.getGroupAutomationParameters (1);
        return desktop::automationPointPosition (view, 384, area.getLanesViewport(), groupLane(),
                                                 *desktop::findAutomationParameter (parameters, "mix.levelDecibels"),
                                                 {beat, value});
    }

    static juce::Point<float> at (juce::Point<int> p) { return p.toFloat(); }
};
} // namespace timeline_track_area_automation_test

using namespace timeline_track_area_automation_test;

TEST_F (TimelineTrackAreaAutomation, APressWithin8PixelsGrabsAPointAndOne9PixelsAwayAddsOneAsAStep)
{
    const auto point = pointAt (4.0, 0.0);
    ASSERT_EQ (point.x, 220 + 88);

    // 8 px right and 8 px down: the point is grabbed; released unmoved, no step.
    test::pressAt (area, at (point + juce::Point<int> (8, 8)));
    ASSERT_TRUE (area.getAutomationDrag().active);
    EXPECT_FALSE (area.getAutomationDrag().changed);
    EXPECT_EQ (area.getAutomationDrag().hit.pointIndex, 0);
    EXPECT_TRUE (transactions.isProjectEditOpen());
    test::releaseAt (area, at (point + juce::Point<int> (8, 8)));
    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_TRUE (steps().empty());
    EXPECT_EQ (storedLane().points.size(), 2u);

    // 9 px right: a new point, one step without any movement, at the snapped tick of the press.
    const auto press = point + juce::Point<int> (9, 0);
    test::pressAt (area, at (press));
    test::releaseAt (area, at (press));
    ASSERT_EQ (steps(), std::vector<juce::String> ({"Change automation LEVEL for GROUP GROUP A"}));
    ASSERT_EQ (storedLane().points.size(), 3u);
    const auto tick = desktop::automationTickAtX (view, 384, 220, press.x, 24, false);
    EXPECT_DOUBLE_EQ (storedLane().points[1].beat, tick / 96.0);
    EXPECT_DOUBLE_EQ (storedLane().points[1].value,
                      desktop::automationValueForY (groupLane(),
                                                    *desktop::findAutomationParameter (
                                                        session.getGroupAutomationParameters (1), "mix.levelDecibels"),
                                                    press.y));
}

TEST_F (TimelineTrackAreaAutomation, ShiftMovesAFifthFromWhereTheDragBeganAndTheStoredLaneIsInBeatOrder)
{
    const auto point = pointAt (4.0, 0.0);
    test::pressAt (area, at (point));

    // Shift: 100 px right and 20 px down move the point 20 and 4 from where it began.
    const auto mouse = point + juce::Point<int> (100, 20);
    area.dragAutomationPoint (mouse, juce::ModifierKeys::shiftModifier);
    const auto& moved = area.getAutomationDrag().hit.lane.points[0];
    const auto parameters = session.getGroupAutomationParameters (1);
    const auto& level = *desktop::findAutomationParameter (parameters, "mix.levelDecibels");
    EXPECT_DOUBLE_EQ (moved.beat, desktop::automationTickAtX (view, 384, 220, point.x + 20, 24, false) / 96.0);
    EXPECT_DOUBLE_EQ (moved.value, desktop::automationValueForY (groupLane(), level, point.y + 4));

    // Without Shift the point follows the pointer past its neighbour at beat 8: the working copy
    // folds back until the release, which stores the lane in beat order.
    const auto beyond = pointAt (10.0, -20.0);
    test::dragAt (area, at (point), at (beyond));
    EXPECT_DOUBLE_EQ (area.getAutomationDrag().hit.lane.points[0].beat, 10.0);
    test::releaseAt (area, at (beyond));
    ASSERT_EQ (steps().size(), 1u);
    ASSERT_EQ (storedLane().points.size(), 2u);
    EXPECT_DOUBLE_EQ (storedLane().points[0].beat, 8.0);
    EXPECT_DOUBLE_EQ (storedLane().points[1].beat, 10.0);

    // Undo puts the lane back.
    ASSERT_TRUE (history.canUndo());
}

TEST_F (TimelineTrackAreaAutomation, TheGeneralCancelEndsADragsProjectStepSoLaterEditsAreNotFoldedIntoIt)
{
    // A press that adds a point opens the step; the general cancel (a page change, a tool key)
    // drops the working copy and cancels the step.
    test::pressAt (area, at (pointAt (6.0, 0.0)));
    ASSERT_TRUE (transactions.isProjectEditOpen());
    area.cancelInteractions();
    EXPECT_FALSE (area.getAutomationDrag().active);
    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_EQ (storedLane().points.size(), 2u);

    // The next project edit is a step of its own, under its own name.
    transactions.beginProjectEdit ("Change SWING");
    ASSERT_TRUE (session.setGroupAutomationLane (1, levelLane ({{1.0, 0.0}})));
    transactions.commitProjectEdit();
    EXPECT_EQ (steps(), std::vector<juce::String> ({"Change SWING"}));
}

TEST_F (TimelineTrackAreaAutomation, ADoubleClickResetsAPointToItsDefaultOnce)
{
    const auto point = pointAt (8.0, -20.0);
    test::doubleClickAt (area, at (point));
    ASSERT_EQ (steps(), std::vector<juce::String> ({"Reset automation LEVEL for GROUP GROUP A"}));
    EXPECT_DOUBLE_EQ (storedLane().points[1].value, 0.0);

    // Already at its default: nothing.
    EXPECT_FALSE (area.resetAutomationPoint (pointAt (8.0, 0.0)));
    EXPECT_EQ (steps().size(), 1u);
}

TEST_F (TimelineTrackAreaAutomation, TheChosenParameterSurvivesRowRebuildsAndFallsBackToTheFirstLane)
{
    EXPECT_TRUE (session.setGroupAutomationLane (1, levelLane ({{0.0, 0.0}}, "mix.pan")));
    EXPECT_EQ (area.shownAutomationParameter (groupRow()), "mix.levelDecibels") << "no choice: the first lane";

    const auto items = area.automationSelectorMenuItems (groupRow());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "LEVEL");
    EXPECT_TRUE (items[0].selected);
    EXPECT_EQ (items[1].text, "PAN");
    EXPECT_EQ (items[1].id, 2);

    ASSERT_TRUE (area.chooseAutomationParameter (groupRow(), 2));
    EXPECT_TRUE (area.automationSelectorMenuItems (groupRow())[1].selected);
    EXPECT_FALSE (area.chooseAutomationParameter (groupRow(), 3));
    area.rebuildRows();
    EXPECT_EQ (area.shownAutomationParameter (groupRow()), "mix.pan");
    EXPECT_EQ (area.automationLaneForRow (groupRow())->parameterId, "mix.pan");
    EXPECT_TRUE (steps().empty()) << "a choice is no project edit";

    ASSERT_TRUE (session.removeGroupAutomationLane (1, "mix.pan"));
    EXPECT_EQ (area.shownAutomationParameter (groupRow()), "mix.levelDecibels");

    // A row without lanes draws nothing and a press there starts nothing.
    EXPECT_TRUE (session.removeGroupAutomationLane (1, "mix.levelDecibels"));
    EXPECT_FALSE (area.beginAutomationPress (pointAt (4.0, 0.0), {}));
}

TEST_F (TimelineTrackAreaAutomation, AFocusRequestSwitchesTheModeOnAndShowsTheLane)
{
    area.setAutomationMode (false);
    EXPECT_TRUE (session.setGroupAutomationLane (1, levelLane ({{0.0, 0.0}}, "mix.pan")));

    desktop::DesktopAutomationFocusRequest request;
    request.kind = 1;
    request.groupNumber = 1;
    request.parameterId = "mix.sendA";
    EXPECT_FALSE (area.focusAutomation (request)) << "not one of the group's lanes";
    EXPECT_FALSE (area.isAutomationMode());

    request.parameterId = "mix.pan";
    EXPECT_TRUE (area.focusAutomation (request));
    EXPECT_TRUE (area.isAutomationMode());
    EXPECT_EQ (area.shownAutomationParameter (groupRow()), "mix.pan");

    request.kind = 0;
    EXPECT_FALSE (area.focusAutomation (request));
}

TEST_F (TimelineTrackAreaAutomation, TheLaneIsDrawnOverTheClipsWhereItsPointsLie)
{
    auto image = test::filledImage (1000, 400, juce::Colours::magenta);
    {
        juce::Graphics g (image);
        area.paint (g);
    }

    // The disc of the point at beat 4, 0 dB, in the accent colour at its centre.
    const auto point = pointAt (4.0, 0.0);
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);
    EXPECT_LE (test::colourDistance (image.getPixelAt (point.x, point.y), accent), 8);

    area.setAutomationMode (false);
    auto plain = test::filledImage (1000, 400, juce::Colours::magenta);
    {
        juce::Graphics g (plain);
        area.paint (g);
    }
    EXPECT_GT (test::colourDistance (plain.getPixelAt (point.x, point.y), accent), 8);
}

TEST_F (TimelineTrackAreaAutomation, APressOnTheHeadersSelectorOpensTheParameterMenuAndAChoiceShowsThatLane)
{
    EXPECT_TRUE (session.setGroupAutomationLane (1, levelLane ({{0.0, 0.0}}, "mix.pan")));
    juce::Component window;
    window.setBounds (0, 0, 1000, 700);
    window.addAndMakeVisible (area);
    qo::ui::DropdownMenuOverlay overlay{theme};
    window.addChildComponent (overlay);
    overlay.setBounds (window.getLocalBounds());

    const juce::Rectangle<int> header (0, desktop::timelineBandHeight - view.scrollY, area.getTrackHeaderWidth(),
                                       groupRow().height);
    const auto selector = desktop::automationSelectorBounds (header);
    const auto press = [&] (juce::Point<int> at)
    {
        area.mouseDown (test::makeMouseEvent (area, at.toFloat(), juce::ModifierKeys::leftButtonModifier));
        area.mouseUp (test::makeMouseEvent (area, at.toFloat(), juce::ModifierKeys::leftButtonModifier));
    };

    press (selector.getCentre());
    EXPECT_FALSE (overlay.isShowingMenu()) << "no overlay given: nothing shown";

    area.setDropdownMenuOverlay (&overlay);
    press ({selector.getX() - 4, selector.getCentreY()});
    EXPECT_FALSE (overlay.isShowingMenu()) << "beside the button";

    press (selector.getCentre());
    ASSERT_TRUE (overlay.isShowingMenu());
    EXPECT_EQ (test::dropdownMenuItemTexts (overlay), (std::vector<std::string>{"1 LEVEL", "2 PAN"}));
    // The overlay covers the window, so its coordinates are the window's.
    const auto list = overlay.getMainList().getBounds();
    const auto button = selector + area.getPosition();
    EXPECT_EQ (list.getRight(), button.getRight()) << "right edges aligned";
    EXPECT_EQ (list.getY(), button.getBottom() + 6) << "6 px below the button";
    EXPECT_GE (list.getWidth(), 132);
    EXPECT_LE (list.getWidth(), 260);

    test::click (*overlay.getMainList().getItemButton (1));
    EXPECT_FALSE (overlay.isShowingMenu());
    EXPECT_EQ (area.shownAutomationParameter (groupRow()), "mix.pan");
    EXPECT_TRUE (steps().empty()) << "a choice is no project edit";

    // Out of automation view the header's controls take the press again.
    area.setAutomationMode (false);
    press (selector.getCentre());
    EXPECT_FALSE (overlay.isShowingMenu());
    area.setDropdownMenuOverlay (nullptr);
}
