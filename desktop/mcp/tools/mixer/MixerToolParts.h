#pragma once

#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/ToolCatalogue.h"
#include "domain/InsertEffectState.h"
#include "runtime/MixerInsertTarget.h"

#include <vector>

/*
    The mixer domain's parts beside the channel tool: the insert chains (142 to 151) and the
    internal effect parameters (152, 153). Message thread, like the handlers.
*/
namespace qo::desktop::mixer_tools
{

std::vector<CataloguedTool> makeInsertChainTools (McpToolContext& context);
std::vector<CataloguedTool> makeInsertParameterTools (McpToolContext& context);

/** The required "effectId" text, as it is (ids compare byte for byte). */
std::string requireEffectId (const juce::var& arguments);

/** The insert's display name in upper case, as the steps name it ("FILTER LOW PASS"). */
juce::String insertStepName (const domain::InsertEffectState& insert);

/** The chain answer with `extra`'s fields added after its own, in their order. */
juce::var chainResultWith (McpToolContext& context, const runtime::MixerInsertTarget& target,
                           std::initializer_list<std::pair<juce::Identifier, juce::var>> extra);

} // namespace qo::desktop::mixer_tools
