// The AI tools that make, name and equip SONG timeline tracks and colour the sidebar's tracks:
// an audio or instrument track added, renamed or (an instrument track) deleted, an instrument
// track's MIDI input chosen or its editor opened, and the custom colour of a pad, group or audio
// track set; each edit one project edit step.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

#include <juce_core/juce_core.h>

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_set_timeline_track_color` (127),
    `qo_add_audio_track` (161), `qo_add_instrument_track` (162),
    `qo_open_instrument_track_editor` (165), `qo_set_instrument_track_midi_input_source` (167),
    `qo_delete_instrument_track` (168) and `qo_rename_audio_track` (172). */
std::vector<CataloguedTool> makeTrackTools (McpToolContext& context);

} // namespace qo::desktop
