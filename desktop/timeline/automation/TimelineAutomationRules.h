#pragma once

#include "desktop/timeline/rows/TimelineRow.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "domain/AutomationLane.h"
#include "domain/AutomationParameterCatalogue.h"
#include "domain/PadTrackId.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string_view>

namespace qo::desktop
{

/**
    The arithmetic and texts of the song timeline's automation lanes: which
    mixer channel a row automates and the key that names it, where a value
    lies on a lane and back, the tick a pointer's x gives a point, and the
    texts of labels and the value callout. Pure functions; message thread
    (no state).
*/

/** The channel a row's lane automates: kind 0 none, 1 a group, 2 a pad, 3 an audio or
    instrument track. */
struct AutomationTarget
{
    int kind = 0;
    std::uint16_t groupId = 0;
    domain::PadTrackId padTrackId;
    std::uint64_t trackId = 0;

    bool operator== (const AutomationTarget&) const = default;
};

/** A group header row's group, a pad row's pad, a track row's track. */
AutomationTarget automationTargetOfRow (const TimelineRow& row);

/** "group:<id>", "pad:<pad id>", "audio:<track id>"; empty for kind 0. */
juce::String automationTargetKey (const AutomationTarget& target);

/** "GROUP ", "PAD ", "AUDIO TRACK " or "MIDI TRACK " and the row's title in upper case (so the
    default group reads "GROUP GROUP A"); "TIMELINE ROW" for any other row. */
juce::String automationTargetLabel (const TimelineRow& row);

/** The entry of a parameter id; null when the list has none. */
const domain::AutomationParameterDescriptor* findAutomationParameter (const domain::AutomationParameterList& parameters,
                                                                      std::string_view parameterId) noexcept;

/** The parameter's label in upper case, else the id in upper case. */
juce::String automationParameterLabel (const domain::AutomationParameterList& parameters, std::string_view parameterId);

/** The margin above and below the values of a lane h px high: h / 5, 4 when that is 3 or less,
    10 when it passes 10. */
int automationLaneMargin (int laneHeight) noexcept;

/** The y of a value on a lane. The level in dB ("mix.levelDecibels") is drawn on its own scale:
    12 dB at the top margin, -50 dB 80 % of the way down and -96 dB (and anything lower) at the
    bottom margin; any other parameter linearly over its range, held within it. */
int automationYForValue (juce::Rectangle<int> lane, const domain::AutomationParameterDescriptor& parameter,
                         double value) noexcept;

/** The value at a y of a lane (the inverse of the above, y held within the margins); an on/off
    switch reads 1 from the middle up, else 0. */
double automationValueForY (juce::Rectangle<int> lane, const domain::AutomationParameterDescriptor& parameter,
                            int y) noexcept;

/** The tick an x of the lanes gives a point: max(x + scrollX - lanesX, 0) x barTicks /
    max(pixelsPerBar, 1) in integers, snapped to the nearest grid step (halves up) unless
    `noSnap` or the step is 0, then held within the timeline's length. */
sequencer::Tick automationTickAtX (const TimelineViewState& view, sequencer::Tick barTicks, int lanesX, int x,
                                   sequencer::Tick gridStep, bool noSnap) noexcept;

/** Whether a lane is drawn in steps: a step curve or an on/off switch. */
bool automationLaneDrawsSteps (const domain::AutomationLane& lane,
                               const domain::AutomationParameterDescriptor& parameter) noexcept;

/** A value as the callout reads it: "ON" / "OFF" for a switch; otherwise 2 decimals over a
    range of 2 or less and 1 beyond, trailing zeros and point dropped, then a space and the
    unit when there is one. */
juce::String automationValueText (const domain::AutomationParameterDescriptor& parameter, double value);

/** A parameter's default held within its range (a switch's 0 or 1). */
double automationDefaultValue (const domain::AutomationParameterDescriptor& parameter) noexcept;

} // namespace qo::desktop
