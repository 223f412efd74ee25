// The AI tools that edit one pad's row (its pad phrase) inside a pattern: the
// row as a whole (clear, PAD PROP), single events at exact ticks as the PIANO
// page places them, and steps on and off or moved as the STEPS page does,
// by the same step rule, so an assistant and the user see the same grid. Each
// edit is one sequencer undo step.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_clear_pad_phrase` (113),
    `qo_set_pad_phrase_probability` (114), `qo_add_pattern_event` (115),
    `qo_update_pattern_event` (116), `qo_remove_pattern_event` (117), `qo_set_step` (118)
    and `qo_move_step` (119). */
std::vector<CataloguedTool> makeStepTools (McpToolContext& service);

} // namespace qo::desktop
