#pragma once

#include "sequencer/TickRules.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

/*
    Layout arithmetic of the POOL page: the pattern pool with its eight group
    columns of cards, the sequence pool with its rows, how far each list
    scrolls and where its scroll indicator sits. Pure functions over integers
    (divisions truncate toward zero), shared by placing, painting and
    hit-testing. A column may come out 0 px wide or less in a narrow pool:
    it then draws and hits nothing.
*/
namespace qo::desktop
{

/** Cards are 74 px high on an 82 px pitch, rows 76 px high on an 85 px pitch. */
inline constexpr int poolCardHeight = 74;
inline constexpr int poolCardPitch = 82;
inline constexpr int poolRowHeight = 76;
inline constexpr int poolRowPitch = 85;

struct PoolPageLayout
{
    juce::Rectangle<int> patternPool;
    juce::Rectangle<int> sequencePool;
    /** Inside the pattern pool, below its header; the width may be 0 or negative. */
    std::array<juce::Rectangle<int>, sequencer::groupCount> groupColumns{};
};

/** Inside the bounds less 14 px left and right and 12 px top and bottom (W x H): the pattern
    pool (W - 28) / 3 x 2 + 14 wide (at most W), a gap of min(14, what is left), the sequence pool
    in the rest; the columns (pool width - 20 - 56) / 8 wide, 8 px apart, 10 px in and below a
    header of min(24, inner height). */
PoolPageLayout computePoolPageLayout (juce::Rectangle<int> bounds);

/** The list part of a group column: 8 px in, below a label of min(22, max(0, h - 16)). */
juce::Rectangle<int> poolColumnListArea (juce::Rectangle<int> column);

/** The list area less the 10 px on its right where the scroll indicator runs: where cards are
    drawn and hit. */
juce::Rectangle<int> poolCardArea (juce::Rectangle<int> column);

/** Card j of a column scrolled by `scroll`: (x + 8, list top - scroll + 82 j, list width - 10, 74). */
juce::Rectangle<int> poolCardBounds (juce::Rectangle<int> column, int scroll, int card);

/** 82 n - 8 for n > 0 cards, else 0. */
int poolColumnContentHeight (int cardCount);

/** max(0, content - list height). */
int poolColumnMaxScroll (juce::Rectangle<int> column, int cardCount);

/** The sequence list below the pool's header, 10 px in: (x + 10, y + 10 + K, I, J - K). */
juce::Rectangle<int> poolSequenceListArea (juce::Rectangle<int> sequencePool);

/** The list area less the 10 px on its right: where rows are drawn and hit. */
juce::Rectangle<int> poolRowArea (juce::Rectangle<int> sequencePool);

/** 85 n - 9 for n > 0 listed sequences, else 0. */
int poolSequenceContentHeight (int rowCount);

/** max(0, content - list height). */
int poolSequenceMaxScroll (juce::Rectangle<int> sequencePool, int rowCount);

/** Row k of the sequence list scrolled by `scroll`: (x + 10, list top - scroll + 85 k, I - 10, 76). */
juce::Rectangle<int> poolRowBounds (juce::Rectangle<int> sequencePool, int scroll, int row);

/** A list's offset after a wheel move: offset - round(deltaY x 92), held in 0..maximum. */
int poolScrollAfterWheel (int offset, float deltaY, int maximum);

/** The scroll indicator on the right 5 px of a list area: its track and its thumb. */
struct PoolScrollIndicator
{
    juce::Rectangle<float> track;
    juce::Rectangle<float> thumb;
};

/** Nothing when the content fits or the maximum is 0 or less. Thumb height visible x h / content,
    in 18..h, moved along the rest of the track in proportion to scroll / maximum. */
std::optional<PoolScrollIndicator> poolScrollIndicator (juce::Rectangle<int> listArea, int contentHeight,
                                                        int visibleHeight, int scroll, int maximum);

} // namespace qo::desktop
