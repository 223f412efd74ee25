// The AI tools that build and arrange sequences as the SEQUENCE page does:
// create a sequence and make it the playback target, place a group's pattern
// in it, move a placed pattern clip or take it out. Each edit is one
// sequencer undo step and answers with the sequence.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_create_sequence` (104),
    `qo_sequence_assign_pattern` (105), `qo_sequence_move_pattern_clip` (106) and
    `qo_sequence_remove_pattern_clip` (107). */
std::vector<CataloguedTool> makeSequenceTools (McpToolContext& service);

} // namespace qo::desktop
