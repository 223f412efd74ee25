/*
 * Checks the small stepper card that opens beside a step cell, first the pure placement arithmetic
 * from a table, then the live component. The fixture writes every popup callback and every click
 * that gets through to the page beneath into one text log, so a test can compare the order of
 * events as well as their number. Time moves only when a test advances the manual clock, which
 * lets the end of a gesture be pinned to the millisecond. The closing test also puts the page into
 * a desktop window, because keyboard focus and presses outside the page need a real peer.
 */
#include "desktop/sequencer/DesktopStepValueEditorPopup.h"

#include "tests/support/UiEvents.h"
#include "tests/ui/support/ManualUiClock.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The value popup on a 600 x 400 page, driven with hand-made mouse events; a button covering
// the whole page stands for the step cells under the popup's shade.

using qo::desktop::DesktopStepValueEditorPopup;
using qo::desktop::placeStepValuePanel;
using Log = std::vector<std::string>;

TEST (StepValuePanelPlacement, TheCardSitsUnderTheCellOrAboveItAndStaysInsideThePopup)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> cell;
        juce::Rectangle<int> popup;
        juce::Point<int> expected;
    };

    // The card is 172 x 58, centred on the cell with a gap of 6. In the first row the centre 115
    // less 86 gives x 29, and the bottom 120 plus 6 gives y 126. Rows three and four pin the
    // switch: 316 + 20 + 6 + 58 is exactly 400 and still fits, while 317 gives 401, so the card
    // goes above at 317 - 6 - 58 = 253.
    const Case cases[]{
        {"under the cell, centred", {100, 100, 30, 20}, {0, 0, 600, 400}, {29, 126}},
        {"no room below: above the cell", {100, 370, 30, 20}, {0, 0, 600, 400}, {29, 306}},
        {"exactly room below", {100, 316, 30, 20}, {0, 0, 600, 400}, {29, 342}},
        {"one pixel short below", {100, 317, 30, 20}, {0, 0, 600, 400}, {29, 253}},
        {"kept off the left edge", {0, 100, 30, 20}, {0, 0, 600, 400}, {0, 126}},
        {"kept off the right edge", {580, 100, 20, 20}, {0, 0, 600, 400}, {428, 126}},
        {"no room above either: kept at the top", {100, 40, 30, 20}, {0, 0, 600, 100}, {29, 0}},
        {"bounds away from the origin", {60, 80, 30, 20}, {50, 50, 600, 400}, {50, 106}},
        {"bounds smaller than the card: their top-left", {10, 10, 30, 20}, {0, 0, 100, 40}, {0, 0}},
    };

    for (const auto& c : cases)
    {
        // All rows share one expectation, so the trace is what names the failing row.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (placeStepValuePanel (c.cell, c.popup), juce::Rectangle<int> (c.expected.x, c.expected.y, 172, 58));
    }
}

namespace desktop_step_value_editor_popup_test
{
struct StepValuePopup : ::testing::Test
{
    // The popup is added last, and as an invisible child, so it lies over the button but stays
    // hidden until showForCell is called.
    StepValuePopup()
    {
        page.setBounds (0, 0, 600, 400);
        page.setVisible (true);
        under.setBounds (page.getLocalBounds());
        // This entry appears only if a press gets past the shade to the button.
        under.onClick = [this] { log.push_back ("page clicked"); };
        page.addAndMakeVisible (under);
        popup->setBounds (page.getLocalBounds());
        page.addChildComponent (*popup);

        popup->onStep = [this] (int delta) { log.push_back ("step " + std::to_string (delta)); };
        popup->onStepGestureBegin = [this] { log.push_back ("begin"); };
        popup->onStepGestureEnd = [this] { log.push_back ("end"); };
    }

    // Below this cell the card would end at 370 + 20 + 6 + 58 = 454, past the page's 400, so it
    // opens above, at y 306.
    void showOnLowCell() { popup->showForCell ({100, 370, 30, 20}, "VEL", "100", true, true); }

    // Well away from the card, whose top-left is (29, 306) for the low cell.
    juce::Point<float> shadePoint() const { return {20.0f, 20.0f}; }

    // The clock and the theme must stay declared before the popup: members are built in
    // declaration order and its initialiser uses both.
    qo::test::ManualTime time;
    qo::ui::ThemeSettings theme;
    juce::Component page;
    juce::TextButton under{"cells"};
    std::unique_ptr<DesktopStepValueEditorPopup> popup =
        DesktopStepValueEditorPopup::create (theme, qo::test::manualClockFactory (time));
    Log log;
};
} // namespace desktop_step_value_editor_popup_test

using namespace desktop_step_value_editor_popup_test;

TEST_F (StepValuePopup, StartsHiddenAndShowsTheValueInACardNextToTheCell)
{
    EXPECT_FALSE (popup->isVisible());
    EXPECT_TRUE (popup->getPanelBounds().isEmpty());
    EXPECT_EQ (page.getComponentAt (shadePoint().toInt()), &under);

    showOnLowCell();

    EXPECT_TRUE (popup->isVisible());
    EXPECT_EQ (popup->getPanelBounds(), juce::Rectangle<int> (29, 306, 172, 58));
    auto& stepper = popup->getStepper();
    // The stepper is the card inset by 8 at the sides and 7 at top and bottom: 172 - 16 = 156 and
    // 58 - 14 = 44.
    EXPECT_EQ (stepper.getBounds(), juce::Rectangle<int> (37, 313, 156, 44));
    EXPECT_EQ (stepper.getCaption(), "VEL");
    EXPECT_EQ (stepper.getValueText(), "100");
    EXPECT_TRUE (stepper.getDecrementButton().isEnabled());
    EXPECT_TRUE (stepper.getIncrementButton().isEnabled());
    EXPECT_EQ (page.getIndexOfChildComponent (popup.get()), page.getNumChildComponents() - 1) << "in front";

    // An update changes the value and the two arrow states in place; the caption given when the
    // popup opened is kept.
    popup->updateValue ("127", true, false);
    EXPECT_EQ (stepper.getValueText(), "127");
    EXPECT_TRUE (stepper.getDecrementButton().isEnabled());
    EXPECT_FALSE (stepper.getIncrementButton().isEnabled());
    EXPECT_EQ (stepper.getCaption(), "VEL");
}

// A gesture ends 350 ms after its last click, not its first. The second click comes at 349 and
// restarts the pause, so the gesture is still open at 698 and ends at 699.
TEST_F (StepValuePopup, ArrowClicksAreOneGestureThatEndsAfterTheirPause)
{
    showOnLowCell();
    auto& stepper = popup->getStepper();

    qo::test::click (stepper.getDecrementButton());
    EXPECT_EQ (log, (Log{"begin", "step -1"}));

    time.advanceBy (349);
    qo::test::click (stepper.getIncrementButton());
    EXPECT_EQ (log, (Log{"begin", "step -1", "step 1"})) << "a click within the pause stays in the gesture";

    time.advanceBy (349);
    EXPECT_EQ (log.size(), 3u);
    time.advanceBy (1);
    EXPECT_EQ (log, (Log{"begin", "step -1", "step 1", "end"}));

    // A click after the end opens a new gesture with its own begin.
    qo::test::click (stepper.getIncrementButton());
    time.advanceBy (350);
    EXPECT_EQ (log, (Log{"begin", "step -1", "step 1", "end", "begin", "step 1", "end"}));
}

TEST_F (StepValuePopup, ADisabledArrowDoesNothing)
{
    popup->showForCell ({100, 370, 30, 20}, "VEL", "127", true, false);

    qo::test::click (popup->getStepper().getIncrementButton());
    qo::test::wheelAt (popup->getStepper(), qo::test::centreOf (popup->getStepper()), 1.0f);
    // Longer than the 350 ms pause, so a gesture wrongly begun would have logged its end by now.
    time.advanceBy (1000);

    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (popup->isVisible());
}

TEST_F (StepValuePopup, APressOnTheShadeOnlyHidesThePopup)
{
    showOnLowCell();
    ASSERT_EQ (page.getComponentAt (shadePoint().toInt()), popup.get()) << "the shade, not the cells, takes the press";

    const auto card = popup->getPanelBounds();
    // The corner is used because it belongs to the card but not to the stepper, which starts 8 px
    // further in.
    qo::test::pressAt (*popup, card.getTopLeft().toFloat() + juce::Point<float> (3.0f, 3.0f));
    EXPECT_TRUE (popup->isVisible()) << "a press on the card keeps it";

    qo::test::pressAt (*popup, shadePoint());

    EXPECT_FALSE (popup->isVisible());
    EXPECT_TRUE (log.empty()) << "no step, no gesture and no cell click";
    EXPECT_EQ (page.getComponentAt (shadePoint().toInt()), &under) << "hidden, the cells take presses again";
}

TEST_F (StepValuePopup, OnlyTheCardAndItsShadowArePainted)
{
    showOnLowCell();
    const auto background = juce::Colour (0xffff00ff);
    // A loud background that the popup is not expected to paint makes any touched pixel show up.
    juce::Image image (juce::Image::ARGB, 600, 400, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        popup->paintEntireComponent (g, true);
    }

    const auto card = popup->getPanelBounds();
    // The right and bottom edges of a JUCE rectangle are exclusive, so getRight() is already the
    // first column outside. Below the card only the rows 364 and 365 may carry shadow; getBottom()
    // + 2, row 366, must be clean.
    const juce::Point<int> untouched[]{
        {0, 0},
        {599, 399},
        {599, 0},
        {card.getX() - 1, card.getCentreY()},
        {card.getRight(), card.getCentreY()},
        {card.getCentreX(), card.getY() - 1},
        {card.getCentreX(), card.getBottom() + 2},
    };

    for (const auto point : untouched)
        EXPECT_EQ (image.getPixelAt (point.x, point.y), background) << point.toString();

    EXPECT_EQ (image.getPixelAt (card.getX() + 4, card.getCentreY()),
               theme.getColour (qo::ui::ThemeColourRole::modalBackground))
        << "the card's fill, left of the stepper";
    EXPECT_NE (image.getPixelAt (card.getCentreX(), card.getBottom() + 1), background) << "the shadow below the card";
}

TEST_F (StepValuePopup, EscapeAndARealPressElsewhereInTheWindowCloseIt)
{
    showOnLowCell();
    EXPECT_FALSE (qo::test::pressKey (*popup, juce::KeyPress ('a'))) << "other keys pass";
    EXPECT_TRUE (qo::test::pressKey (*popup, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (popup->isVisible());

    // The page below a header in a window on the desktop; the press comes through the window's
    // peer, as the display delivers it.
    juce::Component window;
    juce::TextButton header{"header"};
    window.setBounds (0, 0, 600, 440);
    header.setBounds (0, 0, 600, 40);
    // The header takes the top 40 px, so popup coordinates and window coordinates now differ by 40
    // in y.
    page.setTopLeftPosition (0, 40);
    window.addAndMakeVisible (header);
    window.addAndMakeVisible (page);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);

    // Sends button down and then button up through the peer, so JUCE itself picks the component
    // under the point instead of the test naming it.
    const auto realPress = [&window] (juce::Point<float> where)
    {
        auto* peer = window.getPeer();
        const auto pressTime = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, pressTime);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, pressTime + 1);
    };

    showOnLowCell();
    EXPECT_TRUE (popup->hasKeyboardFocus (false)) << "Escape reaches it without a click first";
    // The card's bounds are relative to the popup, which fills the page, so adding the page's
    // position turns them into window coordinates: y 306 becomes 346.
    const auto card = popup->getPanelBounds() + page.getPosition();
    realPress (card.getTopLeft().toFloat() + juce::Point<float> (3.0f, 3.0f));
    EXPECT_TRUE (popup->isVisible()) << "a press on the card keeps it";

    realPress ({300.0f, 20.0f});
    EXPECT_FALSE (popup->isVisible()) << "a press on the header, outside the page, closes it";

    showOnLowCell();
    // Hidden by its owner rather than by a press; a later press elsewhere must find nothing to
    // close and leave it hidden.
    popup->setVisible (false);
    realPress ({300.0f, 20.0f});
    EXPECT_FALSE (popup->isVisible());
    window.removeFromDesktop();
}
