#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

/**
    Whether a drag's pointer still lies over one of the program's own windows.

    JUCE takes a drag for one leaving the program (and hands its files to the system's drag)
    once the pointer has been over no drop target for 700 ms and it finds no window of ours at
    the pointer. On X11 it finds none while the drag's own image (a window of its own, in front)
    lies under the pointer, which it always does: a drag lingering between targets, as any does
    on a busy machine, went out of the window while still in it and the drop inside was lost.
    So the player asks here first, leaving out windows that take no mouse clicks (the drag's
    image). Message thread.
*/
bool dragPointerIsOverOwnWindow (juce::Point<int> screenPosition);

} // namespace qo::desktop
