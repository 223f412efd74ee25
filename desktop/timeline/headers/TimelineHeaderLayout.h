#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace qo::desktop
{

/**
    Where everything of one track list header lies, for a header rectangle
    (x, y, w, h) of the column: the 2 x 2 grid of a track row's controls
    (input selector, record arm, MUTE, SOLO), the MUTE and SOLO column of
    group and pad rows, the texts of track rows and the row's level meter.
    Pure functions: the painting, the press routing and the menus' anchors
    all use them, so what is drawn is what is hit. Message thread (or any).
*/

/** The four cells of a track row: buttons 46 px wide at a 48 px pitch, g = clamp((h - 2) / 2,
    12, 26) high, 2 px apart; at 220 px the block spans x + 90 to x + 184. A column narrower
    than 138 px moves the block left by half the shortfall. The block is centred in the row's
    middle h - 8 px (12 px below 20) and kept inside the row from its top. */
struct TimelineTrackControlCells
{
    juce::Rectangle<int> input;
    juce::Rectangle<int> arm;
    juce::Rectangle<int> mute;
    juce::Rectangle<int> solo;

    juce::Rectangle<int> block() const noexcept { return input.getUnion (solo); }
};

TimelineTrackControlCells timelineTrackControlCells (juce::Rectangle<int> header) noexcept;

/** MUTE and SOLO of group header and pad rows: a 34 px column ending 36 px before the right
    edge, buttons u = clamp((h - 2) / 2, 8, 14) high, SOLO 2 px below MUTE, centred. */
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> timelineMuteSoloColumn (juce::Rectangle<int> header) noexcept;

/** The room the texts have: D = w - 20 (0 below 21 px) less the controls' 72 px, or the
    automation selector's 156 px in automation view. */
int timelineHeaderTextWidth (int headerWidth, bool automationView) noexcept;

/** A track row's title in normal view: clamp(h / 6, 14, 22) high, centred in the upper half,
    D - 28 wide, ending 6 px before the controls block when it would reach it. */
juce::Rectangle<int> timelineTrackTitleBounds (juce::Rectangle<int> header) noexcept;
/** Its subtitle: the lower half, cut in the same way. */
juce::Rectangle<int> timelineTrackSubtitleBounds (juce::Rectangle<int> header) noexcept;

/** A row's meter, for a row rectangle whose x is the column's left edge: 22 px wide at
    m + 8 - min(m, 22) (m = w - 16; plus (m - 22) / 2 while m is below 22), h - 8 high
    (12 below 20 px), centred in the row. At 220 px: 6 px into the 36 px meter overlay. */
juce::Rectangle<int> timelineRowMeterBounds (juce::Rectangle<int> row) noexcept;

/** The bars of a meter rectangle: two of width max((g - 4) / 2, 2) (g = w - 6) from x + 3
    with a gap of max(g - 2b, 2), or for a mono track one of width max(0.48 g, 3) centred;
    max(h - 8, 0) high from y + 4. The second is empty for a mono track. */
std::pair<juce::Rectangle<float>, juce::Rectangle<float>> timelineMeterBars (juce::Rectangle<int> meter,
                                                                             bool mono) noexcept;

/** The lit height of a bar of height e at a level: max(e x sqrt(level), 1) for a level above 0
    (held within 0..1), else 0. */
float timelineMeterFillHeight (float barHeight, float level) noexcept;

} // namespace qo::desktop
