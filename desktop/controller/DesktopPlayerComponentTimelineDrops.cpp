#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/timeline/DesktopTimelineWorkspace.h"

namespace qo::desktop
{

// The SONG page's drops as the controller answers them. A multi-file drop that fails halfway
// puts the project back through the open step, then refreshes the pages as an undo does.
// Rendered pads need an offline pad render, which the program does not offer yet: the track
// area's render hook stays empty and it refuses rendered-pad drags. Message thread.

void DesktopPlayerComponent::Impl::wireTimelineDrops (DesktopTimelineWorkspace& page)
{
    auto& area = page.getTrackArea();
    area.onRevertProjectEdit = [this]
    {
        if (editTransactions.revertProjectEdit())
            refreshAfterUndoRedo();
    };
    area.isAudioDropAllowed = [] { return true; };
}

} // namespace qo::desktop
