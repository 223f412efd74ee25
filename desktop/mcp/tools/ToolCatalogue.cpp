/*
 * Keeps tool records sorted by position as they are added, so reading them out needs no sort.
 * Records are inserted one by one: if one throws, those before it stay in.
 */
#include "desktop/mcp/tools/ToolCatalogue.h"

#include <algorithm>
#include <stdexcept>

namespace qo::desktop
{

void ToolCatalogue::add (std::vector<CataloguedTool> domainTools)
{
    for (auto& tool : domainTools)
    {
        const auto place =
            std::lower_bound (catalogued.begin(), catalogued.end(), tool.position,
                              [] (const CataloguedTool& entry, int position) { return entry.position < position; });

        if (tool.position < firstPosition || tool.position > lastPosition)
            throw std::logic_error ("tool " + tool.definition.name.toStdString() + " has no catalogue position");

        // The search gives the first entry not below the new position. With 135 and 137 held, 136
        // goes in before 137, while a second 137 meets its equal here and throws.
        if (place != catalogued.end() && place->position == tool.position)
            throw std::logic_error ("tools " + place->definition.name.toStdString() + " and " +
                                    tool.definition.name.toStdString() + " share catalogue position " +
                                    std::to_string (tool.position));

        catalogued.insert (place, std::move (tool));
    }
}

std::vector<mcp::ToolDefinition> ToolCatalogue::toolsInPositionOrder() const
{
    std::vector<mcp::ToolDefinition> tools;
    tools.reserve (catalogued.size());

    for (const auto& entry : catalogued)
        tools.push_back (entry.definition);

    return tools;
}

} // namespace qo::desktop
