// The AI tools that mix: a mixer channel's level, pan, sends, mute and solo, and the insert
// chains and their internal effects' knobs, each edit one project edit step as on the MIXER page.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_set_mixer_channel` (128), the insert
    chain tools (142 to 151) and the internal effect parameter tools (152, 153). */
std::vector<CataloguedTool> makeMixerTools (McpToolContext& context);

} // namespace qo::desktop
