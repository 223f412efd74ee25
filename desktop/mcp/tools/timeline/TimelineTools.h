// The AI tools that arrange the SONG timeline as its edit tools and the MIDI clip editor do:
// pattern clips and sequence blocks placed, single items moved, deleted or erased, MIDI clips
// resized, split, duplicated, drawn and muted, and their notes added, removed, moved and
// changed. Each edit is one project edit step and answers with the song timeline.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: the placement and item tools (81 to
    86), the erase, MIDI clip and note tools (93 to 102) and `qo_set_midi_clip_mute` (174). */
std::vector<CataloguedTool> makeTimelineTools (McpToolContext& service);

} // namespace qo::desktop
