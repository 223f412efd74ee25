/*
 * Exercises the overlay through its public calls, without a separation behind it. A run starts
 * with showRunning, is updated by setProgress and ends with showResult, and this state decides
 * whether the button cancels or closes and whether a click outside the card counts. Layout is
 * checked as plain arithmetic, while colours are read from single pixels of an image the overlay
 * paints into. Button clicks are posted, so the message loop has to run before their effect can be
 * seen.
 */
#include "desktop/stems/DesktopAiStemSeparationOverlay.h"
#include "desktop/stems/StemSeparationOverlayLayout.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The SONG stem separation card: where it and its parts sit, what its one button does in a run
// and after it, which clicks outside it count, and the colours of its bar, outline and message.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;
using Role = qo::ui::ThemeColourRole;

namespace stem_separation_overlay_test
{
struct OverlayFixture : ::testing::Test
{
    qo::ui::ThemeSettings theme;
    DesktopAiStemSeparationOverlay overlay{theme};
    int cancels = 0;

    OverlayFixture()
    {
        overlay.setBounds (0, 0, 1280, 720);
        overlay.onCancel = [this] { ++cancels; };
    }

    // Calls mouseDown directly with a position in overlay coordinates. No hit testing takes place,
    // so the overlay itself has to decide whether the point is inside the card.
    void click (juce::Point<int> where)
    {
        const auto time = juce::Time::getCurrentTime();
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), where.toFloat(),
                                      juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &overlay,
                                      &overlay, time, where.toFloat(), time, 1, false);
        overlay.mouseDown (press);
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        juce::Graphics g (image);
        // Calls only the overlay's own paint, so child components such as the button are not in
        // the image.
        overlay.paint (g);
        return image;
    }

    juce::Colour colourOf (Role role) const { return theme.getColour (role); }
};

// Allows a difference of 2 in each colour channel, so small rounding in blending does not fail a
// test. Alpha is not compared.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 &&
           std::abs (a.getBlue() - b.getBlue()) <= 2;
}
} // namespace stem_separation_overlay_test

using stem_separation_overlay_test::OverlayFixture;

TEST (StemSeparationOverlayLayout, TheCardCentresAtMost520By176WithItsButtonInTheLowerRight)
{
    struct Case
    {
        int width, height;
        Rect card, button;
    };

    // The card keeps 18 px free on each side: 300 - 36 = 264 wide. At a width of 36 nothing would
    // be left, so it is held at 1 px, at x = (36 - 1) / 2 = 17. The button ends 18 px from the
    // card's right and 14 px from its bottom, and shrinks to 0 rather than going negative.
    const Case cases[] = {
        {1280, 720, {380, 272, 520, 176}, {764, 400, 118, 34}},
        {300, 720, {18, 272, 264, 176}, {146, 400, 118, 34}},
        {36, 100, {17, 0, 1, 100}, {0, 52, 0, 34}},
        {760, 20, {120, 0, 520, 20}, {504, 6, 118, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = computeStemSeparationOverlayLayout (c.width, c.height);
        EXPECT_EQ (layout.card, c.card);
        EXPECT_EQ (layout.button.getWidth(), c.button.getWidth());
        EXPECT_EQ (layout.button.getHeight(), c.button.getHeight());

        // An empty button is compared by size only; its position has no visible effect.
        if (! c.button.isEmpty())
        {
            EXPECT_EQ (layout.button, c.button);
        }
    }

    const auto full = computeStemSeparationOverlayLayout (1280, 720);
    // The content is inset by 18 px, giving x = 380 + 18 = 398 and a width of 520 - 36 = 484. The
    // bar follows the message directly: 318 + 42 = 360.
    EXPECT_EQ (full.title, Rect (398, 286, 484, 24));
    EXPECT_EQ (full.message, Rect (398, 318, 484, 42));
    EXPECT_EQ (full.bar, Rect (398, 360, 484, 10));
}

TEST_F (OverlayFixture, CancelRunsOnceAndThenTheButtonIsDisabled)
{
    EXPECT_FALSE (overlay.isVisible());
    overlay.showRunning ("DRUMS", "Rendering source WAV...");
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isBusy());
    EXPECT_EQ (overlay.getButton().getButtonText(), "CANCEL");
    EXPECT_EQ (overlay.getButton().getBounds(), Rect (764, 400, 118, 34));

    overlay.getButton().triggerClick();
    // triggerClick only posts the click, so the loop runs for 20 ms to deliver it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (cancels, 1);
    EXPECT_FALSE (overlay.getButton().isEnabled());
    EXPECT_EQ (overlay.getMessage(), "Cancelling LALAL.AI separation...");

    overlay.getButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (cancels, 1) << "a disabled button cancels nothing";
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (OverlayFixture, ClicksOutsideTheCardAreIgnoredWhileBusyAndHideAResult)
{
    overlay.showRunning ("VOCAL", "Rendering source WAV...");
    click ({10, 10});
    EXPECT_TRUE (overlay.isVisible());

    overlay.showResult ("LALAL.AI separation cancelled.", false);
    EXPECT_EQ (overlay.getButton().getButtonText(), "CLOSE");
    click ({500, 300});
    EXPECT_TRUE (overlay.isVisible()) << "inside the card";

    // The card covers x 380 to 899 and y 272 to 447, so each point lies on the first pixel beyond
    // one edge: left, right, bottom and top.
    for (const auto outside : {juce::Point<int> (379, 300), juce::Point<int> (900, 300), juce::Point<int> (500, 448),
                               juce::Point<int> (500, 271)})
    {
        // The click of the previous round hid the overlay, so each round needs a new run and a new
        // result.
        overlay.showRunning ("VOCAL", "again");
        overlay.showResult ("Could not render the selected audio for LALAL.AI.", true);
        click (outside);
        EXPECT_FALSE (overlay.isVisible()) << outside.toString();
        // The result was a failure, so this shows that hiding also clears the failed state.
        EXPECT_FALSE (overlay.hasFailed());
    }

    overlay.showRunning ("VOCAL", "again");
    overlay.showResult ("done", false);
    overlay.getButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (overlay.isVisible()) << "CLOSE hides";
    // CLOSE shares its button with CANCEL but must not call onCancel.
    EXPECT_EQ (cancels, 0);
}

TEST_F (OverlayFixture, ProgressKeepsTheOldMessageForAnEmptyOneAndTheBarForANegativeValue)
{
    overlay.showRunning ("BASS", "Rendering source WAV...");
    overlay.setProgress ("LALAL.AI processing BASS: 40%", 0.47);
    EXPECT_EQ (overlay.getMessage(), "LALAL.AI processing BASS: 40%");
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 0.47);
    // An empty message and a negative value each mean "no change", so a caller can update one
    // without the other.
    overlay.setProgress ({}, -1.0);
    EXPECT_EQ (overlay.getMessage(), "LALAL.AI processing BASS: 40%");
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 0.47);
    overlay.setProgress ("more", 3.0);
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 1.0);

    // Steps back from 1.0, so the value may fall, and a failure can be told apart from a success,
    // which fills the bar.
    overlay.setProgress ({}, 0.3);
    overlay.showResult ("broken", true);
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 0.3) << "a failure keeps the bar";
    overlay.showRunning ("BASS", "again");
    EXPECT_FALSE (overlay.hasFailed());
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 0.0);
}

TEST_F (OverlayFixture, ASuccessFillsTheBarInTheSelectedColourAndAFailureTurnsItAccent)
{
    // The bar of a 1280 x 720 overlay spans x 398..881 at y 360..369; its fill starts 1 px in.
    overlay.showRunning ("VOCAL", "Rendering source WAV...");
    // No progress was set, so a filled pixel near the bar's right end can only come from the
    // success itself.
    overlay.showResult ("Imported 2 LALAL.AI stem tracks.", false);
    const auto success = paint();
    EXPECT_TRUE (
        stem_separation_overlay_test::near (success.getPixelAt (860, 365), colourOf (Role::groupSelectorSelectedText)));
    // The card's leftmost column at half its height, 272 + 88 = 360, where the outline runs.
    const auto calmEdge = success.getPixelAt (380, 360);

    overlay.showRunning ("VOCAL", "Rendering source WAV...");
    overlay.setProgress ({}, 0.5);
    overlay.showResult ("LALAL.AI minutes left are not enough for this selection.", true);
    const auto failure = paint();
    // At 0.5 the fill ends near 398 + 242 = 640, so x 500 lies inside it and x 860 in the unfilled
    // rest.
    EXPECT_TRUE (stem_separation_overlay_test::near (failure.getPixelAt (500, 365), colourOf (Role::accent)));
    EXPECT_TRUE (
        stem_separation_overlay_test::near (failure.getPixelAt (860, 365), colourOf (Role::inactiveControlBackground)))
        << "the bar keeps its length";
    EXPECT_NE (failure.getPixelAt (380, 360), calmEdge) << "the outline turns accent";
}
