/*
 * Checks the plain geometry behind the dropdown: holding a width within its limits, placing a list
 * against its anchor, and placing a submenu beside its parent list. Each test runs a table of
 * rectangles through one function and compares exact results, with no component or theme involved.
 * The cases sit on the turning points, such as exact fits and no room on either side, so a changed
 * comparison or rounding shows up at once.
 */
#include "ui/widgets/DropdownMenuPlacement.h"

#include <gtest/gtest.h>

using namespace qo::ui;

namespace
{

// The remaining options keep their defaults. That includes minWidth and maxWidth, which do not
// affect the placement: the table below gets a width of 500 through unchanged.
DropdownPlacementOptions makeOptions (int verticalPreference, int horizontalAlignment, int gap = 6)
{
    DropdownPlacementOptions options;
    options.verticalPreference = verticalPreference;
    options.horizontalAlignment = horizontalAlignment;
    options.gap = gap;
    return options;
}

TEST (DropdownMenuPlacementTest, DefaultOptionsOpenBelowRightAlignedWithinLimits)
{
    const DropdownPlacementOptions options;

    EXPECT_EQ (options.verticalPreference, 0);
    EXPECT_EQ (options.horizontalAlignment, 1);
    EXPECT_EQ (options.preferredWidth, 0);
    EXPECT_EQ (options.minWidth, 150);
    EXPECT_EQ (options.maxWidth, 280);
    EXPECT_EQ (options.gap, 6);
    EXPECT_FLOAT_EQ (options.cornerRadius, 6.0f);
    EXPECT_EQ (options.rowDensity, 0);
}

TEST (DropdownMenuPlacementTest, WidthIsKeptWithinTheLimitsAndAMaximumBelowTheMinimumCountsAsTheMinimum)
{
    struct Case
    {
        int width, minWidth, maxWidth, expected;
    };

    // In the last two cases the maximum of 100 lies below the minimum of 150, so both 300 and 50
    // end up as 150.
    const Case cases[] = {
        {100, 150, 280, 150}, {200, 150, 280, 200}, {300, 150, 280, 280}, {300, 150, 100, 150}, {50, 150, 100, 150},
    };

    for (const auto& c : cases)
    {
        DropdownPlacementOptions options;
        options.minWidth = c.minWidth;
        options.maxWidth = c.maxWidth;
        EXPECT_EQ (limitDropdownWidth (c.width, options), c.expected)
            << c.width << " in " << c.minWidth << ".." << c.maxWidth;
    }
}

TEST (DropdownMenuPlacementTest, ListIsPlacedByPreferenceRoomAlignmentAndClamping)
{
    const juce::Rectangle<int> overlay (0, 0, 400, 300);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> anchor;
        int width, height;
        DropdownPlacementOptions options;
        juce::Rectangle<int> expected;
    };

    // Right alignment gives x = 200 + 80 - 150 = 130, and opening below gives y = 100 + 20 + 6 =
    // 126. With the anchor at y 250 the list would end at 376, past 300, so it flips to 250 - 6 -
    // 100 = 144. A list 250 high fits neither way and is pushed up to 300 - 250 = 50. Ending
    // exactly at 300 still counts as fitting. The alignment 7 acts as left: 350 is pulled back to
    // 250, where right alignment would give 240.
    const Case cases[] = {
        {"below preferred, room below: below, right edges aligned",
         {200, 100, 80, 20},
         150,
         100,
         makeOptions (0, 1),
         {130, 126, 150, 100}},
        {"below preferred, room only above: flips above",
         {200, 250, 80, 20},
         150,
         100,
         makeOptions (0, 1),
         {130, 144, 150, 100}},
        {"below preferred, room on neither side: below, clamped into the overlay",
         {200, 100, 80, 20},
         150,
         250,
         makeOptions (0, 1),
         {130, 50, 150, 250}},
        {"below preferred, exactly enough room below: below",
         {200, 174, 80, 20},
         150,
         100,
         makeOptions (0, 1),
         {130, 200, 150, 100}},
        {"above preferred, room above: above", {200, 150, 80, 20}, 150, 100, makeOptions (1, 1), {130, 44, 150, 100}},
        {"above preferred, room only below: flips below",
         {200, 50, 80, 20},
         150,
         100,
         makeOptions (1, 1),
         {130, 76, 150, 100}},
        {"above preferred, room on neither side: above, clamped to the top",
         {200, 100, 80, 20},
         150,
         250,
         makeOptions (1, 1),
         {130, 0, 150, 250}},
        {"any other preference: always above, even with room only below",
         {200, 20, 80, 20},
         150,
         100,
         makeOptions (2, 1),
         {130, 0, 150, 100}},
        {"left alignment", {200, 100, 80, 20}, 150, 100, makeOptions (0, 0), {200, 126, 150, 100}},
        {"right alignment pushed back in at the left edge",
         {10, 100, 40, 20},
         150,
         100,
         makeOptions (0, 1),
         {0, 126, 150, 100}},
        {"left alignment pushed back in at the right edge",
         {350, 100, 40, 20},
         150,
         100,
         makeOptions (0, 7),
         {250, 126, 150, 100}},
        {"wider than the overlay: starts at its left and reaches past it",
         {200, 100, 80, 20},
         500,
         100,
         makeOptions (0, 1),
         {0, 126, 500, 100}},
        {"larger gap", {200, 100, 80, 20}, 150, 100, makeOptions (0, 1, 20), {130, 140, 150, 100}},
        {"one-pixel anchor with gap 0: top-left one pixel below the point",
         {100, 50, 1, 1},
         150,
         100,
         makeOptions (0, 0, 0),
         {100, 51, 150, 100}},
    };

    // Only the final rectangle is compared, so a case covers the choice of side, the alignment and
    // the clamping together.
    for (const auto& c : cases)
        EXPECT_EQ (placeDropdownList (c.anchor, overlay, c.width, c.height, c.options), c.expected) << c.name;
}

TEST (DropdownMenuPlacementTest, SubmenuOpensRightThenLeftThenRightAnyway)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> overlay;
        juce::Rectangle<int> mainList;
        // The parent item's top is measured from the top of the main list, not of the overlay.
        int parentItemTop, gap;
        juce::Rectangle<int> expected;
    };

    // On the right, x = 100 + 200 + 6 = 306, and the end at 456 may touch the overlay's edge. From
    // a list at 400 the right side would reach 706, so the left is used: 400 - 6 - 150 = 244. With
    // room on neither side x stays at 246 and the submenu runs past the edge. Vertically it is
    // always held inside: 50 + 340 = 390 becomes 400 - 88 = 312.
    const Case cases[] = {
        {"fits on the right", {0, 0, 600, 400}, {100, 50, 200, 128}, 44, 6, {306, 94, 150, 88}},
        {"just fits on the right", {0, 0, 456, 400}, {100, 50, 200, 128}, 44, 6, {306, 94, 150, 88}},
        {"fits only on the left", {0, 0, 600, 400}, {400, 50, 150, 128}, 4, 6, {244, 54, 150, 88}},
        {"fits on neither side: right", {0, 0, 300, 400}, {60, 50, 180, 128}, 4, 6, {246, 54, 150, 88}},
        {"negative gap counts as 0", {0, 0, 600, 400}, {100, 50, 200, 128}, 4, -5, {300, 54, 150, 88}},
        {"kept inside the overlay at the bottom", {0, 0, 600, 400}, {100, 50, 200, 400}, 340, 6, {306, 312, 150, 88}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (placeDropdownSubmenu (c.mainList, c.parentItemTop, c.overlay, 150, 88, c.gap), c.expected) << c.name;
}

} // namespace
