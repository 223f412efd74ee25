/*
 * Turns mouse, wheel and touch input into marker drags, scrolling, zooming and menus. A press is
 * offered in a fixed order to pinch, right-click menu, drag out, scroll bar, loop badge and
 * markers, and the first taker leaves its mark in the shared drag state. Later drag events follow
 * that state, and the release clears it before the final report goes to the owner. All of this
 * input except the right-click menu checks the operation state first and is ignored while an
 * operation overlay is shown.
 */
#include "ui/waveform/WaveformPreviewComponent.h"

#include <algorithm>
#include <cmath>

namespace qo::ui
{
namespace
{
    constexpr float dragOutDistance = 7.0f;
    // Extra px above and below the scroll track that still count as a hit; its left and right ends
    // get none.
    constexpr float scrollTrackReach = 7.0f;
    constexpr float scrollThumbReach = 8.0f;
    constexpr float pinchReach = 24.0f;
    constexpr float pinchMinimumDistance = 2.0f;
    constexpr double wheelZoomFactor = 1.18;

    juce::String parameterForHandle (WaveformHandle handle, std::optional<int> selectedCue)
    {
        switch (handle)
        {
        case WaveformHandle::regionStart:
            return "START";
        case WaveformHandle::regionEnd:
            return "END";
        case WaveformHandle::attack:
            return "ATTACK";
        case WaveformHandle::decaySustain:
            return "DECAY SUSTAIN";
        case WaveformHandle::release:
            return "RELEASE";
        case WaveformHandle::loopStart:
            return "LOOP START";
        case WaveformHandle::loopEnd:
            return "LOOP END";
        case WaveformHandle::loopRelease:
            return "LOOP RELEASE";
        case WaveformHandle::loopCrossfade:
            return "LOOP CROSSFADE";
        case WaveformHandle::chopCue:
            // Cue indexes start at 0 and names at 1, so index 2 gives "CHOP CUE 3". Without a
            // selection the name carries no number.
            return selectedCue.has_value() ? "CHOP CUE " + juce::String (*selectedCue + 1) : juce::String ("CHOP CUE");
        case WaveformHandle::none:
            break;
        }

        return {};
    }
} // namespace

// Leaves the report timing and the last pinch distance untouched: `beginHandleDrag` resets the
// former, and with `pinchActive` off the next pair of touches sets a new distance before it is
// used.
void WaveformPreviewComponent::cancelDrag()
{
    activeHandle = Handle::none;
    pinchActive = false;
    scrollBarDragging = false;
    dragOutArmed = false;
    grabOffset = 0.0f;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void WaveformPreviewComponent::mouseDown (const juce::MouseEvent& event)
{
    // The operation state is tested first, so that a pinch cannot zoom during an operation.
    if (operationState != OperationState::idle || handlePinchZoom())
        return;

    if (event.mods.isPopupMenu())
    {
        showRightClickMenu (event.position);
        return;
    }

    const auto geometry = getGeometry();
    const auto ready = isModelReady();

    // Tested before `editingEnabled`, so a sample can be dragged out while marker editing is off.
    // The press only arms the drag; `mouseDrag` starts it after enough movement.
    if (event.mods.isShiftDown() && ready && geometry.getContent().toFloat().contains (event.position))
    {
        dragOutArmed = true;
        return;
    }

    dragOutArmed = false;

    if (! editingEnabled || ! ready)
        return;

    if (geometry.isZoomed() && geometry.scrollTrack().expanded (0.0f, scrollTrackReach).contains (event.position))
    {
        const auto thumb = geometry.scrollThumb();
        scrollBarDragging = true;
        // Keeps the thumb under the pointer at the spot where it was taken: thumb left at 100 and
        // press at 110 gives 10. The thumb counts as hit 8 px beyond its edges, so the offset can
        // be slightly negative. A press elsewhere on the track uses half the thumb's width, which
        // aims its centre at the pointer.
        grabOffset = thumb.expanded (scrollThumbReach).contains (event.position) ? event.position.x - thumb.getX()
                                                                                 : thumb.getWidth() * 0.5f;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);

        if (const auto scrolled = scrollWaveformWindowTo (geometry, event.position.x, grabOffset))
            setWindow (*scrolled);

        return;
    }

    const auto mode = getEditMode();

    if (mode == WaveformEditMode::loop && geometry.activeBadgeHitArea().contains (event.position))
    {
        // The badge acts on the press and starts no drag, so this change is not bracketed by
        // `onEditBegin` and `onEditEnd`.
        markers.loopActive = ! markers.loopActive;
        repaint();

        if (auto callback = onLoopActiveChanged)
            callback (markers.loopActive);

        return;
    }

    auto handle = Handle::none;

    // The condition tests whether a cue was hit, not its value, so index 0 counts as a hit. A
    // press that misses the cues goes on to the general handle test.
    if (const auto cue = mode == WaveformEditMode::chop ? chopCueAt (event.position) : std::nullopt)
    {
        // Stored before the report, so an owner that sets the same selection back causes no
        // change.
        markers.selectedChopCue = *cue;
        repaint();

        if (auto callback = onChopCueSelected)
            callback (*cue + 1);

        // The first cue marks the sample start and never moves.
        if (*cue == 0)
            return;

        handle = Handle::chopCue;
    }
    else
    {
        handle = hitTestHandle (event.position);
    }

    if (handle != Handle::none)
        beginHandleDrag (handle);
}

void WaveformPreviewComponent::beginHandleDrag (Handle handle)
{
    // If a handle is already active, only the handle is switched; the report timing carries on and
    // `onEditBegin` is not called twice.
    const auto isNewDrag = activeHandle == Handle::none;
    activeHandle = handle;

    if (! isNewDrag)
        return;

    lastReportMs = 0.0;
    reportedInThisDrag = false;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    if (auto callback = onEditBegin)
        callback();
}

void WaveformPreviewComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (operationState != OperationState::idle)
        return;

    if (handlePinchZoom())
        return;

    if (dragOutArmed)
    {
        // Without an `onDragOut` callback the press stays armed and the event still ends here, so
        // a Shift-drag moves no marker.
        if (event.position.getDistanceFrom (event.mouseDownPosition) >= dragOutDistance && onDragOut != nullptr)
        {
            // Disarmed before the call, so one press starts at most one drag out.
            dragOutArmed = false;
            auto callback = onDragOut;
            callback (event);
        }

        return;
    }

    if (scrollBarDragging)
    {
        if (const auto scrolled = scrollWaveformWindowTo (getGeometry(), event.position.x, grabOffset))
            setWindow (*scrolled);

        return;
    }

    if (activeHandle != Handle::none)
        dragHandle (event.position);
}

void WaveformPreviewComponent::mouseUp (const juce::MouseEvent&)
{
    if (operationState != OperationState::idle)
        return;

    // The drag is over before the owner hears of it, so values it sets back while handling the
    // final report are taken as they come.
    const auto releasedHandle = activeHandle;
    cancelDrag();

    // Scroll bar and drag-out gestures have no handle and end here without a report.
    if (releasedHandle == Handle::none)
        return;

    // The last value is reported before `onEditEnd`, so that it still belongs to the same undo
    // step.
    notifyHandleChanged (releasedHandle, true);

    if (auto callback = onEditEnd)
        callback();
}

void WaveformPreviewComponent::dragHandle (juce::Point<float> pointer)
{
    // Scrolling comes first, and the geometry is fetched again below, so the marker is placed by
    // the window the user now sees.
    if (const auto scrolled = autoScrollWaveformWindow (getGeometry(), pointer.x))
        setWindow (*scrolled);

    // A false result skips repaint and report; a scroll made above has already asked for its own
    // repaint.
    if (! dragWaveformHandle (markers, activeHandle, getGeometry(), pointer))
        return;

    repaint();
    notifyHandleChanged (activeHandle, false);
}

// Limits how often the owner hears of a drag. After a report at 1000 ms, one at 1030 is dropped
// and one at 1045 goes out. Dropped values are not queued: the markers already hold the newest
// state, which the next or final report sends.
void WaveformPreviewComponent::notifyHandleChanged (Handle handle, bool isFinal)
{
    if (handle == Handle::regionStart || handle == Handle::regionEnd)
    {
        if (! isFinal)
            return;
    }
    else if (! isFinal && reportedInThisDrag)
    {
        if (clock->nowMilliseconds() - lastReportMs < reportIntervalMs)
            return;
    }

    lastReportMs = clock->nowMilliseconds();
    // This flag, not `lastReportMs` being 0, lets the first report through, so it works even with
    // a clock that starts near 0.
    reportedInThisDrag = true;

    switch (handle)
    {
    case Handle::regionStart:
    case Handle::regionEnd:
        if (auto callback = onRegionChanged)
            callback (markers.region);
        break;

    case Handle::attack:
    case Handle::decaySustain:
    case Handle::release:
        if (auto callback = onEnvelopeChanged)
            callback (markers.envelope);
        break;

    case Handle::loopStart:
    case Handle::loopEnd:
        if (auto callback = onLoopRangeChanged)
            callback (markers.loopStart, markers.loopEnd);
        break;

    case Handle::loopRelease:
        if (auto callback = onLoopReleaseChanged)
            callback (markers.loopRelease);
        break;

    case Handle::loopCrossfade:
        if (auto callback = onLoopCrossfadeChanged)
            callback (markers.loopCrossfade);
        break;

    case Handle::chopCue:
    {
        const auto cue = markers.selectedChopCue;

        // The owner can replace the cues or clear the selection during a drag, so the index is
        // checked against the current list.
        if (cue.has_value() && *cue >= 0 && *cue < static_cast<int> (markers.chopCues.size()))
            if (auto callback = onChopCueMoved)
                callback (*cue, markers.chopCues[static_cast<size_t> (*cue)]);
        break;
    }

    case Handle::none:
        break;
    }
}

void WaveformPreviewComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (operationState != OperationState::idle || ! isModelReady())
        return;

    // The stronger axis wins, and a tie goes to the vertical one. Only the sign is used below:
    // each event zooms by one fixed step, 1.18 in or about 0.85 out, however large the delta.
    const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;

    if (delta > 0.0f)
        zoomAround (event.position.x, wheelZoomFactor);
    else if (delta < 0.0f)
        zoomAround (event.position.x, 1.0 / wheelZoomFactor);
}

void WaveformPreviewComponent::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (operationState != OperationState::idle || ! isModelReady() || ! (scaleFactor > 0.0f))
        return;

    zoomAround (event.position.x, scaleFactor);
    // The next pair of touches then starts from a fresh distance instead of one measured before
    // this zoom.
    pinchActive = false;
}

bool WaveformPreviewComponent::handlePinchZoom()
{
    if (! isModelReady())
        return false;

    const auto area = getLocalBounds().toFloat().expanded (pinchReach);
    std::vector<juce::Point<float>> touches;

    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        if (! source.isTouch())
            continue;

        // A null source component means the point is in screen coordinates.
        const auto local = getLocalPoint (nullptr, source.getScreenPosition());

        if (area.contains (local))
            touches.push_back (local);
    }

    return handlePinchTouches (touches);
}

bool WaveformPreviewComponent::handlePinchTouches (const std::vector<juce::Point<float>>& touches)
{
    // Returning false lets the calling mouse handler go on with its normal work for a single
    // pointer.
    if (touches.size() < 2)
    {
        pinchActive = false;
        return false;
    }

    activeHandle = Handle::none;
    scrollBarDragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);

    const auto distance = touches[0].getDistanceFrom (touches[1]);

    // Touches this close give no usable ratio. The event is still taken, and the next wider pair
    // sets a new starting distance.
    if (distance <= pinchMinimumDistance)
    {
        pinchActive = false;
        return true;
    }

    // The first event of a pinch only records the distance; zooming begins with the second.
    if (pinchActive && lastPinchDistance > pinchMinimumDistance)
    {
        // From 100 to 110 px the factor is 1.1; from 100 to 150 it would be 1.5 and is held at
        // 1.18, so one event cannot make the view jump.
        const auto factor = std::clamp (static_cast<double> (distance / lastPinchDistance), 0.85, 1.18);
        zoomAround ((touches[0].x + touches[1].x) * 0.5f, factor);
    }

    lastPinchDistance = distance;
    pinchActive = true;
    return true;
}

void WaveformPreviewComponent::showRightClickMenu (juce::Point<float> point)
{
    if (automationOwnerLabel.isEmpty() || ! editingEnabled || ! isModelReady())
        return;

    const auto mode = getEditMode();
    const auto position = point.roundToInt();

    // The badge comes before the markers, in the same order as for a left press.
    if (mode == WaveformEditMode::loop && getGeometry().activeBadgeHitArea().contains (point))
    {
        showAutomationMenu ("LOOP ACTIVE", position);
        return;
    }

    if (const auto cue = chopCueAt (point))
    {
        // The name is built from the cue under the pointer, not from the selection, which stays
        // unchanged. The first cue, which cannot be dragged, has a menu too.
        showAutomationMenu ("CHOP CUE " + juce::String (*cue + 1), position);
        return;
    }

    const auto parameter = parameterForHandle (hitTestHandle (point), markers.selectedChopCue);

    // An empty name means that no handle was hit, and no menu opens.
    if (parameter.isNotEmpty())
        showAutomationMenu (parameter, position);
}

} // namespace qo::ui
