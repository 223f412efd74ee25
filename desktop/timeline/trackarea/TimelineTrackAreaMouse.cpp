/*
 * Receives the area's mouse events and turns them into calls on the gesture code. A gesture lives
 * in state members such as moveState, drawState or pendingShiftPress: mouseDown and its press
 * helpers start it, while mouseDrag and mouseUp test the states one after another and act on the
 * first active one. Two presses stay undecided until the pointer moves or the button lifts: Shift
 * on an item, and Ctrl on an item already selected. cancelInteractions empties the same states
 * without a release, so a new gesture state belongs there, in isGestureActive and in both event
 * methods.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/gestures/TimelineGestureRules.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

// The mouse routing of the track area: a press starts exactly one gesture in a fixed order
// (scroll bars, the track list, the chosen tool, the pressed clip's handles, the clip itself or
// empty space); drags continue it and the release ends it. Message thread.
//
// In automation mode a left press in the lanes edits automation points and nothing else.
//
// A right press on an item selects it and opens its clip menu; LISTEN holds play the pressed
// item. Until their parts exist header controls consume no press. The SHIFT drag out asks
// `onDragOutRequested` when a host set it, else starts the area's own drag out.

namespace
{
    using Item = SelectedTimelineItem;

    // Returns the scroll offset that centres the thumb on the click. With a thumb of 100 in a
    // track of 500 starting at 0, content 2000 and visible 500, a click at 250 puts the thumb 200
    // along a span of 400, which is half of the 1500 scrollable pixels: 750. The span is at least
    // 1, so a thumb as long as its track cannot divide by zero. The vertical bar passes its y
    // values through the same parameters.
    int scrollJump (int clickX, int thumbWidth, int trackX, int trackWidth, std::int64_t content, int visible)
    {
        const auto span = std::max (trackWidth - thumbWidth, 1);
        const auto along = std::clamp (clickX - thumbWidth / 2 - trackX, 0, span);
        return static_cast<int> (std::llround (static_cast<double> (along) / span *
                                               static_cast<double> (std::max<std::int64_t> (content - visible, 0))));
    }
} // namespace

void TimelineTrackArea::stampInteraction()
{
    lastInteractionMs = now();
    settlePending = true;
}

void TimelineTrackArea::setCursorType (juce::MouseCursor::StandardCursorType type)
{
    cursorType = type;
    setMouseCursor (type);
}

// The undecided Shift and Ctrl presses count as active although nothing has moved yet. A held
// LISTEN does not count.
bool TimelineTrackArea::isGestureActive() const noexcept
{
    return moveState.active || resizeState.isActive() || fadeState.active || gainState.active || marqueeState.active ||
           scrollDrag.kind != 0 || rowResize.active || drawState.active || pendingShiftPress.has_value() ||
           deferredCtrlPress.has_value() || rangeSelectionActive || automationDrag.active || bendState.active;
}

//==============================================================================
bool TimelineTrackArea::pressOnScrollBars (const juce::MouseEvent& event, juce::Point<int> point)
{
    // The product is taken in 64 bits, so many bars at a high zoom do not overflow an int.
    const auto contentWidth = static_cast<std::int64_t> (view.pixelsPerBar) * view.barCount;
    const auto layout = computeScrollBarLayout (getLocalBounds(), trackHeaderWidth, contentWidth, contentHeight(),
                                                view.scrollX, view.scrollY);
    // Stores where the drag began, so that dragScrollBar can work from the total distance. Kind 1
    // scrolls horizontally, 2 scrolls vertically and 3 changes the row height; 0 means that no bar
    // is held.
    const auto remember = [&] (int kind)
    {
        scrollDrag.kind = kind;
        scrollDrag.press = point;
        scrollDrag.startScrollX = view.scrollX;
        scrollDrag.startScrollY = view.scrollY;
        scrollDrag.startScale = rowHeightScale;
    };

    // Tested before the plain thumb checks, which would otherwise take a Shift press on the
    // vertical thumb as scrolling.
    if (event.mods.isShiftDown() && layout.verticalTrack.contains (point))
    {
        remember (3);

        if (! layout.verticalThumb.contains (point) && ! layout.verticalThumb.isEmpty())
        {
            // A press above the thumb's centre asks for a scale 0.12 smaller, one below it for a
            // scale 0.12 larger.
            setRowHeightScale (rowHeightScale + (point.y < layout.verticalThumb.getCentreY() ? -0.12f : 0.12f));
            // Read again because remember() stored the scale before the step; without this the
            // first drag would start from the old row height.
            scrollDrag.startScale = rowHeightScale;
        }

        return true;
    }

    if (layout.horizontalThumb.contains (point))
    {
        remember (1);
        return true;
    }

    if (layout.verticalThumb.contains (point))
    {
        remember (2);
        return true;
    }

    if (layout.horizontalTrack.contains (point) && layout.horizontalThumb.getWidth() > 0 &&
        layout.horizontalThumb.getHeight() > 0)
    {
        // A press beside the thumb jumps once and leaves scrollDrag.kind alone, so it does not
        // begin a thumb drag.
        view.scrollX = scrollJump (point.x, layout.horizontalThumb.getWidth(), layout.horizontalTrack.getX(),
                                   layout.horizontalTrack.getWidth(), contentWidth, layout.content.getWidth());
        notifyTimelineViewChanged();
        return true;
    }

    if (layout.verticalTrack.contains (point) && layout.verticalThumb.getWidth() >= 1 &&
        layout.verticalThumb.getHeight() >= 1)
    {
        view.scrollY = scrollJump (point.y, layout.verticalThumb.getHeight(), layout.verticalTrack.getY(),
                                   layout.verticalTrack.getHeight(), contentHeight(), layout.content.getHeight());
        notifyTimelineViewChanged();
        return true;
    }

    return false;
}

void TimelineTrackArea::dragScrollBar (juce::Point<int> point)
{
    const auto contentWidth = static_cast<std::int64_t> (view.pixelsPerBar) * view.barCount;
    // The layout is computed from the scroll offsets at the press, not the current ones, so each
    // drag event measures against the same thumb and rounding does not add up.
    const auto layout = computeScrollBarLayout (getLocalBounds(), trackHeaderWidth, contentWidth, contentHeight(),
                                                scrollDrag.startScrollX, scrollDrag.startScrollY);

    switch (scrollDrag.kind)
    {
    case 1:
    {
        const auto span = std::max (layout.horizontalTrack.getWidth() - layout.horizontalThumb.getWidth(), 1);
        const auto scrollable = std::max<std::int64_t> (contentWidth - layout.content.getWidth(), 0);
        // Pointer distance is scaled by scrollable pixels per pixel of thumb travel: with 400 of
        // travel and 1500 scrollable, a 40 pixel drag scrolls by 150.
        view.scrollX = scrollDrag.startScrollX +
                       static_cast<int> (std::llround (static_cast<double> (point.x - scrollDrag.press.x) / span *
                                                       static_cast<double> (scrollable)));
        notifyTimelineViewChanged();
        break;
    }
    case 2:
    {
        const auto span = std::max (layout.verticalTrack.getHeight() - layout.verticalThumb.getHeight(), 1);
        const auto scrollable = std::max (contentHeight() - layout.content.getHeight(), 0);
        view.scrollY = scrollDrag.startScrollY +
                       static_cast<int> (std::llround (static_cast<double> (point.y - scrollDrag.press.y) / span *
                                                       static_cast<double> (scrollable)));
        notifyTimelineViewChanged();
        break;
    }
    case 3:
    {
        // A drag of 150 pixels changes the scale by 1.0, so 30 pixels down from 1.0 gives 1.2
        // before the limits apply.
        const auto scale =
            std::clamp (static_cast<float> (point.y - scrollDrag.press.y) / 150.0f + scrollDrag.startScale,
                        minRowHeightScale, maxRowHeightScale);

        // Skips changes too small to matter: one pixel is about 0.007 and is ignored, two are
        // about 0.013 and are applied. The comparison is with the current scale, so slow movement
        // still adds up to a step.
        if (std::abs (scale - rowHeightScale) >= 0.01f)
            setRowHeightScale (scale);

        break;
    }
    default:
        break;
    }
}

//==============================================================================
void TimelineTrackArea::mouseDown (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    // Kept for the whole gesture: the Shift drag threshold, the deferred Ctrl move and the lazy
    // move all measure from it.
    pressPosition = point;
    // Clears marks left by an earlier press whose release took another path, so they cannot affect
    // this one.
    headerControlMark = false;
    pendingShiftPress.reset();
    dragOutStarted = false;
    deferredCtrlPress.reset();

    if (pressOnScrollBars (event, point))
        return;

    const auto inTrackList = point.x >= 0 && point.x < trackHeaderWidth && point.y >= timelineBandHeight;
    const auto left = event.mods.isLeftButtonDown();

    if (left && inTrackList)
    {
        // Tested before the header controls, so a left press close to a track's lower edge resizes
        // the row even if a control reaches that far.
        if (const auto handle = findRowResizeHandle (point))
        {
            rowResize = {true, handle->trackId, handle->height, point};
            setCursorType (juce::MouseCursor::UpDownResizeCursor);
            return;
        }
    }

    // A right press selects the item under it and opens its menu.
    if (event.mods.isRightButtonDown() && ! view.showAutomation)
    {
        if (const auto item = findItemAt (point))
        {
            // A press on an item that is already selected keeps the whole selection, so the menu
            // opens with several clips still selected.
            if (! selection.contains (*item))
                selectItems ({*item});

            setSelection (selection.getItems(), *item);
            repaint();
            showClipContextMenu (point, *item);
            return;
        }
    }

    // Header controls (input, arm, MUTE, SOLO) and the track list's menus take their presses;
    // the automation view's selector is its own.
    if (inTrackList && ! view.showAutomation)
    {
        if (left && handleTrackHeaderControlClick (point))
        {
            // Tells releaseInTrackList to skip its row selection for this press.
            headerControlMark = true;
            return;
        }

        // The release of a press that opened a menu selects and focuses nothing.
        if (event.mods.isPopupMenu() && handleTrackListRightClick (point))
        {
            headerControlMark = true;
            return;
        }
    }

    if (inTrackList && left && handleAutomationSelectorPress (point))
    {
        headerControlMark = true;
        return;
    }

    // JUCE expects a component to be showing when it asks for keyboard focus. Presses consumed
    // above return earlier and leave the focus where it was.
    if (isShowing())
        grabKeyboardFocus();

    // Automation mode: points are added and dragged; no clip gesture starts.
    if (view.showAutomation)
    {
        if (left)
            beginAutomationPress (point, event.mods);

        return;
    }

    // Only the left button reaches the tools; other buttons go straight to the item handling,
    // whichever tool is chosen.
    if (left && pressWithTool (event, point))
        return;

    pressOnItemOrSpace (event, point);
}

// Returns true when the chosen tool consumes the press. False passes it on to pressOnItemOrSpace,
// which happens with the select tool and, for the others, with presses outside the clip area.
bool TimelineTrackArea::pressWithTool (const juce::MouseEvent& event, juce::Point<int> point)
{
    const auto inClipArea = getClipArea().contains (point);

    switch (view.editTool)
    {
    case TimelineEditTool::cut:
        if (! inClipArea)
            return false;

        pressCut (point, event.mods);
        return true;

    case TimelineEditTool::draw:
        // Drawing needs an instrument row and an engine. Elsewhere in the clip area the press only
        // clears the selection, and it is still consumed so that the draw tool does not start a
        // clip move.
        if (findInstrumentTrackRowAt (point).has_value() && engine != nullptr)
        {
            beginMidiClipDraw (point);
            return true;
        }

        if (! inClipArea)
            return false;

        clearSelection();
        return true;

    case TimelineEditTool::erase:
        if (! inClipArea)
            return false;

        pressErase (point);
        return true;

    case TimelineEditTool::listen:
        if (! inClipArea)
            return false;

        pressListen (point);
        return true;

    case TimelineEditTool::bend:
        if (! inClipArea)
            return false;

        // A press that finds nothing to bend clears the selection, but is consumed all the same.
        if (! beginBendDrag (point, event.mods))
            clearSelection();

        return true;

    case TimelineEditTool::select:
    default:
        return false;
    }
}

// Handles are tried before the clip body because they lie on it: fade first, then edge, then gain.
// When a handle's begin call refuses, the press goes on to the next test instead of being lost.
void TimelineTrackArea::pressOnItemOrSpace (const juce::MouseEvent& event, juce::Point<int> point)
{
    if (const auto fade = findFadeHandle (point))
    {
        if (beginFadeDrag (fade->second, fade->first, point.x))
            return;
    }

    if (const auto edge = findResizeEdge (point); edge != 0)
    {
        if (beginClipResize (edge, event.mods))
        {
            // Applied at once with the press point, so the resize is up to date before the first
            // drag event.
            updateEdgeResizeDrag (point, event.mods);
            return;
        }
    }

    if (const auto gain = findGainHandle (point))
    {
        if (beginGainDrag (*gain, point.y))
            return;
    }

    const auto item = findItemAt (point);

    if (! item.has_value())
    {
        if (getClipArea().contains (point))
            beginMarqueeSelection (point, event.mods.isShiftDown());
        else
            clearSelection();

        return;
    }

    // Ctrl is tested before Shift, so a press with both held acts as a Ctrl press.
    if (event.mods.isCtrlDown())
    {
        // An unselected item joins the selection at once. No gesture state is set, so a drag that
        // follows can reach the lazy move at the end of mouseDrag.
        if (! selection.contains (*item))
        {
            toggleItemSelection (*item);
            repaint();
            return;
        }

        // Whether a selected item should be removed or moved is not known yet: a drag moves the
        // selection, and a release without one toggles the item off.
        deferredCtrlPress = *item;
    }
    else if (! event.mods.isShiftDown())
    {
        // A plain press on a selected item leaves the others selected, so that they can move
        // together; a press on an unselected item replaces the selection.
        if (selection.contains (*item))
            setSelection (selection.getItems(), *item);
        else
            selectItems ({*item});

        beginClipMove (*item, point);
        repaint();
        return;
    }
    else
    {
        // A busy audio clip cannot be dragged out, so Shift toggles it immediately instead of
        // waiting for a drag.
        if (item->kind == Item::audioClip && isAudioClipBusy (item->audioClipId))
        {
            toggleItemSelection (*item);
            repaint();
            return;
        }

        pendingShiftPress = *item;
    }

    setSelection (selection.getItems(), *item);
    repaint();
}

//==============================================================================
void TimelineTrackArea::mouseDrag (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto mods = event.mods;

    // A held LISTEN plays where it was pressed.
    if (listening)
        return;

    if (automationDrag.active)
    {
        dragAutomationPoint (point, mods);
        return;
    }

    if (drawState.active)
    {
        updateMidiClipDraw (point);
        return;
    }

    if (bendState.active)
    {
        updateBendDrag (point, mods);
        return;
    }

    if (rowResize.active)
    {
        updateRowHeightDrag (point);
        return;
    }

    if (fadeState.active)
    {
        updateFadeDrag (point.x);
        return;
    }

    if (gainState.active)
    {
        updateGainDrag (point);
        return;
    }

    if (pendingShiftPress.has_value())
    {
        // Movement below 8 pixels is treated as a click, so 7 pixels do nothing and 8 start the
        // drag out. Once it has started, further drag events are ignored.
        if (dragOutStarted || point.getDistanceFrom (pressPosition) < 8)
            return;

        // Letting go of Shift before the drag out starts drops the pending press, and the release
        // will then not toggle the item.
        if (! mods.isShiftDown())
        {
            pendingShiftPress.reset();
            return;
        }

        const auto pending = *pendingShiftPress;

        // Checked again although the press already tested it, because the clip may have become
        // busy in between.
        if (pending.kind == Item::audioClip && isAudioClipBusy (pending.audioClipId))
        {
            if (onAudioImportFailed != nullptr)
                onAudioImportFailed ("TIMESTRETCH IS STILL RUNNING FOR THIS CLIP.");

            pendingShiftPress.reset();
            return;
        }

        auto items = selection.getItems();

        // The Shift press did not add the item to the selection, so it goes to the front of this
        // copy; the selection itself stays unchanged.
        if (! selection.contains (pending))
            items.insert (items.begin(), pending);

        // A host that answers the request takes the drag over; else the area's own drag out.
        if (onDragOutRequested != nullptr ? onDragOutRequested (items) : startSelectionDrag (pending, event))
            dragOutStarted = true;
        else
            pendingShiftPress.reset();

        return;
    }

    if (resizeState.isActive())
    {
        updateEdgeResizeDrag (point, mods);
        return;
    }

    if (moveState.active)
    {
        updateMoveDrag (point, mods);
        return;
    }

    if (deferredCtrlPress.has_value())
    {
        const auto item = *deferredCtrlPress;
        // The value is copied out and the pending press cleared first, so this branch runs once
        // and later drags go to the move.
        deferredCtrlPress.reset();

        // The move starts only if the item is still selected. It begins at the press position, not
        // at the current point, so the pixels covered before this event count.
        if (selection.contains (item))
        {
            setSelection (selection.getItems(), item);
            beginClipMove (item, pressPosition);
            updateMoveDrag (point, mods);
        }

        repaint();
        return;
    }

    if (marqueeState.active)
    {
        updateMarqueeDrag (point);
        return;
    }

    if (scrollDrag.kind != 0)
    {
        dragScrollBar (point);
        return;
    }

    if (rangeSelectionActive)
    {
        updateRangeSelectionDrag (point.x);
        return;
    }

    // Returns even when there is nothing to preview, which keeps a cut drag away from the lazy
    // move below.
    if (view.editTool == TimelineEditTool::cut)
    {
        updateCutPreview (point, mods);
        return;
    }

    // The lazy move: a drag that no press consumed moves what lies under the press point.
    if (view.showAutomation)
        return;

    if (const auto item = findItemAt (pressPosition))
    {
        if (selection.contains (*item))
            setSelection (selection.getItems(), *item);
        else
            selectItems ({*item});

        beginClipMove (*item, pressPosition);
        updateMoveDrag (point, mods);
    }
}

//==============================================================================
void TimelineTrackArea::mouseUp (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto mods = event.mods;

    // Returns false when no LISTEN is held, so an ordinary release goes on to the tests below.
    if (releaseListen())
        return;

    if (automationDrag.active)
    {
        endAutomationPointDrag (point);
        return;
    }

    if (bendState.active)
    {
        // The release may lie at a point that no drag event reported, so the bend is updated once
        // more before it is finished. The draw, row height, marquee and range branches do the
        // same.
        updateBendDrag (point, mods);
        finishBendDrag (point);
        return;
    }

    if (drawState.active)
    {
        updateMidiClipDraw (point);
        commitMidiClipDraw();
        updateMouseCursor (point);
        repaint();
        return;
    }

    if (rowResize.active)
    {
        updateRowHeightDrag (point);
        // Emptied before the cursor is updated, so the cursor is chosen with no resize active.
        rowResize = {};
        updateMouseCursor (point);
        repaint();
        return;
    }

    if (fadeState.active)
    {
        finishFadeDrag (point.x);
        updateMouseCursor (point);
        return;
    }

    if (gainState.active)
    {
        finishGainDrag (point);
        updateMouseCursor (point);
        return;
    }

    if (pendingShiftPress.has_value())
    {
        // Without a drag out the Shift press was a click, so it toggles the item now.
        if (! dragOutStarted)
            toggleItemSelection (*pendingShiftPress);

        pendingShiftPress.reset();
        dragOutStarted = false;
        repaint();
        return;
    }

    if (deferredCtrlPress.has_value())
    {
        const auto item = *deferredCtrlPress;
        deferredCtrlPress.reset();
        // No drag followed the Ctrl press, so the item leaves the selection here.
        toggleItemSelection (item);
        repaint();
        return;
    }

    if (resizeState.isActive())
    {
        finishResize (point, mods);
        return;
    }

    if (moveState.active)
    {
        finishMove (point, mods);
        updateMouseCursor (point);
        return;
    }

    if (marqueeState.active)
    {
        updateMarqueeDrag (point);
        commitMarqueeSelection();
        return;
    }

    if (scrollDrag.kind != 0)
    {
        scrollDrag = {};
        return;
    }

    if (rangeSelectionActive)
    {
        updateRangeSelectionDrag (point.x);
        rangeSelectionActive = false;
        repaint();
        return;
    }

    // Reached only when no gesture state claimed the release. The test uses the release point, so
    // the row under the pointer at release is the one selected.
    if (point.x >= 0 && point.x < trackHeaderWidth && point.y >= timelineBandHeight)
        releaseInTrackList (point);
}

void TimelineTrackArea::releaseInTrackList (juce::Point<int> point)
{
    // The mark is used up here, so it suppresses one release only.
    if (headerControlMark)
    {
        headerControlMark = false;
        return;
    }

    const auto hit = findHeaderRowAt (point);

    if (! hit.has_value())
        return;

    // Copied instead of referenced, so the row stays valid even if `rows` changes during the calls
    // below.
    const auto row = rows[static_cast<std::size_t> (hit->index)];

    if (row.kind == TimelineRowKind::padTrack)
    {
        session.selectPadTrack (row.padTrackId);
        return;
    }

    if (row.kind != TimelineRowKind::groupHeader)
        return;

    // The leftmost 28 pixels also fold or unfold the group: x 27 toggles it and x 28 does not.
    // Both go on to focus and select the group.
    if (point.x < 28)
    {
        setGroupExpanded (row.groupId, ! isGroupExpanded (row.groupId));
        notifyTimelineViewChanged();
    }

    focusedGroupId = row.groupId;
    // Emptied so that a pad focused earlier does not stay focused beside the group.
    focusedPadId = {};
    session.selectGroup (row.groupId);
    repaint();
}

//==============================================================================
void TimelineTrackArea::mouseDoubleClick (const juce::MouseEvent& event)
{
    // In automation mode a double click goes to the points and does not open editors or rename
    // tracks, wherever it lands.
    if (view.showAutomation)
    {
        resetAutomationPoint (event.getPosition());
        return;
    }

    const auto point = event.getPosition();

    if (point.x < trackHeaderWidth && point.y >= timelineBandHeight)
    {
        if (const auto hit = findHeaderRowAt (point))
        {
            const auto& row = rows[static_cast<std::size_t> (hit->index)];

            // An audio track's name field renames it in place.
            if (row.kind == TimelineRowKind::audioTrack)
                if (const auto name = timelineTrackTitleBounds (hit->bounds); name.contains (point))
                    beginTrackRename (row.trackId, name);

            // A double click on the header's control block is left out, so quick clicks on the
            // controls do not open the editor.
            if (row.kind == TimelineRowKind::instrumentTrack && onOpenInstrumentTrackEditor != nullptr &&
                ! getTrackControlBounds (hit->bounds).block().contains (point))
                onOpenInstrumentTrackEditor (row.trackId);
        }

        return;
    }

    if (const auto item = findItemAt (point); item.has_value() && item->kind == Item::midiClip)
    {
        // The clip becomes the whole selection first, so the selection matches the clip whose
        // editor opens.
        selectItems ({*item});
        repaint();

        if (onOpenMidiClipEditor != nullptr)
            onOpenMidiClipEditor (item->midiClipId);
    }
}

void TimelineTrackArea::mouseMove (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();

    if (view.showAutomation)
    {
        setCursorType (getLanesViewport().contains (point) ? juce::MouseCursor::CrosshairCursor
                                                           : juce::MouseCursor::NormalCursor);
        return;
    }

    updateCutPreview (point, event.mods);
    updateMouseCursor (point);
}

void TimelineTrackArea::mouseExit (const juce::MouseEvent&)
{
    clearHoverHighlight();

    // The pointer can leave the area while a button is held, so these gestures keep their cursor
    // instead of falling back to the normal one. A fade with `which` equal to 1 takes the top left
    // corner shape, any other the top right.
    if (resizeState.isActive())
        setCursorType (juce::MouseCursor::LeftRightResizeCursor);
    else if (drawState.active)
        setCursorType (juce::MouseCursor::CrosshairCursor);
    else if (fadeState.active)
        setCursorType (fadeState.which == 1 ? juce::MouseCursor::TopLeftCornerResizeCursor
                                            : juce::MouseCursor::TopRightCornerResizeCursor);
    else if (gainState.active || rowResize.active)
        setCursorType (juce::MouseCursor::UpDownResizeCursor);
    else
        setCursorType (juce::MouseCursor::NormalCursor);
}

void TimelineTrackArea::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    const auto factor = clampMagnifyFactor (scaleFactor);

    // Ctrl scales the row height; without it the gesture zooms the timeline.
    if (event.mods.isCtrlDown())
    {
        setRowHeightScale (rowHeightScale * factor);
        return;
    }

    const auto lanes = getLanesViewport();

    if (! lanes.isEmpty())
        zoomAt (factor, std::clamp (event.getPosition().x, lanes.getX(), lanes.getRight()) - lanes.getX());
}

//==============================================================================
void TimelineTrackArea::cancelInteractions()
{
    clearHoverHighlight();
    // Runs before the resets below, while the gesture states still hold their values.
    restoreLiveClipSound();
    cancelAutomationDrag();
    // A held LISTEN whose release will not come stops now, or it would play on.
    releaseListen();
    moveState = {};
    resizeState = {};
    fadeState = {};
    gainState = {};
    marqueeState = {};
    scrollDrag = {};
    rowResize = {};
    drawState = {};
    bendState = {};
    pendingShiftPress.reset();
    deferredCtrlPress.reset();
    dragOutStarted = false;
    rangeSelectionActive = false;
    repaint();
    interactionOverlay.repaint();
}

void TimelineTrackArea::handleEditToolChanged()
{
    if (view.editTool != TimelineEditTool::cut)
        clearHoverHighlight();

    // mouseUp commits a drawing by looking at drawState, not at the tool, so a clip half drawn
    // when the tool changes would otherwise still be created on release.
    if (view.editTool != TimelineEditTool::draw)
        drawState = {};

    switch (view.editTool)
    {
    case TimelineEditTool::cut:
    case TimelineEditTool::bend:
    case TimelineEditTool::draw:
        setCursorType (juce::MouseCursor::CrosshairCursor);
        break;
    case TimelineEditTool::erase:
    case TimelineEditTool::listen:
        setCursorType (juce::MouseCursor::PointingHandCursor);
        break;
    case TimelineEditTool::select:
    default:
        setCursorType (juce::MouseCursor::NormalCursor);
        break;
    }

    repaint();
}

// Walks the rows from the top, summing their heights, and returns the first track whose lower edge
// is within 5 pixels of the point. With a band of 40, no scroll and a first row of 60, that edge
// is at 100, so y 95 to 105 hits it. Other row kinds still add their height but offer no handle.
// The band above the rows is not excluded here; mouseDown does that.
std::optional<TimelineRowResizeHandle> TimelineTrackArea::findRowResizeHandle (juce::Point<int> point) const
{
    if (point.x < 0 || point.x >= trackHeaderWidth)
        return std::nullopt;

    auto top = timelineBandHeight - view.scrollY;

    for (const auto& row : rows)
    {
        const auto bottom = top + row.height;

        if (row.isTrack() && std::abs (point.y - bottom) <= 5)
            return TimelineRowResizeHandle{row.trackId, top, row.height};

        top = bottom;
    }

    return std::nullopt;
}

// Gives the track id and row bounds when the point is in the lanes over an instrument track. A row
// with track id 0 counts as no track, so drawing does not start on it.
std::optional<std::pair<std::uint64_t, juce::Rectangle<int>>>
TimelineTrackArea::findInstrumentTrackRowAt (juce::Point<int> point) const
{
    if (! getLanesViewport().contains (point))
        return std::nullopt;

    const auto hit = findRowAt (point);

    if (! hit.has_value())
        return std::nullopt;

    const auto& row = rows[static_cast<std::size_t> (hit->index)];

    if (row.kind != TimelineRowKind::instrumentTrack || row.trackId == 0)
        return std::nullopt;

    return std::pair (row.trackId, hit->bounds);
}

} // namespace qo::desktop
