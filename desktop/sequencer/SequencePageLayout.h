#pragma once

#include "sequencer/TickRules.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace qo::desktop
{

/*
    Layout arithmetic of the SEQUENCE page: its regions, the header with the
    pattern palette, the group lanes with their slot blocks, the drop rule,
    the playhead position and the selector popup. Pure functions over
    integers (divisions truncate toward zero; every width and height is kept
    at 0 or more), shared by placing, painting and hit-testing.
*/

/** Where the page puts its three parts, inside its bounds less 14 px left and right and 12 px
    top and bottom: the pad column of the pads layout (compact) shows the embedded pads page;
    right of it, the header with the palette on top, at least 174 px high (a header, one row of
    tiles and the scroll bar) or half the height when that is more, and 8 px below it the lane
    region, whose lane area is the region less 2 px left and right. */
struct SequencePageRegions
{
    juce::Rectangle<int> padColumn;
    juce::Rectangle<int> headerAndPalette;
    juce::Rectangle<int> laneArea;
};

SequencePageRegions computeSequencePageRegions (juce::Rectangle<int> pageBounds);

/** The header and palette of the upper region (X, Y, W, H): header min(40, H) high, the
    options button (X + W - 42, Y + 6, 38, 28), the selector button (X + W - 108, Y + 6, 58, 28),
    the title (X + 4, Y + 4, W - 120, header - 8), the palette (X + 2, Y + header + 4, W - 4,
    H - header - 20) and the horizontal scroll bar in the bottom 8 px. */
struct SequenceHeaderLayout
{
    juce::Rectangle<int> header;
    juce::Rectangle<int> title;
    juce::Rectangle<int> optionsButton;
    juce::Rectangle<int> selectorButton;
    juce::Rectangle<int> palette;
    juce::Rectangle<int> scrollBar;
    /** (palette width - 24) / 4: four columns and three 8 px gaps fill the palette. */
    int columnWidth = 0;
};

SequenceHeaderLayout computeSequenceHeaderLayout (juce::Rectangle<int> upper);

/** How far the eight columns (8 C + 56 px side by side) scroll sideways: max(0, 8 C + 56 - palette
    width); 0 for a palette without area. */
int paletteMaxScroll (juce::Rectangle<int> palette);

/** Column i (0..7) at horizontal scroll s: (palette x - s + i (C + 8), palette y, C, palette height). */
juce::Rectangle<int> paletteColumnBounds (juce::Rectangle<int> palette, int scroll, int column);

/** The list part of a column: inset 8 px on every side, below a header of min(24, inner height). */
juce::Rectangle<int> paletteColumnListArea (juce::Rectangle<int> column);

/** The largest vertical scroll of a column with `patternCount` tiles on an 82 px pitch:
    max(0, n 82 - 8 + min(24, ih) - ih), ih = max(0, column height - 16). */
int paletteColumnMaxScroll (int columnHeight, int patternCount);

/** Tile k of a column scrolled by `scroll`: (x + 8, y + 8 + min(24, ih) - scroll + 82 k, w - 26, 74). */
juce::Rectangle<int> paletteTileBounds (juce::Rectangle<int> column, int scroll, int tile);

/** The horizontal scroll after a scroll-bar drag by `dragX` px from `startScroll`:
    clamp(start + round(dragX (track + extra) / track), 0, extra), track = max(1, bar width). */
int paletteScrollForDrag (int startScroll, float dragX, int scrollBarWidth, int extra);

/** The horizontal scroll bar's thumb in the track (the bar inset by 0.5 and 1 px); nothing
    without extra width. */
std::optional<juce::Rectangle<float>> paletteScrollThumb (juce::Rectangle<int> scrollBar, int paletteWidth, int scroll);

/** A column's vertical scroll bar: track and thumb; nothing when its tiles fit. */
struct ColumnScrollBar
{
    juce::Rectangle<float> track;
    juce::Rectangle<float> thumb;
};

std::optional<ColumnScrollBar> paletteColumnScrollBar (juce::Rectangle<int> column, int patternCount, int scroll);

//==============================================================================
/** The lanes of a sequence in the lane area: 8 rows right of a 38 px label strip, a 10 px
    right margin, 6 px above and below. */
struct SequenceLaneGeometry
{
    juce::Rectangle<int> area;
    /** The bars the page shows, at least 1. */
    int bars = 1;
    /** Bar ticks of the sequence's signature (384 without one). */
    sequencer::Tick barTicks = sequencer::ticksPerFourFourBar;

    /** IW = max(0, LW - 48). */
    int innerWidth() const noexcept;
    /** IH = max(0, LH - 12). */
    int innerHeight() const noexcept;
    /** (IH - 14) / 8, truncated toward zero. */
    int rowHeight() const noexcept;

    /** Row of group g: (LX + 38, LY + 6 + min(IH, g (RH + 2)), IW, min(RH, IH - that offset)). */
    juce::Rectangle<int> rowBounds (int group) const noexcept;
    /** LX + 38 + (IW i + bars / 2) / bars, the line between bar i - 1 and bar i. */
    int barLineX (int barIndex) const noexcept;
    /** LX + 38 + round(IW t / total), t clamped into 0..total = bars x bar ticks. */
    int xForTick (sequencer::Tick tick) const noexcept;
    /** Ticks of the bars shown. */
    sequencer::Tick totalTicks() const noexcept;
};

/** A slot's block and the remove button in its bottom-right corner. */
struct SlotBlockBounds
{
    juce::Rectangle<int> block;
    juce::Rectangle<int> removeButton;
};

/** The block of a slot at `startTick`, `lengthTicks` long, in the row of its group: its ends
    are inset by 5 px (2 px for blocks 41 px wide or less) where it touches the start or end of
    the sequence, by half that elsewhere; nothing when no width is left. */
std::optional<SlotBlockBounds> slotBlockBounds (const SequenceLaneGeometry& lanes, int group, sequencer::Tick startTick,
                                                sequencer::Tick lengthTicks);

/** The mark square of a block: side clamp(min(w, h) / 3, 12, 18), 5 px in from the bottom right. */
juce::Rectangle<int> blockMarkSquare (juce::Rectangle<int> block);

/** The start tick of a pattern `lengthTicks` long dropped at `pointX`: the bar under the pointer
    (f = (x - LX - 38) / IW held in 0..0.999) among max(pattern bars, bars), no later than the
    last bar where the whole pattern still fits. */
sequencer::Tick dropStartTick (const SequenceLaneGeometry& lanes, float pointX, sequencer::Tick lengthTicks);

/** The playhead line of a position in the sequence, relative to the lane area's left edge:
    38 + round(position / total x IW); nothing outside [38, 38 + IW] or without lanes. */
std::optional<int> sequencePlayheadX (const SequenceLaneGeometry& lanes, double positionTicks);

/** A song position folded into the song loop (start c, length d): past c it becomes c plus the
    non-negative remainder of (position - c) by d, exactly d instead of 0, so a position on the
    loop end stays there. Unchanged without a loop length. */
double wrapIntoSongLoop (double positionTicks, sequencer::Tick loopStart, sequencer::Tick loopLength) noexcept;

//==============================================================================
/** The selector popup, 150 x 104, under the selector button and kept in the page, with its
    SEQUENCE and BARS steppers. */
struct SelectorPopupLayout
{
    juce::Rectangle<int> popup;
    juce::Rectangle<int> sequenceStepper;
    juce::Rectangle<int> barsStepper;
};

SelectorPopupLayout computeSelectorPopupLayout (juce::Rectangle<int> selectorButton, int pageWidth, int pageHeight);

} // namespace qo::desktop
