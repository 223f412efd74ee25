#pragma once

#include "mcp/ToolDefinition.h"

#include <vector>

/*
    The tool catalogue: every AI tool record with its fixed position (1..184),
    the order in which tools/list shows the tools. Each tool domain (a folder
    of desktop/mcp/tools) hands over its records with their positions; the
    catalogue puts them in position order, so a domain is added without
    touching another's records. Message thread (the tool service builds it
    once, in its constructor).

        ToolCatalogue catalogue;
        catalogue.add (makePatternTools (service));
        catalogue.add (makeSequenceTools (service));
        tools = catalogue.toolsInPositionOrder();
*/
namespace qo::desktop
{

/** One tool record and its place in the catalogue. */
struct CataloguedTool
{
    /** 1..184. */
    int position = 0;
    mcp::ToolDefinition definition;
};

class ToolCatalogue
{
public:
    static constexpr int firstPosition = 1;
    static constexpr int lastPosition = 184;

    /** Takes a domain's records. A position outside 1..184, or one already taken, is a
        programming error: it throws std::logic_error naming the tool. */
    void add (std::vector<CataloguedTool> domainTools);

    /** Every record so far, by position. */
    const std::vector<CataloguedTool>& entries() const noexcept { return catalogued; }

    /** The records' definitions, by position: the table tools/list walks. */
    std::vector<mcp::ToolDefinition> toolsInPositionOrder() const;

private:
    std::vector<CataloguedTool> catalogued;
};

} // namespace qo::desktop
