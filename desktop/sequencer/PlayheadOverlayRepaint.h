#pragma once

#include "ui/sequencer/PlayheadOverlayRepaint.h"

namespace qo::desktop
{

/* The strip repaint lives with the piano roll in the ui layer (the roll's own playhead uses it);
   the pages of this layer keep calling it by these names. */
using ui::sequencer::playheadStrip;
using ui::sequencer::repaintPlayheadOverlay;

} // namespace qo::desktop
