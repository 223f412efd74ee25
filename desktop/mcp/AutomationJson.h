#pragma once

#include "domain/AutomationLane.h"
#include "domain/AutomationParameterCatalogue.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

/*
    Automation as the AI tools show it: which channels can carry lanes (pads,
    groups and audio tracks; the sends and the master cannot), the parameters
    each offers, and the lanes they hold. Key names, order and types are what
    clients read. Message thread: reads the session's project without locks.
*/
namespace qo::desktop
{

/** The channel's automatable parameters as the session reports them; empty for the sends, the
    master and a channel that does not exist. */
domain::AutomationParameterList listAutomationParameters (const runtime::ProjectSession& session,
                                                          const runtime::MixerInsertTarget& target);

/** {"parameterId", "displayName", "unit", "valueType" ("boolean" or "continuous"),
    "minimumValue", "maximumValue", "defaultValue"}. */
juce::var automationParameterToJson (const domain::AutomationParameterDescriptor& parameter);

/** {"parameterId", "curve" ("linear" or "step"), "enabled", "points": [{"beat", "value"}],
    "descriptor": the first of `parameters` with the lane's id, or null when none has it}. */
juce::var automationLaneToJson (const domain::AutomationLane& lane, const domain::AutomationParameterList& parameters);

/** {"ok", "modelGeneration", "target", "parameters"}. */
juce::var automationParametersToJson (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target);

/** {"ok", "modelGeneration", "target", "lanes"}; refuses "Target has no automation state" for
    the sends, the master and a channel that does not exist. */
juce::var automationLanesToJson (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target);

/** {"ok", "modelGeneration", "targets": [{"target", "laneCount", "parameterCount"}]}: each
    group followed by its pads, in project order, then the audio tracks. */
juce::var automationTargetsToJson (const runtime::ProjectSession& session);

} // namespace qo::desktop
