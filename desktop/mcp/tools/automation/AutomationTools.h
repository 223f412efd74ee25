// The AI tools that read and write the automation lanes of pads, groups and audio tracks: the
// channels that can carry lanes, their parameters, their lanes and a lane's value at a tick,
// and a lane set or removed as one project edit step.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_list_automation_targets` (87),
    `qo_list_automation_parameters` (88), `qo_get_automation_lanes` (89),
    `qo_get_automation_value` (90), `qo_set_automation_lane` (91) and
    `qo_remove_automation_lane` (92). */
std::vector<CataloguedTool> makeAutomationTools (McpToolContext& service);

} // namespace qo::desktop
