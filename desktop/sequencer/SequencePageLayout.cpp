/*
 * Computes the rectangles and positions of the sequence page from plain numbers and draws nothing.
 * The page is split into a pad column, an upper part with header and pattern palette, and the
 * group lanes below; further functions place columns, tiles, scroll bars and slot blocks inside
 * those parts. Scroll offsets belong to the caller and are passed in, so the functions giving the
 * largest scroll must agree with those placing the content. In the lanes, ticks become pixels
 * through one shared geometry, and dropStartTick goes back from a pixel to a bar.
 */
#include "desktop/sequencer/SequencePageLayout.h"

#include "ui/layout/UiLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    // Left strip of the lanes, before bar 0; innerWidth takes off this and 10 pixels on the right,
    // 48 together.
    constexpr int labelStrip = 38;
    // A tile's height plus a gap of 8, so it has to change together with tileHeight.
    constexpr int tilePitch = 82;
    constexpr int tileHeight = 74;
    constexpr int columnHeader = 24;
    constexpr int paletteMinimumHeight = 174;

    int nonNegative (int value) noexcept
    {
        return std::max (0, value);
    }

    // round(a x b / c) for 0 <= b <= c, c > 0, halves up; in long double so large sequences
    // cannot overflow the product.
    int roundedShare (int a, sequencer::Tick b, sequencer::Tick c) noexcept
    {
        return static_cast<int> (std::floor (
            static_cast<long double> (a) * static_cast<long double> (b) / static_cast<long double> (c) + 0.5L));
    }

    // Takes off 8 pixels of padding at the top and bottom.
    int columnInnerHeight (int columnHeight) noexcept
    {
        return nonNegative (columnHeight - 16);
    }
} // namespace

SequencePageRegions computeSequencePageRegions (juce::Rectangle<int> pageBounds)
{
    const juce::Rectangle<int> inset{pageBounds.getX() + 14, pageBounds.getY() + 12,
                                     nonNegative (pageBounds.getWidth() - 28),
                                     nonNegative (pageBounds.getHeight() - 24)};
    const auto pads = ui::computePadsWorkspaceLayout (inset, true);

    SequencePageRegions regions;
    regions.padColumn = pads.gridColumn;

    // Held at the inset's right edge, so a page too narrow for a middle column gives an empty
    // region there, not one outside the page.
    const auto left = std::min (pads.middleColumn.getX(), inset.getRight());
    const auto width = nonNegative (inset.getRight() - left);
    const auto height = inset.getHeight();
    // The upper part gets half the height but at least 174, as far as there is room. A height of
    // 500 gives 250; 300 gives 174, a gap of 8 and lanes of 118; 100 gives all of it to the upper
    // part, with gap and lanes 0.
    const auto upper = std::min (height, std::max (paletteMinimumHeight, height / 2));
    const auto gap = std::min (8, height - upper);

    regions.headerAndPalette = {left, inset.getY(), width, upper};
    regions.laneArea = {left + 2, inset.getY() + upper + gap, nonNegative (width - 4), height - upper - gap};
    return regions;
}

SequenceHeaderLayout computeSequenceHeaderLayout (juce::Rectangle<int> upper)
{
    const auto x = upper.getX();
    const auto y = upper.getY();
    const auto w = upper.getWidth();
    const auto h = upper.getHeight();
    const auto header = std::min (40, h);

    SequenceHeaderLayout layout;
    layout.header = {x, y, w, header};
    layout.optionsButton = {x + w - 42, y + 6, 38, 28};
    layout.selectorButton = {x + w - 108, y + 6, 58, 28};
    layout.title = {x + 4, y + 4, nonNegative (w - 120), nonNegative (header - 8)};
    // Ends 16 pixels above the bottom, which leaves a gap of 8 over the 8 pixel scroll bar.
    layout.palette = {x + 2, y + header + 4, nonNegative (w - 4), nonNegative (h - header - 20)};
    layout.scrollBar = {x + 2, y + h - 8, nonNegative (w - 4), 8};
    // Four columns with three gaps of 8 fill the visible width. The palette functions below repeat
    // this formula and must keep to it.
    layout.columnWidth = nonNegative ((layout.palette.getWidth() - 24) / 4);
    return layout;
}

int paletteMaxScroll (juce::Rectangle<int> palette)
{
    if (palette.isEmpty())
        return 0;

    const auto columnWidth = nonNegative ((palette.getWidth() - 24) / 4);
    // Eight columns and seven gaps of 8 make up the content. A palette 424 wide has columns of 100
    // and content of 856, so it scrolls by up to 432, which brings column 4 exactly to the left
    // edge.
    return nonNegative (8 * columnWidth + 56 - palette.getWidth());
}

juce::Rectangle<int> paletteColumnBounds (juce::Rectangle<int> palette, int scroll, int column)
{
    const auto columnWidth = nonNegative ((palette.getWidth() - 24) / 4);
    return {palette.getX() - scroll + column * (columnWidth + 8), palette.getY(), columnWidth, palette.getHeight()};
}

juce::Rectangle<int> paletteColumnListArea (juce::Rectangle<int> column)
{
    const auto inner = columnInnerHeight (column.getHeight());
    // In a low column the header shrinks first, so the list height reaches 0 but never goes below.
    const auto header = std::min (columnHeader, inner);
    return {column.getX() + 8, column.getY() + 8 + header, nonNegative (column.getWidth() - 16), inner - header};
}

int paletteColumnMaxScroll (int columnHeight, int patternCount)
{
    const auto inner = columnInnerHeight (columnHeight);
    // The last tile has no gap after it. Three tiles need 238; a column 200 high has 184 inside
    // and 160 below its header, so it scrolls by up to 78.
    const auto content = patternCount > 0 ? patternCount * tilePitch - 8 : 0;
    return nonNegative (content + std::min (columnHeader, inner) - inner);
}

// Tiles are 8 pixels in from the left and 18 from the right, where the column's scroll bar goes.
// The result is not cut to the list area, so a scrolled tile may lie partly or wholly outside it.
juce::Rectangle<int> paletteTileBounds (juce::Rectangle<int> column, int scroll, int tile)
{
    const auto inner = columnInnerHeight (column.getHeight());
    return {column.getX() + 8, column.getY() + 8 + std::min (columnHeader, inner) - scroll + tilePitch * tile,
            nonNegative (column.getWidth() - 26), tileHeight};
}

int paletteScrollForDrag (int startScroll, float dragX, int scrollBarWidth, int extra)
{
    const auto track = std::max (1, scrollBarWidth);
    // One pixel of drag moves the content by content width over track width: with a track of 400
    // and 432 extra, 100 pixels scroll by 208. Counting from the scroll at the start of the drag
    // keeps rounding errors from adding up.
    const auto moved = juce::roundToInt (dragX * static_cast<float> (track + extra) / static_cast<float> (track));
    return std::clamp (startScroll + moved, 0, nonNegative (extra));
}

std::optional<juce::Rectangle<float>> paletteScrollThumb (juce::Rectangle<int> scrollBar, int paletteWidth, int scroll)
{
    const auto content = nonNegative ((paletteWidth - 24) / 4) * 8 + 56;
    const auto extra = nonNegative (content - paletteWidth);

    if (extra <= 0 || paletteWidth <= 0)
        return std::nullopt;

    const auto track = scrollBar.toFloat().reduced (0.5f, 1.0f);
    const auto trackWidth = track.getWidth();
    const auto viewport = static_cast<float> (paletteWidth);
    // The thumb's share of the track is roughly the visible share of the content, viewport plus
    // extra. For a bar and palette 424 wide the track is 423, and 423 x 423 / 856 is about 209.
    // The floor of 36 keeps it easy to grab.
    const auto thumbWidth = std::max (36.0f, std::min (trackWidth, trackWidth * trackWidth / (viewport + extra)));
    // The scroll is used unclamped here, so it must already lie in 0..extra for the thumb to stay
    // on the track.
    const auto offset = static_cast<float> (scroll) / static_cast<float> (extra) * (trackWidth - thumbWidth);
    return track.withX (track.getX() + offset).withWidth (thumbWidth);
}

std::optional<ColumnScrollBar> paletteColumnScrollBar (juce::Rectangle<int> column, int patternCount, int scroll)
{
    const auto list = paletteColumnListArea (column);
    const auto content = static_cast<float> (list.getHeight());
    const auto needed = static_cast<float> (patternCount * tilePitch - 8);
    const auto maxScroll = paletteColumnMaxScroll (column.getHeight(), patternCount);

    // No bar when all tiles fit or the list has no height; past this point both divisors are above
    // 0.
    if (patternCount <= 0 || content <= 0.0f || content >= needed || maxScroll <= 0)
        return std::nullopt;

    // The track sits in the gap right of the tiles; a column too narrow for tiles keeps it 3 px in.
    const auto fromRight = column.getWidth() >= 26 ? 13 : 3;
    ColumnScrollBar bar;
    bar.track = juce::Rectangle<int>{column.getRight() - fromRight, list.getY(), 5, list.getHeight()}.toFloat();
    // A list of 160 for 238 pixels of tiles gives a thumb of about 107.6; at scroll 39 of 78 it
    // sits halfway along the remaining 52.4, so 26.2 down.
    const auto thumbHeight = std::max (18.0f, std::min (content, content * content / needed));
    const auto offset = static_cast<float> (std::clamp (scroll, 0, maxScroll)) / static_cast<float> (maxScroll) *
                        (content - thumbHeight);
    bar.thumb = bar.track.withY (bar.track.getY() + offset).withHeight (thumbHeight);
    return bar;
}

//==============================================================================
int SequenceLaneGeometry::innerWidth() const noexcept
{
    return nonNegative (area.getWidth() - 48);
}

int SequenceLaneGeometry::innerHeight() const noexcept
{
    return nonNegative (area.getHeight() - 12);
}

int SequenceLaneGeometry::rowHeight() const noexcept
{
    // Eight rows with seven gaps of 2. An inner height of 238 gives 28 each; what the division
    // leaves over stays below the last row. It can be negative in a very low area, which rowBounds
    // turns into height 0.
    return (innerHeight() - 14) / 8;
}

juce::Rectangle<int> SequenceLaneGeometry::rowBounds (int group) const noexcept
{
    const auto g = std::clamp (group, 0, sequencer::groupCount - 1);
    const auto ih = innerHeight();
    const auto rh = rowHeight();
    // Offset and height are both held inside the inner height, so rows that do not fit shrink to
    // nothing at the bottom edge.
    const auto offset = std::min (ih, std::max (0, g * (rh + 2)));
    return {area.getX() + labelStrip, area.getY() + 6 + offset, innerWidth(), nonNegative (std::min (rh, ih - offset))};
}

int SequenceLaneGeometry::barLineX (int barIndex) const noexcept
{
    const auto shown = std::max (1, bars);
    return area.getX() + labelStrip + (innerWidth() * barIndex + shown / 2) / shown;
}

sequencer::Tick SequenceLaneGeometry::totalTicks() const noexcept
{
    // Never below 1, because xForTick and sequencePlayheadX divide by it.
    return std::max<sequencer::Tick> (1, sequencer::ticksForBars (std::max (1, bars), barTicks));
}

int SequenceLaneGeometry::xForTick (sequencer::Tick tick) const noexcept
{
    const auto total = totalTicks();
    // Ticks outside the sequence land on the nearest edge of the lanes.
    return area.getX() + labelStrip + roundedShare (innerWidth(), std::clamp<sequencer::Tick> (tick, 0, total), total);
}

juce::Rectangle<int> blockMarkSquare (juce::Rectangle<int> block)
{
    const auto side = std::clamp (std::min (block.getWidth(), block.getHeight()) / 3, 12, 18);
    return {block.getRight() - 5 - side, block.getBottom() - 5 - side, side, side};
}

std::optional<SlotBlockBounds> slotBlockBounds (const SequenceLaneGeometry& lanes, int group, sequencer::Tick startTick,
                                                sequencer::Tick lengthTicks)
{
    const auto row = lanes.rowBounds (group);
    // Saturating, so a huge length ends at the far right and does not wrap to a negative tick.
    const auto end = sequencer::saturatingAddTicks (startTick, lengthTicks);
    const auto x1 = lanes.xForTick (startTick);
    const auto x2 = lanes.xForTick (end);
    // Blocks over 41 pixels get margins of 5, narrower ones 2. A side facing another bar takes
    // half, rounded down, so neighbours share the gap; the sequence's outer ends take it whole. A
    // 100 pixel block from bar 0 that ends before the last bar loses 5 and 2, leaving 93.
    const auto base = x2 - x1 > 41 ? 5 : 2;
    const auto left = sequencer::barIndexForTick (startTick, lanes.barTicks) >= 1 ? base / 2 : base;
    const auto right = end < sequencer::ticksForBars (lanes.bars, lanes.barTicks) ? base / 2 : base;
    const juce::Rectangle<int> block{x1 + left, row.getY() + 1, x2 - x1 - left - right,
                                     nonNegative (row.getHeight() - 2)};

    if (block.getWidth() <= 0)
        return std::nullopt;

    return SlotBlockBounds{block, blockMarkSquare (block)};
}

sequencer::Tick dropStartTick (const SequenceLaneGeometry& lanes, float pointX, sequencer::Tick lengthTicks)
{
    const auto barTicks = lanes.barTicks > 0 ? lanes.barTicks : sequencer::ticksPerFourFourBar;
    // Rounds up to whole bars, so 385 ticks in bars of 384 count as 2, and an empty pattern still
    // takes 1.
    const auto patternBars =
        std::max<sequencer::Tick> (1, (std::max<sequencer::Tick> (0, lengthTicks) + barTicks - 1) / barTicks);
    const auto total = std::max<sequencer::Tick> (patternBars, lanes.bars);
    const auto lastStartBar = std::max<sequencer::Tick> (0, total - patternBars);
    const auto width = lanes.innerWidth();
    // Stopping at 0.999 keeps a drop on the right edge from naming the bar after the last one in
    // sequences of ordinary length.
    const auto f =
        width < 1 ? 0.0
                  : std::clamp ((static_cast<double> (pointX) - lanes.area.getX() - labelStrip) / width, 0.0, 0.999);
    // The start is pulled back until the pattern fits: in 8 bars, a 2-bar pattern dropped at 0.9
    // points at bar 7 but starts at bar 6.
    const auto startBar = std::clamp<sequencer::Tick> (
        static_cast<sequencer::Tick> (std::floor (static_cast<double> (total) * f)), 0, lastStartBar);
    return sequencer::ticksForBars (static_cast<int> (startBar), barTicks);
}

std::optional<int> sequencePlayheadX (const SequenceLaneGeometry& lanes, double positionTicks)
{
    const auto width = lanes.innerWidth();

    if (width <= 0 || lanes.innerHeight() <= 0 || ! std::isfinite (positionTicks))
        return std::nullopt;

    // Counted from the left edge of the lane area, unlike xForTick, which includes the area's own
    // x. A position outside the sequence gives no playhead at all instead of sticking to an edge.
    const auto x =
        labelStrip +
        static_cast<int> (std::floor (positionTicks / static_cast<double> (lanes.totalTicks()) * width + 0.5));

    if (x < labelStrip || x > labelStrip + width)
        return std::nullopt;

    return x;
}

double wrapIntoSongLoop (double positionTicks, sequencer::Tick loopStart, sequencer::Tick loopLength) noexcept
{
    // Written as a negated comparison so that NaN is handed back unchanged too, like any position
    // up to and including the loop start.
    if (loopLength <= 0 || ! (positionTicks > static_cast<double> (loopStart)))
        return positionTicks;

    const auto length = static_cast<double> (loopLength);
    auto within = std::fmod (positionTicks - static_cast<double> (loopStart), length);

    if (within < 0.0)
        within += length;

    // The loop end belongs to the loop and does not jump to the start. With a start of 384 and a
    // length of 768, 1152 stays 1152 and 1153 becomes 385.
    return static_cast<double> (loopStart) + (within == 0.0 ? length : within);
}

SelectorPopupLayout computeSelectorPopupLayout (juce::Rectangle<int> selectorButton, int pageWidth, int pageHeight)
{
    // Lines up the popup's right edge with the button's, then keeps it 4 pixels inside the page.
    // The inner max keeps the clamp range valid on a page smaller than the popup, which then
    // starts at 4 and runs over the far edge.
    const auto x = std::clamp (selectorButton.getRight() - 150, 4, std::max (4, pageWidth - 154));
    const auto y = std::clamp (selectorButton.getBottom() + 6, 4, std::max (4, pageHeight - 108));
    return {{x, y, 150, 104}, {x + 8, y + 9, 134, 38}, {x + 8, y + 55, 134, 38}};
}

} // namespace qo::desktop
