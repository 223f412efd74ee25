/*
 * Joins the records of the four timeline parts into one vector, in the order placements, items,
 * MIDI clips, notes, and keeps the service reference handed to the parts unchanged throughout.
 */
#include "desktop/mcp/tools/timeline/TimelineTools.h"

#include "desktop/mcp/tools/timeline/TimelineToolParts.h"

namespace qo::desktop
{

std::vector<CataloguedTool> makeTimelineTools (McpToolContext& service)
{
    std::vector<CataloguedTool> tools;

    for (auto part : {timeline_tools::makeSongPlacementTools (service), timeline_tools::makeTimelineItemTools (service),
                      timeline_tools::makeMidiClipTools (service), timeline_tools::makeMidiNoteTools (service)})
        for (auto& tool : part)
            tools.push_back (std::move (tool));

    return tools;
}

} // namespace qo::desktop
