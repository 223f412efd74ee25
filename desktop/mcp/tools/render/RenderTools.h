// The AI tools that render the SONG offline: the whole mix or one stem into a WAV or MP3 file
// (nothing in the project changes), and a selection of timeline clips bounced onto a new audio
// track or in place, each bounce one project edit step.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_render_song_master` (154),
    `qo_render_song_stems` (155), `qo_bounce_to_new_track` (183) and `qo_bounce_in_place` (184). */
std::vector<CataloguedTool> makeRenderTools (McpToolContext& service);

} // namespace qo::desktop
