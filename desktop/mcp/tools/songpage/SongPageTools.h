// The AI tools that work the SONG page as its user does rather than the project alone: the
// cursor tool and the waveform detail switches, clearing every mute or solo, the recording state,
// arming audio and instrument tracks, an audio track's input and the live MIDI bounce of an
// external instrument pad into a new track. The page's controller answers each command; these
// records hand it over and turn a refusal into a tool error.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_set_instrument_track_record_arm`
    (166) and `qo_set_timeline_tool` … `qo_start_live_midi_bounce_to_new_track` (175 to 182). */
std::vector<CataloguedTool> makeSongPageTools (McpToolContext& context);

/** Hands a timeline command and its arguments to the host's song page: its answer, a tool
    error with the answer's "error" (or "Timeline tool failed") when it says "ok" false, or
    "Timeline workspace is not available" without a host. Message thread. */
juce::var forwardTimelineTool (const McpToolContext& context, const juce::String& command, const juce::var& arguments);

} // namespace qo::desktop
