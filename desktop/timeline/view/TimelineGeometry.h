#pragma once

#include "desktop/timeline/view/TimelineViewState.h"
#include "sequencer/TickRules.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/**
    Where everything of the track area lies and how song ticks turn into its
    pixels and back. Pure functions of the view state, the track area's size
    and its track list width; the track area, its painters and its hit tests
    all use these, so what is drawn is what is hit. Message thread (no state).
*/

/** The 42 px band above the lanes, the 14 px scroll-bar strips along the right and bottom edges. */
inline constexpr int timelineBandHeight = 42;
inline constexpr int timelineScrollStrip = 14;

/** The regions of a track area of the given size, all relative to it. With L the track list
    width held within 0..width - 14: the track list column (corner and body) on the left down
    to the bottom strip, the band and the lanes right of it up to the right strip. No size goes
    below 0; an area lower than 56 px gives the band what is left above the bottom strip. */
struct TimelineAreaRegions
{
    juce::Rectangle<int> trackList;
    juce::Rectangle<int> corner;
    juce::Rectangle<int> trackListBody;
    juce::Rectangle<int> band;
    juce::Rectangle<int> lanes;
    juce::Rectangle<int> rightStrip;
    juce::Rectangle<int> bottomStrip;

    /** The band and the lanes together: everything right of the track list and above and left
        of the scroll strips. */
    juce::Rectangle<int> clipArea() const { return band.getUnion (lanes); }
};

TimelineAreaRegions computeTimelineAreaRegions (int width, int height, int trackHeaderWidth) noexcept;

/** The scroll bars: their tracks inside the strips and their thumbs, which exist only while
    the content is larger than the lanes (thumb at least 28 px unless the track is shorter). */
struct TimelineScrollBarLayout
{
    juce::Rectangle<int> content;
    juce::Rectangle<int> horizontalTrack;
    juce::Rectangle<int> horizontalThumb;
    juce::Rectangle<int> verticalTrack;
    juce::Rectangle<int> verticalThumb;
};

/** For the local bounds, the track list width L, the content width in pixels (pixels per bar x
    bar count), the rows' total height and both scroll offsets. */
TimelineScrollBarLayout computeScrollBarLayout (juce::Rectangle<int> bounds, int trackListWidth,
                                                std::int64_t contentWidth, int contentHeight, int scrollX,
                                                int scrollY) noexcept;

/** The ticks of one bar of the engine's signature; 384 without an engine. */
sequencer::Tick timelineBarTicks (const audio::PadAuditionEngine* engine) noexcept;
/** The arrangement's song grid; 5 (1/16) without an engine. */
int timelineSongGrid (const audio::PadAuditionEngine* engine) noexcept;

/** x of a tick: round(pixelsPerBar x tick / barTicks + originX - scrollX) in double precision,
    halves to the even neighbour. Bar ticks of 0 or less count as 384. */
int tickToX (const TimelineViewState& view, sequencer::Tick barTicks, int originX, sequencer::Tick tick) noexcept;
/** Width of a tick length: round(pixelsPerBar x ticks / barTicks), halves to even. */
int ticksToWidth (const TimelineViewState& view, sequencer::Tick barTicks, sequencer::Tick ticks) noexcept;

/** The timeline's length: bar ticks x bar count. */
sequencer::Tick timelineSongLengthTicks (const TimelineViewState& view, sequencer::Tick barTicks) noexcept;

/** The unsnapped tick at x: (x + scrollX - lanesX) at least 0, x barTicks, integer-divided by
    max(pixelsPerBar, 1), at most the timeline's length. */
sequencer::Tick tickAtX (const TimelineViewState& view, sequencer::Tick barTicks, int lanesX, int x) noexcept;

/** A tick rounded to the nearest multiple of the step, halves upwards
    (t + step / 2 - (t + step / 2) mod step); unchanged for a step of 0 or less. */
sequencer::Tick snapTickToGrid (sequencer::Tick tick, sequencer::Tick step) noexcept;

/** The track area's tick under x: the nearest integer to barTicks x (scrollX + x - lanesX, at
    least 0) / max(pixelsPerBar, 1), halves away from zero; snapped to `gridStep` unless
    `noSnap`. Not limited to the timeline's length. */
sequencer::Tick tickAtPoint (const TimelineViewState& view, sequencer::Tick barTicks, int lanesX, int x,
                             sequencer::Tick gridStep, bool noSnap) noexcept;

} // namespace qo::desktop
