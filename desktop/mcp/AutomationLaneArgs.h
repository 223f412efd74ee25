#pragma once

#include "domain/AutomationLane.h"
#include "domain/AutomationParameterCatalogue.h"

#include <juce_core/juce_core.h>

/*
    The lane the automation lane tool writes, read from its arguments and
    checked before anything is stored. Pure; message thread in practice.
*/
namespace qo::desktop
{

/**
    A lane of the descriptor's parameter, enabled and with a step curve for a boolean
    parameter (linear otherwise) unless "enabled" (a boolean) or "curve" (exactly "linear" or
    "step") say otherwise; its points are "points" (a non-empty array of objects, each a
    "beat" 0..1000000 and a "value" in the parameter's range, kept in the given order) or,
    without them, the flat line of "value" (default the parameter's default) from beat 0 to
    "endBeat" (0..1000000, default 384; 0 gives the one point). Refuses the first failing
    check, then "Automation lane is invalid: points must be finite and strictly increasing by
    beat".
*/
domain::AutomationLane parseAutomationLaneArgs (const juce::var& arguments,
                                                const domain::AutomationParameterDescriptor& descriptor);

} // namespace qo::desktop
