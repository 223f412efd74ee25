#include "desktop/workspace/DetachedWorkspaceLayout.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace
{
struct PaneCase
{
    int height;
    float ratio;
    int top, splitter, bottom;
};
} // namespace

TEST (DetachedWorkspaceLayout, PanesKeepTheirMinimumAndALowWindowLeavesTheBottomPaneNothing)
{
    // 700 px: footer 58, panes 642, space 634, minimum 220. 62 px: panes 4, the top pane the
    // one pixel the ratio asks, the splitter the remaining 3, the bottom pane none.
    const PaneCase cases[] = {
        {700, 0.3f, 220, 8, 414},  {700, 0.75f, 414, 8, 220}, {700, 0.5f, 317, 8, 317},
        {1000, 0.4f, 374, 8, 560}, {62, 0.5f, 1, 3, 0},       {40, 0.5f, 0, 0, 0},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeDetachedWorkspaceLayout ({0, 0, 1000, c.height}, c.ratio);
        SCOPED_TRACE (juce::String (c.height) + " px at " + juce::String (c.ratio));
        EXPECT_EQ (layout.topPane, juce::Rectangle<int> (0, 0, 1000, c.top));
        EXPECT_EQ (layout.splitter, juce::Rectangle<int> (0, c.top, 1000, c.splitter));
        EXPECT_EQ (layout.bottomPane, juce::Rectangle<int> (0, c.top + c.splitter, 1000, c.bottom));
        EXPECT_EQ (layout.footer.getBottom(), c.height);
        EXPECT_EQ (layout.footer.getHeight(), std::min (c.height, 58));
    }
}

TEST (DetachedWorkspaceLayout, PlaceholderCardsAreInsetInTheirPanes)
{
    const auto layout = computeDetachedWorkspaceLayout ({0, 0, 1000, 700}, 0.3f);
    EXPECT_EQ (layout.topPlaceholder, juce::Rectangle<int> (18, 14, 964, 192));
    EXPECT_EQ (layout.bottomPlaceholder, juce::Rectangle<int> (18, 14, 964, 386));
}

TEST (DetachedWorkspaceLayout, TheTransportFooterTakesThirtyPercentWithinItsLimitsCentred)
{
    const struct
    {
        int width, transportX, transportWidth;
    } cases[] = {{1000, 320, 360}, {2000, 740, 520}, {1500, 525, 450}, {901, 270, 360}};

    for (const auto& c : cases)
    {
        const auto layout = computeDetachedWorkspaceLayout ({0, 0, c.width, 700}, 0.5f);
        SCOPED_TRACE (c.width);
        EXPECT_EQ (layout.transportFooter, juce::Rectangle<int> (c.transportX, 642, c.transportWidth, 58));
        EXPECT_EQ (layout.transportGap, juce::Rectangle<int> (c.transportX, 0, c.transportWidth, 58));
    }
}

TEST (DetachedWorkspaceLayout, ASplitterDragIsHeldBetweenAQuarterAndThreeQuarters)
{
    // 700 px content, 8 px splitter: the ratio is y over 634.
    const struct
    {
        int y;
        float ratio;
    } cases[] = {{317, 0.5f}, {100, 0.25f}, {600, 0.75f}, {-40, 0.25f}, {190, 190.0f / 634.0f}};

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (splitRatioForDetachedSplitterDrag (c.y, 700, 8), c.ratio) << c.y;

    // A content no higher than its footer divides by one, not by zero.
    EXPECT_FLOAT_EQ (splitRatioForDetachedSplitterDrag (0, 40, 0), 0.25f);
}

TEST (DetachedWorkspaceLayout, AWindowWithoutVisibleStoredBoundsOpensCentredInThePrimaryUserArea)
{
    using Areas = juce::Array<juce::Rectangle<int>>;
    const Areas one{juce::Rectangle<int> (0, 0, 1920, 1080)};
    // The primary display on the right, a second one on its left.
    const Areas two{juce::Rectangle<int> (1920, 0, 1920, 1040), juce::Rectangle<int> (0, 0, 1920, 1080)};

    const struct
    {
        juce::Rectangle<int> stored;
        Areas userAreas;
        juce::Rectangle<int> expected;
    } cases[] = {
        {{}, one, {320, 160, 1280, 760}},
        {{}, two, {2240, 140, 1280, 760}},
        {{}, {}, {80, 80, 1280, 760}},
        {{40, 50, 0, 600}, one, {320, 160, 1280, 760}},
        {{40, 50, 1000, 600}, one, {40, 50, 1000, 600}},
        {{100, 100, 1000, 600}, two, {100, 100, 1000, 600}},
        // On a display that is gone, or across two: where it can be seen.
        {{2500, 200, 1000, 600}, one, {320, 160, 1280, 760}},
        {{1500, 100, 1000, 600}, two, {2240, 140, 1280, 760}},
        {{-900, -700, 1000, 600}, one, {320, 160, 1280, 760}},
        // With no display known there is nothing to check against.
        {{2500, 200, 1000, 600}, {}, {2500, 200, 1000, 600}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (detachedWindowBounds (c.stored, c.userAreas), c.expected) << c.stored.toString();
}
