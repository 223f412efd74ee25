/*
 * Turns presses, moves and releases into scrolling, selection and note edits. A press picks the
 * gesture by area and tool and records in `drag` what it needs; each move works from that record
 * and the current pointer, and the release reports the result after clearing the record. An edit
 * opened with `startEdit` must either leave a drag state that `finishDrag` closes or be closed at
 * once, as a refused creation is. Pointers from `findNote` and `noteAt` lead into `notes` and hold
 * only until that list is replaced.
 */
#include "ui/sequencer/PianoRollComponent.h"

#include <algorithm>
#include <cstdlib>

// The piano roll's gestures: which drag a press starts, what each drag moves
// and what its release sends. Only the roll's local copy changes while the
// mouse moves; the owner hears of the result on release. Message thread.

namespace qo::ui::sequencer
{
namespace
{
    // A creation drag follows the pointer only after it left the press by this much.
    constexpr int creationDragThreshold = 8;
    // Auto-scroll of a creation drag starts this close to the grid's sides.
    constexpr int autoScrollEdge = 16;
    // The length tool grabs an edge within this distance, and within this much above and below the note.
    constexpr int edgeGrabDistance = 14;
    constexpr int edgeGrabSlack = 6;
} // namespace

PianoRollNote* PianoRollComponent::findNote (std::uint64_t id) noexcept
{
    const auto found =
        std::find_if (notes.begin(), notes.end(), [id] (const PianoRollNote& note) { return note.id == id; });
    return found != notes.end() ? &*found : nullptr;
}

PianoRollNote* PianoRollComponent::noteAt (juce::Point<int> point) noexcept
{
    const auto geo = geometry();

    // Searched from the back, so where notes overlap the later one in the list wins.
    for (auto note = notes.rbegin(); note != notes.rend(); ++note)
        if (geo.noteRectangle (*note).contains (point))
            return &*note;

    return nullptr;
}

void PianoRollComponent::startEdit()
{
    if (onEditStarted)
        onEditStarted();
}

void PianoRollComponent::finishEdit()
{
    if (onEditFinished)
        onEditFinished();
}

void PianoRollComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto layout = getLayout();
    // Clears whatever the last gesture recorded. A press outside the scroll bars and the grid
    // leaves the state idle, and the drag and release that follow do nothing.
    drag = {};
    drag.press = point;

    if (layout.horizontalScrollBar.contains (point))
    {
        drag.state = DragState::horizontalScroll;
        drag.startScrollTick = view.scrollTick;
    }
    else if (layout.verticalScrollBar.contains (point))
    {
        drag.state = DragState::verticalScroll;
        drag.startScrollRows = view.scrollRows;
    }
    else if (layout.grid.contains (point))
    {
        pressInGrid (point);
    }
}

void PianoRollComponent::pressInGrid (juce::Point<int> point)
{
    const auto geo = geometry();
    auto* hit = noteAt (point);

    switch (tool)
    {
    case Tool::draw:
    {
        if (hit != nullptr)
            return;

        // The start is the snapped tick, not the pointer's own. A press before the start or past
        // the end of the timeline returns before an edit is opened, so there is nothing to close.
        const auto tick = snapTickDown (geo.tickAtX (point.x), view.snapTicks);

        if (tick < 0 || tick >= view.lengthTicks)
            return;

        // Leaves room for one unit before the end. With a length of 1000 and a unit of 240, a
        // press snapped to 960 starts the note at 760. A timeline shorter than a unit gives 0.
        const auto start =
            std::min (tick, std::max<std::int64_t> (0, view.lengthTicks - pianoRollUnitTicks (view.snapTicks)));
        startEdit();
        // The drag state is still idle during this call, so the `setNotes` the owner makes inside
        // it is taken as it comes. A missing callback counts as a refusal.
        const auto id = onCreateNote ? onCreateNote (start, geo.keyAtY (point.y)) : 0;

        if (id == 0)
        {
            finishEdit();
            return;
        }

        drag.state = DragState::create;
        drag.noteId = id;
        drag.anchorStart = start;
        return;
    }

    case Tool::erase:
    {
        // The edit opens even when the press hits nothing, because the drag may still cross notes;
        // all deletions up to the release share that one edit.
        drag.state = DragState::erase;
        startEdit();

        if (hit != nullptr && onDeleteNote)
            onDeleteNote (hit->id);

        return;
    }

    case Tool::select:
    {
        if (hit == nullptr)
        {
            if (selection.clear())
                repaint();

            return;
        }

        drag.state = DragState::select;

        if (selection.add (hit->id))
            repaint();

        return;
    }

    case Tool::move:
    {
        if (hit == nullptr)
            return;

        // How far into the note it was grabbed, in ticks, so that the note does not jump to the
        // pointer. Grabbing a note that starts at 480 at tick 500 gives 20; with the pointer at
        // 740 the start to snap is 720.
        drag.grabOffset = geo.tickAtX (point.x) - hit->startTick;

        // Pressing a member of a larger selection moves the whole group; any other note becomes
        // the sole selection and moves alone.
        if (selection.contains (hit->id) && selection.size() > 1)
        {
            beginSelectionMove (*hit);
        }
        else
        {
            selection.clear();
            selection.add (hit->id);
            drag.state = DragState::moveOne;
            drag.noteId = hit->id;
        }

        // Called once the drag is set up and `hit` is no longer needed, as the callback may lead
        // the owner to push a new list. The state set above makes `setNotes` keep the dragged
        // copies.
        startEdit();
        repaint();
        return;
    }

    case Tool::length:
        pressWithLengthTool (point, hit);
        return;
    }
}

void PianoRollComponent::beginSelectionMove (const PianoRollNote& hit)
{
    drag.state = DragState::moveSelection;
    drag.anchorStart = hit.startTick;
    drag.anchorKey = hit.key;
    // These start at the opposite extremes so that the loop narrows them to the group's outer
    // bounds, which later limit the offset of the move.
    drag.minStart = view.lengthTicks;
    drag.maxEnd = 0;
    drag.minKey = 127;
    drag.maxKey = 0;

    for (const auto& note : notes)
    {
        if (! selection.contains (note.id))
            continue;

        drag.minStart = std::min (drag.minStart, note.startTick);
        drag.maxEnd = std::max (drag.maxEnd, note.startTick + note.lengthTicks);
        drag.minKey = std::min (drag.minKey, note.key);
        drag.maxKey = std::max (drag.maxKey, note.key);
    }
}

void PianoRollComponent::pressWithLengthTool (juce::Point<int> point, PianoRollNote* hit)
{
    // Edges can be dragged on a single selected note only, so a first press selects and a second
    // one resizes.
    const auto* selected = selection.size() == 1 ? findNote (selection.getIds()[0]) : nullptr;

    if (selected != nullptr)
    {
        const auto area = geometry().noteRectangle (*selected);

        if (point.y >= area.getY() - edgeGrabSlack && point.y < area.getBottom() + edgeGrabSlack)
        {
            // The start edge is tested first and wins where both are in reach. For a note from x
            // 100 to 110, presses up to 114 take the start and those from 115 to 124 the end. The
            // reach extends outside the note, so `hit` may be null or another note here.
            if (std::abs (point.x - area.getX()) <= edgeGrabDistance)
            {
                drag.state = DragState::resizeStart;
                drag.noteId = selected->id;
                // A note that runs past the timeline is treated as ending at the timeline's end,
                // so resizing its start also trims it.
                drag.fixedEdge = std::min (selected->startTick + selected->lengthTicks, view.lengthTicks);
                startEdit();
                return;
            }

            if (std::abs (point.x - area.getRight()) <= edgeGrabDistance)
            {
                drag.state = DragState::resizeEnd;
                drag.noteId = selected->id;
                drag.fixedEdge = selected->startTick;
                startEdit();
                return;
            }
        }
    }

    // No edge was grabbed, so the press just changes the selection: to the note under it, or to
    // nothing on empty grid.
    selection.clear();

    if (hit != nullptr)
        selection.add (hit->id);

    repaint();
}

void PianoRollComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto geo = geometry();

    switch (drag.state)
    {
    case DragState::idle:
        return;

    case DragState::horizontalScroll:
    {
        const auto span = static_cast<std::int64_t> (geo.getGrid().getWidth() - 4);

        if (span <= 0)
            return;

        auto scrolled = view;
        // Measured from the scroll at the press, not from the last event, so rounding does not
        // build up. With a track of 400 pixels and a length of 3840, a drag of 50 pixels scrolls
        // by 480 ticks.
        scrolled.scrollTick = drag.startScrollTick + (point.x - drag.press.x) * view.lengthTicks / span;
        applyView (scrolled);
        viewChangedAndRepaint();
        return;
    }

    case DragState::verticalScroll:
    {
        // Guarded like the horizontal bar: a grid of 4 px or less has no track to drag along.
        const auto span = geo.getGrid().getHeight() - 4;

        if (span <= 0)
            return;

        auto scrolled = view;
        // The multiplication comes before the integer division to keep precision: 48 keys, a drag
        // of 50 pixels and a track of 200 give 12 rows, where dividing first would give 0.
        scrolled.scrollRows = drag.startScrollRows + (view.highKey - view.lowKey + 1) * (point.y - drag.press.y) / span;
        applyView (scrolled);
        repaint();
        return;
    }

    case DragState::moveOne:
        dragMoveOne (point);
        return;

    case DragState::moveSelection:
        dragMoveSelection (point);
        return;

    case DragState::erase:
        // The roll does not remove the note itself; it disappears when the owner pushes the
        // shorter list.
        if (const auto* hit = noteAt (point); hit != nullptr && onDeleteNote)
            onDeleteNote (hit->id);
        return;

    case DragState::select:
        if (const auto* hit = noteAt (point); hit != nullptr && selection.add (hit->id))
            repaint();
        return;

    case DragState::resizeStart:
        dragResizeStart (point);
        return;

    case DragState::resizeEnd:
        if (auto* note = findNote (drag.noteId))
        {
            // The start stays fixed and the length is computed anew from the pointer on each move,
            // so dragging back restores an earlier length.
            const auto length =
                pianoRollEndLength (drag.fixedEdge, geo.tickAtX (point.x), view.lengthTicks, view.snapTicks);

            if (note->lengthTicks != length)
            {
                note->lengthTicks = length;
                repaint();
            }
        }
        return;

    case DragState::create:
        dragCreate (point);
        return;
    }
}

void PianoRollComponent::dragMoveOne (juce::Point<int> point)
{
    auto* note = findNote (drag.noteId);

    if (note == nullptr)
        return;

    const auto geo = geometry();
    const auto snapped = snapTickTowardZero (geo.tickAtX (point.x) - drag.grabOffset, view.snapTicks);
    // Keeps the note's end inside the timeline: a note of 480 ticks in a length of 3840 starts at
    // 3360 at the latest. A note longer than the timeline gets an upper limit of 0, since
    // `std::clamp` needs its low bound not to exceed its high one.
    const auto start = std::clamp<std::int64_t> (
        snapped, 0, std::max<std::int64_t> (0, view.lengthTicks - std::max<std::int64_t> (1, note->lengthTicks)));
    const auto key = geo.keyAtY (point.y);

    if (start != note->startTick || key != note->key)
    {
        note->startTick = start;
        note->key = key;
        repaint();
    }
}

void PianoRollComponent::dragMoveSelection (juce::Point<int> point)
{
    const auto geo = geometry();
    const auto snapped = snapTickTowardZero (geo.tickAtX (point.x) - drag.grabOffset, view.snapTicks);
    // The offset is limited for the group as a whole, so spacing survives at the borders. A group
    // from 480 to 1920 in a length of 3840 can move by -480 to 1920 ticks. The inner maximum keeps
    // the bounds in order when the group is longer than the timeline.
    const auto deltaTicks = std::clamp (snapped - drag.anchorStart, -drag.minStart,
                                        std::max (-drag.minStart, view.lengthTicks - drag.maxEnd));
    // The same limit for keys, within the shown range. A group spanning more keys than are shown
    // has both bounds equal, which fixes its key offset.
    const auto deltaKeys = std::clamp (geo.keyAtY (point.y) - drag.anchorKey, view.lowKey - drag.minKey,
                                       std::max (view.lowKey - drag.minKey, view.highKey - drag.maxKey));

    if (deltaTicks == drag.appliedTicks && deltaKeys == drag.appliedKeys)
        return;

    for (auto& note : notes)
    {
        if (! selection.contains (note.id))
            continue;

        // The offsets are totals since the press, so each note moves by just the difference from
        // what was already applied: from 240 to 480 ticks adds 240. Adding the total each time
        // would move the notes too far.
        note.startTick += deltaTicks - drag.appliedTicks;
        note.key += deltaKeys - drag.appliedKeys;
    }

    drag.appliedTicks = deltaTicks;
    drag.appliedKeys = deltaKeys;
    repaint();
}

void PianoRollComponent::dragResizeStart (juce::Point<int> point)
{
    auto* note = findNote (drag.noteId);

    if (note == nullptr)
        return;

    const auto tick = snapTickDown (geometry().tickAtX (point.x), view.snapTicks);
    const auto end = std::min (drag.fixedEdge, view.lengthTicks);
    // Leaves at least one unit before the fixed end: with an end of 960 and a unit of 240 the
    // start stops at 720. A pointer left of the timeline gives 0, and so does an end closer to 0
    // than one unit.
    const auto start =
        tick >= 0 ? std::min (tick, std::max<std::int64_t> (0, end - pianoRollUnitTicks (view.snapTicks))) : 0;

    if (start != note->startTick || end - start != note->lengthTicks)
    {
        note->startTick = start;
        note->lengthTicks = end - start;
        repaint();
    }
}

void PianoRollComponent::dragCreate (juce::Point<int> point)
{
    // Small movements of a click keep the length the owner gave the note. Only horizontal distance
    // counts, and once the threshold is passed the drag keeps following, even back at the press.
    if (! drag.creationFollowing && std::abs (point.x - drag.press.x) < creationDragThreshold)
        return;

    drag.creationFollowing = true;
    const auto& grid = getLayout().grid;
    const auto unit = pianoRollUnitTicks (view.snapTicks);
    auto scrolled = view;

    // Scrolls one unit per mouse event, so it stops when the events stop. `applyView` holds it at
    // the timeline's ends.
    if (point.x > grid.getRight() - autoScrollEdge)
        scrolled.scrollTick += unit;
    else if (point.x < grid.getX() + autoScrollEdge)
        scrolled.scrollTick -= unit;

    if (scrolled.scrollTick != view.scrollTick)
    {
        applyView (scrolled);
        repaint();
    }

    if (auto* note = findNote (drag.noteId))
    {
        // The geometry is fetched again here because the scroll above may have changed which tick
        // lies under the pointer.
        const auto length =
            pianoRollEndLength (note->startTick, geometry().tickAtX (point.x), view.lengthTicks, view.snapTicks);

        if (length != note->lengthTicks)
        {
            note->lengthTicks = length;
            repaint();
        }
    }
}

void PianoRollComponent::mouseUp (const juce::MouseEvent&)
{
    finishDrag();
}

void PianoRollComponent::finishDrag()
{
    const auto finished = drag;
    // Cleared before any callback, so that the list the owner pushes in reply is taken in full;
    // with the drag still active `setNotes` would put the local copies back over the owner's
    // values.
    drag = {};
    const auto* note = findNote (finished.noteId);

    switch (finished.state)
    {
    case DragState::moveOne:
        // Sent even when the note ended where it began, unlike a selection move, which is skipped
        // at zero offset. If the note vanished during the drag nothing is sent, but the edit is
        // still closed.
        if (note != nullptr && onMoveNote)
            onMoveNote (note->id, note->startTick, note->key);
        finishEdit();
        return;

    case DragState::moveSelection:
        if (! selection.empty() && (finished.appliedTicks != 0 || finished.appliedKeys != 0) && onMoveNotes)
        {
            // A copy: the owner's refresh may drop selected ids while it handles the move.
            const std::vector<std::uint64_t> ids (selection.getIds().begin(), selection.getIds().end());
            onMoveNotes (ids.data(), static_cast<int> (ids.size()), finished.appliedTicks, finished.appliedKeys);
        }
        finishEdit();
        return;

    case DragState::create:
    case DragState::resizeEnd:
        // A plain click with the draw tool also arrives here and reports the length the note
        // already has.
        if (note != nullptr && onResizeNote)
            onResizeNote (note->id, note->lengthTicks);
        finishEdit();
        return;

    case DragState::resizeStart:
        if (note != nullptr && onSetNoteSpan)
            onSetNoteSpan (note->id, note->startTick, note->lengthTicks);
        finishEdit();
        return;

    case DragState::erase:
        finishEdit();
        return;

    // These gestures opened no edit, so closing one here would leave the owner with an unmatched
    // `onEditFinished`.
    case DragState::idle:
    case DragState::horizontalScroll:
    case DragState::verticalScroll:
    case DragState::select:
        return;
    }
}

} // namespace qo::ui::sequencer
