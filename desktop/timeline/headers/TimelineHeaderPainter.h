#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/timeline/rows/TimelineRow.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    The pieces a track list header is drawn from, each a function of its
    rectangle, its state and the theme: the row's tinted background with its
    edge strip and bottom line, the MUTE / SOLO toggles, the input selector
    and record arm cells, the group's expand button and a row's level meter.
    The track area decides what each row shows and calls these. Callable
    without a window; message thread (or any thread drawing into its own
    image).
*/

/** Odd rows lean towards the group selector's background, even ones towards the ruler's; group
    headers take a trace of the group text colour, track rows of the accent. */
juce::Colour timelineHeaderRowBackground (const TimelineRow& row, int rowIndex, const ui::ThemeSettings& theme);

/** Background, left edge strip and bottom line of one header, and the focus tint over the row
    and (faintly) its band across the lanes when `focused`. */
void paintHeaderRowFrame (juce::Graphics& g, const TimelineRow& row, int rowIndex, juce::Rectangle<int> header,
                          juce::Rectangle<int> lanes, bool focused, const ui::ThemeSettings& theme);

/** "M" or "S": lit with a 3 px bar and a tinted face, else a 1 px bar. */
void paintHeaderToggle (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& letter, bool on,
                        const ui::ThemeSettings& theme);

/** The input selector's face with its label ("INPUT", "INST", "1/2" ...). */
void paintHeaderInputSelector (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& label,
                               const ui::ThemeSettings& theme);

/** The record arm button: a dot, red-backed while armed. */
void paintHeaderRecordArm (juce::Graphics& g, juce::Rectangle<int> cell, bool armed, const ui::ThemeSettings& theme);

/** A group's expand button: a 20 px square with a chevron pointing right, or down when expanded. */
void drawGroupExpandButton (juce::Graphics& g, juce::Rectangle<int> area, bool expanded,
                            const ui::ThemeSettings& theme);

/** A row's meter in its rectangle: one centred bar for a mono track at the louder side, else the
    left and right bars, each lit from the bottom by the square root of its level. */
void paintRowMeter (juce::Graphics& g, audio::EngineMeterPair levels, bool mono, juce::Rectangle<int> meter,
                    const ui::ThemeSettings& theme);

} // namespace qo::desktop
