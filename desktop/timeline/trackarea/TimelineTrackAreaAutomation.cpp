/*
 * Turns a timeline row into an automation target, the target into the session's list of lanes, and
 * the list into the one lane that is shown. Painting, the selector menu and the pointer edits all
 * follow that path, so they agree on the lane. A press copies the lane into automationDrag, moves
 * change that copy, and painting reads the copy in place of the session's lane until the drag
 * ends. The undo step begun at the press must be ended exactly once, by a commit when the lane was
 * stored and by a cancel otherwise.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/automation/TimelineAutomationPainter.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangement.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

// The automation lanes of the song page: which lane each row shows, drawing it, and the point
// edits, each one project step. A drag changes only its working copy; the release hands the
// whole lane to the session, which checks and sorts it. Message thread.

namespace
{
    // Reach in pixels on each axis separately, so the grab area is a square: a point at x 100 is
    // taken from x 92 to x 108.
    constexpr int grabDistance = 8;
    // Used for beats and for values alike. Differences this small count as no change, so rounding
    // in the pixel conversions does not make an edit.
    constexpr double changeTolerance = 1.0e-6;

    // A beat has 96 ticks, so tick 48 is beat 0.5. The cast comes before the division to keep the
    // fraction.
    double beatOfTick (sequencer::Tick tick)
    {
        return static_cast<double> (tick) / 96.0;
    }
} // namespace

void TimelineTrackArea::setAutomationMode (bool on)
{
    if (view.showAutomation == on)
        return;

    // Runs while the old mode is still set, so a gesture is dropped under the mode it began in.
    // Asking for the mode already on returns earlier and leaves a running gesture alone.
    cancelInteractions();
    view.showAutomation = on;
    repaint();
}

// The kind decides which id field of the target counts: 1 the group, 2 the pad track, 3 the audio
// track. Another kind gives null, the same answer callers must expect for a target without lanes.
const domain::AutomationLaneList* TimelineTrackArea::findAutomationLanes (const AutomationTarget& target) const
{
    switch (target.kind)
    {
    case 1:
        return session.findGroupAutomation (target.groupId);
    case 2:
        return session.findPadTrackAutomation (target.padTrackId);
    case 3:
        return session.findAudioTrackAutomation (target.trackId);
    default:
        return nullptr;
    }
}

// Uses the same kinds as findAutomationLanes and returns the list by value. Callers keep it in a
// local for as long as they use a parameter pointer looked up in it.
domain::AutomationParameterList TimelineTrackArea::getAutomationParameters (const AutomationTarget& target) const
{
    switch (target.kind)
    {
    case 1:
        return session.getGroupAutomationParameters (target.groupId);
    case 2:
        return session.getPadTrackAutomationParameters (target.padTrackId);
    case 3:
        return session.getAudioTrackAutomationParameters (target.trackId);
    default:
        return {};
    }
}

// The remembered choice wins while its lane exists, otherwise the first lane is shown. With lanes
// A and B and B remembered, B is shown; once B is gone the row shows A. The remembered entry is
// not erased, so B is shown again if its lane returns. No lanes means no value.
std::optional<std::string> TimelineTrackArea::shownAutomationParameter (const TimelineRow& row) const
{
    const auto target = automationTargetForRow (row);
    const auto* lanes = findAutomationLanes (target);

    if (lanes == nullptr || lanes->empty())
        return std::nullopt;

    if (const auto chosen = shownAutomationParameters.find (automationTargetKey (target));
        chosen != shownAutomationParameters.end() && domain::findAutomationLane (*lanes, chosen->second) != nullptr)
        return chosen->second;

    return lanes->front().parameterId;
}

// Gives the drag's working copy while this lane is being dragged, so painting shows the edit
// before the session knows of it. That pointer is good only until automationDrag is cleared or
// refilled, so it must not be kept.
const domain::AutomationLane* TimelineTrackArea::automationLaneForRow (const TimelineRow& row) const
{
    const auto shown = shownAutomationParameter (row);

    if (! shown.has_value())
        return nullptr;

    const auto target = automationTargetForRow (row);

    // Target and parameter must both match. Every row with the same target then shows the moving
    // point, while other channels and other parameters still show the session's lane.
    if (automationDrag.active && automationDrag.hit.target == target && automationDrag.hit.parameterId == *shown)
        return &automationDrag.hit.lane;

    // The list pointer needs no null check here: a shown parameter exists only when
    // findAutomationLanes gave a list with at least one lane.
    return domain::findAutomationLane (*findAutomationLanes (target), *shown);
}

// The choice is kept by target and not by row. The parameter is not checked for a lane here, since
// shownAutomationParameter falls back to the first lane when it has none.
void TimelineTrackArea::setShownAutomationParameter (const AutomationTarget& target, const std::string& parameterId)
{
    if (target.kind == 0)
        return;

    shownAutomationParameters[automationTargetKey (target)] = parameterId;
    repaint();
}

// Entry ids are the lane's index plus one, so the third lane has id 3, and
// chooseAutomationParameter takes the one off again. A target without a lane list gives no
// entries, which keeps the menu from opening.
std::vector<ui::DropdownMenuItem> TimelineTrackArea::automationSelectorMenuItems (const TimelineRow& row) const
{
    const auto target = automationTargetForRow (row);
    const auto* lanes = findAutomationLanes (target);
    std::vector<ui::DropdownMenuItem> items;

    if (lanes == nullptr)
        return items;

    const auto parameters = getAutomationParameters (target);
    const auto shown = shownAutomationParameter (row);

    for (std::size_t i = 0; i < lanes->size(); ++i)
    {
        ui::DropdownMenuItem item;
        item.id = static_cast<int> (i) + 1;
        item.text = automationParameterLabel (parameters, (*lanes)[i].parameterId);
        item.selected = shown == (*lanes)[i].parameterId;
        items.push_back (item);
    }

    return items;
}

// Looks the entry up in the lanes as they are at the choice. With three lanes the ids 1 to 3 are
// accepted, while 0 and 4 return false and keep the present choice.
bool TimelineTrackArea::chooseAutomationParameter (const TimelineRow& row, int entry)
{
    const auto target = automationTargetForRow (row);
    const auto* lanes = findAutomationLanes (target);

    if (lanes == nullptr || entry < 1 || entry > static_cast<int> (lanes->size()))
        return false;

    setShownAutomationParameter (target, (*lanes)[static_cast<std::size_t> (entry - 1)].parameterId);
    return true;
}

// True means that a menu was opened. Without an overlay or without entries nothing is shown and
// the result is false.
bool TimelineTrackArea::showAutomationSelectorMenu (const TimelineRow& row, juce::Rectangle<int> header)
{
    if (menuOverlay == nullptr)
        return false;

    auto items = automationSelectorMenuItems (row);

    if (items.empty())
        return false;

    placeMenuAnchor (automationSelectorBounds (header));
    // The choice is kept by the row's target, so a row rebuilt while the menu is open still gets it.
    menuOverlay->showSimpleMenu (
        menuAnchor, std::move (items),
        [safe = juce::Component::SafePointer<TimelineTrackArea> (this), row] (int id)
        {
            // The menu can outlive the area, in which case the pointer is null and the choice is
            // dropped. The row was captured by value, so no index into rows has to stay valid.
            if (auto* area = safe.getComponent(); area != nullptr && area->chooseAutomationParameter (row, id))
                area->repaint();
        },
        ui::DropdownPlacementOptions{0, 1, 0, 132, 260, 6, 6.0f});
    return true;
}

// False leaves the press free for another use: automation is hidden, the point is not on a
// selector, or the row has no lanes to offer.
bool TimelineTrackArea::handleAutomationSelectorPress (juce::Point<int> point)
{
    if (! view.showAutomation)
        return false;

    const auto hit = findHeaderRowAt (point);

    if (! hit.has_value() || ! automationSelectorBounds (hit->bounds).contains (point))
        return false;

    return showAutomationSelectorMenu (rows[static_cast<std::size_t> (hit->index)], hit->bounds);
}

//==============================================================================
void TimelineTrackArea::drawAutomationLane (juce::Graphics& g, juce::Rectangle<int> lanes, juce::Rectangle<int> rowArea,
                                            const TimelineRow& row) const
{
    // While the lane is dragged this is the working copy, so the line follows the pointer.
    const auto* lane = automationLaneForRow (row);

    if (lane == nullptr || lane->points.empty())
        return;

    const auto parameters = getAutomationParameters (automationTargetForRow (row));
    const auto* parameter = findAutomationParameter (parameters, lane->parameterId);

    if (parameter == nullptr)
        return;

    // The row may be scrolled partly out of the lanes, so drawing is clipped to them. The saved
    // state puts the old clip back when the function returns.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lanes);
    drawAutomationLanePath (g, view, getBarTicks(), lanes, rowArea, *lane, *parameter, theme);
}

// Shows the value of the dragged point beside it, read from the working copy. Without an active
// drag nothing is drawn.
void TimelineTrackArea::drawAutomationValueCallout (juce::Graphics& g, juce::Rectangle<int> lanes) const
{
    if (! automationDrag.active)
        return;

    const auto& hit = automationDrag.hit;

    if (hit.pointIndex < 0 || hit.pointIndex >= static_cast<int> (hit.lane.points.size()))
        return;

    const auto parameters = getAutomationParameters (hit.target);
    const auto* parameter = findAutomationParameter (parameters, hit.parameterId);
    // The row is looked up again by its target at each paint instead of using the area stored at
    // the press, so the callout sits where the row is now.
    const auto rowBounds =
        findRowBounds ([&] (const TimelineRow& row) { return automationTargetForRow (row) == hit.target; });

    if (parameter == nullptr || ! rowBounds.has_value())
        return;

    const auto& point = hit.lane.points[static_cast<std::size_t> (hit.pointIndex)];
    const auto at = automationPointPosition (view, getBarTicks(), lanes, *rowBounds, *parameter, point);
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lanes);
    drawAutomationCallout (g, lanes, *rowBounds, at,
                           hit.parameterLabel + "  " + automationValueText (*parameter, point.value), theme);
}

// A row without lanes still gets its button, with an empty label.
void TimelineTrackArea::drawAutomationSelector (juce::Graphics& g, const TimelineRow& row,
                                                juce::Rectangle<int> header) const
{
    const auto shown = shownAutomationParameter (row);
    const auto label = shown.has_value()
                           ? automationParameterLabel (getAutomationParameters (automationTargetForRow (row)), *shown)
                           : juce::String();
    drawAutomationSelectorButton (g, header, label, theme);
}

//==============================================================================
std::optional<AutomationPointHit> TimelineTrackArea::hitAutomationPoint (juce::Point<int> position) const
{
    // There are three outcomes. No row, lane or parameter under the pointer gives no value; a
    // point in reach gives a hit with its index; otherwise the hit describes the lane and keeps
    // the default index, which callers recognise as below zero.
    const auto hit = findRowAt (position);

    if (! hit.has_value())
        return std::nullopt;

    const auto& row = rows[static_cast<std::size_t> (hit->index)];
    const auto* lane = automationLaneForRow (row);

    if (lane == nullptr)
        return std::nullopt;

    const auto target = automationTargetForRow (row);
    const auto parameters = getAutomationParameters (target);
    const auto* parameter = findAutomationParameter (parameters, lane->parameterId);

    if (parameter == nullptr)
        return std::nullopt;

    AutomationPointHit result;
    result.target = target;
    result.targetLabel = automationTargetLabel (row);
    result.parameterLabel = automationParameterLabel (parameters, lane->parameterId);
    result.parameterId = lane->parameterId;
    // The row's area at the press goes along with the hit, because a drag converts heights to
    // values against it.
    result.laneArea = hit->bounds;
    // A copy, which becomes the drag's working copy. Changing its points leaves the session's lane
    // as it is until storeAutomationLane.
    result.lane = *lane;

    const auto lanes = getLanesViewport();

    // The first point in lane order within reach wins, not the nearest. With points at x 100 and
    // 106 on the same height, a press at 105 takes the one at 100.
    for (std::size_t i = 0; i < lane->points.size(); ++i)
    {
        const auto at = automationPointPosition (view, getBarTicks(), lanes, hit->bounds, *parameter, lane->points[i]);

        if (std::abs (at.x - position.x) <= grabDistance && std::abs (at.y - position.y) <= grabDistance)
        {
            result.pointIndex = static_cast<int> (i);
            return result;
        }
    }

    return result;
}

// Takes hold of a point in reach, or adds one under the pointer and takes hold of that. True means
// the press was used and a drag is now active.
bool TimelineTrackArea::beginAutomationPress (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    const auto lanes = getLanesViewport();

    if (! lanes.contains (position) || position.y < timelineBandHeight)
        return false;

    auto hit = hitAutomationPoint (position);

    if (! hit.has_value())
        return false;

    if (hit->pointIndex >= 0)
    {
        // Not marked as changed, so a click without movement stores nothing and its undo step is
        // cancelled at the release.
        beginAutomationDrag (*hit, position, false);
        return true;
    }

    // No point within reach: a new one where the press is, found again after the sort.
    const auto parameters = getAutomationParameters (hit->target);
    // Cannot be null here, since hitAutomationPoint gives no hit for a lane whose parameter it
    // does not find.
    const auto* parameter = findAutomationParameter (parameters, hit->parameterId);
    const auto step = engine != nullptr ? sequencer::songGridStepTicks (getSongGrid(), getBarTicks()) : 0;
    const auto beat =
        beatOfTick (automationTickAtX (view, getBarTicks(), lanes.getX(), position.x, step, modifiers.isCtrlDown()));
    auto& points = hit->lane.points;
    points.push_back ({beat, automationValueForY (hit->laneArea, *parameter, position.y)});
    // The working copy is drawn before the session sorts it, so it is put in beat order now. The
    // sort is stable: the new point, added last, stays behind older points on the same beat.
    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.beat < b.beat; });

    auto closest = 0;

    // The comparison lets the later of two equally near points win, which after the stable sort is
    // the new one. With beats 1, 2 and a new 2, the index goes from 0 to 1 and then to 2.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (std::abs (points[i].beat - beat) <= std::abs (points[static_cast<std::size_t> (closest)].beat - beat))
            closest = static_cast<int> (i);

    hit->pointIndex = closest;
    // Marked as changed from the start, so a single click is enough to store the new point.
    beginAutomationDrag (*hit, position, true);
    repaint();
    return true;
}

// The hit must carry a valid point index, because the point is read here. Both kinds of press come
// through this method, so the undo step is opened in one place.
void TimelineTrackArea::beginAutomationDrag (const AutomationPointHit& hit, juce::Point<int> press, bool changed)
{
    const auto parameters = getAutomationParameters (hit.target);
    const auto* parameter = findAutomationParameter (parameters, hit.parameterId);

    automationDrag = {};
    automationDrag.active = true;
    automationDrag.changed = changed;
    automationDrag.hit = hit;
    automationDrag.press = press;
    // The point's own pixel position, which can lie a few pixels away from the press. Fine moves
    // start from it, so the point does not jump to the pointer.
    automationDrag.pointStart =
        parameter != nullptr
            ? automationPointPosition (view, getBarTicks(), getLanesViewport(), hit.laneArea, *parameter,
                                       hit.lane.points[static_cast<std::size_t> (hit.pointIndex)])
            : press;

    if (onBeginProjectEdit != nullptr)
    {
        onBeginProjectEdit ("Change automation " + hit.parameterLabel + " for " + hit.targetLabel);
        // Remembers that a step was really begun, so the release and the cancel end one only in
        // that case.
        automationDrag.stepOpen = true;
    }

    setCursorType (juce::MouseCursor::DraggingHandCursor);
}

// The points are not sorted again while the pointer moves, even when one passes its neighbour, so
// pointIndex keeps naming the same point for the whole drag.
void TimelineTrackArea::dragAutomationPoint (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (! automationDrag.active)
        return;

    auto& hit = automationDrag.hit;
    const auto parameters = getAutomationParameters (hit.target);
    const auto* parameter = findAutomationParameter (parameters, hit.parameterId);

    if (parameter == nullptr || hit.pointIndex < 0 || hit.pointIndex >= static_cast<int> (hit.lane.points.size()))
        return;

    auto used = position;

    // Fine moves: a fifth of the pointer's way from where the point began, not from the pointer.
    if (modifiers.isShiftDown())
    {
        // A pointer that moved 23 pixels gives 4.6, rounded to 5 pixels from the point's start.
        // The way is measured from the press each time, so rounding does not add up over many
        // moves.
        const auto moved = (position - automationDrag.press).toDouble() * 0.2;
        used = automationDrag.pointStart +
               juce::Point<int> (static_cast<int> (std::lround (moved.x)), static_cast<int> (std::lround (moved.y)));
    }

    const auto step = engine != nullptr ? sequencer::songGridStepTicks (getSongGrid(), getBarTicks()) : 0;
    const auto beat = beatOfTick (
        automationTickAtX (view, getBarTicks(), getLanesViewport().getX(), used.x, step, modifiers.isCtrlDown()));
    const auto value = automationValueForY (hit.laneArea, *parameter, used.y);
    auto& point = hit.lane.points[static_cast<std::size_t> (hit.pointIndex)];

    // Pointer moves that end on the same place and value need no repaint. Once an edit has set the
    // changed flag, moving the point back does not clear it.
    if (std::abs (point.beat - beat) <= changeTolerance && std::abs (point.value - value) <= changeTolerance)
        return;

    point = {beat, value};
    automationDrag.changed = true;
    repaint();
}

// Stores what the last move left in the working copy. The release position serves only to choose
// the cursor.
void TimelineTrackArea::endAutomationPointDrag (juce::Point<int> position)
{
    if (! automationDrag.active)
        return;

    // The state is copied out and cleared before the session and the host are called, so anything
    // they trigger finds no active drag and reads the session's lane.
    const auto drag = automationDrag;
    automationDrag = {};
    // An unchanged drag is not sent to the session at all. It counts as not stored, just like a
    // lane the session refuses, and both end in a cancelled step.
    const auto stored = drag.changed && storeAutomationLane (drag.hit.target, drag.hit.lane);

    if (drag.stepOpen)
    {
        if (stored && onCommitProjectEdit != nullptr)
            onCommitProjectEdit();
        else if (! stored && onCancelProjectEdit != nullptr)
            onCancelProjectEdit();
    }

    setCursorType (getLanesViewport().contains (position) ? juce::MouseCursor::CrosshairCursor
                                                          : juce::MouseCursor::NormalCursor);
    repaint();
}

// Dropping the working copy is enough to undo the drag, because the session has not been given any
// of it. Only the open step has to be given back to the host.
void TimelineTrackArea::cancelAutomationDrag()
{
    if (! automationDrag.active)
        return;

    const auto stepOpen = automationDrag.stepOpen;
    automationDrag = {};

    if (stepOpen && onCancelProjectEdit != nullptr)
        onCancelProjectEdit();
}

// Puts the point's value back to the parameter's default and keeps its beat. It is a complete edit
// in one call, so it is refused while a drag holds its own step open. True means the session took
// the lane.
bool TimelineTrackArea::resetAutomationPoint (juce::Point<int> position)
{
    if (automationDrag.active || ! getLanesViewport().contains (position) || position.y < timelineBandHeight)
        return false;

    auto hit = hitAutomationPoint (position);

    if (! hit.has_value() || hit->pointIndex < 0)
        return false;

    const auto parameters = getAutomationParameters (hit->target);
    const auto* parameter = findAutomationParameter (parameters, hit->parameterId);
    auto& point = hit->lane.points[static_cast<std::size_t> (hit->pointIndex)];
    const auto value = automationDefaultValue (*parameter);

    // Checked before a step is opened, so resetting a point already at its default leaves no empty
    // undo step.
    if (std::abs (point.value - value) <= changeTolerance)
        return false;

    point.value = value;

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Reset automation " + hit->parameterLabel + " for " + hit->targetLabel);

    const auto stored = storeAutomationLane (hit->target, hit->lane);

    if (onBeginProjectEdit != nullptr)
    {
        if (stored && onCommitProjectEdit != nullptr)
            onCommitProjectEdit();
        else if (! stored && onCancelProjectEdit != nullptr)
            onCancelProjectEdit();
    }

    updateMouseCursor (position);
    repaint();
    return stored;
}

// The lane replaces the target's stored one as a whole. False, from the session or for an unknown
// kind, tells the caller to cancel its step.
bool TimelineTrackArea::storeAutomationLane (const AutomationTarget& target, domain::AutomationLane lane)
{
    switch (target.kind)
    {
    case 1:
        return session.setGroupAutomationLane (target.groupId, std::move (lane));
    case 2:
        return session.setPadTrackAutomationLane (target.padTrackId, std::move (lane));
    case 3:
        return session.setAudioTrackAutomationLane (target.trackId, std::move (lane));
    default:
        return false;
    }
}

//==============================================================================
bool TimelineTrackArea::focusAutomation (const DesktopAutomationFocusRequest& request)
{
    // Everything that can refuse the request is tested before the first change, so a false result
    // leaves mode, groups, choice and scrolling as they were.
    if (request.kind == 0 || request.parameterId.empty())
        return false;

    AutomationTarget target;
    target.kind = request.kind;

    switch (request.kind)
    {
    case 1:
        target.groupId = static_cast<std::uint16_t> (request.groupNumber);
        break;
    case 2:
        target.padTrackId = request.padTrackId;
        break;
    case 3:
        target.trackId = request.audioTrackId;
        break;
    default:
        return false;
    }

    const auto* lanes = findAutomationLanes (target);

    if (lanes == nullptr || domain::findAutomationLane (*lanes, request.parameterId) == nullptr)
        return false;

    setAutomationMode (true);

    // Opened before the search below, so that it runs over the rows as they stand with the group
    // open. Group 0 is not expanded.
    if (target.kind == 2 && target.padTrackId.group() != 0)
        setGroupExpanded (target.padTrackId.group(), true);

    shownAutomationParameters[automationTargetKey (target)] = request.parameterId;

    // The first row of the channel, brought into view with as little scrolling as it takes.
    const auto viewport = getLanesViewport();
    // The y position of the first row: the viewport's top less the scroll offset. Adding the
    // heights of the rows passed gives the top of each next one.
    auto top = viewport.getY() - view.scrollY;

    for (const auto& row : rows)
    {
        if (automationTargetForRow (row) == target)
        {
            // With a viewport from 100 to 500, a row at 40 changes scrollY by -60 and lands on the
            // top edge. A row of height 80 at 460 ends at 540 and adds 40, landing on the bottom
            // edge. A row taller than the viewport is aligned by its top, so its beginning is what
            // shows.
            if (top < viewport.getY())
                view.scrollY += top - viewport.getY();
            else if (top + row.height > viewport.getBottom())
                view.scrollY +=
                    row.height > viewport.getHeight() ? top - viewport.getY() : top + row.height - viewport.getBottom();

            break;
        }

        top += row.height;
    }

    // Comes after the scroll offset was changed, so the limits are applied to the new offset
    // before listeners are told.
    updateScrollLimits();
    notifyTimelineViewChanged();
    repaint();
    return true;
}

} // namespace qo::desktop
