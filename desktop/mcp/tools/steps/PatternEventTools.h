// The phrase and event half of the step tools' domain (see StepTools.h): the
// records at positions 113 to 117.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** `qo_clear_pad_phrase`, `qo_set_pad_phrase_probability`, `qo_add_pattern_event`,
    `qo_update_pattern_event` and `qo_remove_pattern_event` with their positions. */
std::vector<CataloguedTool> makePatternEventTools (McpToolContext& service);

} // namespace qo::desktop
