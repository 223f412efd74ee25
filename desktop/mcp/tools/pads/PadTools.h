// The AI tools that shape one pad as the PADS page does: its source (sample, instrument
// plug-in or MIDI instrument) and routing, its playback parameters and chop cues, clearing,
// copying and renaming it, the sample operations run as jobs with the manual BPM, and the
// waveform analysis that chops a pad on its transients. Each edit is one project undo step.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: the source and instrument tools and
    clear, copy and rename (50 to 62), `qo_get_pad` (66), the pad sound and chop tools (120 to
    126) and the sample operations with the manual BPM (129 to 134). */
std::vector<CataloguedTool> makePadTools (McpToolContext& service);

} // namespace qo::desktop
