#pragma once

#include "domain/InsertEffectState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

namespace qo::runtime
{
class ProjectSession;
}

/*
    Insert chains, single inserts and the internal effect types as the AI tools show them.
    A parameter's "readout" is the text the effect editors show for it (EffectParameterText),
    so a value reads the same in an editor window and in a tool result. Pure functions of
    their arguments except `insertChainToJson`, which reads the session (message thread).
*/
namespace qo::desktop
{

/** {"index", "paramId" (`makeSlug` of the name), "name", "normalized" (clamped to 0..1),
    "defaultNormalized", "readout"} of parameter `index` of an internal effect of the type. */
juce::var internalParameterToJson (domain::InsertEffectType type, int index, float value);

/** {"effectType", "displayName", "paramCount", "params"}, the params at their defaults. */
juce::var internalEffectTypeToJson (domain::InsertEffectType type);

/** {"effectId", "kind" ("internal" or "external_plugin"), "type", "displayName"
    (`insertDisplayName`), "bypassed", "params"}: an internal effect's named parameters, a
    plug-in's five stored values as they are, unclamped, named "param-1" … "param-5". */
juce::var insertEffectToJson (const domain::InsertEffectState& insert);

/** `insertEffectToJson` of every insert, in chain order. */
juce::var insertChainArrayToJson (const domain::InsertChain& chain);

/** {"ok": true, "modelGeneration", "target", "insertEffectCount" (inserts not bypassed),
    "chain", "insertEffects" (the same array again)}; ToolError "Target has no insert chain"
    for a channel without one. Message thread. */
juce::var insertChainToJson (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target);

} // namespace qo::desktop
