#pragma once

#include "domain/AutomationLane.h"

#include <juce_core/juce_core.h>

#include <string>

namespace qo::domain
{
class PadTrack;
}

namespace qo::desktop
{

/**
    The pad parameters the pads page automates, named by its controls'
    labels: a view of the pad automation catalogue's table
    (`domain::padAutomationParameterTable`), which says the ids, labels and
    step flags. Pure functions; any thread (on copies).
*/

/** The pad parameter id of a control label, matched trimmed and upper-cased ("PITCH" ->
    "pad.pitch", "CHOP CUE 3" -> "pad.chopCue3"); empty for a label not in the table. */
std::string padAutomationParameterForControl (const juce::String& label);

/** Whether a new lane of the id is a step curve (the catalogue's flag; false for any id
    outside the table). */
bool isPadParameterStepped (const std::string& parameterId);

/** Any id other than the empty one, "pad.adsr", "pad.slices" and "pad.sensitivity": those are
    not offered for automation and MIDI mapping. */
bool isAutomatablePadParameter (const std::string& parameterId);

/** The mapped id of the label is automatable. */
bool isPadControlAutomatable (const juce::String& label);

/** The pad's current value of the parameter, read from its audio sample source; 0 for a pad
    without one or an id not in the table. */
double padParameterCurrentValue (const domain::PadTrack& pad, const std::string& parameterId);

/** A lane of the id at the pad's current value at beats 0 and 384. */
domain::AutomationLane makePadParameterAutomationLane (const domain::PadTrack& pad, const std::string& parameterId);

} // namespace qo::desktop
