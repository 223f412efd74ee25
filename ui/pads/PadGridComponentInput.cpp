/*
 * Turns presses, drags and releases on the grid's cells into play requests, pad selection, pad
 * copies and drags out to the song, according to the current mode. Outside slices mode, a press
 * that sounds goes through holdAudition, which sends it and remembers its pad and key so that the
 * mouse-up can send the matching release. An armed press in pads mode makes no sound; it may
 * become a drag, which ends as a copy onto another cell, a song drag or a plain reset. The time of
 * the event being handled is shared through eventPlayedAt, and sendAudition stamps it on each
 * request.
 */
#include "ui/pads/PadCellTables.h"
#include "ui/pads/PadGridComponent.h"
#include "ui/pads/PadTimelineRenderDrag.h"
#include "ui/platform/InputEventTime.h"

#include <algorithm>
#include <utility>

namespace qo::ui
{
namespace
{
    // Leaves the chord tones and the played time unset: pressChordCell fills in the former,
    // sendAudition the latter.
    PadAuditionRequest makeAudition (const domain::PadTrackId& padTrackId, int phase, int transpose, int key,
                                     int velocity)
    {
        PadAuditionRequest request;
        request.padTrackId = padTrackId;
        request.phase = phase;
        request.transpose = transpose;
        request.key = key;
        request.velocity = velocity;
        return request;
    }
} // namespace

//==============================================================================
void PadGridComponent::handleCellMouseDown (int index, const juce::MouseEvent& event)
{
    // The former value comes back on every way out, so a request sent after this handler does not
    // carry this event's time.
    const juce::ScopedValueSetter<std::optional<double>> played (eventPlayedAt,
                                                                 inputEventEngineSeconds (event.eventTime));

    switch (mode)
    {
    case PadMode::slices:
        // A slice press bypasses holdAudition, so nothing is remembered for it and the mouse-up in
        // slices mode has nothing to send.
        if (sliceSourcePad.has_value())
            if (auto callback = onPadChopSliceTrigger)
                callback ({*sliceSourcePad, padRequestPhasePress, sliceNumberForCell (index, sliceBank, padsInverted),
                           eventPlayedAt});
        break;

    case PadMode::notes:
        pressNoteCell (index);
        break;

    case PadMode::chords:
        pressChordCell (index);
        break;

    case PadMode::levels:
        pressLevelCell (index);
        break;

    case PadMode::pads:
        pressPadCell (index, event);
        break;
    }
}

// Only desktop keeps a visible cell selection; on the other platforms the stored selection stays
// as it is.
void PadGridComponent::selectCell (std::optional<int>& selection, int index)
{
    if (platform == PadInteractionPlatform::desktop && selection != index)
    {
        selection = index;
        refreshCells();
    }
}

// Gives null for an unset id, a pad the session no longer has and a pad that cannot be played, so
// callers need one test.
domain::PadTrack* PadGridComponent::findPlayablePad (const std::optional<domain::PadTrackId>& pad)
{
    auto* padTrack = pad.has_value() ? session.findPadTrack (*pad) : nullptr;
    return padTrack != nullptr && isPadPlayable (*padTrack) ? padTrack : nullptr;
}

void PadGridComponent::pressNoteCell (int index)
{
    selectCell (selectedNoteCell, index);
    auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr || ! isPadPlayable (*pad) || onPadAuditionRequest == nullptr)
        return;

    // The + 1 keeps note keys apart from the plain pad hit's key 0: cell 0 sends key 1 and cell 15
    // sends key 16.
    holdAudition (makeAudition (pad->id(), padRequestPhasePress, noteOffsetForCell (index, noteOctaveArgument()),
                                padAuditionKeyNotesBase + index + 1, 127));
}

void PadGridComponent::pressChordCell (int index)
{
    selectCell (selectedChordCell, index);
    auto* pad = findPlayablePad (chordSourcePad);

    if (pad == nullptr || onPadAuditionRequest == nullptr)
        return;

    // The octave becomes semitones, so chordOctave 1 transposes by 12 and -1 by -12; the chord's
    // own intervals travel separately in the request.
    auto request =
        makeAudition (pad->id(), padRequestPhasePress, chordOctave * 12, padAuditionKeyChordsBase + index + 1, 127);
    const auto chord = chordTypeAt (index);
    request.chordIntervals = chord.intervals;
    request.chordIntervalCount = chord.count;
    holdAudition (request);
}

void PadGridComponent::pressLevelCell (int index)
{
    selectCell (selectedLevelCell, index);
    auto* pad = findPlayablePad (levelSourcePad);

    if (pad == nullptr || onPadAuditionRequest == nullptr)
        return;

    // The cells differ in velocity only, with no transposition; cell 4 uses key 100 + 4 + 1 = 105.
    holdAudition (makeAudition (pad->id(), padRequestPhasePress, 0, padAuditionKeyLevelsBase + index + 1,
                                levelVelocityForCell (index)));
}

void PadGridComponent::pressPadCell (int index, const juce::MouseEvent& event)
{
    const auto* pad = padTrackForCell (index);

    if (pad == nullptr)
        return;

    // The id is copied because the callback and the selection below can run code that changes the
    // session, after which the pad pointer may no longer hold.
    const auto padTrackId = pad->id();

    if (auto callback = onPadPressed)
        callback (padTrackId);

    session.selectPadTrack (padTrackId);

    armed = platform == PadInteractionPlatform::desktop ? event.mods.isShiftDown() : shiftActive;
    dragOccurred = false;

    // Found again: the selection's listeners ran in between.
    pad = session.findPadTrack (padTrackId);

    if (pad == nullptr)
        return;

    // An armed press stays silent. A pad that cannot be dragged is still armed, so its release can
    // ask for the context actions.
    if (armed)
    {
        if (isPadDraggable (*pad))
        {
            dragSource = padTrackId;
            dropTarget.reset();
            pressed = true;
            dragging = false;
        }

        return;
    }

    if (onPadAuditionRequest != nullptr)
        holdAudition (makeAudition (padTrackId, padRequestPhasePress, 0, padAuditionKeyPads, 127));
}

//==============================================================================
void PadGridComponent::handleCellMouseUp (int index, const juce::MouseEvent& event)
{
    const juce::ScopedValueSetter<std::optional<double>> released (eventPlayedAt,
                                                                   inputEventEngineSeconds (event.eventTime));

    switch (mode)
    {
    case PadMode::slices:
        break;

    case PadMode::notes:
    case PadMode::chords:
    case PadMode::levels:
    {
        const auto base = mode == PadMode::notes    ? padAuditionKeyNotesBase
                          : mode == PadMode::chords ? padAuditionKeyChordsBase
                                                    : padAuditionKeyLevelsBase;
        const auto key = base + index + 1;
        // Searched by key alone, because the selected or source pad may have changed since the
        // press; the entry knows which pad was really played. Cell 2 in chords mode looks for 200
        // + 2 + 1 = 203.
        const auto held = std::find_if (heldAuditions.begin(), heldAuditions.end(),
                                        [key] (const HeldAudition& entry) { return entry.key == key; });

        // Passes a copy of the id, since releaseHeldAudition erases this entry before it reads the
        // id again.
        if (held != heldAuditions.end())
            releaseHeldAudition (domain::PadTrackId (held->padTrackId), key);
        break;
    }

    case PadMode::pads:
        releasePadCell (index, event);
        break;
    }
}

void PadGridComponent::releasePadCell (int index, const juce::MouseEvent& event)
{
    const auto* pad = padTrackForCell (index);

    if (pad == nullptr)
        return;

    const auto padTrackId = pad->id();

    if (dragging)
    {
        dropDraggedPad (event.getEventRelativeTo (this).getPosition());
        armed = false;
        return;
    }

    // Ends a press that never became a grid drag. It leaves armed and dragOccurred alone, which
    // the lines below still need.
    resetDrag (true);

    if (armed)
    {
        armed = false;

        // A drag out to the song has already cleared dragging by now, so dragOccurred is what
        // keeps its release from opening the context actions.
        if (! dragOccurred)
            if (auto callback = onPadContextRequest)
                callback ({padTrackId});

        return;
    }

    if (onPadAuditionRequest == nullptr || releaseHeldAudition (padTrackId, padAuditionKeyPads))
        return;

    // A release without its press (the press went to another mode or was already released):
    // the hit still sounds, as a press with its release at once.
    sendAudition (makeAudition (padTrackId, padRequestPhasePress, 0, padAuditionKeyPads, 127));
    sendAudition (makeAudition (padTrackId, padRequestPhaseRelease, 0, padAuditionKeyPads, 127));
}

//==============================================================================
void PadGridComponent::sendAudition (const PadAuditionRequest& request)
{
    auto stamped = request;

    // A time set by the caller wins. Outside a press or release handler eventPlayedAt may be
    // empty, and the request then goes out without a time.
    if (! stamped.playedAtSeconds.has_value())
        stamped.playedAtSeconds = eventPlayedAt;

    if (auto callback = onPadAuditionRequest)
        callback (stamped);
}

// Pressing the same pad and key again sends another press but keeps a single entry, so one release
// ends it.
void PadGridComponent::holdAudition (const PadAuditionRequest& request)
{
    sendAudition (request);
    const HeldAudition entry{request.padTrackId, request.key};

    if (std::find (heldAuditions.begin(), heldAuditions.end(), entry) == heldAuditions.end())
        heldAuditions.push_back (entry);
}

// Returns whether a matching press was held, and sends nothing if not. The id must not refer into
// heldAuditions, because it is read after the erase.
bool PadGridComponent::releaseHeldAudition (const domain::PadTrackId& padTrackId, int key)
{
    const auto held = std::find (heldAuditions.begin(), heldAuditions.end(), HeldAudition{padTrackId, key});

    if (held == heldAuditions.end())
        return false;

    // Erased before sending, so a callback that comes back here does not release the same entry
    // twice.
    heldAuditions.erase (held);
    sendAudition (makeAudition (padTrackId, padRequestPhaseRelease, 0, key, 127));
    return true;
}

void PadGridComponent::releaseAllHeldAuditions()
{
    // The list is emptied first, so callbacks may hold new auditions without disturbing this loop;
    // those new entries stay held.
    const auto released = std::exchange (heldAuditions, {});

    for (const auto& entry : released)
        sendAudition (makeAudition (entry.padTrackId, padRequestPhaseRelease, 0, entry.key, 127));
}

//==============================================================================
void PadGridComponent::handleCellMouseDrag (int, const juce::MouseEvent& event)
{
    if (mode != PadMode::pads || ! (pressed || dragging))
        return;

    // Looked up by id on every move, as the pad may have gone or stopped being draggable since the
    // press. The reset then makes later moves return at the top.
    const auto* source = session.findPadTrack (dragSource);

    if (source == nullptr || ! isPadDraggable (*source))
    {
        resetDrag (true);
        return;
    }

    if (! dragging)
    {
        // Desktop compares distance, the others the time held, which is tested only when a drag
        // event arrives. Once started, a drag goes on even if the pointer moves back.
        const auto started = platform == PadInteractionPlatform::desktop
                                 ? event.position.getDistanceFrom (event.mouseDownPosition) >= dragStartDistance
                                 : event.getLengthOfMousePress() >= dragStartHoldMs;

        if (! started)
            return;

        dragging = true;
        dragOccurred = true;
    }

    // The event is relative to the cell, while the cells' bounds and the drop test use the grid's
    // coordinates.
    const auto point = event.getEventRelativeTo (this).getPosition();
    updateDropTarget (point);

    const auto insideOwner = isPadDragInsideOwner != nullptr && isPadDragInsideOwner (point);

    // Leaving for the song needs a point off the grid, outside the owner's area and without a
    // target. If it starts, resetDrag has already updated the marks; if not, the grid drag
    // continues.
    if (! dropTarget.has_value() && ! getLocalBounds().contains (point) && ! insideOwner &&
        startSongDrag (*source, event))
        return;

    updateDragMarks();
}

void PadGridComponent::updateDropTarget (juce::Point<int> point)
{
    // Cleared first, so a gap, an empty cell or the dragged pad's own cell leaves no target.
    dropTarget.reset();

    for (size_t index = 0; index < cells.size(); ++index)
    {
        if (! cells[index]->getBounds().contains (point))
            continue;

        if (cellPadIds[index].has_value() && ! (*cellPadIds[index] == dragSource))
            dropTarget = cellPadIds[index];

        return;
    }
}

bool PadGridComponent::startSongDrag (const domain::PadTrack& source, const juce::MouseEvent& event)
{
    if (platform != PadInteractionPlatform::desktop || ! source.source().audioSample.has_value())
        return false;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return false;

    const auto description = makePadTimelineRenderDescription (source.id(), padTimelineRenderLabel (source));
    const auto image = makePadSongDragImage (theme, padNumberText (source), songDragImageWidth);

    if (auto starter = dragStarter)
        starter (*container, description, image, event);

    // The drag container carries the drag from here, so the grid drops its own state; dragOccurred
    // stays true for the release still to come.
    resetDrag (true);
    dragOccurred = true;
    return true;
}

void PadGridComponent::dropDraggedPadAt (juce::Point<int> point)
{
    dropDraggedPad (point);
}

void PadGridComponent::dropDraggedPad (juce::Point<int> point)
{
    if (! dragging)
        return;

    updateDropTarget (point);
    // Both ids are copied because resetDrag clears them, and the reset comes first so that the
    // copy's callbacks find no drag in progress.
    const auto source = dragSource;
    const auto target = dropTarget;
    resetDrag (true);

    if (target.has_value() && ! (*target == source))
        copyPad (source, *target);
}

// Begin is reported before the copy, then either commit or cancel by its result, so the host can
// close what it opened.
void PadGridComponent::copyPad (const domain::PadTrackId& source, const domain::PadTrackId& target)
{
    if (auto callback = onPadCopyBegin)
        callback ("Copy pad from " + padCopyLabel (source) + " to " + padCopyLabel (target));

    // Read after the begin callback, so a generation change made there is already counted.
    const auto generation = session.getModelGeneration();

    if (session.copyPadSource (source, target, generation, generation))
    {
        if (auto callback = onPadCopyCommit)
            callback();
    }
    else if (auto callback = onPadCopyCancel)
    {
        callback();
    }
}

// Tells the owner only if a press or drag was active, so repeated resets report one end. The flags
// are cleared before that callback runs.
void PadGridComponent::resetDrag (bool tellOwner)
{
    const auto wasActive = pressed || dragging;
    // Group 0, pad 0 stands for no source; pressed and dragging, not this id, tell whether a drag
    // is on.
    dragSource = domain::PadTrackId::fromGroupAndPad (0, 0);
    dropTarget.reset();
    pressed = false;
    dragging = false;

    if (tellOwner && wasActive)
        if (auto callback = onPadDragEnded)
            callback();

    updateDragMarks();
}

// Also clears armed and dragOccurred, which resetDrag keeps for the release. Held auditions are
// not touched.
void PadGridComponent::cancelPress()
{
    resetDrag (true);
    armed = false;
    dragOccurred = false;
}

} // namespace qo::ui
