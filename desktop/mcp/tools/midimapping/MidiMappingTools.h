// The AI tools that manage MIDI learn mappings: the project's mappings, edited
// as project steps, and the mapping presets that Settings > MIDI saves and
// loads, shared with that page through the same preset folder and files.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions 23..29. `presetFolder` is the MIDI
    page's "MIDI Mapping Presets" folder; it is created by the first save. */
std::vector<CataloguedTool> makeMidiMappingTools (McpToolContext& service, juce::File presetFolder);

} // namespace qo::desktop
