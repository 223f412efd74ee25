#pragma once

#include "domain/AutomationLane.h"
#include "domain/InsertEffectState.h"
#include "domain/MidiMapping.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <string>

namespace qo::runtime
{
class ProjectSession;
}

/*
    How inserts, their targets and their parameters are named and addressed
    by the insert operations, the effect editors, MIDI mapping and the tool
    handlers: "GROUP A PAD 3" (numbers not padded), "insert:<id>:param:<n>",
    "Comp", "THRESHOLD", and the automation lane and MIDI target of one insert
    parameter. Pure functions except the two that read or write the session's
    lanes (message thread).
*/
namespace qo::desktop
{

/** "GROUP A PAD 3", "GROUP B", "AUDIO TRACK 7", "SEND A", "SEND B", "MASTER", else "INSERT TARGET". */
juce::String insertTargetDisplayName (const runtime::MixerInsertTarget& target);

/** "insert:" + the insert id + ":param:" + the index in decimal. */
std::string insertParameterAutomationId (const domain::InsertEffectState& insert, int index);

/** A plug-in's descriptive name, else its name; an internal effect's type label ("Comp"). */
juce::String insertShortName (const domain::InsertEffectState& insert);

/** As `insertShortName`, a plug-in falling back to its identifier, then "External Plugin". */
juce::String insertDisplayName (const domain::InsertEffectState& insert);

/** The type's parameter name upper-cased ("THRESHOLD"), else "PARAMETER " + (index + 1). */
juce::String insertParameterDisplayName (const domain::InsertEffectState& insert, int index);

/** The lane of a new insert parameter: linear, enabled, two points at beats 0 and 384 holding the
    parameter's value; an empty lane for an index outside 0..4. */
domain::AutomationLane makeInsertParameterAutomationLane (const domain::InsertEffectState& insert, int index);

/** The MIDI target of one insert parameter, labelled "COMP THRESHOLD" on "GROUP A PAD 3". */
domain::MidiMappedParameter makeInsertMidiMappedParameter (const runtime::MixerInsertTarget& target,
                                                           const domain::InsertEffectState& insert, int index,
                                                           const juce::String& effectName,
                                                           const juce::String& parameterName);

/** The automation lanes of a pad, group or audio track target; null for other kinds or a missing channel. */
const domain::AutomationLaneList* findTargetAutomationLanes (const runtime::ProjectSession& session,
                                                             const runtime::MixerInsertTarget& target);
/** Stores a lane on a pad, group or audio track target; false for other kinds or a refusal. */
bool setTargetAutomationLane (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                              domain::AutomationLane lane);
bool removeTargetAutomationLane (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                                 const std::string& parameterId);

} // namespace qo::desktop
