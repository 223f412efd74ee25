#pragma once

#include "sequencer/Pattern.h"

#include <juce_core/juce_core.h>

/*
    One pattern of the pattern store in brief, as the project state lists
    every pattern and the pattern reader begins its object. Pure function of
    its argument; message thread in practice.
*/
namespace qo::desktop
{

/** The 10-key summary: "patternId", "name", "groupIndex" (1-based), "bars", "signature"
    ("4/4"), "timing" ("1/16" .. "NO"), "swingPercent", "humanizePercent",
    "probabilityPercent" and "eventCount" (events of all pad phrases). */
juce::var patternSummaryToJson (const sequencer::Pattern& pattern);

} // namespace qo::desktop
