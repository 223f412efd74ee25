/*
 * Turns presses and drags of the cut, draw, erase and marquee tools into arrangement edits or
 * selection changes, and picks the cursor and previews that go with them. A cut point is resolved
 * by findSplitTarget for both the hover line and the press, so the two follow the same rules. Draw
 * and marquee keep their progress in drawState and marqueeState: beginning fills the state, and
 * committing resets it and applies the result. The overlay paint reads these states and those of
 * the move and resize gestures without changing them, so code that changes a state has to ask for
 * the repaint.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/painting/TimelineClipBodyPainter.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

// The tools other than SELECT (CUT splits, DRAW draws MIDI clips, ERASE deletes), the marquee,
// the mouse cursor and the interaction overlay that shows the gestures' previews. Message
// thread.

namespace
{
    using Item = SelectedTimelineItem;

    // Maps a tick linearly onto the clip's source samples. With a clip at tick 960, 1920 ticks
    // long, whose source starts at 1000 and has 48000 samples, tick 1440 is a quarter of the way
    // in and gives 13000. Ticks outside the clip are not clamped and give samples outside its
    // source range.
    std::int64_t sourceSampleAtTick (const sequencer::AudioClip& clip, sequencer::Tick tick)
    {
        // Avoids dividing by zero. The start sample it returns is one that findSplitTarget rejects
        // as a cut position.
        if (clip.timelineLengthTicks <= 0)
            return clip.sourceStartSample;

        return clip.sourceStartSample + std::llround (static_cast<double> (tick - clip.timelineStartTick) /
                                                      static_cast<double> (clip.timelineLengthTicks) *
                                                      static_cast<double> (clip.sourceLengthSamples));
    }
} // namespace

//==============================================================================
std::optional<TimelineCutPreview> TimelineTrackArea::findSplitTarget (juce::Point<int> point,
                                                                      juce::ModifierKeys modifiers) const
{
    // Finding a target changes nothing in the arrangement, so this can run while the mouse hovers.
    // An empty result means there is nothing to cut at the point.
    if (engine == nullptr || ! getClipArea().contains (point))
        return std::nullopt;

    const auto item = findItemAt (point);

    if (! item.has_value())
        return std::nullopt;

    const auto step = sequencer::songGridStepTicks (getSongGrid(), getBarTicks());
    // Shift turns snapping off, and a grid without a usable step has the same effect.
    const auto free = modifiers.isShiftDown() || step < 1;
    TimelineCutPreview target;
    target.item = *item;
    target.tick = tickAtPoint (point, free);
    // A pixel position is kept for free cuts only. The -1 tells the overlay to work out the line's
    // position from the snapped tick instead.
    target.freeX = free ? point.x : -1;
    const auto& arrangementIndex = getArrangementIndex();

    if (item->kind == Item::audioClip)
    {
        const auto* clip = arrangementIndex.findAudioClip (item->audioClipId);

        if (clip == nullptr || isAudioClipBusy (clip->audioClipId))
            return std::nullopt;

        // A free cut takes the sample from the pixel's share of the clip's drawn width, not by way
        // of the tick. For a clip drawn at x 100 and 200 wide, a point at x 150 gives 0.25, which
        // is 12000 samples into a source of 48000.
        if (free)
        {
            const auto bounds = getItemBounds (*item);

            if (! bounds.has_value() || bounds->getWidth() <= 0)
                return std::nullopt;

            const auto fraction =
                std::clamp (static_cast<double> (point.x - bounds->getX()) / bounds->getWidth(), 0.0, 1.0);
            target.sourceSample =
                clip->sourceStartSample + std::llround (fraction * static_cast<double> (clip->sourceLengthSamples));
        }
        else
        {
            target.sourceSample = sourceSampleAtTick (*clip, target.tick);
        }

        // Both halves must keep at least one sample. A source starting at 1000 with 500 samples
        // can be cut from 1001 to 1499.
        if (target.sourceSample <= clip->sourceStartSample ||
            target.sourceSample >= clip->sourceStartSample + clip->sourceLengthSamples)
            return std::nullopt;

        return target;
    }

    // The edges do not count, since a cut there would leave an empty part: a clip at 960 with 480
    // ticks accepts 961 to 1439.
    const auto strictlyInside = [&target] (sequencer::Tick start, sequencer::Tick length)
    { return start < target.tick && target.tick < start + length; };

    // One pad clip spanning the tick is enough to accept the cut, as splitItemAtTick tries each
    // pad clip of the pattern clip and reports success if one was split.
    if (item->kind == Item::patternClip)
    {
        for (const auto* clip :
             arrangementIndex.padClipsOfPatternClip (item->sequenceBlockId, item->patternId, item->startTick))
            if (strictlyInside (clip->timelineStartTick, clip->timelineLengthTicks))
                return target;

        return std::nullopt;
    }

    const auto range = getItemTickRange (*item);

    if (! range.has_value() || ! strictlyInside (range->first, range->second - range->first))
        return std::nullopt;

    return target;
}

bool TimelineTrackArea::splitItemAtTick (const SelectedTimelineItem& item, sequencer::Tick tick)
{
    // Returns whether something was split. It opens no edit step itself, so the caller has to put
    // the begin and commit callbacks around it, as pressCut does.
    if (engine == nullptr)
        return false;

    auto& arrangement = engine->getArrangement();
    const auto& patterns = engine->getPatternEngine();
    std::uint64_t newId = 0;

    switch (item.kind)
    {
    case Item::sequenceBlock:
        return arrangement.splitSequenceBlock (patterns, item.sequenceBlockId, tick, newId);

    case Item::patternClip:
    {
        // The index refers into the lists the splits change: take the ids first.
        std::vector<std::uint64_t> ids;

        for (const auto* clip :
             getArrangementIndex().padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick))
            ids.push_back (clip->clipId);

        auto split = false;

        // The split stands to the left of the || so that it runs for every id. With the operands
        // swapped, the first success would short-circuit the remaining splits.
        for (const auto id : ids)
            split = arrangement.splitPadClip (patterns, id, tick, newId) || split;

        return split;
    }

    case Item::padClip:
        return arrangement.splitPadClip (patterns, item.padClipId, tick, newId);

    case Item::audioClip:
        // The source sample is derived from the tick here. A caller that already has an exact
        // sample should split the audio clip directly, as pressCut does.
        if (const auto* clip = arrangement.findAudioClip (item.audioClipId))
            return arrangement.splitAudioClip (item.audioClipId, tick, sourceSampleAtTick (*clip, tick), newId);

        return false;

    case Item::midiClip:
        return arrangement.splitMidiClip (item.midiClipId, tick, newId);

    default:
        return false;
    }
}

void TimelineTrackArea::pressCut (juce::Point<int> point, juce::ModifierKeys modifiers)
{
    // The target is looked up again from the press position instead of reusing cutPreview, which
    // may stem from an earlier mouse position or other modifiers.
    const auto target = findSplitTarget (point, modifiers);

    if (! target.has_value())
    {
        clearHoverHighlight();
        return;
    }

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Split timeline clip");

    std::uint64_t newId = 0;
    // Audio clips bypass splitItemAtTick, which would recompute the sample from the tick and lose
    // the pixel-based position of a free cut. The engine needs no check, because findSplitTarget
    // gives no target without one.
    const auto split = target->item.kind == Item::audioClip
                           ? engine->getArrangement().splitAudioClip (target->item.audioClipId, target->tick,
                                                                      target->sourceSample, newId)
                           : splitItemAtTick (target->item, target->tick);

    if (split)
    {
        // The preview names the item as it was before the split, so it is dropped before the edit
        // is finished.
        clearHoverHighlight();
        finishTimelineEdit();
    }

    // Runs even when the split failed, so that the step opened above is closed in either case.
    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();
}

void TimelineTrackArea::updateCutPreview (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    std::optional<TimelineCutPreview> preview;

    // With another tool the preview stays empty, so a call after a tool change also removes a line
    // left by the cut tool.
    if (view.editTool == TimelineEditTool::cut)
        preview = findSplitTarget (position, modifiers);

    // Spares the overlay a repaint for each mouse move that leaves the target the same.
    if (preview == cutPreview)
        return;

    cutPreview = preview;

    if (interactionOverlay.isVisible())
        interactionOverlay.repaint();
}

void TimelineTrackArea::clearHoverHighlight()
{
    if (! cutPreview.has_value())
        return;

    cutPreview.reset();

    if (! interactionOverlay.getBounds().isEmpty())
        interactionOverlay.repaint();
}

//==============================================================================
void TimelineTrackArea::beginMidiClipDraw (juce::Point<int> point)
{
    // The checks come before the selection is cleared, so a press away from the instrument tracks
    // leaves the selection alone.
    const auto row = findInstrumentTrackRowAt (point);

    if (! row.has_value() || engine == nullptr)
        return;

    clearHoverHighlight();
    clearSelection();

    const auto length = songLengthTicks();
    const auto step = sequencer::songGridStepTicks (getSongGrid(), getBarTicks());
    auto start = tickAtX (point.x);

    // Snaps down to the start of the grid step: with a step of 240, tick 1000 becomes 960. The
    // test also keeps a step of 0 out of the division.
    if (step > 0)
        start = start / step * step;

    start = std::clamp<sequencer::Tick> (start, 0, length);
    drawState.active = true;
    drawState.trackId = row->first;
    // The anchor stays put for the whole drag, while start and end are worked out from it anew on
    // each move.
    drawState.anchor = drawState.start = start;
    // The clip begins one grid step long, or one tick without a grid, and is cut off at the song's
    // end.
    drawState.end = std::min (start + std::max<sequencer::Tick> (step, 1), length);
    updateMidiClipDraw (point);
    setCursorType (juce::MouseCursor::CrosshairCursor);
}

void TimelineTrackArea::updateMidiClipDraw (juce::Point<int> point)
{
    if (! drawState.active)
        return;

    const auto length = songLengthTicks();
    const auto minimum = std::max<sequencer::Tick> (sequencer::songGridStepTicks (getSongGrid(), getBarTicks()), 1);
    const auto tick = std::clamp<sequencer::Tick> (tickAtPoint (point, false), 0, length);
    auto start = drawState.anchor;
    auto end = drawState.anchor;

    // The clip extends from the anchor towards the mouse and is at least one step long unless the
    // song's bounds cut it short. With the anchor at 960 and a step of 240, tick 720 gives 720 to
    // 960, tick 960 gives 960 to 1200 and tick 1920 gives 960 to 1920.
    if (tick < drawState.anchor)
        start = std::max<sequencer::Tick> (std::min (tick, drawState.anchor - minimum), 0);
    else
        end = std::min (std::max (tick, drawState.anchor + minimum), length);

    if (start == drawState.start && end == drawState.end)
        return;

    drawState.start = start;
    drawState.end = end;
    stampInteraction();
    interactionOverlay.repaint();
}

void TimelineTrackArea::commitMidiClipDraw()
{
    // The state is copied and reset first, so the gesture is over on every path below, and the
    // callbacks no longer find it active.
    const auto drawn = drawState;
    drawState = {};

    // Leaves before the edit step is opened, so a draw without a track or with an empty range
    // makes no step.
    if (drawn.trackId == 0 || drawn.end <= drawn.start || engine == nullptr)
        return;

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Draw MIDI clip on MIDI TRACK " + juce::String (drawn.trackId));

    const auto clipId = engine->getArrangement().addMidiClip (drawn.trackId, drawn.start, drawn.end - drawn.start);

    // An id of 0 means that no clip was added. The step is still closed below.
    if (clipId != 0)
    {
        selectItems ({Item::makeMidiClip (drawn.start, clipId)});
        session.commitSequencerEdit (*engine, false);
        refreshSongSchedule();
        notifyTimelineViewChanged();
    }

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();
}

void TimelineTrackArea::pressErase (juce::Point<int> point)
{
    if (const auto item = findItemAt (point))
    {
        // Erasing makes the item under the mouse the whole selection and then deletes that
        // selection, so other selected items are spared. If nothing is deleted, the item does not
        // stay selected.
        setSelection ({*item}, *item);

        if (deleteSelectedItems())
            return;
    }

    clearSelection();
}

//==============================================================================
void TimelineTrackArea::beginMarqueeSelection (juce::Point<int> point, bool additive)
{
    marqueeState = {};
    marqueeState.active = true;
    marqueeState.additive = additive;
    marqueeState.anchor = marqueeState.corner = point;
    // Must be copied before the selection is cleared below, as an additive marquee builds its
    // result on this list.
    marqueeState.before = selection.getItems();

    if (! additive)
        clearSelection();
}

void TimelineTrackArea::commitMarqueeSelection()
{
    // The smaller and larger coordinates are sorted out so that the drag may go in any direction:
    // from (300, 80) to (100, 200) the area spans x 100 to 300 and y 80 to 200.
    const auto area =
        juce::Rectangle<int>::leftTopRightBottom (std::min (marqueeState.anchor.x, marqueeState.corner.x),
                                                  std::min (marqueeState.anchor.y, marqueeState.corner.y),
                                                  std::max (marqueeState.anchor.x, marqueeState.corner.x),
                                                  std::max (marqueeState.anchor.y, marqueeState.corner.y));
    auto result = marqueeState.additive ? marqueeState.before : std::vector<SelectedTimelineItem>{};

    // An additive marquee skips items that were selected before, which keeps them from being
    // listed twice. It adds to the selection and does not toggle.
    for (const auto& item : findItemsInRectangle (area))
        if (! marqueeState.additive || ! isItemSelected (marqueeState.before, item))
            result.push_back (item);

    marqueeState = {};
    selectItems (result);
    repaint();
    interactionOverlay.repaint();
}

//==============================================================================
void TimelineTrackArea::updateMouseCursor (juce::Point<int> position)
{
    if (view.showAutomation)
    {
        setCursorType (getLanesViewport().contains (position) ? juce::MouseCursor::CrosshairCursor
                                                              : juce::MouseCursor::NormalCursor);
        return;
    }

    updateEditModeCursor (position);
}

void TimelineTrackArea::updateEditModeCursor (juce::Point<int> position)
{
    using Cursor = juce::MouseCursor;

    // Running gestures come first, so the cursor holds its shape when a drag leaves the handle it
    // began on. Row borders come next and win over the tool, whichever one is chosen.
    if (resizeState.isActive())
        return setCursorType (Cursor::LeftRightResizeCursor);

    if (fadeState.active)
        return setCursorType (fadeState.which == 1 ? Cursor::TopLeftCornerResizeCursor
                                                   : Cursor::TopRightCornerResizeCursor);

    if (gainState.active)
        return setCursorType (Cursor::UpDownResizeCursor);

    if (rangeSelectionActive)
        return setCursorType (Cursor::CrosshairCursor);

    if (rowResize.active || findRowResizeHandle (position).has_value())
        return setCursorType (Cursor::UpDownResizeCursor);

    switch (view.editTool)
    {
    case TimelineEditTool::cut:
        return setCursorType (getClipArea().contains (position) ? Cursor::CrosshairCursor : Cursor::NormalCursor);

    case TimelineEditTool::erase:
    case TimelineEditTool::listen:
        return setCursorType (findItemAt (position).has_value() ? Cursor::PointingHandCursor : Cursor::NormalCursor);

    case TimelineEditTool::bend:
    {
        const auto item = findItemAt (position);
        const auto bendable =
            item.has_value() && item->kind == Item::audioClip && ! isAudioClipBusy (item->audioClipId);
        return setCursorType (bendable ? Cursor::LeftRightResizeCursor : Cursor::NormalCursor);
    }

    case TimelineEditTool::draw:
        return setCursorType (findInstrumentTrackRowAt (position).has_value() ? Cursor::CrosshairCursor
                                                                              : Cursor::NormalCursor);

    case TimelineEditTool::select:
    default:
        // The order decides which handle wins where they overlap: fade corners, then the resize
        // edges, then the gain handle.
        if (const auto fade = findFadeHandle (position))
            return setCursorType (fade->first == 1 ? Cursor::TopLeftCornerResizeCursor
                                                   : Cursor::TopRightCornerResizeCursor);

        if (findResizeEdge (position) != 0)
            return setCursorType (Cursor::LeftRightResizeCursor);

        if (findGainHandle (position).has_value())
            return setCursorType (Cursor::UpDownResizeCursor);

        return setCursorType (Cursor::NormalCursor);
    }
}

//==============================================================================
void TimelineTrackArea::paintInteractionOverlay (juce::Graphics& g, juce::Rectangle<int>)
{
    const auto lanes = getLanesViewport();
    const auto ink = theme.getColour (ui::ThemeColourRole::primaryText);
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    // A press that has not moved anything yet draws no outlines.
    if (moveState.active && (moveState.tickDelta != 0 || moveState.rowDelta != 0))
    {
        // Where the moved items will land: outlines over the lanes and the band. Audio clips
        // changing rows are drawn on their target row.
        std::vector<int> rowTops;
        std::vector<int> rowHeights;
        {
            auto top = lanes.getY() - view.scrollY;

            for (const auto& row : rows)
            {
                // Only audio rows with a lane are listed, so an audio row number plus rowDelta
                // indexes these lists directly. The running top still advances for every row: with
                // a top of 80 and audio, instrument and audio rows of 60, 40 and 60, the list
                // holds 80 and 180.
                if (row.kind == TimelineRowKind::audioTrack && row.audioLaneId != 0)
                {
                    rowTops.push_back (top);
                    rowHeights.push_back (row.height);
                }

                top += row.height;
            }
        }

        // Confines the clip region to this block, so the resize outline, marquee and cut line
        // below are drawn without it.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (getClipArea());
        const auto visible = g.getClipBounds();
        g.setColour (accent.withAlpha (0.9f));

        for (const auto& entry : moveState.entries)
        {
            auto bounds = getItemBounds (entry.item);

            if (! bounds.has_value())
                continue;

            const auto target = entry.audioRow + moveState.rowDelta;

            // The outline changes rows only when the target is an existing audio row; otherwise it
            // stays on the item's own row. It is inset by 4 pixels at the top and bottom, so a row
            // at 180 with height 60 gives y 184 and height 52.
            if (entry.item.kind == Item::audioClip && moveState.rowDelta != 0 && entry.audioRow >= 0 && target >= 0 &&
                target < static_cast<int> (rowTops.size()))
                bounds = bounds->withY (rowTops[static_cast<std::size_t> (target)] + 4)
                             .withHeight (rowHeights[static_cast<std::size_t> (target)] - 8);

            if (bounds->intersects (visible))
                g.drawRect (*bounds, 2);
        }
    }

    if (resizeState.isActive())
        if (const auto bounds = getItemBounds (resizeState.item))
        {
            g.setColour (accent.withAlpha (0.9f));
            g.drawRect (*bounds, 2);
        }

    if (marqueeState.active)
    {
        const auto area =
            juce::Rectangle<int>::leftTopRightBottom (std::min (marqueeState.anchor.x, marqueeState.corner.x),
                                                      std::min (marqueeState.anchor.y, marqueeState.corner.y),
                                                      std::max (marqueeState.anchor.x, marqueeState.corner.x),
                                                      std::max (marqueeState.anchor.y, marqueeState.corner.y));
        g.setColour (accent.withAlpha (0.14f));
        g.fillRect (area);
        g.setColour (accent.withAlpha (0.8f));
        g.drawRect (area, 1);
    }

    if (cutPreview.has_value())
    {
        // Pixel 0 is a valid free position, hence >= 0. A snapped line is placed from its tick, so
        // it follows the current scroll and zoom.
        const auto x = cutPreview->freeX >= 0 ? cutPreview->freeX : tickToX (lanes, cutPreview->tick);

        if (const auto bounds = getItemBounds (cutPreview->item))
        {
            g.setColour (ink);
            g.fillRect (x, bounds->getY(), 1, bounds->getHeight());
        }
    }

    drawDrawnMidiClip (g, lanes);
}

} // namespace qo::desktop
