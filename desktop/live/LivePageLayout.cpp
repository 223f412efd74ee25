/*
 * Divides the page into a row of pads and a side column, divides each pad into its parts, and
 * converts pointer positions to values. Sizes are worked out from the outside in, each limited by
 * what is left. The functions keep no state, so painting and hit testing get the same rectangles
 * from the same bounds.
 */
#include "desktop/live/LivePageLayout.h"

#include <algorithm>

namespace qo::desktop
{

LivePageLayout computeLivePageLayout (juce::Rectangle<int> bounds)
{
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto width = std::max (0, bounds.getWidth() - 44);
    const auto height = std::max (0, bounds.getHeight() - 32);

    LivePageLayout layout;
    // A ninth of the width, held between 86 and 112: a 1280 px page has 1236 inside its margins, a
    // ninth is 137, so the column gets 112.
    const auto side = std::min (width, std::clamp (width / 9, 86, 112));
    layout.sideColumnWidth = side;

    const auto padAreaBeforeGap = width - side - std::min (16, width - side);
    const auto padArea = padAreaBeforeGap - std::min ({std::clamp (padAreaBeforeGap / 32, 12, 28), padAreaBeforeGap / 6,
                                                       padAreaBeforeGap});

    const auto padHeight = std::max (1, height);
    // The 5 and 48 stand for five pads and four 12 px gaps, and must change along with
    // livePadCount. With a padArea of 1080 each pad is 1032 / 5 = 206 wide; the height caps the
    // width, so a pad is never wider than tall.
    const auto padWidth = std::min (std::max (1, std::max (1, padArea - 48) / 5), padHeight);
    const auto firstPadX = x + 22 + padArea / 2 - (5 * padWidth + 48) / 2;

    for (int i = 0; i < livePadCount; ++i)
        layout.pads[static_cast<size_t> (i)] = {firstPadX + i * (padWidth + 12), y + 16, padWidth, padHeight};

    const auto columnX = x + 22 + width - side + 4;
    const auto columnY = y + 22;
    const auto columnWidth = std::max (0, side - 8);
    const auto columnHeight = std::max (0, height - 12);
    const auto labelHeight = std::min (18, columnHeight);
    layout.mixLabel = {columnX, columnY, columnWidth, labelHeight};

    auto remaining = columnHeight - labelHeight;
    auto top = columnY + labelHeight;

    const auto dial = std::min (columnWidth, std::clamp (columnHeight / 3, 58, 76));
    const auto cell = std::min (remaining, dial + 6);
    // The dial keeps its size when the cell is smaller, and then overhangs it equally above and
    // below.
    layout.knob = {columnX + (columnWidth - dial) / 2, top + (cell - dial) / 2, dial, dial};
    remaining -= cell;
    top += cell;

    const auto rowHeight = std::min (34, remaining);
    // The buttons sit at the column's bottom and stay 34 px high. With only 20 px remaining they
    // start 7 px higher, centred on that space.
    const auto rowTop = top + remaining - rowHeight + (rowHeight - 34) / 2;
    const auto latchWidth = std::max (1, (columnWidth - 6) / 2);
    const auto latchCell = std::min (columnWidth, latchWidth);
    const auto gap = std::min (6, columnWidth - latchCell);
    layout.latchButton = {columnX + (latchCell - latchWidth) / 2, rowTop, latchWidth, 34};
    layout.resetButton = {columnX + latchCell + gap, rowTop, columnWidth - latchCell - gap, 34};
    return layout;
}

LivePadLayout computeLivePadLayout (juce::Rectangle<int> pad)
{
    const auto x = pad.getX();
    const auto y = pad.getY();
    const auto w = pad.getWidth();
    const auto h = pad.getHeight();
    const auto inner = std::max (0, w - 20);
    const auto headerHeight = std::min (22, std::max (0, h - 16));

    LivePadLayout layout;
    layout.header = {x + 10, y + 8, std::max (0, inner - 24), headerHeight};
    layout.gearIcon = {x + 10 + inner - std::min (inner, 20), y + 8, std::min (inner, 20), headerHeight};
    // Shares the icon's right edge but reaches 2 px further left, giving a slightly larger target
    // than the drawing.
    layout.gearZone = {x + 10 + inner - std::min (inner, 22), y + 8, std::min (inner, 22), headerHeight};

    const auto body = std::max (0, h - 16);
    const auto top = std::min (body, 24);
    const auto below = body - top;
    // A 206 x 688 pad at 0, 0 gets a field from y 34 to 658, with its footer starting at 664.
    layout.xyArea = {x + 10, y + 8 + top + 2, inner, std::max (0, below - std::min (below, 20) - 4)};

    const auto footerHeight = std::min (18, std::max (0, h - 12));
    layout.footer = {x + 10, y + h - 6 - footerHeight, inner, footerHeight};
    return layout;
}

juce::Point<float> livePadPositionAt (juce::Rectangle<int> area, juce::Point<float> pointer) noexcept
{
    // At least 1, so an empty field cannot cause a division by zero.
    const auto width = static_cast<float> (std::max (1, area.getWidth()));
    const auto height = static_cast<float> (std::max (1, area.getHeight()));
    // Y is measured up from the bottom edge. Clamping holds a drag that leaves the field at its
    // border.
    return {std::clamp ((pointer.x - static_cast<float> (area.getX())) / width, 0.0f, 1.0f),
            std::clamp ((static_cast<float> (area.getBottom()) - pointer.y) / height, 0.0f, 1.0f)};
}

// Works from the value at the press, not the previous step, so dragging back retraces the same
// values. 140 px covers the full range: 35 px up from 0.5 gives 0.75.
float mixKnobValueAfterDrag (float valueAtPress, float pressY, float pointerY) noexcept
{
    return std::clamp (valueAtPress + (pressY - pointerY) / 140.0f, 0.0f, 1.0f);
}

} // namespace qo::desktop
