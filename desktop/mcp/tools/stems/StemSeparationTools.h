// The AI tools of the cloud stem separation of SONG timeline audio: start one (and its older
// name), read the current job and cancel it (and its older name). They check their arguments
// and hand them to the controller's stem separation, whose answers they pass on unchanged.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"
#include "runtime/TimelineBounceRenderRequest.h"

#include <juce_core/juce_core.h>

namespace qo::sequencer
{
class SequencerArrangement;
}

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions 156 to 160. */
std::vector<CataloguedTool> makeStemSeparationTools (McpToolContext& service);

/**
    The audio a separation takes: with "audioClipIds", the bounce selection of the id arrays
    (the other three widen the range; "Provide at least one audioClipId" when it names no audio
    clip); else with "audioTrackId", every audio clip on that track's lanes overlapping "range"
    (or the top-level "startTick" and "endTick"); else "Provide audioClipIds or audioTrackId with
    range". Message thread.
*/
runtime::TimelineBounceRenderRequest parseStemSeparationRequest (const juce::var& arguments, McpToolContext& service);

} // namespace qo::desktop
