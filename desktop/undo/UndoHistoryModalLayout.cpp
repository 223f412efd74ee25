/*
 * Computes the rectangles of the undo history modal from its size, and the scrolling arithmetic
 * from the finished layout. The layout is cut from the outside in: the panel, its content area,
 * the title and close button at the top, the step button at the bottom, and the list with its
 * scroll bar in what remains. Sizes are clamped on the way, so a small window shrinks parts to
 * zero instead of giving them negative sizes. Scroll offsets are pixels from the top of the first
 * row, and callers keep them between 0 and maximumUndoHistoryScroll().
 */
#include "desktop/undo/UndoHistoryModalLayout.h"

#include <algorithm>

namespace qo::desktop
{

UndoHistoryModalLayout computeUndoHistoryModalLayout (int width, int height) noexcept
{
    UndoHistoryModalLayout layout;

    // Keeps 18 px free on each side until the panel reaches 560: a window of 1000 x 800 gives a
    // 560 x 560 panel at (220, 120), one 400 wide a panel of 364.
    const auto panelWidth = std::min (width - 36, 560);
    const auto panelHeight = std::min (height - 36, 560);
    layout.panel = {(width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight};

    const auto left = layout.panel.getX() + 28;
    const auto contentWidth = std::max (panelWidth - 56, 0);
    const auto top = layout.panel.getY() + 20;
    const auto available = std::max (panelHeight - 40, 0);
    layout.content = {left, top, contentWidth, available};

    const auto closeWidth = std::min (contentWidth, 40);
    const auto closeHeight = std::min (available, 40);
    layout.closeButton = {left + contentWidth - closeWidth, top, closeWidth, closeHeight};

    const auto bandsHeight = std::min (available, 54);
    const auto titleHeight = std::min (bandsHeight, 28);
    layout.titleBand = {left, top, contentWidth, titleHeight};
    layout.subtitleBand = {left, top + titleHeight, contentWidth, bandsHeight - titleHeight};

    // The gap gives way before anything below it: with 50 px available the button takes 40, the
    // gap 10 and the rest is 0.
    const auto gap = std::max (0, std::min (available - 40, 16));
    const auto restTop = top + closeHeight + gap;
    const auto rest = std::max (0, available - closeHeight - gap);

    const auto buttonWidth = std::min (contentWidth, 132);
    const auto buttonHeight = std::min (rest, 38);
    layout.goToStepButton = {left + contentWidth - buttonWidth, restTop + rest - buttonHeight, buttonWidth,
                             buttonHeight};

    const auto listGap = std::min (14, rest - buttonHeight);
    // Leaves a 28 px strip above the list and the gap below it. In the 560 px panel the rest is
    // 464, so the list gets 464 - 38 - 14 - 28 = 384 px.
    const auto listHeight = std::max (0, rest - buttonHeight - listGap - 28);
    const auto barWidth = std::min (12, contentWidth);
    const auto listWidth = std::max (0, contentWidth - barWidth - std::min (8, contentWidth - barWidth));
    layout.scrollBar = {left + contentWidth - barWidth, restTop + 28, barWidth, listHeight};
    layout.list = {left, restTop + 28, listWidth, listHeight};
    return layout;
}

int maximumUndoHistoryScroll (int stepCount, int listHeight) noexcept
{
    return std::max (0, stepCount * UndoHistoryModalLayout::rowHeight - listHeight);
}

UndoHistoryScrollThumb computeUndoHistoryScrollThumb (const UndoHistoryModalLayout& layout, int stepCount,
                                                      int scrollOffset) noexcept
{
    UndoHistoryScrollThumb thumb;
    const auto contentHeight = static_cast<float> (stepCount * UndoHistoryModalLayout::rowHeight);
    const auto listHeight = static_cast<float> (layout.list.getHeight());
    const auto bar = layout.scrollBar;

    // Besides hiding a useless thumb, this keeps the divisor below above zero and the reduced
    // track larger than nothing.
    if (contentHeight <= listHeight || bar.getWidth() <= 2 || bar.getHeight() <= 10)
        return thumb;

    thumb.visible = true;
    thumb.track = bar.toFloat().reduced (1.0f, 5.0f);
    const auto trackHeight = thumb.track.getHeight();
    // The thumb's share of the track is the list's share of the content: 20 steps are 680 px, so
    // 384 * 374 / 680 gives about 211 px. The lower bound is capped at the track height because
    // std::clamp needs its bounds in order.
    thumb.height = std::clamp (listHeight * trackHeight / contentHeight, std::min (24.0f, trackHeight), trackHeight);
    // Maps the scroll range onto the thumb's free travel: at the largest offset, 680 - 384 = 296,
    // the fraction is 1 and the thumb ends at the bottom of the track.
    thumb.top = thumb.track.getY() + std::max (trackHeight - thumb.height, 1.0f) * static_cast<float> (scrollOffset) /
                                         (contentHeight - listHeight);
    return thumb;
}

int undoHistoryRowAt (const UndoHistoryModalLayout& layout, int stepCount, int scrollOffset,
                      juce::Point<int> position) noexcept
{
    if (! layout.list.contains (position))
        return -1;

    // With the list at y 224 and scrolled by 50, a click at y 250 gives 50 + 250 - 224 = 76, and
    // 76 / 34 is row 2.
    const auto offset = scrollOffset + position.y - layout.list.getY();

    // Integer division rounds towards zero, so an offset of -10 would otherwise count as row 0.
    if (offset < 0)
        return -1;

    const auto row = offset / UndoHistoryModalLayout::rowHeight;
    return row < stepCount ? row : -1;
}

juce::String undoHistoryRowNumber (int index)
{
    return juce::String (index + 1).paddedLeft ('0', 2);
}

} // namespace qo::desktop
