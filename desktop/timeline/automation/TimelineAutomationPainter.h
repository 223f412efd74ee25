#pragma once

#include "desktop/timeline/view/TimelineViewState.h"
#include "domain/AutomationLane.h"
#include "domain/AutomationParameterCatalogue.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    The looks of the automation mode: one row's lane (tint, path and point
    discs), the value callout of a point being dragged and the header's
    parameter selector button, with the boxes they take as pure functions.
    Callable without a window; message thread (or any thread drawing into
    its own image).
*/

/** Where a point of a lane lies: x of round(beat x 96) in the lanes, y of its value. */
juce::Point<int> automationPointPosition (const TimelineViewState& view, sequencer::Tick barTicks,
                                          juce::Rectangle<int> lanes, juce::Rectangle<int> laneArea,
                                          const domain::AutomationParameterDescriptor& parameter,
                                          const domain::AutomationPoint& point) noexcept;

/** One row's lane: the tint, the path through the points in stored order (steps for a step
    curve or a switch, continued flat to the lanes' right edge + 12), fainter when the lane is
    off, and a disc on each point within 10 px of the lanes. Nothing for a lane without points. */
void drawAutomationLanePath (juce::Graphics& g, const TimelineViewState& view, sequencer::Tick barTicks,
                             juce::Rectangle<int> lanes, juce::Rectangle<int> laneArea,
                             const domain::AutomationLane& lane, const domain::AutomationParameterDescriptor& parameter,
                             const ui::ThemeSettings& theme);

/** The callout box of a point at `point` with a text `textWidth` px wide at tracking 1: width
    textWidth + 18 within 72..220, 22 high; right of the point by 16, or left of it when it would
    pass the lanes' right edge - 8; held inside the lanes by 6 px and inside the lane. */
juce::Rectangle<int> automationCalloutBounds (juce::Rectangle<int> lanes, juce::Rectangle<int> laneArea,
                                              juce::Point<int> point, float textWidth) noexcept;

/** The callout: nothing when the point lies more than 24 px outside the lanes. */
void drawAutomationCallout (juce::Graphics& g, juce::Rectangle<int> lanes, juce::Rectangle<int> laneArea,
                            juce::Point<int> point, const juce::String& text, const ui::ThemeSettings& theme);

/** The selector button of a header (x, y, w, h): 118 wide, clamp(h - 8, 16, 24) high, centred
    vertically, its left at x + 8 + d - 118 when d = max(w - 44, 0) reaches 118, else at
    x + 8 + (d - 118) / 2. */
juce::Rectangle<int> automationSelectorBounds (juce::Rectangle<int> header) noexcept;

/** The button with the shown parameter's label, or "NO AUTO" when `label` is empty. */
void drawAutomationSelectorButton (juce::Graphics& g, juce::Rectangle<int> header, const juce::String& label,
                                   const ui::ThemeSettings& theme);

} // namespace qo::desktop
