#pragma once

#include "desktop/sequencer/PatternDragDescription.h"
#include "desktop/sequencer/SequenceDragDescription.h"
#include "desktop/timeline/rows/TimelineRow.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "sequencer/TickRules.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    Where material dropped onto the song timeline lands: the snapped tick of
    a drop point, the start that keeps dropped material inside the timeline,
    the rectangles a file drop's preview lights and which rows a pattern may
    land on. Pure functions of the view and the rows; the track area's drop
    handling and its drag-over previews share them. Any thread.
*/
namespace qo::desktop
{

/** Where files (or a rendered pad) dropped at a point land. */
struct AudioDropPlacement
{
    /** The snapped tick every dropped clip starts on. */
    sequencer::Tick startTick = 0;
    /** One rectangle per file that has a visible place, for the preview. */
    std::vector<juce::Rectangle<int>> targetRects;
    /** A single file over an audio track row goes onto that track. */
    bool ontoAudioTrack = false;
};

/** Where a dragged pattern would land and the rectangle its preview lights. */
struct PatternDropTarget
{
    PatternDrag pattern;
    sequencer::Tick startTick = 0;
    juce::Rectangle<int> highlightRect;
};

/** Where a dragged sequence would land in the band. */
struct SequenceDropTarget
{
    SequenceDrag sequence;
    sequencer::Tick startTick = 0;
};

/** The height of a new row a drop preview shows: max(16, round(scale x 44)). */
int timelineDropNewRowHeight (float rowHeightScale) noexcept;

/** The height of a pattern preview over empty space: max(16, round(scale x 32)). */
int timelinePatternDropPreviewHeight (float rowHeightScale) noexcept;

/**
    The tick a file or rendered pad dropped at x starts on: x held within the
    lanes' span, barTicks x (x - lanesX + scrollX) / pixelsPerBar in integer
    arithmetic (pixelsPerBar 1 below 2), rounded down to the grid step when it
    is above 0, held within 0 .. barTicks x barCount. At 88 px a bar of 384
    ticks on the 1/16 grid, 100 px in gives 436, rounded down to 432.
*/
sequencer::Tick timelineDropTickAtX (const TimelineViewState& view, juce::Rectangle<int> lanes,
                                     sequencer::Tick barTicks, sequencer::Tick gridStep, int x) noexcept;

/** A drop start held so material of `length` ends inside a timeline of `songLength`:
    0 .. max(0, songLength - length). */
sequencer::Tick clampDropStartToSong (sequencer::Tick start, sequencer::Tick songLength,
                                      sequencer::Tick length) noexcept;

/**
    The preview rectangles of `count` files (at least 1): the first as given,
    each further one the first's x and width, stacked below it in rows of
    `newRowHeight`; each clipped to the lanes and kept only when not empty.
*/
std::vector<juce::Rectangle<int>> timelineAudioDropTargetRects (juce::Rectangle<int> first, int count, int newRowHeight,
                                                                juce::Rectangle<int> lanes);

/** Whether a pattern of group `patternGroupIndex` (0..7) may land on the row: its own group's
    header or one of its own group's pads; never a track row. */
bool patternDropAcceptsRow (const TimelineRow& row, int patternGroupIndex) noexcept;

} // namespace qo::desktop
