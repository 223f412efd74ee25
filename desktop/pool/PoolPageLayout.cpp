/*
 * Turns the page's rectangle into nested rectangles for the two pools, and card or row counts into
 * scroll ranges. Areas are worked out inward: pool, column, list, then the item area, which is the
 * list less a gutter on its right. The largest scroll is the content height less the list height;
 * a caller's offset is held in that range and subtracted from each item's top. Nothing is stored
 * here, so callers pass the same rectangle and offset wherever results must agree.
 */
#include "desktop/pool/PoolPageLayout.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    // Insets larger than the rectangle give 0 here instead of a negative size.
    int nonNegative (int value) noexcept
    {
        return std::max (0, value);
    }

    /** A panel's header: min(24, inner height). */
    int panelHeader (juce::Rectangle<int> panel) noexcept
    {
        return std::min (24, nonNegative (panel.getHeight() - 20));
    }

    /** Both lists leave the 10 px right of their items to the scroll indicator. */
    constexpr int indicatorGutter = 10;
} // namespace

PoolPageLayout computePoolPageLayout (juce::Rectangle<int> bounds)
{
    PoolPageLayout layout;
    const auto w = nonNegative (bounds.getWidth() - 28);
    const auto h = nonNegative (bounds.getHeight() - 24);
    // Dividing before doubling matters because of truncation. Bounds 1000 px wide give w = 972 and
    // 944 / 3 = 314, so the pool is 314 x 2 + 14 = 642 wide; the gap of 14 leaves 316 for the
    // sequences.
    const auto poolWidth = std::min (w, (w - 28) / 3 * 2 + 14);
    const auto gap = std::min (14, w - poolWidth);
    const auto x = bounds.getX() + 14, y = bounds.getY() + 12;

    layout.patternPool = {x, y, poolWidth, h};
    layout.sequencePool = {x + poolWidth + gap, y, w - poolWidth - gap, h};

    const auto& pool = layout.patternPool;
    const auto inner = nonNegative (pool.getWidth() - 20);
    const auto innerHeight = nonNegative (pool.getHeight() - 20);
    const auto header = panelHeader (pool);
    // The 56 is the seven 8 px gaps between eight columns. A 642 px pool has 622 inside, so a
    // column gets 566 / 8 = 70.
    const auto columnWidth = (inner - 56) / 8;

    for (int i = 0; i < sequencer::groupCount; ++i)
        layout.groupColumns[static_cast<size_t> (i)] = {pool.getX() + 10 + i * (columnWidth + 8),
                                                        pool.getY() + 10 + header, columnWidth, innerHeight - header};

    return layout;
}

juce::Rectangle<int> poolColumnListArea (juce::Rectangle<int> column)
{
    const auto below = nonNegative (column.getHeight() - 16);
    // The label takes its height first: a 30 px column has 14 left inside its insets, all of it
    // label, and the list is 0 high.
    const auto label = std::min (22, below);
    return {column.getX() + 8, column.getY() + 8 + label, nonNegative (column.getWidth() - 16), below - label};
}

juce::Rectangle<int> poolCardArea (juce::Rectangle<int> column)
{
    const auto list = poolColumnListArea (column);
    return list.withWidth (nonNegative (list.getWidth() - indicatorGutter));
}

juce::Rectangle<int> poolCardBounds (juce::Rectangle<int> column, int scroll, int card)
{
    const auto area = poolCardArea (column);
    return {area.getX(), area.getY() - scroll + poolCardPitch * card, area.getWidth(), poolCardHeight};
}

int poolColumnContentHeight (int cardCount)
{
    // The last card has no gap (82 - 74 = 8) after it: three cards need 246 - 8 = 238.
    return cardCount > 0 ? poolCardPitch * cardCount - 8 : 0;
}

int poolColumnMaxScroll (juce::Rectangle<int> column, int cardCount)
{
    return nonNegative (poolColumnContentHeight (cardCount) - poolColumnListArea (column).getHeight());
}

juce::Rectangle<int> poolSequenceListArea (juce::Rectangle<int> sequencePool)
{
    const auto header = panelHeader (sequencePool);
    return {sequencePool.getX() + 10, sequencePool.getY() + 10 + header, nonNegative (sequencePool.getWidth() - 20),
            nonNegative (sequencePool.getHeight() - 20) - header};
}

juce::Rectangle<int> poolRowArea (juce::Rectangle<int> sequencePool)
{
    const auto list = poolSequenceListArea (sequencePool);
    return list.withWidth (nonNegative (list.getWidth() - indicatorGutter));
}

int poolSequenceContentHeight (int rowCount)
{
    return rowCount > 0 ? poolRowPitch * rowCount - 9 : 0;
}

int poolSequenceMaxScroll (juce::Rectangle<int> sequencePool, int rowCount)
{
    return nonNegative (poolSequenceContentHeight (rowCount) - poolSequenceListArea (sequencePool).getHeight());
}

juce::Rectangle<int> poolRowBounds (juce::Rectangle<int> sequencePool, int scroll, int row)
{
    const auto area = poolRowArea (sequencePool);
    return {area.getX(), area.getY() - scroll + poolRowPitch * row, area.getWidth(), poolRowHeight};
}

int poolScrollAfterWheel (int offset, float deltaY, int maximum)
{
    // A positive deltaY scrolls towards the top: 0.5 from offset 100 gives 100 - 46 = 54.
    // std::clamp needs ordered bounds, hence the floor on the maximum.
    return std::clamp (offset - juce::roundToInt (deltaY * 92.0f), 0, nonNegative (maximum));
}

std::optional<PoolScrollIndicator> poolScrollIndicator (juce::Rectangle<int> listArea, int contentHeight,
                                                        int visibleHeight, int scroll, int maximum)
{
    // Leaving here also keeps the division by `maximum` below away from zero.
    if (contentHeight <= visibleHeight || maximum <= 0)
        return std::nullopt;

    const auto h = static_cast<float> (listArea.getHeight());
    // With 200 px visible of 1000 the thumb is 40 high; at scroll 400 of 800 it sits 80 below the
    // track's top, half of the 160 left over. The outer min wins over the 18 px floor in a list
    // lower than that.
    const auto thumb =
        std::min (h, std::max (18.0f, static_cast<float> (visibleHeight) * h / static_cast<float> (contentHeight)));
    const auto fraction = static_cast<float> (std::clamp (scroll, 0, maximum)) / static_cast<float> (maximum);
    PoolScrollIndicator indicator;
    indicator.track =
        juce::Rectangle<int> (listArea.getRight() - 5, listArea.getY(), 5, listArea.getHeight()).toFloat();
    indicator.thumb = indicator.track.withY (indicator.track.getY() + fraction * (h - thumb)).withHeight (thumb);
    return indicator;
}

} // namespace qo::desktop
