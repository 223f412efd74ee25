/*
 * Turns mouse events on the sequence page into palette scrolling, slot removal and pattern drops.
 * A press picks at most one gesture and records it in drag, columnDrag or scrollDrag; mouseDrag
 * then advances that gesture and mouseUp ends it. Pattern slots change only on a press on a remove
 * button or a release over the lanes. Presses and hovers rebuild slotItems and paletteItems before
 * testing them, so the hit areas follow the current sequence and scroll.
 */
#include "desktop/sequencer/DesktopSequenceWorkspace.h"

#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

// The page's mouse: presses start a scroll-bar drag, remove a slot, start moving a slot or
// dragging a tile, or start scrolling a column; releases drop what is dragged.

void DesktopSequenceWorkspace::clearDrag()
{
    // Pattern id 0, column -1 and a false scrollDrag are the idle values the other handlers test.
    // The recorded start positions may stay, because a press writes them again whenever it starts
    // a scroll.
    drag = {};
    columnDrag = -1;
    scrollDrag = false;
}

int DesktopSequenceWorkspace::columnAt (juce::Point<int> point) const
{
    // Columns can reach beyond the visible palette when it is scrolled, so a point outside it must
    // not match a hidden part.
    if (! header.palette.contains (point))
        return -1;

    for (int i = 0; i < sequencer::groupCount; ++i)
        if (paletteColumnListArea (columns[static_cast<size_t> (i)]).contains (point))
            return i;

    return -1;
}

void DesktopSequenceWorkspace::updateHoverCursor (juce::Point<int> point)
{
    rebuildSlotItems();

    // Remove buttons are tested before the blocks they sit on.
    for (const auto& slot : slotItems)
    {
        if (slot.removeButton.contains (point) || slot.bounds.contains (point))
        {
            setMouseCursor (slot.removeButton.contains (point) ? juce::MouseCursor::NormalCursor
                                                               : juce::MouseCursor::DraggingHandCursor);
            return;
        }
    }

    rebuildPaletteItems();
    // The palette test comes first because a tile's bounds may reach past the visible palette.
    const auto overTile = header.palette.contains (point) &&
                          std::any_of (paletteItems.begin(), paletteItems.end(),
                                       [point] (const auto& item) { return item.bounds.contains (point); });
    setMouseCursor (overTile ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void DesktopSequenceWorkspace::mouseMove (const juce::MouseEvent& event)
{
    updateHoverCursor (event.getPosition());
}

void DesktopSequenceWorkspace::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void DesktopSequenceWorkspace::mouseDown (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();

    // With the popup open a press can only close it; the return keeps that same press from also
    // starting a drag underneath.
    if (popupOpen)
    {
        // The steppers inside the popup take their own presses.
        if (! popupBounds.contains (point))
            closeSelectorPopup();

        return;
    }

    clearDrag();

    if (header.scrollBar.contains (point))
    {
        scrollDrag = true;
        scrollDragStartX = point.x;
        scrollDragStartScroll = paletteScroll;
        return;
    }

    rebuildSlotItems();

    // Remove buttons are tested before the blocks they sit on.
    const auto removeHit = std::find_if (slotItems.begin(), slotItems.end(),
                                         [point] (const auto& slot) { return slot.removeButton.contains (point); });

    if (removeHit != slotItems.end())
    {
        // Copied by value, so a rebuild of slotItems during the edit cannot leave the lambda with
        // a dangling element.
        const auto slot = *removeHit;
        const auto removed = bracketed (
            [&]
            {
                return engine != nullptr && session.removePatternClipFromSequence (*engine, currentSequence, slot.group,
                                                                                   slot.patternId, slot.startTick);
            });

        if (removed)
        {
            rebuildSlotItems();
            refreshValueSteppers();
        }

        repaint();
        return;
    }

    for (const auto& slot : slotItems)
    {
        if (slot.bounds.contains (point))
        {
            // The start tick is kept because the pattern id alone does not tell two slots of the
            // same pattern apart.
            drag = {slot.patternId, slot.group, slot.startTick, true, point};
            repaint();
            return;
        }
    }

    rebuildPaletteItems();

    if (! header.palette.contains (point))
        return;

    for (const auto& item : paletteItems)
    {
        if (item.bounds.contains (point))
        {
            drag = {item.patternId, item.group, 0, false, point};
            repaint();
            return;
        }
    }

    // Reached only when no tile was hit, so the free space of a column's list is what drags its
    // scroll.
    if (const auto column = columnAt (point); column >= 0)
    {
        columnDrag = column;
        columnDragStartY = point.y;
        columnDragStartScroll = columnScrolls[static_cast<size_t> (column)];
    }
}

void DesktopSequenceWorkspace::mouseDrag (const juce::MouseEvent& event)
{
    if (popupOpen)
        return;

    const auto point = event.getPosition();

    if (scrollDrag)
    {
        // Computed from the values at the press, not from the last event, so rounding does not
        // build up over a long drag.
        paletteScroll = paletteScrollForDrag (scrollDragStartScroll, static_cast<float> (point.x - scrollDragStartX),
                                              header.scrollBar.getWidth(), paletteMaxScroll (header.palette));
        layoutHeaderAndPalette (upperRegion);
        repaint();
    }
    else if (columnDrag >= 0)
    {
        // The content follows the pointer: a press at y 300 with scroll 40, dragged up to y 250,
        // asks for 40 + 300 - 250 = 90.
        setColumnScroll (columnDrag, columnDragStartScroll + columnDragStartY - point.y);
        rebuildPaletteItems();
        repaint();
    }
    else if (drag.patternId != 0)
    {
        drag.point = point;
        repaint();
    }
}

void DesktopSequenceWorkspace::mouseUp (const juce::MouseEvent& event)
{
    if (popupOpen)
        return;

    if (drag.patternId == 0)
    {
        columnDrag = -1;
        scrollDrag = false;
        return;
    }

    // The drag is copied and cleared before the drop, so a repaint caused by the edit no longer
    // shows the dragged pattern.
    const auto released = drag;
    const auto point = event.getPosition();
    clearDrag();

    if (laneArea.contains (point))
    {
        // A tile may be released on any row, since its pattern decides the group. A moved slot
        // must be released on its own row, otherwise it stays where it was.
        if (! released.movingSlot)
            placePatternAtPoint (released.patternId, point);
        else if (laneRowBounds (released.group).contains (point))
            moveSlotToPoint (released.group, released.patternId, released.startTick, point);
    }

    repaint();
}

void DesktopSequenceWorkspace::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto column = columnAt (event.getPosition());

    if (column < 0)
        return;

    // A positive deltaY lowers the scroll: 0.5 gives 46 pixels, so a scroll of 100 becomes a
    // request for 54.
    setColumnScroll (column, columnScrolls[static_cast<size_t> (column)] - juce::roundToInt (wheel.deltaY * 92.0f));
    rebuildPaletteItems();
    repaint();
}

} // namespace qo::desktop
