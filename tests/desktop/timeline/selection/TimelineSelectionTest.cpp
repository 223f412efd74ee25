/*
 * Checks what makes two timeline items the same and how the selection store uses that rule. The
 * store compares items by identity, not by all their fields, when it removes repeats, looks for
 * the requested primary and decides whether anything changed. Its modifying calls return true only
 * if the items, their order or the primary differ from before. An empty selection reports an item
 * of kind none as its primary.
 */
#include "desktop/timeline/selection/TimelineSelection.h"

#include <gtest/gtest.h>

// The timeline's items and their identity, and the selection store with its primary item.

using Item = qo::desktop::SelectedTimelineItem;

TEST (SelectedTimelineItem, ItemsAreTheSameByTheirKindsIdentityOnly)
{
    struct Case
    {
        Item a, b;
        bool same;
    };
    // A pattern clip has no id of its own, so its position is part of its identity. Pad, audio and
    // MIDI clips are recognised by their last argument alone, so a moved clip stays the same item.
    // Equal numbers under different kinds never match.
    const Case cases[] = {
        {Item{}, Item{}, true},
        {Item::makeSequenceBlock (3), Item::makeSequenceBlock (3), true},
        {Item::makeSequenceBlock (3), Item::makeSequenceBlock (4), false},
        {Item::makePatternClip (1, 2, 384), Item::makePatternClip (1, 2, 384), true},
        {Item::makePatternClip (1, 2, 384), Item::makePatternClip (1, 2, 0), false},
        {Item::makePatternClip (1, 2, 384), Item::makePatternClip (1, 5, 384), false},
        {Item::makePadClip (1, 2, 384, 7), Item::makePadClip (9, 9, 0, 7), true},
        {Item::makePadClip (1, 2, 384, 7), Item::makePatternClip (1, 2, 384), false},
        {Item::makeAudioClip (0, 4), Item::makeAudioClip (960, 4), true},
        {Item::makeMidiClip (0, 4), Item::makeAudioClip (0, 4), false},
        {Item::makeMidiClip (0, 4), Item::makeMidiClip (0, 5), false},
    };

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (cases[i].a.isSameItem (cases[i].b), cases[i].same) << i;
        // Compared the other way round too, since identity must not depend on which item is asked.
        EXPECT_EQ (cases[i].b.isSameItem (cases[i].a), cases[i].same) << i;
    }
}

TEST (TimelineSelection, TheStoreDropsNothingItemsAndRepeatsAndKeepsTheRequestedPrimary)
{
    qo::desktop::TimelineSelection selection;
    const auto a = Item::makeAudioClip (0, 1);
    const auto b = Item::makeMidiClip (0, 2);

    // Four items go in and two remain: the item of kind none is dropped, and the last one shares
    // id 1 with a although its tick differs.
    EXPECT_TRUE (selection.set ({Item{}, a, b, Item::makeAudioClip (384, 1)}, b));
    ASSERT_EQ (selection.getItems().size(), 2u);
    EXPECT_TRUE (selection.getPrimary().isSameItem (b));

    EXPECT_FALSE (selection.set ({a, b}, b)) << "nothing changed";
    EXPECT_TRUE (selection.set ({a, b}, a)) << "only the primary item changed";
    // Puts the primary back on b, so that the fallback to a in the next call is a real change and
    // returns true.
    EXPECT_TRUE (selection.set ({a, b}, b));
    EXPECT_TRUE (selection.set ({a, b}, Item::makeSequenceBlock (9)));
    EXPECT_TRUE (selection.getPrimary().isSameItem (a)) << "an unknown request falls back to the first";
    EXPECT_FALSE (selection.selectItems ({a, b}));
    EXPECT_TRUE (selection.selectItems ({b, a})) << "another order is another selection";

    EXPECT_TRUE (selection.clear());
    EXPECT_FALSE (selection.clear()) << "clearing nothing is no change";
    EXPECT_EQ (selection.getPrimary().kind, Item::none);
}

TEST (TimelineSelection, TogglingAddsAsPrimaryAndRemovesToTheRestsFirst)
{
    qo::desktop::TimelineSelection selection;
    const auto a = Item::makeAudioClip (0, 1);
    const auto b = Item::makeAudioClip (0, 2);
    const auto c = Item::makeAudioClip (0, 3);

    // An item of kind none cannot be selected, so toggling it reports no change.
    EXPECT_FALSE (selection.toggle (Item{}));
    EXPECT_TRUE (selection.toggle (a));
    EXPECT_TRUE (selection.toggle (b));
    EXPECT_TRUE (selection.toggle (c));
    EXPECT_TRUE (selection.getPrimary().isSameItem (c));

    EXPECT_TRUE (selection.toggle (c));
    ASSERT_EQ (selection.getItems().size(), 2u);
    // After removing the primary c, the first remaining item takes over, not b, which was added
    // last before it.
    EXPECT_TRUE (selection.getPrimary().isSameItem (a));

    EXPECT_TRUE (selection.toggle (a));
    // Removing a leaves b alone, and this second toggle of b then empties the store.
    EXPECT_TRUE (selection.toggle (b));
    EXPECT_TRUE (selection.isEmpty()) << "toggling the only item leaves nothing";
    EXPECT_EQ (selection.getPrimary().kind, Item::none);
}
