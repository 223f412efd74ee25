/*
 * Turns a pointer position into a place on the timeline and puts dropped material there. Hovering
 * and dropping share the same placement methods, so the preview and the result follow one set of
 * rules. Drag moves store optional previews, of which drawDropPreviews paints the audio and
 * sequence ones, while the pattern preview goes through setPatternDropPreview. The audio drops end
 * in finishAudioDropStep, which closes the project step they opened, except where a file of a
 * multiple drop fails and the step is put back on the spot. A hovering pattern also adds rows
 * through dragPreviewPads, and clearDropPreviews takes them away again.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/drags/TimelineDropPlacement.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/BrowserAudioFileDrag.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"

#include <algorithm>

namespace qo::desktop
{

// Drops onto the track area: audio files from the desktop or the sample browser, and sequences,
// patterns and rendered pads dragged inside the window; the drag-over previews that follow the pointer until the drop
// or the drag's exit. Nothing is dropped in automation mode or without an engine. Each drop is
// one undo step: a project step for audio (the session copies files into the assets), a
// sequencer step for patterns and sequences. Message thread.

namespace
{
    // The left and top edges are inside, the right and bottom edges outside, as with JUCE's
    // contains.
    bool insideArea (juce::Rectangle<int> area, juce::Point<int> point)
    {
        return area.getWidth() > 0 && area.getHeight() > 0 && area.contains (point);
    }
} // namespace

void TimelineTrackArea::showDropMessage (const juce::String& message)
{
    if (onAudioImportFailed != nullptr)
        onAudioImportFailed (message);
}

//==============================================================================
// Placement

sequencer::Tick TimelineTrackArea::dropTickAtX (int x) const
{
    // Previews and drops both take their tick from here, so the same x gives the same tick as long
    // as the view and the grid stay unchanged.
    const auto barTicks = getBarTicks();
    return timelineDropTickAtX (view, getLanesViewport(), barTicks,
                                sequencer::songGridStepTicks (getSongGrid(), barTicks), x);
}

// Gives the place where a new track would show: an audio row's own bounds, the strip right under
// another kind of row, or the strip after the last row when the point is below them all.
std::optional<juce::Rectangle<int>> TimelineTrackArea::newTrackDropRect (juce::Point<int> point) const
{
    const auto lanes = getLanesViewport();

    if (! insideArea (lanes, point))
        return std::nullopt;

    const auto height = timelineDropNewRowHeight (rowHeightScale);
    juce::Rectangle<int> rect;

    if (const auto hit = findRowAt (point))
    {
        if (rows[static_cast<std::size_t> (hit->index)].kind == TimelineRowKind::audioTrack)
            rect = hit->bounds;
        else
            rect = {lanes.getX(), hit->bounds.getBottom(), lanes.getWidth(), height};
    }
    else
    {
        // The row heights are summed and the scroll offset taken off: with lanes from y = 40, rows
        // of 200 in total and a scroll of 50, the strip starts at 190.
        int total = 0;

        for (const auto& row : rows)
            total += row.height;

        rect = {lanes.getX(), lanes.getY() + total - view.scrollY, lanes.getWidth(), height};
    }

    // Only the visible part is kept. A strip under a row that reaches the lower edge of the lanes
    // has none, and then there is no place to show.
    rect = rect.getIntersection (lanes);

    if (rect.isEmpty())
        return std::nullopt;

    return rect;
}

// Yields the start tick and the rectangles to highlight, or nothing when the drop cannot be taken
// here. The drop methods also call it merely as a test of the point.
std::optional<AudioDropPlacement> TimelineTrackArea::computeAudioDropPlacement (juce::Point<int> point,
                                                                                int fileCount) const
{
    const auto lanes = getLanesViewport();

    if (engine == nullptr || ! insideArea (lanes, point))
        return std::nullopt;

    AudioDropPlacement placement;
    placement.startTick = dropTickAtX (point.x);
    // A file count of 0 is treated as one file.
    const auto count = std::max (1, fileCount);
    juce::Rectangle<int> first;

    if (const auto hit = findRowAt (point);
        hit.has_value() && rows[static_cast<std::size_t> (hit->index)].kind == TimelineRowKind::audioTrack)
    {
        first = hit->bounds;
        // Only a single file lands on an existing audio track; dropAudioFilesAt asks for a new
        // track for each of its files.
        placement.ontoAudioTrack = count == 1;
    }
    else if (const auto rect = newTrackDropRect (point))
    {
        first = *rect;
    }
    else
    {
        return std::nullopt;
    }

    placement.targetRects =
        timelineAudioDropTargetRects (first, count, timelineDropNewRowHeight (rowHeightScale), lanes);

    if (placement.targetRects.empty())
        return std::nullopt;

    return placement;
}

// The bar count of the stored pattern wins over the one carried by the drag, which serves only
// when the engine does not find the pattern. The result is at least 1 tick.
sequencer::Tick TimelineTrackArea::patternDropLengthTicks (const PatternDrag& drag) const
{
    const auto barTicks = getBarTicks();
    const auto* stored = engine != nullptr ? engine->getPatternEngine().findPattern (drag.patternId) : nullptr;
    const auto bars = stored != nullptr ? static_cast<int> (stored->bars) : std::max (1, drag.bars);
    return std::max<sequencer::Tick> (1, sequencer::ticksForBars (bars, barTicks));
}

sequencer::Tick TimelineTrackArea::patternDropStartTick (int x, const PatternDrag& drag) const
{
    return clampDropStartToSong (dropTickAtX (x), songLengthTicks(), patternDropLengthTicks (drag));
}

// Nothing means that the pattern is refused at this point; an empty rectangle still means that it
// is accepted. Callers must test for a value and not for emptiness.
std::optional<juce::Rectangle<int>> TimelineTrackArea::patternDropRowRect (const PatternDrag& drag,
                                                                           juce::Point<int> point) const
{
    const auto lanes = getLanesViewport();

    if (engine == nullptr || ! insideArea (lanes, point))
        return std::nullopt;

    const auto* stored = engine->getPatternEngine().findPattern (drag.patternId);

    // Only patterns of the groups with index 0 to 7 can be placed.
    if (stored == nullptr || stored->groupIndex > 7)
        return std::nullopt;

    if (const auto hit = findRowAt (point))
    {
        // A row that does not take the pattern refuses the drop outright; there is no fallback to
        // the pattern's own group rows as there is below the last row.
        if (! patternDropAcceptsRow (rows[static_cast<std::size_t> (hit->index)], stored->groupIndex))
            return std::nullopt;

        return hit->bounds;
    }

    // Below the rows: the pattern's own group rows appear for it. The rectangle may be empty when
    // the point lies at the lanes' edge; the drop is still taken.
    const auto height = timelinePatternDropPreviewHeight (rowHeightScale);
    return juce::Rectangle<int> (lanes.getX(), point.y - height / 2, lanes.getWidth(), height).getIntersection (lanes);
}

// Exists exactly when patternDropRowRect gives a rectangle, so preview and drop accept the same
// points. The row decides only whether the drop is taken; the start comes from x alone.
std::optional<PatternDropTarget> TimelineTrackArea::patternDropTarget (const PatternDrag& drag,
                                                                       juce::Point<int> point) const
{
    const auto rect = patternDropRowRect (drag, point);

    if (! rect.has_value())
        return std::nullopt;

    return PatternDropTarget{drag, patternDropStartTick (point.x, drag), *rect};
}

// The engine's own length is used when it is above 0. Otherwise the length is worked out from the
// bars and time signature in the drag, with at least 1 bar and 1 tick.
sequencer::Tick TimelineTrackArea::sequenceDropLengthTicks (const SequenceDrag& drag) const
{
    if (engine != nullptr)
        if (const auto length =
                engine->getSequenceEngine().sequenceLengthTicks (engine->getPatternEngine(), drag.sequenceNumber);
            length > 0)
            return length;

    return std::max<sequencer::Tick> (1, sequencer::patternLengthTicksForSignature (std::max (1, drag.bars),
                                                                                    drag.signatureNumerator,
                                                                                    drag.signatureDenominator));
}

sequencer::Tick TimelineTrackArea::sequenceDropStartTick (int x, const SequenceDrag& drag) const
{
    return clampDropStartToSong (dropTickAtX (x), songLengthTicks(), sequenceDropLengthTicks (drag));
}

// Does not look at the height of the pointer; itemDragMove checks the sequence band before it
// calls this.
SequenceDropTarget TimelineTrackArea::sequenceDropTarget (const SequenceDrag& drag, int x) const
{
    return {drag, sequenceDropStartTick (x, drag)};
}

//==============================================================================
// File drags

bool TimelineTrackArea::isInterestedInFileDrag (const juce::StringArray& files)
{
    // File types are the session's question: it refuses what it cannot import, with its message.
    return ! isAutomationMode() && engine != nullptr && ! files.isEmpty();
}

void TimelineTrackArea::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

void TimelineTrackArea::fileDragMove (const juce::StringArray& files, int x, int y)
{
    // Outside the lanes the placement comes back empty, which also takes away the preview of the
    // previous move.
    audioDropPreview = computeAudioDropPlacement ({x, y}, files.size());
    repaint();
}

void TimelineTrackArea::fileDragExit (const juce::StringArray&)
{
    audioDropPreview.reset();
    repaint();
}

// Serves files from the desktop and, through itemDropped, the browser's file. One file may join an
// existing track, several take the path that makes new ones.
void TimelineTrackArea::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Cleared before the checks, so a refused drop leaves no preview behind.
    audioDropPreview.reset();

    if (engine == nullptr || files.isEmpty())
        return;

    const juce::Point<int> point (x, y);

    if (insideArea (getLanesViewport(), point))
    {
        if (files.size() == 1)
            dropAudioFileAt (juce::File (files[0]), point);
        else
            dropAudioFilesAt (files, point);
    }

    repaint();
}

// The pair holds the track id first and the lane id second. (0, 0) asks for a new track, while no
// value means that the drop is refused and the message has been shown.
std::optional<std::pair<std::uint64_t, std::uint64_t>> TimelineTrackArea::audioDropDestination (juce::Point<int> point)
{
    // An audio track row takes the file on its lane; any other place makes a new track.
    const auto hit = findRowAt (point);

    if (! hit.has_value() || rows[static_cast<std::size_t> (hit->index)].kind != TimelineRowKind::audioTrack)
        return std::pair<std::uint64_t, std::uint64_t> (0, 0);

    const auto& row = rows[static_cast<std::size_t> (hit->index)];

    // An audio row without a track id must be refused here: passing its 0 on would ask for a new
    // track instead.
    if (row.trackId == 0)
    {
        showDropMessage ("Selected audio track is not available.");
        return std::nullopt;
    }

    return std::pair (row.trackId, row.audioLaneId);
}

bool TimelineTrackArea::dropAudioFileAt (const juce::File& file, juce::Point<int> point)
{
    // The placement's contents are not used, only whether there is one, so a drop is taken only
    // where the preview could be shown.
    if (engine == nullptr || ! insideArea (getLanesViewport(), point) || ! computeAudioDropPlacement (point, 1))
        return false;

    const auto destination = audioDropDestination (point);

    if (! destination.has_value())
        return false;

    // Opened after the last check that can return early; from here on, finishAudioDropStep closes
    // the step on success and on failure.
    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Drop audio file on SONG timeline");

    // The session takes the lane before the track, the reverse of the order in the pair.
    const auto result = session.addAudioClipFromFile (*engine, file, dropTickAtX (point.x), destination->second,
                                                      destination->first, {});

    return finishAudioDropStep (result);
}

// Takes all the files or none. Each one goes to a new track, and all start at the same tick.
bool TimelineTrackArea::dropAudioFilesAt (const juce::StringArray& files, juce::Point<int> point)
{
    if (engine == nullptr || ! insideArea (getLanesViewport(), point) || ! computeAudioDropPlacement (point, 1))
        return false;

    // All paths are checked before the step opens, so one missing file refuses the drop with
    // nothing to put back.
    for (const auto& path : files)
    {
        if (! juce::File (path).existsAsFile())
        {
            showDropMessage ("Dropped file is not available: " + juce::File (path).getFileName());
            return false;
        }
    }

    // Read once before the imports, so a change they make to the view or the grid cannot shift the
    // later files.
    const auto startTick = dropTickAtX (point.x);

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Drop " + juce::String (files.size()) + " audio files on SONG timeline");

    for (const auto& path : files)
    {
        const juce::File file (path);
        const auto result = session.addAudioClipFromFile (*engine, file, startTick, 0, 0, {});

        if (result.ok)
            continue;

        // The step is put back whole: the files of this drop imported so far go too.
        if (onRevertProjectEdit != nullptr)
            onRevertProjectEdit();
        else if (onCancelProjectEdit != nullptr)
            onCancelProjectEdit();

        // The rows must follow the project after it was put back, or they could still show tracks
        // of this drop.
        rebuildRows();
        notifyTimelineViewChanged();
        showDropMessage (result.message.isNotEmpty() ? result.message + " (" + file.getFileName() + ")"
                                                     : "Selected file could not be imported: " + file.getFileName());
        return false;
    }

    // Stands for the drop as a whole, since finishAudioDropStep expects a single result and each
    // file has already succeeded on its own.
    runtime::TimelineAudioClipImportResult allImported;
    allImported.ok = true;
    return finishAudioDropStep (allImported);
}

// Expects an open project step and closes it: a failed result cancels it and shows its message, a
// good one commits it. Returns whether the import succeeded.
bool TimelineTrackArea::finishAudioDropStep (const runtime::TimelineAudioClipImportResult& result)
{
    if (! result.ok)
    {
        if (onCancelProjectEdit != nullptr)
            onCancelProjectEdit();

        showDropMessage (result.message);
        return false;
    }

    // The playback target and the rows are brought up to date while the step is still open, so the
    // commit callback already meets the new rows.
    ensureSongPlaybackTarget();
    rebuildRows();
    notifyTimelineViewChanged();

    if (onCommitProjectEdit != nullptr)
        onCommitProjectEdit();

    return true;
}

//==============================================================================
// Drags inside the window

bool TimelineTrackArea::isInterestedInDragSource (const SourceDetails& details)
{
    if (isAutomationMode() || engine == nullptr)
        return false;

    // A pad counts only while renderPadToTemporaryFile is set, because its drop has to render the
    // pad to a file first.
    const auto& description = details.description;
    return ui::browserAudioFileFromDragDescription (description).has_value() ||
           sequenceDragFromDescription (description).has_value() ||
           patternDragFromDescription (description).has_value() ||
           (renderPadToTemporaryFile != nullptr && padTimelineRenderDragFromDescription (description).has_value());
}

void TimelineTrackArea::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

// Works out all previews afresh in local variables and stores them at the end, so a kind that does
// not apply to this drag or this point is emptied by the same assignment.
void TimelineTrackArea::itemDragMove (const SourceDetails& details)
{
    const auto point = details.localPosition.toInt();
    const auto& description = details.description;
    std::optional<SequenceDropTarget> sequence;
    std::optional<PatternDropPreview> pattern;
    std::optional<AudioDropPlacement> audio;
    std::set<int> pads;

    if (const auto drag = sequenceDragFromDescription (description))
    {
        // Outside the band the sequence stays empty, so its preview disappears while the drag goes
        // on.
        if (isInSequenceBand (point))
            sequence = sequenceDropTarget (*drag, point.x);
    }
    else if (const auto patternDrag = patternDragFromDescription (description))
    {
        // The pattern's own pads show as rows while it hovers, so it can land on them.
        pads = padsWithEventsInPattern (patternDrag->patternId);

        if (const auto target = patternDropTarget (*patternDrag, point))
            pattern = PatternDropPreview{target->pattern, target->startTick, target->highlightRect.getY(),
                                         target->highlightRect.getHeight()};
    }
    else if (padTimelineRenderDragFromDescription (description).has_value() ||
             ui::browserAudioFileFromDragDescription (description).has_value())
    {
        // Both kinds end as one audio file, hence the count of 1.
        audio = computeAudioDropPlacement (point, 1);
    }

    // The rows are rebuilt only when the set of pads differs from the one shown, not on each move
    // of the pointer. For drags other than patterns the set is empty, which removes rows left from
    // an earlier pattern.
    if (pads != dragPreviewPads)
    {
        dragPreviewPads = std::move (pads);
        rebuildRows();
        notifyTimelineViewChanged();

        // The rows moved under the pointer: the pattern's place is found again on the new rows.
        if (const auto patternDrag = patternDragFromDescription (description))
            if (const auto target = patternDropTarget (*patternDrag, point))
                pattern = PatternDropPreview{target->pattern, target->startTick, target->highlightRect.getY(),
                                             target->highlightRect.getHeight()};
    }

    sequenceDropPreview = std::move (sequence);
    audioDropPreview = std::move (audio);
    setPatternDropPreview (std::move (pattern));
}

void TimelineTrackArea::itemDragExit (const SourceDetails&)
{
    clearDropPreviews();
}

// The drag's kind is found by trying each parser in turn, and the first match takes the drop. The
// methods called check the point themselves, so a drop outside their area changes nothing.
void TimelineTrackArea::itemDropped (const SourceDetails& details)
{
    const auto point = details.localPosition.toInt();
    const auto& description = details.description;

    if (engine != nullptr)
    {
        // The browser's audio file lands as the same file dropped from the file manager.
        if (const auto file = ui::browserAudioFileFromDragDescription (description))
            filesDropped (juce::StringArray (file->getFullPathName()), point.x, point.y);
        else if (const auto sequence = sequenceDragFromDescription (description))
            dropSequenceAt (*sequence, point);
        else if (const auto pattern = patternDragFromDescription (description))
            dropPatternAt (*pattern, point);
        else if (const auto pad = padTimelineRenderDragFromDescription (description))
            dropRenderedPadAt (*pad, point);
    }

    // Has to come after the drop: the pad rows shown for a hovering pattern are still in place
    // while dropPatternAt looks for the row under the pointer, and removing them first would move
    // the rows away from it.
    clearDropPreviews();
}

void TimelineTrackArea::clearDropPreviews()
{
    // Without preview pads the rows are unchanged, and the rebuild and its notification are
    // spared.
    if (! dragPreviewPads.empty())
    {
        dragPreviewPads.clear();
        rebuildRows();
        notifyTimelineViewChanged();
    }

    sequenceDropPreview.reset();
    audioDropPreview.reset();
    setPatternDropPreview (std::nullopt);
}

// The band spans the lanes' width from the top of this component down to 42, or to 14 above the
// bottom if that is less. At a height of 200, y = 41 is inside and 42 is not; at a height of 40
// the band ends at 26.
bool TimelineTrackArea::isInSequenceBand (juce::Point<int> point) const
{
    const auto lanes = getLanesViewport();
    const auto bandBottom = std::min (42, getHeight() - 14);
    return point.x >= lanes.getX() && point.x < lanes.getRight() && point.y >= 0 && point.y < bandBottom;
}

// Returns whether the engine created a clip, which it reports with an id other than 0. The row,
// the session and the playback target are touched only in that case.
bool TimelineTrackArea::dropPatternAt (const PatternDrag& drag, juce::Point<int> point)
{
    const auto target = patternDropTarget (drag, point);

    if (engine == nullptr || ! target.has_value())
        return false;

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Drop pattern on SONG timeline");

    const auto placed =
        engine->addPatternToArrangement (drag.patternId, target->startTick, patternDropLengthTicks (drag)) != 0;

    if (placed)
    {
        ensureSongPlaybackTarget();
        session.commitSequencerEdit (*engine, false);
        rebuildRows();
        notifyTimelineViewChanged();
    }

    // Closes the step opened above whether or not a clip was placed, so begin and commit stay
    // paired.
    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    return placed;
}

bool TimelineTrackArea::dropSequenceAt (const SequenceDrag& drag, juce::Point<int> point)
{
    if (engine == nullptr || ! isInSequenceBand (point))
        return false;

    // Takes the same path from x to tick as the hovering preview, including the clamp to the song.
    const auto startTick = sequenceDropStartTick (point.x, drag);

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Drop sequence on SONG timeline");

    auto& arrangement = engine->getArrangement();
    const auto block = arrangement.placeSequence (engine->getPatternEngine(), engine->getSequenceEngine(),
                                                  drag.sequenceNumber, startTick);

    // Block 0 means that nothing was placed, and then only the step is left to close.
    if (block != 0)
    {
        ensureSongPlaybackTarget();
        session.commitSequencerEdit (*engine, false);

        // The groups whose pads received clips open, so the new clips show.
        if (const auto* placed = arrangement.findSequenceBlock (block))
            for (const auto clipId : placed->padClipIds)
                if (const auto* clip = arrangement.findPadClip (clipId); clip != nullptr && clip->globalPadIndex < 128)
                    expandedGroups.insert (static_cast<std::uint16_t> (clip->globalPadIndex / 16 + 1));

        // Must follow the filling of expandedGroups, as the rebuilt rows are to show those groups
        // open. Pad index 35 opens group 35 / 16 + 1 = 3, and indexes below 128 give groups 1 to
        // 8.
        rebuildRows();
        notifyTimelineViewChanged();
    }

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    return block != 0;
}

// Renders the pad to a temporary file and imports that like a dropped audio file. The conditions
// that need no rendering are tested first, so a refused drop costs no render.
bool TimelineTrackArea::dropRenderedPadAt (const PadTimelineRenderDrag& drag, juce::Point<int> point)
{
    if (engine == nullptr || ! insideArea (getLanesViewport(), point) || renderPadToTemporaryFile == nullptr)
        return false;

    // Without this callback the drop counts as allowed.
    if (isAudioDropAllowed != nullptr && ! isAudioDropAllowed())
        return false;

    if (! computeAudioDropPlacement (point, 1))
        return false;

    const auto destination = audioDropDestination (point);

    if (! destination.has_value())
        return false;

    // Runs before the step opens, so a failed render needs only its message and no cancel.
    const auto render = renderPadToTemporaryFile (drag.padTrackId);

    if (! render.ok)
    {
        showDropMessage (render.message);
        return false;
    }

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Drop rendered pad on SONG timeline");

    // Lane before track again. The render's label goes along as the last argument, which the file
    // drops leave empty.
    const auto result = session.addAudioClipFromFile (*engine, render.file, dropTickAtX (point.x), destination->second,
                                                      destination->first, render.label);
    // The temporary file goes as soon as the session has returned, whether the import worked or
    // not, so no exit below has to remember it.
    render.file.deleteFile();

    // Comes before finishAudioDropStep, so the resolved entries are already cleared when the rows
    // are rebuilt.
    if (result.ok)
        clearResolvedAudioAssets();

    return finishAudioDropStep (result);
}

//==============================================================================
// Drag-over previews

void TimelineTrackArea::drawDropPreviews (juce::Graphics& g, juce::Rectangle<int> lanes,
                                          juce::Rectangle<int> band) const
{
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    if (audioDropPreview.has_value() && ! lanes.isEmpty() && g.clipRegionIntersects (lanes))
    {
        // The saved state restores the clip region at the end of the block; without it the cut to
        // the lanes would also apply to the sequence box in the band.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lanes);

        for (const auto& rect : audioDropPreview->targetRects)
        {
            g.setColour (accent.withAlpha (0.16f));
            g.fillRect (rect);
            g.setColour (accent.withAlpha (0.8f));
            g.drawRect (rect, 1);
        }

        // Where the clips will start.
        const auto x = tickToX (lanes, audioDropPreview->startTick);
        g.setColour (accent);
        g.fillRect (x, lanes.getY(), 2, lanes.getHeight());
    }

    if (sequenceDropPreview.has_value() && ! band.isEmpty() && g.clipRegionIntersects (band))
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band);
        // At least 8 pixels wide, so a short sequence stays visible when zoomed out. The box keeps
        // 6 pixels free above and below: a band 42 high gives a box of 30, and a band under 12
        // gives a height of 0 instead of a negative one.
        const juce::Rectangle<int> box (
            tickToX (band, sequenceDropPreview->startTick), band.getY() + 6,
            std::max (8, ticksToWidth (sequenceDropLengthTicks (sequenceDropPreview->sequence))),
            std::max (0, band.getHeight() - 12));
        g.setColour (accent.withAlpha (0.3f));
        g.fillRect (box);
        g.setColour (accent.withAlpha (0.9f));
        g.drawRect (box, 1);
        g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
        g.setFont (ui::makeUiFont (10.0f, juce::Font::bold));
        ui::drawTextLine (g, sequenceDropPreview->sequence.name, box.reduced (6, 0), juce::Justification::centredLeft,
                          true);
    }
}

void TimelineTrackArea::clearResolvedAudioAssets()
{
    waveformModels.clearResolved();
}

} // namespace qo::desktop
