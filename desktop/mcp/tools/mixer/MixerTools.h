// The AI tools that mix: a mixer channel's level, pan, sends, mute and solo set as one
// project edit step, as a fader drag or a MUTE press on the MIXER page is one.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class DesktopMcpService;

/** The domain's records with their catalogue positions: `qo_set_mixer_channel` (128). */
std::vector<CataloguedTool> makeMixerTools (DesktopMcpService& service);

} // namespace qo::desktop
