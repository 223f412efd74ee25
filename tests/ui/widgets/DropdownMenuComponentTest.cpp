/*
 * Checks a dropdown list on its own, with no window around it: the size it asks for, where it puts
 * rows and swatch cells, what its buttons report and how a selected row is painted. The fixture
 * hands items to the list together with callbacks that append ids to two vectors, so a test acts
 * on a button and then reads those vectors. The preferred size depends on the current items, so a
 * test sets the items before it sizes the list, and sizes it again when they change.
 */
#include "ui/widgets/DropdownMenuComponent.h"

#include "tests/support/UiEvents.h"
#include "ui/text/UiText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qo::ui;
using namespace qo::test;

namespace
{

DropdownMenuItem makeItem (int id, const char* text)
{
    DropdownMenuItem item;
    item.id = id;
    item.text = text;
    return item;
}

// One item made this way is enough to turn the whole list into a grid, whatever the other items
// are.
DropdownMenuItem makeSwatch (int id, juce::Colour colour)
{
    DropdownMenuItem item;
    item.id = id;
    item.showsSwatch = true;
    item.swatchColour = colour;
    return item;
}

struct DropdownMenuComponentTest : ::testing::Test
{
    // Both callbacks capture the fixture, which outlives the list because the list is its member.
    // Tests that need other callbacks call list.setItems directly.
    void setItems (const std::vector<DropdownMenuItem>& items)
    {
        list.setItems (
            items, [this] (int id) { selected.push_back (id); }, [this] (int id) { highlighted.push_back (id); });
    }

    // Reads both preferred sizes at the moment of the call, so it must follow setItems. The
    // default limits equal the default minWidth and maxWidth of DropdownPlacementOptions.
    void sizeToPreferred (int minimum = 150, int maximum = 280)
    {
        list.setSize (list.getPreferredWidth (minimum, maximum), list.getPreferredHeight());
    }

    ThemeSettings theme;
    // Built on theme, so theme has to stay declared above it: it is then constructed first and
    // destroyed last.
    DropdownMenuComponent list{theme};
    std::vector<int> selected;
    std::vector<int> highlighted;
};

TEST_F (DropdownMenuComponentTest, HeightFollowsRowDensityOrTheSwatchGrid)
{
    struct Case
    {
        const char* name;
        int regularItems, swatchItems, rowDensity, expectedHeight;
    };

    // Regular rows are 40 high and compact ones 28, with 4 pixels above and below: 3 * 40 + 8 =
    // 128 and 3 * 28 + 8 = 92. Swatch cells are 34 high, four to a row, and a part-filled row
    // counts in full, so nine need 3 * 34 + 8 = 110. In the last case the four items share one
    // grid row, 34 + 8 = 42.
    const Case cases[] = {
        {"empty list", 0, 0, 0, 8},
        {"three regular rows", 3, 0, 0, 128},
        {"three compact rows", 3, 0, 1, 92},
        {"any other density is regular", 3, 0, 5, 128},
        {"nine swatches make three rows of cells", 0, 9, 0, 110},
        {"eight swatches make two rows", 0, 8, 1, 76},
        {"one swatch turns the whole list into a grid", 3, 1, 0, 42},
    };

    for (const auto& c : cases)
    {
        std::vector<DropdownMenuItem> items;

        for (int i = 0; i < c.regularItems; ++i)
            items.push_back (makeItem (i + 1, "ITEM"));

        for (int i = 0; i < c.swatchItems; ++i)
            items.push_back (makeSwatch (100 + i, juce::Colours::red));

        list.setRowDensity (c.rowDensity);
        setItems (items);
        EXPECT_EQ (list.getPreferredHeight(), c.expectedHeight) << c.name;
    }
}

TEST_F (DropdownMenuComponentTest, SwatchGridIs144WideWithinTheLimits)
{
    setItems (std::vector<DropdownMenuItem> (9, makeSwatch (1, juce::Colours::blue)));

    // Four columns of 34 plus 8 make 144. The limits then apply: a minimum of 150 raises it and a
    // maximum of 120 lowers it.
    EXPECT_EQ (list.getPreferredWidth (0, 1000), 144);
    EXPECT_EQ (list.getPreferredWidth (150, 280), 150);
    EXPECT_EQ (list.getPreferredWidth (100, 120), 120);
}

TEST_F (DropdownMenuComponentTest, TheWidestLetterSpacedLabelGetsRoomForAllOfIt)
{
    // The song page's add menu (148..200 wide): every label's room holds all of it.
    std::vector<DropdownMenuItem> items;

    for (const auto* text : {"ADD STEREO TRACK", "ADD MONO TRACK", "ADD MIDI TRACK"})
    {
        items.push_back (makeItem (static_cast<int> (items.size()) + 1, text));
        items.back().spacedText = true;
    }

    setItems (items);
    sizeToPreferred (148, 200);
    const auto font = makeDropdownMenuFont();

    for (int i = 0; i < list.getNumItems(); ++i)
    {
        // A row keeps 28 pixels of its width free of the label. With the 4 pixels beside the row
        // on each side that makes 36, the width an empty list asks for.
        const auto room = static_cast<float> (list.getItemButton (i)->getWidth() - 28);
        // Compared as floats on purpose: a text width cut down to whole pixels would leave the
        // label short by a fraction and fail here.
        EXPECT_LE (spacedTextWidth (font, items[static_cast<std::size_t> (i)].text, 1.0f), room)
            << items[static_cast<std::size_t> (i)].text;
    }
}

TEST_F (DropdownMenuComponentTest, WidthFollowsTheWidestItemWithRoomForTheSubmenuArrow)
{
    const auto text = "A RATHER LONG MENU ENTRY";

    setItems ({makeItem (1, "X"), makeItem (2, text)});
    // The range 0..1000 keeps the limits out of play, so this is the natural width that the later
    // cases are compared with.
    const auto plain = list.getPreferredWidth (0, 1000);

    setItems ({makeItem (2, text)});
    EXPECT_EQ (list.getPreferredWidth (0, 1000), plain) << "only the widest item counts";

    auto withSubmenu = makeItem (2, text);
    withSubmenu.hasSubmenu = true;
    setItems ({withSubmenu});
    EXPECT_EQ (list.getPreferredWidth (0, 1000), plain + 22);

    auto spaced = makeItem (2, text);
    spaced.spacedText = true;
    setItems ({spaced});
    EXPECT_GT (list.getPreferredWidth (0, 1000), plain) << "letter-spaced labels measure wider";

    EXPECT_GT (plain, 36);
    EXPECT_EQ (list.getPreferredWidth (0, 100), 100);
    EXPECT_EQ (list.getPreferredWidth (400, 1000), 400);
    EXPECT_EQ (list.getPreferredWidth (400, 100), 400) << "a maximum below the minimum is raised to it";

    setItems ({});
    EXPECT_EQ (list.getPreferredWidth (0, 1000), 36);
}

TEST_F (DropdownMenuComponentTest, RowsAreLaidOutFullWidthAndCutByTheListHeight)
{
    setItems ({makeItem (1, "ONE"), makeItem (2, "TWO"), makeItem (3, "THREE")});
    list.setSize (200, 128);

    juce::Rectangle<int> bounds;
    ASSERT_TRUE (list.getItemBounds (3, bounds));
    // The third row starts at 4 + 2 * 40 = 84 and is 200 - 2 * 4 = 192 wide.
    EXPECT_EQ (bounds, juce::Rectangle<int> (4, 84, 192, 40));

    // The list is not resized here, so changing the density has to lay the rows out again by
    // itself: the third row moves to 4 + 2 * 28 = 60.
    list.setRowDensity (1);
    ASSERT_TRUE (list.getItemBounds (3, bounds));
    EXPECT_EQ (bounds, juce::Rectangle<int> (4, 60, 192, 28));

    list.setRowDensity (0);
    // A width of 6 would leave the rows 6 - 8 = -2, which is held at 0. Rows may reach down to 60
    // - 4 = 56, so the first is whole (4 to 44), the second is cut to 12 and the third to 0. A row
    // cut to nothing still counts as found; only an unknown id gives false.
    list.setSize (6, 60);
    ASSERT_TRUE (list.getItemBounds (1, bounds));
    EXPECT_EQ (bounds, juce::Rectangle<int> (4, 4, 0, 40));
    ASSERT_TRUE (list.getItemBounds (2, bounds));
    EXPECT_EQ (bounds.getHeight(), 12);
    ASSERT_TRUE (list.getItemBounds (3, bounds));
    EXPECT_EQ (bounds.getHeight(), 0);

    EXPECT_FALSE (list.getItemBounds (99, bounds));
}

TEST_F (DropdownMenuComponentTest, SwatchesFormAGridOfFourColumns)
{
    std::vector<DropdownMenuItem> items;

    for (int i = 0; i < 9; ++i)
        items.push_back (makeSwatch (10 + i, juce::Colours::green));

    setItems (items);
    sizeToPreferred (0, 1000);

    struct Case
    {
        int id;
        juce::Rectangle<int> expected;
    };

    // Cells run left to right, then down. Id 15 is index 5, so row 1 and column 1: 4 + 34 = 38
    // both ways. Id 18 is index 8, alone in row 2, at y 4 + 2 * 34 = 72.
    const Case cases[] = {{10, {4, 4, 34, 34}}, {13, {106, 4, 34, 34}}, {15, {38, 38, 34, 34}}, {18, {4, 72, 34, 34}}};

    for (const auto& c : cases)
    {
        juce::Rectangle<int> bounds;
        ASSERT_TRUE (list.getItemBounds (c.id, bounds));
        EXPECT_EQ (bounds, c.expected) << c.id;
    }
}

TEST_F (DropdownMenuComponentTest, ButtonsCarryTheirItemsAndReportClicksAndHovers)
{
    auto disabled = makeItem (2, "LOCKED");
    disabled.enabled = false;
    auto parent = makeItem (3, "MORE");
    parent.hasSubmenu = true;

    setItems ({makeItem (1, "OPEN"), disabled, parent});
    sizeToPreferred();

    ASSERT_EQ (list.getNumItems(), 3);
    EXPECT_EQ (list.getItemButton (0)->getName(), "OPEN");
    EXPECT_TRUE (list.getItemButton (0)->isVisible());
    EXPECT_FALSE (list.getItemButton (1)->isEnabled());
    // Buttons are looked up by position, not id: the three items sit at 0 to 2, so 3 is already
    // out of range although an item has that id.
    EXPECT_EQ (list.getItemButton (3), nullptr);
    EXPECT_EQ (list.getItemButton (-1), nullptr);

    EXPECT_TRUE (list.itemHasSubmenu (3));
    EXPECT_FALSE (list.itemHasSubmenu (1));
    EXPECT_FALSE (list.itemHasSubmenu (99));

    click (*list.getItemButton (0));
    click (*list.getItemButton (1));
    click (*list.getItemButton (2));
    // Item 3 has a submenu and is still reported as selected. The list treats it like other items;
    // it is the overlay that opens a submenu instead of selecting.
    EXPECT_EQ (selected, (std::vector<int>{1, 3})) << "a disabled item chooses nothing";

    list.getItemButton (2)->mouseEnter (makeMouseEvent (*list.getItemButton (2), centreOf (*list.getItemButton (2))));
    EXPECT_EQ (highlighted, (std::vector<int>{3}));
}

TEST_F (DropdownMenuComponentTest, NewItemsReplaceTheButtonsAndTheCallbacks)
{
    setItems ({makeItem (1, "ONE"), makeItem (2, "TWO")});

    std::vector<int> laterSelections;
    list.setItems ({makeItem (7, "SEVEN")}, [&] (int id) { laterSelections.push_back (id); }, {});
    sizeToPreferred();

    ASSERT_EQ (list.getNumItems(), 1);
    click (*list.getItemButton (0));
    list.getItemButton (0)->mouseEnter (makeMouseEvent (*list.getItemButton (0), centreOf (*list.getItemButton (0))));

    EXPECT_TRUE (selected.empty());
    EXPECT_TRUE (highlighted.empty()) << "an empty highlight callback is not called";
    EXPECT_EQ (laterSelections, (std::vector<int>{7}));
}

TEST_F (DropdownMenuComponentTest, ASelectCallbackMayReplaceTheItemsItWasChosenFrom)
{
    list.setItems ({makeItem (1, "NEXT PAGE")},
                   [this] (int id)
                   {
                       // Runs while the click on the old button is still being handled, and
                       // replaces both that button and this very callback. Setting the items comes
                       // last, so nothing the lambda captured is used after the callback may have
                       // been replaced.
                       selected.push_back (id);
                       setItems ({makeItem (2, "BACK"), makeItem (3, "CLOSE")});
                   },
                   {});
    sizeToPreferred();

    click (*list.getItemButton (0));

    EXPECT_EQ (selected, (std::vector<int>{1}));
    ASSERT_EQ (list.getNumItems(), 2);

    // The list is still 48 high, enough for one row only, so the second new row has no height
    // until the list is sized again.
    sizeToPreferred();
    click (*list.getItemButton (1));
    EXPECT_EQ (selected, (std::vector<int>{1, 3}));
}

TEST_F (DropdownMenuComponentTest, CornerRadiusIsNeverNegative)
{
    list.setCornerRadius (-3.0f);
    EXPECT_FLOAT_EQ (list.getCornerRadius(), 0.0f);
    list.setCornerRadius (4.5f);
    EXPECT_FLOAT_EQ (list.getCornerRadius(), 4.5f);
}

TEST_F (DropdownMenuComponentTest, SelectedRowsAreTintedAndMarkedWithAnAccentBar)
{
    const auto background = juce::Colour (0xff202020);
    const auto accent = juce::Colour (0xff00c0ff);
    theme.setColour (ThemeColourRole::modalBackground, background);
    theme.setColour (ThemeColourRole::accent, accent);

    auto chosen = makeItem (1, "A");
    chosen.selected = true;
    setItems ({chosen, makeItem (2, "B")});
    list.setSize (200, list.getPreferredHeight());

    // At scale 1.0 an image pixel is a list pixel, so the probes below can use list coordinates.
    const auto image = list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f);

    struct Probe
    {
        const char* name;
        int x, y;
        juce::Colour expected;
    };

    // The rows span y 4 to 44 and 44 to 84, so 24 and 64 are their middles. x 5 lies just inside
    // the row's left edge at 4, where the bar is, and x 150 is well clear of the one-letter
    // labels.
    const Probe probes[] = {
        {"accent bar of the selected row", 5, 24, accent},
        {"tint of the selected row", 150, 24, background.interpolatedWith (accent, 0.18f)},
        {"plain row", 150, 64, background},
    };

    for (const auto& p : probes)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), p.expected.getARGB()) << p.name;
}

} // namespace
