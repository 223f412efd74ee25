// The AI tools that make and name SONG timeline tracks and colour the sidebar's tracks: an
// audio or instrument track added, an audio track renamed, and the custom colour of a pad,
// group or audio track set, each one project edit step.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

#include <juce_core/juce_core.h>

namespace qo::desktop
{

class DesktopMcpService;

/** The domain's records with their catalogue positions: `qo_set_timeline_track_color` (127),
    `qo_add_audio_track` (161), `qo_add_instrument_track` (162) and `qo_rename_audio_track`
    (172). */
std::vector<CataloguedTool> makeTrackTools (DesktopMcpService& service);

} // namespace qo::desktop
