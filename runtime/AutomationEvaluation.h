#pragma once

#include "audio/mixer/EngineMixStateBuilder.h"
#include "domain/AutomationLane.h"
#include "domain/AutomationParameterCatalogue.h"

/*
    The automation vocabulary of the session's automation operations: lanes
    and their lists, the catalogues of automatable parameters, and the
    evaluation the engine's mix-state build uses (`audio::evaluateAutomationLane`,
    `audio::applyMixAutomation`, `audio::automationBeatForTick`), so that what the mixer
    shows and what the engine plays come from one rule.

    Plain functions and values, for the message thread (or an offline
    render's thread on its own copy of a project).
*/
