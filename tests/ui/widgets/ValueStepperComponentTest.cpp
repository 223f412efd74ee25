/*
 * Drives the stepper by clicks, drags, the wheel, text entry and its automation menu, and compares
 * the callbacks it makes, in order, with an expected log. Steps and commits are wrapped in a
 * gesture that opens before the first change and closes on a timer or on release. The timer is
 * replaced by one that runs on a hand-set clock, so the log can state exact times. The menu tests
 * add a window and an overlay, because the menu opens in the overlay and its choices come back
 * through the stepper's callbacks.
 */
#include "ui/widgets/ValueStepperComponent.h"

#include "ui/widgets/DropdownMenuOverlay.h"

#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qo::ui;
using namespace qo::test;

namespace
{

// A hand-driven clock: the gesture timer fires when the test moves time past its deadline.
struct ManualClock
{
    double nowMs = 0.0;
};

// A single-shot timer without real waiting: start() replaces any pending deadline, and advanceTo()
// calls onFire at most once, even if the time jumps far past the deadline. A negative deadline
// means that it is not running.
class ManualGestureTimer final : public ValueStepperComponent::GestureTimer
{
public:
    explicit ManualGestureTimer (ManualClock& clockToUse)
        : clock (clockToUse)
    {
    }

    void start (int milliseconds) override { deadlineMs = clock.nowMs + milliseconds; }
    void stop() override { deadlineMs = -1.0; }

    void advanceTo (double timeMs)
    {
        // The clock moves first, so a callback run from onFire already reads the new time, as in
        // "end@750".
        clock.nowMs = timeMs;

        if (deadlineMs >= 0.0 && clock.nowMs >= deadlineMs)
        {
            // Cleared before the call, so a callback that starts the timer again keeps its new
            // deadline.
            deadlineMs = -1.0;

            if (onFire)
                onFire();
        }
    }

private:
    ManualClock& clock;
    double deadlineMs = -1.0;
};

struct ValueStepperComponentTest : ::testing::Test
{
    ValueStepperComponentTest()
    {
        auto gestureTimer = std::make_unique<ManualGestureTimer> (clock);
        // Taken before the move, which leaves gestureTimer empty.
        timer = gestureTimer.get();
        stepper = std::make_unique<ValueStepperComponent> (theme, std::move (gestureTimer));
        stepper->setBounds (0, 0, 200, 48);
        stepper->setDecrementEnabled (true);
        stepper->setIncrementEnabled (true);

        stepper->onStepGestureStarted = [this]
        { log.push_back ("start@" + std::to_string (static_cast<int> (clock.nowMs))); };
        stepper->onStepGestureEnded = [this]
        { log.push_back ("end@" + std::to_string (static_cast<int> (clock.nowMs))); };
        stepper->onStep = [this] (int delta) { log.push_back ("step" + std::to_string (delta)); };
        stepper->onTextCommitted = [this] (const juce::String& text)
        { log.push_back ("commit:" + text.toStdString()); };
    }

    ThemeSettings theme;
    ManualClock clock;
    // Points to the timer handed over to the stepper, so use it only while the stepper exists.
    ManualGestureTimer* timer = nullptr;
    std::unique_ptr<ValueStepperComponent> stepper;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F (ValueStepperComponentTest, ClicksLessThanTheDelayApartFormOneGesture)
{
    // Each click restarts the 350 ms delay. Without the restart, the deadline set at 0 would have
    // ended the gesture by the click at 400; instead the last click moves it to 400 + 350 = 750.
    for (const auto time : {0.0, 200.0, 400.0})
    {
        timer->advanceTo (time);
        click (stepper->getIncrementButton());
    }

    timer->advanceTo (749.0);
    EXPECT_EQ (log, (Log{"start@0", "step1", "step1", "step1"}));

    timer->advanceTo (750.0);
    EXPECT_EQ (log, (Log{"start@0", "step1", "step1", "step1", "end@750"}));
    EXPECT_FALSE (stepper->isStepGestureActive());
}

TEST_F (ValueStepperComponentTest, DisabledArrowNeitherStepsNorStartsAGesture)
{
    stepper->setIncrementEnabled (false);
    click (stepper->getIncrementButton());
    // stepBy() obeys the disabled direction just as the button does, and a step of 0 has no
    // direction and opens no gesture.
    stepper->stepBy (5);
    stepper->stepBy (0);
    timer->advanceTo (1000.0);

    EXPECT_TRUE (log.empty());
}

TEST_F (ValueStepperComponentTest, UpwardDragStepsEveryFivePixelsAndEndsOnRelease)
{
    stepper->mouseDown (makeMouseEvent (*stepper, {100.0f, 30.0f}));
    stepper->mouseDrag (makeMouseEvent (*stepper, {100.0f, 18.0f}));

    // Up counts as positive: from y = 30 to 18 is 12 px, which gives two steps of 5 and leaves 2
    // for the next move. The steps are reported one by one, not as a single step of 2.
    EXPECT_EQ (log, (Log{"start@0", "step1", "step1"}));
    EXPECT_FLOAT_EQ (stepper->getAccumulatedDragDistance(), 2.0f);

    // A pause during a drag does not end its gesture.
    timer->advanceTo (1000.0);
    EXPECT_TRUE (stepper->isStepGestureActive());

    stepper->mouseUp (makeMouseEvent (*stepper, {100.0f, 18.0f}));
    EXPECT_EQ (log, (Log{"start@0", "step1", "step1", "end@1000"}));
    // Release drops the unused distance, so it cannot count towards a later drag.
    EXPECT_FLOAT_EQ (stepper->getAccumulatedDragDistance(), 0.0f);
}

TEST_F (ValueStepperComponentTest, DownwardDragWithPreviousDisabledCallsNothing)
{
    stepper->setDecrementEnabled (false);
    stepper->mouseDown (makeMouseEvent (*stepper, {100.0f, 10.0f}));
    stepper->mouseDrag (makeMouseEvent (*stepper, {100.0f, 40.0f}));
    stepper->mouseUp (makeMouseEvent (*stepper, {100.0f, 40.0f}));

    // The 30 px would be worth six steps, yet not even a start is logged: a press alone opens no
    // gesture.
    EXPECT_TRUE (log.empty());
}

TEST_F (ValueStepperComponentTest, WheelStepsByItsDirection)
{
    juce::MouseWheelDetails wheel{};
    // The size of the movement does not scale the step: -0.2 gives one whole step down. The event
    // with 0 that follows adds nothing to the log.
    wheel.deltaY = -0.2f;
    stepper->mouseWheelMove (makeMouseEvent (*stepper, {100.0f, 10.0f}), wheel);
    wheel.deltaY = 0.0f;
    stepper->mouseWheelMove (makeMouseEvent (*stepper, {100.0f, 10.0f}), wheel);
    timer->advanceTo (350.0);

    EXPECT_EQ (log, (Log{"start@0", "step-1", "end@350"}));
}

TEST_F (ValueStepperComponentTest, CommitTrimsTheTextInsideAGesture)
{
    stepper->setEditable (true);
    stepper->setValueText ("7");
    stepper->mouseDoubleClick (makeMouseEvent (*stepper, {100.0f, 10.0f}));
    ASSERT_TRUE (stepper->isEditing());

    stepper->getEditor().setText (" 12 ", juce::dontSendNotification);
    // The commit opens the gesture before it reports the text, and the timer closes it 350 ms
    // later, as it does after a click.
    stepper->finishEditing (true);
    timer->advanceTo (350.0);

    EXPECT_FALSE (stepper->isEditing());
    EXPECT_FALSE (stepper->getEditor().isVisible());
    EXPECT_EQ (log, (Log{"start@0", "commit:12", "end@350"}));
}

TEST_F (ValueStepperComponentTest, CancelRestoresTheValueTextAndCallsNothing)
{
    stepper->setEditable (true);
    stepper->setValueText ("7");
    stepper->mouseDoubleClick (makeMouseEvent (*stepper, {100.0f, 10.0f}));
    stepper->getEditor().setText ("99", juce::dontSendNotification);
    stepper->finishEditing (false);
    // Moving far past the delay shows that cancelling left no gesture waiting to end.
    timer->advanceTo (1000.0);

    EXPECT_EQ (stepper->getEditor().getText(), juce::String ("7"));
    EXPECT_TRUE (log.empty());
}

TEST_F (ValueStepperComponentTest, DoubleClickDoesNotEditWhenNotEditable)
{
    // setEditable() was not called, so this also fixes the default: no editing.
    stepper->mouseDoubleClick (makeMouseEvent (*stepper, {100.0f, 10.0f}));
    EXPECT_FALSE (stepper->isEditing());
}

TEST_F (ValueStepperComponentTest, ComponentIdNeedsContextNameAndCaption)
{
    stepper->setCaption ("tune");
    // A caption alone gives no ID; once both parts are there they are joined by " - ", with the
    // caption in upper case.
    EXPECT_EQ (stepper->getComponentID(), juce::String());

    stepper->setContextName ("GROUP A PAD 3");
    EXPECT_EQ (stepper->getComponentID(), juce::String ("GROUP A PAD 3 - TUNE"));
}

TEST_F (ValueStepperComponentTest, LayoutCentresANarrowValueArea)
{
    struct Case
    {
        int width;
        int height;
        bool captionVisible;
        juce::Rectangle<int> valueArea;
        juce::Rectangle<int> previous;
        juce::Rectangle<int> next;
        juce::Rectangle<int> editorBounds;
    };

    // With 200 px the 102 px value area starts at (200 - 102) / 2 = 49. The arrows take 24 px at
    // each end, so the next one starts at 49 + 102 - 24 = 127, and the editor fills the middle
    // less 1 px on each side: 74 to 126. A visible caption takes 16 px of the height. At 30 by 10
    // nothing is left for the values: the next arrow gets the last 6 px and the editor shrinks to
    // nothing.
    const Case cases[]{
        {200, 48, true, {49, 0, 102, 32}, {49, 0, 24, 32}, {127, 0, 24, 32}, {74, 1, 52, 30}},
        {200, 48, false, {49, 0, 102, 48}, {49, 0, 24, 48}, {127, 0, 24, 48}, {74, 1, 52, 46}},
        {30, 10, true, {0, 0, 30, 0}, {0, 0, 24, 0}, {24, 0, 6, 0}, {25, 1, 0, 0}},
    };

    for (const auto& testCase : cases)
    {
        stepper->setCaptionVisible (testCase.captionVisible);
        // The second case has the same size as the first, and JUCE calls no resized() for an
        // unchanged size, so there the new bounds must come from setCaptionVisible().
        stepper->setSize (testCase.width, testCase.height);

        EXPECT_EQ (stepper->getValueArea(), testCase.valueArea) << testCase.width;
        EXPECT_EQ (stepper->getDecrementButton().getBounds(), testCase.previous) << testCase.width;
        EXPECT_EQ (stepper->getIncrementButton().getBounds(), testCase.next) << testCase.width;
        EXPECT_EQ (stepper->getEditor().getBounds(), testCase.editorBounds) << testCase.width;
    }
}

// The stepper inside a window whose overlay shows its automation menu.
struct ValueStepperAutomationMenuTest : ValueStepperComponentTest
{
    ValueStepperAutomationMenuTest()
    {
        window.setBounds (0, 0, 800, 600);
        window.addAndMakeVisible (*stepper);
        // The offset makes window coordinates differ from the stepper's own, so a menu placed
        // without converting them would fail the position checks.
        stepper->setTopLeftPosition (100, 200);
        // Added without being made visible, unlike the stepper.
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());

        stepper->setCaption ("tune");
        stepper->setContextName ("GROUP A PAD 3");
        stepper->setDropdownMenuOverlay (&overlay);
        window.addToDesktop (0);
        window.setVisible (true);

        stepper->onEditAutomation = [this] (const juce::String& name) { log.push_back ("edit:" + name.toStdString()); };
        stepper->onRemoveAutomation = [this] (const juce::String& name)
        { log.push_back ("remove:" + name.toStdString()); };
        stepper->onMapMidi = [this] (const juce::String& name) { log.push_back ("map:" + name.toStdString()); };
        stepper->onReset = [this] { log.push_back ("reset"); };
    }

    // Calls mouseDown() on the component directly, with the position in that component's own
    // coordinates, and sends no release.
    void rightClick (juce::Component& component, juce::Point<float> position)
    {
        component.mouseDown (makeMouseEvent (component, position, juce::ModifierKeys::rightButtonModifier));
    }

    std::vector<std::string> menuItems() { return dropdownMenuItemTexts (overlay); }

    ~ValueStepperAutomationMenuTest() override
    {
        // The menu is closed while the window and the stepper still exist; both are destroyed
        // after this body.
        overlay.dismiss();
        window.removeFromDesktop();
    }

    juce::Component window;
    DropdownMenuOverlay overlay{theme};
};

TEST_F (ValueStepperAutomationMenuTest, RightClickOpensTheMenuAtThePressPosition)
{
    rightClick (*stepper, {60.0f, 10.0f});

    ASSERT_TRUE (overlay.isShowingMenu());
    // The press at (60, 10) is (160, 210) in the window, and the menu opens one pixel below it.
    EXPECT_EQ (overlay.getMainList().getPosition(), juce::Point<int> (160, 211));
    // With hasAutomation and canMapMidi unset, removing is disabled while mapping stays enabled.
    EXPECT_EQ (menuItems(), (Log{"1 EDIT AUTOMATION", "2 REMOVE AUTOMATION (disabled)", "3 MAP MIDI", "4 RESET"}));
    EXPECT_TRUE (log.empty());

    // A right press is not the start of a drag.
    stepper->mouseDrag (makeMouseEvent (*stepper, {60.0f, -20.0f}));
    EXPECT_TRUE (log.empty());
}

TEST_F (ValueStepperAutomationMenuTest, RightClickOnAnArrowOpensTheMenuThere)
{
    auto& arrow = stepper->getIncrementButton();
    rightClick (arrow, {5.0f, 6.0f});

    ASSERT_TRUE (overlay.isShowingMenu());
    // The arrow's bounds are relative to the stepper, so both offsets are added; the 7 is the
    // press at 6 plus the one pixel below it.
    EXPECT_EQ (overlay.getMainList().getPosition(), juce::Point<int> (100 + arrow.getX() + 5, 200 + arrow.getY() + 7));
    EXPECT_TRUE (log.empty()) << "a right press does not step";
}

TEST_F (ValueStepperAutomationMenuTest, NoMenuWithoutContextNameCaptionOrOverlay)
{
    struct Case
    {
        const char* name;
        const char* contextName;
        const char* caption;
        bool withOverlay;
    };

    // Each case lacks just one of the three things, which shows that every one of them is
    // required.
    const Case cases[] = {
        {"no context name", "", "tune", true},
        {"no caption", "GROUP A PAD 3", "", true},
        {"no overlay", "GROUP A PAD 3", "tune", false},
    };

    for (const auto& c : cases)
    {
        stepper->setContextName (c.contextName);
        stepper->setCaption (c.caption);
        stepper->setDropdownMenuOverlay (c.withOverlay ? &overlay : nullptr);

        rightClick (*stepper, {60.0f, 10.0f});
        EXPECT_FALSE (overlay.isShowingMenu()) << c.name;
    }
}

TEST_F (ValueStepperAutomationMenuTest, ItemsAreEnabledByTheOwnersAnswersForTheUpperCaseCaption)
{
    Log asked;
    stepper->hasAutomation = [&] (const juce::String& name)
    {
        asked.push_back ("has:" + name.toStdString());
        return true;
    };
    stepper->canMapMidi = [&] (const juce::String& name)
    {
        asked.push_back ("can:" + name.toStdString());
        return false;
    };

    stepper->showAutomationMenu ({10, 10});

    // Each question is asked once per opening, with "TUNE" although the caption was set as "tune".
    EXPECT_EQ (asked, (Log{"has:TUNE", "can:TUNE"}));
    EXPECT_EQ (menuItems(), (Log{"1 EDIT AUTOMATION", "2 REMOVE AUTOMATION", "3 MAP MIDI (disabled)", "4 RESET"}));
}

TEST_F (ValueStepperAutomationMenuTest, EachChoiceReachesItsCallbackWithTheUpperCaseCaption)
{
    // Without this answer the remove item would be disabled and its case could not report
    // anything.
    stepper->hasAutomation = [] (const juce::String&) { return true; };

    // The indices count from 0, while the numbers shown in the menu start at 1. Reset is the one
    // callback that gets no name.
    const std::pair<int, const char*> cases[] = {{0, "edit:TUNE"}, {1, "remove:TUNE"}, {2, "map:TUNE"}, {3, "reset"}};

    for (const auto& [index, expected] : cases)
    {
        log.clear();
        stepper->showAutomationMenu ({10, 10});
        click (*overlay.getMainList().getItemButton (index));

        EXPECT_EQ (log, (Log{expected})) << index;
        EXPECT_FALSE (overlay.isShowingMenu());
    }

    stepper->onReset = nullptr;
    log.clear();
    stepper->showAutomationMenu ({10, 10});
    click (*overlay.getMainList().getItemButton (3));
    EXPECT_TRUE (log.empty()) << "an unset callback does nothing";
}

TEST_F (ValueStepperAutomationMenuTest, AChoiceAfterTheStepperWentAwayReachesNobody)
{
    stepper->showAutomationMenu ({10, 10});
    // Destroys the stepper while its menu is open. The overlay belongs to the fixture and keeps
    // showing the menu, so the choice below must neither touch the destroyed stepper nor keep the
    // menu from closing.
    stepper.reset();

    ASSERT_TRUE (overlay.isShowingMenu());
    click (*overlay.getMainList().getItemButton (3));

    EXPECT_TRUE (log.empty());
    EXPECT_FALSE (overlay.isShowingMenu());
}

} // namespace
