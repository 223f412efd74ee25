/*
 * Checks the undo history window in two parts: the pure functions that compute its layout, scroll
 * range and thumb from numbers, and the live component driven by simulated clicks, wheel turns and
 * drags. showSteps opens the window afresh, setSteps swaps the list while it is open, a click
 * selects a row, and the button reports that row's index through onGoToStep. The fixture uses the
 * same 1280 by 720 size as the layout tests, so their rectangles also hold for the component.
 */
#include "desktop/undo/DesktopUndoHistoryModal.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using qo::desktop::DesktopUndoHistoryModal;
using Rect = juce::Rectangle<int>;

namespace desktop_undo_history_modal_test
{
// Counts down, so row 0 holds the highest number: for 3 the list is "Step 3", "Step 2", "Step 1".
std::vector<juce::String> namesOf (int count)
{
    std::vector<juce::String> names;
    for (int i = count; i >= 1; --i)
        names.push_back ("Step " + juce::String (i));
    return names;
}

struct ModalFixture : ::testing::Test
{
    ModalFixture()
    {
        modal.setBounds (0, 0, 1280, 720);
        modal.onGoToStep = [this] (int index) { chosen.push_back (index); };
    }

    // Gives the middle of a row that is 34 px high. With the list at (388, 184), row 2 unscrolled
    // is at x 448 and y 184 + 68 + 17 = 269. The caller passes the current scroll offset, since
    // the modal is not asked for it.
    juce::Point<float> inRow (int row, int scroll = 0) const
    {
        const auto list = modal.getLayout().list;
        return {static_cast<float> (list.getX() + 60), static_cast<float> (list.getY() - scroll + row * 34 + 17)};
    }

    // Draws the whole modal, so the area must be in the modal's own coordinates. Alpha is set to 1
    // on both sides, which leaves only red, green and blue to compare.
    int countPixelsOf (juce::Colour colour, Rect area)
    {
        const auto image = modal.createComponentSnapshot (modal.getLocalBounds());
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).withAlpha (1.0f) == colour.withAlpha (1.0f) ? 1 : 0;
        return count;
    }

    qo::ui::ThemeSettings theme;
    DesktopUndoHistoryModal modal{theme};
    std::vector<int> chosen;
};
} // namespace desktop_undo_history_modal_test

using namespace desktop_undo_history_modal_test;

// The panel is centred: (1280 - 560) / 2 = 360 and (720 - 560) / 2 = 80. Scroll bar, close button
// and go-to-step button all end at x 892, which is 28 px inside the panel's right edge.
TEST (UndoHistoryModalLayout, At1280By720ThePanelListAndButtonsSitWhereTheyShould)
{
    const auto layout = qo::desktop::computeUndoHistoryModalLayout (1280, 720);

    EXPECT_EQ (layout.panel, Rect (360, 80, 560, 560));
    EXPECT_EQ (layout.list, Rect (388, 184, 484, 384));
    EXPECT_EQ (layout.scrollBar, Rect (880, 184, 12, 384));
    EXPECT_EQ (layout.closeButton, Rect (852, 100, 40, 40));
    EXPECT_EQ (layout.goToStepButton, Rect (760, 582, 132, 38));
    EXPECT_EQ (layout.titleBand, Rect (388, 100, 504, 28));
    EXPECT_EQ (layout.subtitleBand, Rect (388, 128, 504, 26));
}

// A window of 300 by 200 leaves 18 px on each side, hence 264 by 164. At 40 by 40 the fixed
// paddings are larger than the room available, so sizes have to stop at zero.
TEST (UndoHistoryModalLayout, ASmallWindowShrinksThePanelAndNothingGoesNegative)
{
    const auto layout = qo::desktop::computeUndoHistoryModalLayout (300, 200);

    EXPECT_EQ (layout.panel, Rect (18, 18, 264, 164));
    EXPECT_EQ (layout.list.getWidth(), 264 - 56 - 12 - 8);
    EXPECT_GE (layout.list.getHeight(), 0);

    const auto tiny = qo::desktop::computeUndoHistoryModalLayout (40, 40);
    EXPECT_GE (tiny.list.getWidth(), 0);
    EXPECT_GE (tiny.list.getHeight(), 0);
    EXPECT_GE (tiny.goToStepButton.getHeight(), 0);
}

// Twelve rows need 12 * 34 = 408 px and the list has 384, so 24 px overflow. The thumb runs in 374
// px, 5 px in from each end of the bar, and takes 374 * 384 / 408 = 352 of them. That leaves 22 px
// of travel for the 24 px of scroll.
TEST (UndoHistoryModalLayout, TwelveStepsGiveA352PixelThumbAnd24PixelsOfScroll)
{
    const auto layout = qo::desktop::computeUndoHistoryModalLayout (1280, 720);

    const auto thumb = qo::desktop::computeUndoHistoryScrollThumb (layout, 12, 0);
    ASSERT_TRUE (thumb.visible);
    EXPECT_FLOAT_EQ (thumb.height, 352.0f);
    EXPECT_FLOAT_EQ (thumb.top, 189.0f);
    EXPECT_EQ (qo::desktop::maximumUndoHistoryScroll (12, layout.list.getHeight()), 24);
    EXPECT_FLOAT_EQ (qo::desktop::computeUndoHistoryScrollThumb (layout, 12, 24).top, 189.0f + 22.0f);

    EXPECT_FALSE (qo::desktop::computeUndoHistoryScrollThumb (layout, 11, 0).visible) << "374 px fit";
    // In proportion, 1000 rows would give a thumb of about 4 px; it is held at 24 so that it can
    // still be grabbed.
    EXPECT_FLOAT_EQ (qo::desktop::computeUndoHistoryScrollThumb (layout, 1000, 0).height, 24.0f);
}

TEST (UndoHistoryModalLayout, RowNumbersHaveTwoDigitsAtLeast)
{
    EXPECT_EQ (qo::desktop::undoHistoryRowNumber (0), "01");
    EXPECT_EQ (qo::desktop::undoHistoryRowNumber (11), "12");
    EXPECT_EQ (qo::desktop::undoHistoryRowNumber (99), "100");
}

TEST_F (ModalFixture, AnEmptyHistorySaysNoHistoryWithNoScrollBarAndGoToStepStaysDisabled)
{
    modal.showSteps ({});

    EXPECT_TRUE (modal.isVisible());
    EXPECT_FALSE (modal.getGoToStepButton().isEnabled());
    const auto list = modal.getLayout().list;
    EXPECT_GT (
        countPixelsOf (theme.getColour (qo::ui::ThemeColourRole::secondaryText), list.withSizeKeepingCentre (200, 20)),
        0)
        << "the words are drawn in the middle of the list";
    EXPECT_EQ (
        countPixelsOf (theme.getColour (qo::ui::ThemeColourRole::accent)
                           .withAlpha (0.42f)
                           .overlaidWith (theme.getColour (qo::ui::ThemeColourRole::panelBorder).withAlpha (0.5f)),
                       modal.getLayout().scrollBar),
        0);

    // The point where row 0 would be lies inside the list, but with no steps there is no row to
    // select.
    qo::test::clickAt (modal, inRow (0));
    EXPECT_FALSE (modal.getSelectedRow().has_value());
}

// A click on a row only selects it; onGoToStep runs when the button is pressed.
TEST_F (ModalFixture, SelectingRow01AndPressingGoToStepAsksForIndexZero)
{
    modal.showSteps (namesOf (3));

    qo::test::clickAt (modal, inRow (0));
    ASSERT_EQ (modal.getSelectedRow(), std::optional<int> (0));
    ASSERT_TRUE (modal.getGoToStepButton().isEnabled());

    qo::test::click (modal.getGoToStepButton());
    EXPECT_EQ (chosen, std::vector<int> ({0}));

    qo::test::clickAt (modal, inRow (2));
    EXPECT_EQ (modal.getSelectedRow(), std::optional<int> (2));
    // Row 5 would be at y 371, inside the list but below the three rows, which end at 286. Such a
    // click keeps the earlier selection and does not clear it.
    qo::test::clickAt (modal, inRow (5));
    EXPECT_EQ (modal.getSelectedRow(), std::optional<int> (2)) << "below the last row selects nothing";
}

// The selection is a row index. Index 2 is outside a list of two, so it is dropped and the button
// is disabled with it; index 1 still fits and stays.
TEST_F (ModalFixture, AShorterListDropsASelectionThatFellOutAndKeepsOneThatDidNot)
{
    modal.showSteps (namesOf (3));
    qo::test::clickAt (modal, inRow (2));

    modal.setSteps (namesOf (2));
    EXPECT_FALSE (modal.getSelectedRow().has_value());
    EXPECT_FALSE (modal.getGoToStepButton().isEnabled());

    qo::test::clickAt (modal, inRow (1));
    modal.setSteps (namesOf (2));
    EXPECT_EQ (modal.getSelectedRow(), std::optional<int> (1));
    EXPECT_TRUE (modal.getGoToStepButton().isEnabled());
}

TEST_F (ModalFixture, TheWheelAndTheThumbScrollAtMostTheOverflow)
{
    modal.showSteps (namesOf (12));
    const auto list = modal.getLayout().list;

    qo::test::wheelAt (modal, list.getCentre().toFloat(), -1.0f);
    EXPECT_EQ (modal.getScrollOffset(), 24) << "92 px asked, 24 available";
    // A full wheel unit is 92 px, so 0.1 asks for 9.2 px back: 24 - 9.2 = 14.8, which reads as 15.
    qo::test::wheelAt (modal, list.getCentre().toFloat(), 0.1f);
    EXPECT_EQ (modal.getScrollOffset(), 15);
    qo::test::wheelAt (modal, {10.0f, 10.0f}, 1.0f);
    EXPECT_EQ (modal.getScrollOffset(), 15) << "outside the list the wheel does nothing";

    // With 15 px scrolled, row 11 has its middle at 184 - 15 + 374 + 17 = 560, just above the
    // list's lower edge at 568.
    qo::test::clickAt (modal, inRow (11, 15));
    EXPECT_EQ (modal.getSelectedRow(), std::optional<int> (11)) << "rows count from the scrolled top";

    const auto bar = modal.getLayout().scrollBar;
    // The drag ends 200 px above the bar, and the offset stops at 0 instead of going negative.
    qo::test::dragFromTo (modal, {static_cast<float> (bar.getCentreX()), static_cast<float> (bar.getY() + 2)},
                          {static_cast<float> (bar.getCentreX()), static_cast<float> (bar.getY() - 200)});
    EXPECT_EQ (modal.getScrollOffset(), 0);
}

// showSteps clears even a selection that would still fit, unlike setSteps. The offset is at its
// maximum of 24 beforehand, so the 0 has to come from the reset.
TEST_F (ModalFixture, ShowingResetsTheScrollAndTheSelectionAndTheCloseButtonHides)
{
    modal.showSteps (namesOf (12));
    qo::test::wheelAt (modal, modal.getLayout().list.getCentre().toFloat(), -1.0f);
    qo::test::clickAt (modal, inRow (3, 24));

    modal.showSteps (namesOf (12));
    EXPECT_EQ (modal.getScrollOffset(), 0);
    EXPECT_FALSE (modal.getSelectedRow().has_value());

    EXPECT_EQ (modal.getCloseButton().getName(), "Close history");
    EXPECT_EQ (modal.getCloseButton().getBounds(), Rect (852, 100, 40, 40));
    qo::test::click (modal.getCloseButton());
    EXPECT_FALSE (modal.isVisible());
}
