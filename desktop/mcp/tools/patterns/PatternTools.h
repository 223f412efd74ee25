// The AI tools that read and edit whole patterns, as the pattern menu of the
// STEPS and PIANO pages does (CREATE, RENAME, DUPLICATE, DOUBLE, CLEAR): each
// edit is one sequencer undo step and answers with the pattern as the editors
// will show it.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_get_pattern` (67),
    `qo_create_pattern` (103), `qo_update_pattern` (108), `qo_duplicate_pattern` (109),
    `qo_delete_pattern` (110), `qo_clear_pattern` (111) and `qo_double_pattern` (112). */
std::vector<CataloguedTool> makePatternTools (McpToolContext& service);

} // namespace qo::desktop
