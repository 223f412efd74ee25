#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/render/DraggedAudioRenders.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"

namespace qo::desktop
{

// The SONG page's drops as the controller answers them. A multi-file drop that fails halfway
// puts the project back through the open step, then refreshes the pages as an undo does. A pad
// dragged onto the page arrives as the session's offline render of it. Message thread.

void DesktopPlayerComponent::Impl::wireTimelineDrops (DesktopTimelineWorkspace& page)
{
    auto& area = page.getTrackArea();
    area.onRevertProjectEdit = [this]
    {
        if (editTransactions.revertProjectEdit())
            refreshAfterUndoRedo();
    };
    area.isAudioDropAllowed = [] { return true; };
    area.renderPadToTemporaryFile = [this] (const domain::PadTrackId& pad)
    { return renderPadForSongDrop (session, engine, pad); };
}

} // namespace qo::desktop
