/*
 * Joins the tool lists of four pad makers into one vector, in the order the makers are named here,
 * handing each the same service context.
 */
#include "desktop/mcp/tools/pads/PadTools.h"

#include "desktop/mcp/tools/pads/PadToolParts.h"

namespace qo::desktop
{

std::vector<CataloguedTool> makePadTools (McpToolContext& service)
{
    std::vector<CataloguedTool> tools;

    for (auto part : {pad_tools::makePadSourceTools, pad_tools::makePadParameterTools, pad_tools::makePadSampleJobTools,
                      pad_tools::makePadWaveformTools})
        for (auto& tool : part (service))
            tools.push_back (std::move (tool));

    return tools;
}

} // namespace qo::desktop
