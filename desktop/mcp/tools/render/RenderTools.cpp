/*
 * Joins the song render and bounce tool lists into one, song renders first, moving the records out
 * of each part's local copy.
 */
#include "desktop/mcp/tools/render/RenderTools.h"

#include "desktop/mcp/tools/render/RenderToolParts.h"

namespace qo::desktop
{

std::vector<CataloguedTool> makeRenderTools (McpToolContext& service)
{
    std::vector<CataloguedTool> tools;

    for (auto part : {render_tools::makeSongRenderTools (service), render_tools::makeBounceTools (service)})
        for (auto& tool : part)
            tools.push_back (std::move (tool));

    return tools;
}

} // namespace qo::desktop
