#include "desktop/timeline/trackarea/TimelineTrackArea.h"

namespace qo::desktop
{

// The press that picks: a plain left press with the SELECT tool selects the item under it (a
// selected one stays selected and becomes the primary item), anywhere else outside the scroll
// bars it clears the selection. That is what a press without a drag comes to once the editing
// gestures exist; until they do, presses on the scroll bars, with SHIFT or CTRL, with another
// tool, in automation mode or with another button leave the selection as it is.

void TimelineTrackArea::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown() || event.mods.isShiftDown() || event.mods.isCtrlDown() || view.showAutomation ||
        view.editTool != TimelineEditTool::select)
        return;

    const auto point = event.getPosition();
    const auto regions = getRegions();

    if (regions.rightStrip.contains (point) || regions.bottomStrip.contains (point))
        return;

    const auto item = findItemAt (point);

    if (! item.has_value())
    {
        clearSelection();
        return;
    }

    if (selection.contains (*item))
        setSelection (selection.getItems(), *item);
    else
        selectItems ({*item});

    repaint();
}

} // namespace qo::desktop
