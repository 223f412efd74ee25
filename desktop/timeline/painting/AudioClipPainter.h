#pragma once

#include "desktop/timeline/painting/AudioClipDisplaySpan.h"
#include "desktop/timeline/painting/TimelineClipInk.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

namespace qo::desktop
{

/**
    One audio clip on its audio track row: body, outline, selection, the
    content area (handed to a callback, which draws the waveform or its
    placeholder), fades with their handles, the mute veil, the name and the
    mute and gain badges. Colours are theme roles; the clip's colour is its
    track's. Callable without a window; message thread (or any thread
    drawing into its own image).
*/

struct AudioClipPaint
{
    juce::Rectangle<int> lanes;
    juce::Rectangle<int> row;
    const sequencer::AudioClip* clip = nullptr;
    AudioClipDisplaySpan span;
    juce::String name;
    bool selected = false;
    /** The clip's track colour (before the muted blend). */
    juce::Colour trackColour;
    /** The gain a running gain drag shows; none without one. */
    std::optional<float> gainDragDb;
    /** How strongly everything of the clip is drawn, its content included. */
    TimelineClipInk ink;
};

/** The clip rectangle: x of the shown start, 4 px inside the row vertically, at least 10 wide. */
juce::Rectangle<int> audioClipBounds (const TimelineViewState& view, sequencer::Tick barTicks,
                                      juce::Rectangle<int> lanes, juce::Rectangle<int> row,
                                      const AudioClipDisplaySpan& span) noexcept;

/** Draws the clip; nothing unless its rectangle meets the lanes and the graphics clip and is
    more than 5 px high. `drawContent` gets the content rectangle, the layout rectangle of the
    waveform and the clip colour, already through the paint's ink. */
void drawAudioClip (juce::Graphics& g, const TimelineViewState& view, sequencer::Tick barTicks,
                    const ui::ThemeSettings& theme, const AudioClipPaint& paint,
                    const std::function<void (juce::Graphics&, juce::Rectangle<int> content,
                                              juce::Rectangle<int> layout, juce::Colour colour)>& drawContent);

/** What stands in the content while no waveform shows: a centre line and, for a content area
    at least 42 x 12, the word of the waveform's status ("LOADING" 1, "WAVEFORM" 3 for a
    failed load, "MISSING" 4; none for others). Nothing for an area of 3 px or less. */
void drawAudioClipPlaceholder (juce::Graphics& g, juce::Rectangle<int> content, juce::Colour colour, int status,
                               const ui::ThemeSettings& theme, TimelineClipInk ink = {});

/** The fade-in and fade-out lines with their handles over the content area. */
void drawAudioClipFades (juce::Graphics& g, const TimelineViewState& view, sequencer::Tick barTicks,
                         juce::Rectangle<int> content, sequencer::Tick fadeInTicks, sequencer::Tick fadeOutTicks,
                         sequencer::Tick shownLengthTicks, juce::Colour colour, const ui::ThemeSettings& theme,
                         TimelineClipInk ink = {});

/** "M" in a box at the clip's top right, for a clip wider than 21 and higher than 14 px. */
void drawMuteBadge (juce::Graphics& g, juce::Rectangle<int> clipBounds, const ui::ThemeSettings& theme,
                    TimelineClipInk ink = {});

/** The gain in a box in the clip's middle, for a clip wider than 27 and higher than 13 px. */
void drawGainBadge (juce::Graphics& g, juce::Rectangle<int> clipBounds, float gainDb, const ui::ThemeSettings& theme,
                    TimelineClipInk ink = {});

/** Where a clip's waveform may be painted: the clip rectangle meets the content rectangle, and
    that meets the graphics clip. An intersection of negative width or height is the empty
    rectangle at the origin; one that only touches keeps its place with no size. */
juce::Rectangle<float> visibleDrawRect (const juce::Graphics& g, juce::Rectangle<float> clipBounds,
                                        juce::Rectangle<float> content) noexcept;

/** The gain rounded to a tenth: "0 dB" within 0.05 of 0, whole values without decimals, a
    "+" before positive values ("+3 dB", "+2.9 dB", "-4.5 dB"). */
juce::String gainBadgeText (float gainDb);

} // namespace qo::desktop
