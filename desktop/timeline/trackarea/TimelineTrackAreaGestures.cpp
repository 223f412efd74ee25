/*
 * Turns mouse drags on the timeline into edits of clips, row heights and the marked song range.
 * Move, resize, fade and gain each keep a state record: the begin method fills it, the update
 * method recomputes the result from the values at the press, and the finish method runs one last
 * update, applies the record and clears it, so the record must stay intact until the apply is
 * over. Fades and gain are also previewed in the engine during the drag and put back if the
 * release applies nothing. Row heights, the marquee and the range are written directly as the
 * pointer moves.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/gestures/TimelineGestureRules.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qo::desktop
{

// The SELECT tool's drags that change clips: moving items (audio clips also across audio rows),
// resizing an item by an edge, dragging an audio clip's fades and its gain, and the drags of
// row heights, the marquee and a song range. A press records the values and opens the undo
// step; drags change only the gesture's record (the overlay shows it); the release applies it
// once, finishes the edit and closes the step, also when the arrangement refused. Message
// thread.

namespace
{
    using Item = SelectedTimelineItem;
    using TickRange = std::pair<sequencer::Tick, sequencer::Tick>;

    // Gives the smallest range that covers both, including a gap between them: 0 to 960 and 1920
    // to 2880 become 0 to 2880. The result is empty only when both inputs are, so a loop can start
    // from an empty value.
    std::optional<TickRange> unite (std::optional<TickRange> a, std::optional<TickRange> b)
    {
        if (! a.has_value())
            return b;

        if (! b.has_value())
            return a;

        return TickRange (std::min (a->first, b->first), std::max (a->second, b->second));
    }

    /** The least time between two live hand-overs of a fade or gain preview: each copies the
        published clip list, which a pointer moving at 1 kHz must not do at every event. */
    constexpr double liveEngineUpdateSeconds = 1.0 / 30.0;
} // namespace

// A clip is busy if this area has marked it as pending or if the session runs a job on it. The
// gestures below skip busy clips so that a drag does not change one while its job is at work.
bool TimelineTrackArea::isAudioClipBusy (std::uint64_t audioClipId) const
{
    return pendingAudioJobs.count (audioClipId) > 0 || session.isTimelineAudioClipJobRunning (audioClipId);
}

void TimelineTrackArea::setAudioClipJobPending (std::uint64_t audioClipId, bool pending)
{
    if (pending)
        pendingAudioJobs.emplace (audioClipId, TimelinePendingAudioJob{});
    else
        pendingAudioJobs.erase (audioClipId);
}

// Returns row indices, while the optional lanes list receives the lane ids in the same order. Lane
// k therefore belongs to the audio row with ordinal k, which is how applyClipMove turns a row
// number into a lane. Ids are appended, so the caller should pass an empty list.
std::vector<int> TimelineTrackArea::audioRowsWithLane (std::vector<std::uint64_t>* lanes) const
{
    std::vector<int> found;

    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].kind == TimelineRowKind::audioTrack && rows[i].audioLaneId != 0)
        {
            found.push_back (static_cast<int> (i));

            if (lanes != nullptr)
                lanes->push_back (rows[i].audioLaneId);
        }
    }

    return found;
}

// The result is an ordinal among audio rows, not an index into rows. With a pattern row, audio
// lane A, a pattern row and audio lane B, lane B gives 1 although its row index is 3. The filter
// must stay the same as in audioRowsWithLane, or ordinals and lanes no longer match.
int TimelineTrackArea::audioRowIndexOfLane (std::uint64_t laneId) const
{
    if (laneId == 0)
        return -1;

    int ordinal = 0;

    for (const auto& row : rows)
    {
        if (row.kind == TimelineRowKind::audioTrack && row.audioLaneId != 0)
        {
            if (row.audioLaneId == laneId)
                return ordinal;

            ++ordinal;
        }
    }

    return -1;
}

int TimelineTrackArea::audioRowIndexAt (juce::Point<int> point) const
{
    const auto hit = findRowAt (point);

    if (! hit.has_value())
        return -1;

    const auto& row = rows[static_cast<std::size_t> (hit->index)];
    return row.kind == TimelineRowKind::audioTrack ? audioRowIndexOfLane (row.audioLaneId) : -1;
}

//==============================================================================
void TimelineTrackArea::beginClipMove (const SelectedTimelineItem& pressed, juce::Point<int> press)
{
    // Clearing first means that each early return below leaves no active move behind, and the
    // update method then ignores the drag.
    moveState = {};

    if (engine == nullptr)
        return;

    auto items = selection.getItems();

    // An item that is pressed without being selected moves along with the selection. It is added
    // only to this local copy; the selection itself stays as it is.
    if (! isItemSelected (items, pressed))
        items.insert (items.begin(), pressed);

    const auto& arrangementIndex = getArrangementIndex();
    TimelineMoveState state;
    state.press = press;

    for (const auto& item : effectiveTimelineSelection (items))
    {
        // A busy audio clip stays where it is while the rest of the selection moves.
        if (item.kind == Item::audioClip && isAudioClipBusy (item.audioClipId))
            continue;

        const auto range = getItemTickRange (item);

        if (! range.has_value() || range->second <= range->first)
            continue;

        TimelineMoveEntry entry;
        entry.item = item;
        entry.start = range->first;
        entry.length = range->second - range->first;

        if (item.kind == Item::patternClip)
        {
            // A pattern clip stands for several pad clips. Their ids and starts are noted at the
            // press, so the release shifts each from its own start and keeps the distances between
            // them. Without a pad clip there is nothing to move, and the item is left out.
            for (const auto* clip :
                 arrangementIndex.padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick))
                entry.padClips.emplace_back (clip->clipId, clip->timelineStartTick);

            if (entry.padClips.empty())
                continue;
        }
        else if (item.kind == Item::audioClip)
        {
            if (const auto* clip = arrangementIndex.findAudioClip (item.audioClipId))
            {
                entry.audioLane = clip->audioLaneId;
                entry.audioRow = audioRowIndexOfLane (clip->audioLaneId);
            }
        }

        // The index is taken before the push, when the size still equals the position the new
        // entry is about to get.
        state.entryOf.emplace (item.identity(), state.entries.size());
        state.entries.push_back (std::move (entry));
    }

    if (state.entries.empty())
        return;

    // The whole group shares one delta, so the earliest start limits the way left and the tightest
    // gap to the song's end the way right. In a song of 7680 ticks, with items at 960 (length 960)
    // and 3840 (length 1920), the delta may run from -960 to 1920.
    const auto length = songLengthTicks();
    auto smallestStart = state.entries.front().start;
    auto room = length - state.entries.front().length - state.entries.front().start;

    for (const auto& entry : state.entries)
    {
        smallestStart = std::min (smallestStart, entry.start);
        room = std::min (room, length - entry.length - entry.start);
    }

    state.minimumDelta = -smallestStart;
    state.maximumDelta = room;

    // Only a drag that started on an audio clip can change rows. The highest and lowest rows in
    // use limit it so that the group keeps its shape: with four audio rows and clips on rows 1 and
    // 2, the row delta may run from -1 to 1.
    if (pressed.kind == Item::audioClip)
    {
        const auto audioRows = static_cast<int> (audioRowsWithLane().size());
        const auto* pressedEntry = state.find (pressed);
        // These start values lie outside the valid rows on the opposite side, so the first entry
        // with a row replaces both. Entries with row -1 have no lane among the rows and do not
        // count.
        auto lowest = audioRows;
        auto highest = -1;

        for (const auto& entry : state.entries)
        {
            if (entry.audioRow >= 0)
            {
                lowest = std::min (lowest, entry.audioRow);
                highest = std::max (highest, entry.audioRow);
            }
        }

        if (pressedEntry != nullptr && pressedEntry->audioRow >= 0 && audioRows > 0)
        {
            state.pressedAudioRow = pressedEntry->audioRow;
            state.minimumRowDelta = -lowest;
            state.maximumRowDelta = audioRows - highest - 1;
        }
    }

    // The record is put in place only when complete, and the edit step is opened only after that,
    // so a press that finds nothing to move opens no step.
    state.active = true;
    moveState = std::move (state);

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Move timeline clip");

    stampInteraction();
}

void TimelineTrackArea::updateMoveDrag (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (! moveState.active || engine == nullptr)
        return;

    const auto barTicks = getBarTicks();
    auto delta = dragDeltaTicks (position.x - moveState.press.x, barTicks, view.pixelsPerBar);

    // Holding Ctrl moves freely; otherwise the delta is snapped to the song grid. Clamping comes
    // after the snap, so the song's bounds win even where they do not lie on the grid.
    if (! modifiers.isCtrlDown())
        delta = snapMoveDelta (delta, sequencer::songGridStepTicks (getSongGrid(), barTicks));

    delta = clampBetween (delta, moveState.minimumDelta, moveState.maximumDelta);
    // Starting from the last row delta keeps the clips on their current target row while the
    // pointer is over a row that is not an audio row.
    auto rowDelta = moveState.rowDelta;

    if (moveState.pressedAudioRow >= 0)
    {
        // std::clamp needs a lower bound that is not above the upper one, which the std::max
        // guarantees.
        if (const auto row = audioRowIndexAt (position); row >= 0)
            rowDelta = std::clamp (row - moveState.pressedAudioRow, moveState.minimumRowDelta,
                                   std::max (moveState.minimumRowDelta, moveState.maximumRowDelta));
    }

    if (delta == moveState.tickDelta && rowDelta == moveState.rowDelta)
        return;

    moveState.tickDelta = delta;
    moveState.rowDelta = rowDelta;
    stampInteraction();
    interactionOverlay.repaint();
}

bool TimelineTrackArea::applyClipMove (sequencer::Tick tickDelta, int rowDelta)
{
    if (engine == nullptr)
        return false;

    using Move = sequencer::ArrangementItemMove;
    std::vector<std::uint64_t> laneOfRow;
    // The lanes are read again at the release, in the order of the ordinals stored in the entries.
    audioRowsWithLane (&laneOfRow);
    std::vector<Move> moves;
    moves.reserve (moveState.entries.size());

    // Items that keep their start need no move; audio clips may still change rows. The whole
    // selection goes to the arrangement as one batch: one sort, however many items.
    for (const auto& entry : moveState.entries)
    {
        const auto to = entry.start + tickDelta;

        switch (entry.item.kind)
        {
        case Item::sequenceBlock:
            if (tickDelta != 0)
                moves.push_back ({Move::Kind::sequenceBlock, entry.item.sequenceBlockId, to});
            break;
        case Item::patternClip:
            if (tickDelta != 0)
                for (const auto& [clipId, start] : entry.padClips)
                    moves.push_back ({Move::Kind::padClip, clipId, start + tickDelta});
            break;
        case Item::padClip:
            if (tickDelta != 0)
                moves.push_back ({Move::Kind::padClip, entry.item.padClipId, to});
            break;
        case Item::midiClip:
            if (tickDelta != 0)
                moves.push_back ({Move::Kind::midiClip, entry.item.midiClipId, to});
            break;
        case Item::audioClip:
        {
            // An entry without a row, or one whose target row does not exist, keeps the lane it
            // had at the press. With the clip on row 1 and a row delta of 1, it gets the lane of
            // row 2.
            const auto targetRow = entry.audioRow + rowDelta;
            const auto lane = entry.audioRow >= 0 && targetRow >= 0 && targetRow < static_cast<int> (laneOfRow.size())
                                  ? laneOfRow[static_cast<std::size_t> (targetRow)]
                                  : entry.audioLane;
            // Audio clips are added even when neither tick nor lane changes, so a non-empty batch
            // does not mean a change; the count returned by moveItems decides that.
            moves.push_back ({Move::Kind::audioClip, entry.item.audioClipId, to, lane});
            break;
        }
        default:
            break;
        }
    }

    const auto changed = ! moves.empty() && engine->getArrangement().moveItems (moves) > 0;

    if (changed)
        finishTimelineEdit();

    return changed;
}

void TimelineTrackArea::finishMove (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    // The release position may differ from the last drag event, so it is taken in before the
    // deltas are read.
    updateMoveDrag (position, modifiers);
    const auto tickDelta = moveState.tickDelta;

    if ((tickDelta != 0 || moveState.rowDelta != 0) && applyClipMove (tickDelta, moveState.rowDelta))
    {
        // Pattern, pad and MIDI clip items carry their start; they keep their identity with the new one.
        const auto shifted = [tickDelta] (SelectedTimelineItem item)
        {
            if (item.kind == Item::patternClip || item.kind == Item::padClip || item.kind == Item::midiClip)
                item.startTick += tickDelta;

            return item;
        };

        // The start is part of how these items are recognised, so the selection would point at the
        // old places if it were not shifted by the same delta. The primary item gets the same
        // shift to stay equal to its entry in the list.
        auto items = selection.getItems();
        std::transform (items.begin(), items.end(), items.begin(), shifted);
        setSelection (items, shifted (selection.getPrimary()));
    }

    moveState = {};

    // The callback is also called when nothing moved or the arrangement refused, because the step
    // was opened at the press.
    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    repaint();
    interactionOverlay.repaint();
}

//==============================================================================
std::optional<std::pair<sequencer::Tick, sequencer::Tick>>
TimelineTrackArea::padClipContentExtent (const sequencer::PadClip& clip) const
{
    if (engine == nullptr)
        return std::nullopt;

    sequencer::Tick contentLength = 0;

    // A local clip takes its length from its own phrase, others from the source pattern. A phrase
    // that is not found leaves the length at zero, which counts as no extent.
    if (clip.isLocal())
    {
        if (const auto* local = engine->getArrangement().findLocalPadPhrase (clip.localPhraseId))
            contentLength = local->coordinateLengthTicks;
    }
    else
    {
        contentLength = engine->getPatternEngine().patternLengthTicks (clip.sourcePatternId);
    }

    if (contentLength <= 0)
        return std::nullopt;

    // The origin is the tick where the content would begin if nothing were cut off at the left. A
    // clip at 3840 that starts 960 ticks into content of 1920 ticks has its origin at 2880, so its
    // edges can reach from 2880 to 4800.
    const auto origin = clip.timelineStartTick - clip.sourceStartTick;
    return TickRange (origin, origin + contentLength);
}

std::optional<std::pair<sequencer::Tick, sequencer::Tick>>
TimelineTrackArea::getItemResizeLimits (const SelectedTimelineItem& item) const
{
    if (engine == nullptr)
        return std::nullopt;

    // The limits tell how far the edges can be pulled before the item runs out of content. They
    // are in timeline ticks and may begin below zero when more content is cut off at the left than
    // there is song before the clip.
    const auto& arrangementIndex = getArrangementIndex();

    switch (item.kind)
    {
    case Item::padClip:
        if (const auto* clip = arrangementIndex.findPadClip (item.padClipId))
            return padClipContentExtent (*clip);
        break;

    case Item::patternClip:
    {
        std::optional<TickRange> covered;

        // The widest reach over the pad clips is used; clips without content add nothing, and if
        // none has any the result is empty and the resize is refused.
        for (const auto* clip :
             arrangementIndex.padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick))
            covered = unite (covered, padClipContentExtent (*clip));

        return covered;
    }

    case Item::sequenceBlock:
        if (const auto* block = arrangementIndex.findSequenceBlock (item.sequenceBlockId))
        {
            std::optional<TickRange> covered;

            for (const auto id : block->padClipIds)
                if (const auto* clip = arrangementIndex.findPadClip (id))
                    covered = unite (covered, padClipContentExtent (*clip));

            if (covered.has_value())
                return covered;

            // A block whose pad clips give no extent can still be shortened: its present bounds
            // serve as the limits.
            return TickRange (block->timelineStartTick, block->timelineStartTick + block->timelineLengthTicks);
        }
        break;

    case Item::audioClip:
        if (const auto* clip = arrangementIndex.findAudioClip (item.audioClipId))
        {
            const auto* asset = arrangementIndex.findAudioAsset (clip->audioAssetId);

            if (asset == nullptr || clip->timelineLengthTicks <= 0 || clip->sourceLengthSamples <= 0)
                break;

            const auto assetLength = asset->sourceLengthSamples;

            // The clip's slice must lie within the asset, otherwise the layout below would not
            // describe it. A length of zero is also refused, since it is used as a divisor.
            if (assetLength < clip->sourceStartSample + clip->sourceLengthSamples || assetLength <= 0)
                break;

            // The whole asset laid out at the clip's current rate.
            const auto whole = std::max<sequencer::Tick> (
                std::llround (static_cast<double> (assetLength) * static_cast<double> (clip->timelineLengthTicks) /
                              static_cast<double> (clip->sourceLengthSamples)),
                1);
            // This is the part of the asset that lies ahead of the clip's start. For an asset of
            // 480000 samples and a clip at tick 3840 that plays 192000 samples from sample 96000
            // over 1920 ticks, the whole is 4800 ticks and the part before is 960, so the limits
            // are 2880 and 7680.
            const auto before = static_cast<sequencer::Tick> (std::llround (
                static_cast<double> (whole) * static_cast<double> (clip->sourceStartSample) / assetLength));
            return TickRange (clip->timelineStartTick - before, clip->timelineStartTick + whole - before);
        }
        break;

    case Item::midiClip:
        if (const auto* clip = arrangementIndex.findMidiClip (item.midiClipId);
            clip != nullptr && clip->sourceLengthTicks > 0 && clip->sourceStartTick >= 0)
        {
            const auto origin = clip->timelineStartTick - clip->sourceStartTick;
            return TickRange (origin, origin + clip->sourceLengthTicks);
        }
        break;

    default:
        break;
    }

    return std::nullopt;
}

// Returns 1 for the left edge, 2 for the right and 0 for none, the codes that beginClipResize
// takes. Only a single selected item offers edges.
int TimelineTrackArea::findResizeEdge (juce::Point<int> point) const
{
    const auto& items = selection.getItems();

    if (items.size() != 1)
        return 0;

    const auto& item = items.front();

    if (item.kind == Item::audioClip && isAudioClipBusy (item.audioClipId))
        return 0;

    const auto bounds = getItemBounds (item);

    if (! bounds.has_value())
        return 0;

    // The grab zone is centred on the edge and reaches outside the item: at a width of 100 it is
    // 12 pixels, from 6 before the edge to 5 after it. On very narrow items the two zones overlap,
    // and the left edge wins because it is tested first.
    const auto zone = std::clamp (bounds->getWidth() / 2, 6, 12);
    const auto within = [&] (int left)
    { return point.x >= left && point.x < left + zone && point.y >= bounds->getY() && point.y < bounds->getBottom(); };

    if (within (bounds->getX() - zone / 2))
        return 1;

    if (within (bounds->getRight() - zone / 2))
        return 2;

    return 0;
}

bool TimelineTrackArea::beginClipResize (int edge, juce::ModifierKeys modifiers)
{
    if (engine == nullptr || (edge != 1 && edge != 2))
        return false;

    const auto item = selection.getPrimary();

    if (item.kind == Item::audioClip && isAudioClipBusy (item.audioClipId))
        return false;

    const auto range = getItemTickRange (item);
    const auto limits = getItemResizeLimits (item);

    if (! range.has_value() || ! limits.has_value())
        return false;

    const auto minimum = resizeMinimumLength (getSongGrid(), modifiers.isCtrlDown());

    // With no more content than the minimum length there is no room to resize. MIDI clips are
    // exempt because their limits are replaced by the song's bounds below.
    if (item.kind != Item::midiClip && limits->second - limits->first <= minimum)
        return false;

    TimelineResizeState state;
    state.edge = edge;
    state.item = item;
    state.initialStart = state.currentStart = range->first;
    state.initialEnd = state.currentEnd = range->second;
    state.startLimit = limits->first;
    state.endLimit = limits->second;
    state.minimumLength = minimum;
    // Shift makes the drag of an audio clip a stretch instead of a trim. This is fixed at the
    // press; letting go of Shift later does not change it.
    state.stretch = modifiers.isShiftDown() && item.kind == Item::audioClip;
    const auto& arrangementIndex = getArrangementIndex();

    if (item.kind == Item::midiClip)
    {
        state.startLimit = 0;
        state.endLimit = songLengthTicks();
    }
    else if (item.kind == Item::patternClip || item.kind == Item::padClip)
    {
        // Each pad clip keeps its own content extent, since the limits above cover the group as a
        // whole and a single clip may have less content.
        const auto add = [&] (const sequencer::PadClip& clip)
        {
            if (const auto extent = padClipContentExtent (clip))
                state.padClipBounds.push_back ({clip.clipId, extent->first, extent->second});
        };

        if (item.kind == Item::padClip)
        {
            if (const auto* clip = arrangementIndex.findPadClip (item.padClipId))
                add (*clip);
        }
        else
        {
            for (const auto* clip :
                 arrangementIndex.padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick))
                add (*clip);
        }

        if (state.padClipBounds.empty())
            return false;
    }
    else if (item.kind == Item::audioClip)
    {
        const auto* clip = arrangementIndex.findAudioClip (item.audioClipId);
        // A clip that is not found also gives a null asset, so the return below covers both cases
        // and clip can be used after it.
        const auto* asset = clip != nullptr ? arrangementIndex.findAudioAsset (clip->audioAssetId) : nullptr;

        if (asset == nullptr || asset->sourceLengthSamples <= 0)
            return false;

        state.sourceStartLimit = 0;
        state.sourceEndLimit = asset->sourceLengthSamples;

        // A stretch keeps the same slice of samples and may take any length within the song, while
        // a trim stays at the present rate and may reveal samples up to the ends of the asset.
        if (state.stretch)
        {
            state.startLimit = 0;
            state.endLimit = songLengthTicks();
            state.sourceStartLimit = clip->sourceStartSample;
            state.sourceEndLimit = clip->sourceStartSample + clip->sourceLengthSamples;
        }
    }

    // Up to here a refusal leaves the previous record untouched and opens no step.
    resizeState = std::move (state);

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit (resizeState.stretch ? "Stretch timeline audio clip" : "Resize timeline clip");

    setCursorType (juce::MouseCursor::LeftRightResizeCursor);
    stampInteraction();
    return true;
}

void TimelineTrackArea::updateEdgeResizeDrag (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (! resizeState.isActive())
        return;

    // Ctrl is read at each event, so free placement and the minimum length can change in the
    // middle of a drag. The range is worked out from the edges at the press, not from the last
    // result, so rounding does not add up.
    const auto ctrl = modifiers.isCtrlDown();
    const auto [start, end] =
        resizedRange (resizeState.edge, tickAtPoint (position, ctrl), resizeState.initialStart, resizeState.initialEnd,
                      resizeState.startLimit, resizeState.endLimit, resizeMinimumLength (getSongGrid(), ctrl));

    if (start == resizeState.currentStart && end == resizeState.currentEnd)
        return;

    resizeState.currentStart = start;
    resizeState.currentEnd = end;
    stampInteraction();
    interactionOverlay.repaint();
}

bool TimelineTrackArea::commitClipResize()
{
    if (engine == nullptr || ! resizeState.isActive())
        return false;

    auto& arrangement = engine->getArrangement();
    const auto s = resizeState.currentStart;
    const auto e = resizeState.currentEnd;
    auto item = resizeState.item;
    auto changed = false;

    switch (item.kind)
    {
    case Item::sequenceBlock:
        changed = arrangement.setSequenceBlockBounds (item.sequenceBlockId, s, e);
        break;
    case Item::patternClip:
    case Item::padClip:
        // The call stands before || changed on purpose: the other way round, the first success
        // would skip the call for the remaining pad clips. The clips get the same new range but
        // each its own content limits.
        for (const auto& bounds : resizeState.padClipBounds)
            changed = arrangement.setPadClipBounds (bounds.padClipId, s, e, bounds.contentStart, bounds.contentEnd) ||
                      changed;
        break;
    case Item::audioClip:
        changed = arrangement.setAudioClipBounds (item.audioClipId, s, e, resizeState.startLimit, resizeState.endLimit,
                                                  resizeState.sourceStartLimit, resizeState.sourceEndLimit);
        break;
    case Item::midiClip:
        if (const auto* clip = arrangement.findMidiClip (item.midiClipId))
        {
            // The drag was limited only by the song, but the arrangement is given the extent of
            // the clip's content, computed from the clip as it is now.
            const auto origin = clip->timelineStartTick - clip->sourceStartTick;
            changed = arrangement.setMidiClipBounds (item.midiClipId, s, e, origin, origin + clip->sourceLengthTicks);
        }
        break;
    default:
        break;
    }

    if (! changed)
        return false;

    // These items carry their start tick, so after a drag of the left edge the old selection would
    // no longer match. Selecting the item with its new start keeps it selected.
    if (item.kind == Item::patternClip || item.kind == Item::padClip || item.kind == Item::midiClip)
    {
        item.startTick = s;
        selectItems ({item});
    }

    finishTimelineEdit();
    return true;
}

void TimelineTrackArea::finishResize (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    updateEdgeResizeDrag (position, modifiers);

    // A pattern clip's edge stops at its pattern's content; released past it, the musician is
    // told why the clip did not follow.
    const auto kind = resizeState.item.kind;
    const char* refusal = nullptr;

    // The refusal is worked out from the raw release position and the limits, so it has to be done
    // before the record is cleared; the message is shown only after the edit has ended.
    if (kind == Item::patternClip || kind == Item::padClip)
        refusal = patternClipResizeRefusal (resizeState.edge, tickAtPoint (position, modifiers.isCtrlDown()),
                                            resizeState.startLimit, resizeState.endLimit);

    // A stretch that started its job leaves the step open until the job's completion.
    auto jobStarted = false;

    if (resizeState.stretch)
        jobStarted = commitTimelineAudioStretchResize();
    else
        commitClipResize();

    resizeState = {};

    if (! jobStarted && onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    if (refusal != nullptr)
        showTimelineMessage (refusal);

    updateMouseCursor (position);
    repaint();
    interactionOverlay.repaint();
}

//==============================================================================
std::optional<TimelineRowHit> TimelineTrackArea::findAudioTrackRowAt (juce::Point<int> point) const
{
    // Fade and gain handles exist only inside the lanes' visible area and on audio rows that have
    // a lane.
    if (engine == nullptr || ! getLanesViewport().contains (point))
        return std::nullopt;

    const auto hit = findRowAt (point);

    if (! hit.has_value())
        return std::nullopt;

    const auto& row = rows[static_cast<std::size_t> (hit->index)];

    if (row.kind != TimelineRowKind::audioTrack || row.audioLaneId == 0)
        return std::nullopt;

    return hit;
}

std::optional<std::pair<int, SelectedTimelineItem>> TimelineTrackArea::findFadeHandle (juce::Point<int> point) const
{
    const auto hit = findAudioTrackRowAt (point);

    if (! hit.has_value())
        return std::nullopt;

    const auto& row = rows[static_cast<std::size_t> (hit->index)];

    const auto lanes = getLanesViewport();
    const auto y0 = hit->bounds.getY();
    const auto rh = hit->bounds.getHeight();
    // The grip height follows the row: a row of 60 pixels gives 14 + 4 = 18, a row of 24 gives 8 +
    // 4 = 12.
    const auto grip = std::clamp ((rh - 8) / 2, 6, 14) + 4;
    const auto& clips = getArrangementIndex().audioClipsOfLane (row.audioLaneId);

    // Going backwards lets the later clip in the lane's list win where two overlap.
    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
    {
        const auto* clip = *it;

        if (isAudioClipBusy (clip->audioClipId))
            continue;

        const auto item = Item::makeAudioClip (getAudioClipDisplaySpan (*clip).startTick, clip->audioClipId);
        const auto range = getItemTickRange (item);

        if (! range.has_value())
            continue;

        const auto x = tickToX (lanes, range->first);
        const auto w = std::max (10, ticksToWidth (range->second - range->first));
        // The corners work even without a fade, so a new one can be drawn out of them. At the
        // minimum width of 10 pixels both are 6 wide and overlap by two, where the fade in wins.
        const auto corner = std::clamp (w / 2, 6, 14);
        const auto inner = std::max (w - 6, 0);
        const auto low = std::min (w - 6, 1);
        const auto high = std::max (w - 6, 1);

        if (juce::Rectangle<int> (x, y0 + 2, corner, grip).contains (point))
            return std::pair (1, item);

        if (juce::Rectangle<int> (x + w - corner, y0 + 2, corner, grip).contains (point))
            return std::pair (2, item);

        // An existing fade can also be grabbed where it ends, by a square of 16 pixels around that
        // point. In a clip 100 pixels wide a fade in of 30 pixels has its centre at x + 33, and a
        // fade out of 30 at x + 67.
        if (clip->timelineLengthTicks > 0 && clip->fadeInTicks > 0 &&
            juce::Rectangle<int> (x + 3 + std::clamp (ticksToWidth (clip->fadeInTicks), low, high) - 8, y0, 16, 16)
                .contains (point))
            return std::pair (1, item);

        if (clip->fadeOutTicks > 0 &&
            juce::Rectangle<int> (x + 3 + inner - std::clamp (ticksToWidth (clip->fadeOutTicks), low, high) - 8, y0, 16,
                                  16)
                .contains (point))
            return std::pair (2, item);
    }

    return std::nullopt;
}

bool TimelineTrackArea::beginFadeDrag (const SelectedTimelineItem& item, int which, int pressX)
{
    if (engine == nullptr || item.kind != Item::audioClip)
        return false;

    const auto* clip = engine->getArrangement().findAudioClip (item.audioClipId);

    if (clip == nullptr || clip->timelineLengthTicks <= 0)
        return false;

    fadeState = {};
    fadeState.active = true;
    fadeState.which = which;
    fadeState.item = item;
    fadeState.pressX = pressX;
    // The initial values stay fixed through the drag. The update measures from them, and
    // restoreLiveClipSound returns to them.
    fadeState.initialFadeIn = fadeState.fadeIn = clip->fadeInTicks;
    fadeState.initialFadeOut = fadeState.fadeOut = clip->fadeOutTicks;
    fadeState.clipLength = clip->timelineLengthTicks;

    selectItems ({item});

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit (which == 1 ? "Change FADE IN for timeline audio clip"
                                         : "Change FADE OUT for timeline audio clip");

    setCursorType (which == 1 ? juce::MouseCursor::TopLeftCornerResizeCursor
                              : juce::MouseCursor::TopRightCornerResizeCursor);
    stampInteraction();
    repaint();
    updateFadeDrag (pressX);
    return true;
}

void TimelineTrackArea::updateFadeDrag (int x)
{
    if (! fadeState.active)
        return;

    const auto delta = dragDeltaTicks (x - fadeState.pressX, getBarTicks(), view.pixelsPerBar);
    // Both fades come back from the helper, so either may differ from its value at the press
    // whichever handle is dragged.
    const auto [fadeIn, fadeOut] =
        draggedFades (fadeState.which, delta, fadeState.initialFadeIn, fadeState.initialFadeOut, fadeState.clipLength);

    if (fadeIn == fadeState.fadeIn && fadeOut == fadeState.fadeOut)
        return;

    fadeState.fadeIn = fadeIn;
    fadeState.fadeOut = fadeOut;
    // Once set, this stays true even if the pointer returns to the press position, so the release
    // still writes the fades.
    fadeState.changed = true;
    fadeState.enginePending = true;
    stampInteraction();
    // The send may be held back by the time limit; enginePending then stays set and a later call
    // delivers the newest values.
    sendLiveClipSoundToEngine (now());
    interactionOverlay.repaint();
}

void TimelineTrackArea::finishFadeDrag (int x)
{
    updateFadeDrag (x);
    const auto id = fadeState.item.audioClipId;

    if (fadeState.changed && engine != nullptr &&
        engine->getArrangement().setAudioClipFades (id, fadeState.fadeIn, fadeState.fadeOut))
    {
        // The published clip gets its fades at once; the song schedule keeps its clip list.
        engine->setTimelineAudioClipFades (id, fadeState.fadeIn, fadeState.fadeOut);
        session.commitSequencerEdit (*engine, false);
        notifyTimelineViewChanged();
    }
    else
    {
        // This has to run before the record is cleared, since it needs the active flag and the
        // initial fades to undo the preview.
        restoreLiveClipSound();
        repaint();
    }

    fadeState = {};

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();
}

std::optional<SelectedTimelineItem> TimelineTrackArea::findGainHandle (juce::Point<int> point) const
{
    const auto hit = findAudioTrackRowAt (point);

    if (! hit.has_value())
        return std::nullopt;

    const auto& row = rows[static_cast<std::size_t> (hit->index)];

    const auto lanes = getLanesViewport();
    const auto y0 = hit->bounds.getY();
    // The strip runs over the full width of the clip: 8 + 4 = 12 pixels high in a row of 60, 4 + 4
    // = 8 in a row of 20. It starts at the same height as the fade corners and covers them, so a
    // caller that wants the fades to win must ask findFadeHandle first.
    const auto strip = std::clamp ((hit->bounds.getHeight() - 8) / 3, 4, 8) + 4;
    const auto& clips = getArrangementIndex().audioClipsOfLane (row.audioLaneId);

    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
    {
        const auto* clip = *it;

        if (isAudioClipBusy (clip->audioClipId))
            continue;

        const auto item = Item::makeAudioClip (getAudioClipDisplaySpan (*clip).startTick, clip->audioClipId);

        if (const auto range = getItemTickRange (item))
        {
            const auto x = tickToX (lanes, range->first);
            const auto w = std::max (10, ticksToWidth (range->second - range->first));

            if (juce::Rectangle<int> (x, y0 + 2, w, strip).contains (point))
                return item;
        }
    }

    return std::nullopt;
}

bool TimelineTrackArea::beginGainDrag (const SelectedTimelineItem& item, int pressY)
{
    if (engine == nullptr || item.kind != Item::audioClip)
        return false;

    const auto* clip = engine->getArrangement().findAudioClip (item.audioClipId);

    if (clip == nullptr)
        return false;

    gainState = {};
    gainState.active = true;
    gainState.item = item;
    gainState.pressY = pressY;
    gainState.initialGainDb = gainState.gainDb = clip->gainDb;

    selectItems ({item});

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Change GAIN for timeline audio clip");

    setCursorType (juce::MouseCursor::UpDownResizeCursor);
    stampInteraction();
    repaint();
    // Only the vertical position counts for gain, so x can be zero.
    updateGainDrag ({0, pressY});
    return true;
}

void TimelineTrackArea::updateGainDrag (juce::Point<int> position)
{
    if (! gainState.active)
        return;

    const auto gain = draggedGainDb (gainState.initialGainDb, position.y - gainState.pressY);

    // Differences under 0.001 dB count as no change, which avoids comparing floats for equality
    // and spares a repaint.
    if (std::abs (gain - gainState.gainDb) < 0.001f)
        return;

    gainState.gainDb = gain;
    gainState.changed = true;
    gainState.enginePending = true;
    stampInteraction();
    sendLiveClipSoundToEngine (now());
    interactionOverlay.repaint();
}

void TimelineTrackArea::finishGainDrag (juce::Point<int> position)
{
    updateGainDrag (position);
    const auto id = gainState.item.audioClipId;

    if (gainState.changed && engine != nullptr && engine->getArrangement().setAudioClipGainDb (id, gainState.gainDb))
    {
        engine->setTimelineAudioClipGain (id, gainState.gainDb);
        // Unlike a change of fades, a change of gain also refreshes the song schedule after the
        // published clip has its new value.
        refreshSongSchedule();
        session.commitSequencerEdit (*engine, false);
        notifyTimelineViewChanged();
    }
    else
    {
        restoreLiveClipSound();
        repaint();
    }

    gainState = {};

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();
}

void TimelineTrackArea::sendLiveClipSoundToEngine (double nowMilliseconds)
{
    if (engine == nullptr)
        return;

    const auto seconds = nowMilliseconds / 1000.0;
    // The same test serves fades and gain, as both records have these three fields. After a send
    // at 10.000 seconds, a change at 10.020 waits and one at 10.034 goes out, the limit being
    // about 33 milliseconds.
    const auto due = [seconds] (const auto& state)
    { return state.active && state.enginePending && seconds - state.engineUpdateSeconds >= liveEngineUpdateSeconds; };

    // Only the published clip changes: the song schedule and the arrangement wait for the release.
    if (due (fadeState))
    {
        engine->setTimelineAudioClipFades (fadeState.item.audioClipId, fadeState.fadeIn, fadeState.fadeOut);
        fadeState.engineUpdateSeconds = seconds;
        fadeState.enginePending = false;
    }

    if (due (gainState))
    {
        engine->setTimelineAudioClipGain (gainState.item.audioClipId, gainState.gainDb);
        gainState.engineUpdateSeconds = seconds;
        gainState.enginePending = false;
    }
}

void TimelineTrackArea::restoreLiveClipSound()
{
    if (engine == nullptr)
        return;

    // A send stores the current time here, so a value above -1000 is taken as the sign that a
    // preview went out. Without one the engine still plays the initial sound and is not called.
    if (fadeState.active && fadeState.engineUpdateSeconds > -1000.0)
        engine->setTimelineAudioClipFades (fadeState.item.audioClipId, fadeState.initialFadeIn,
                                           fadeState.initialFadeOut);

    if (gainState.active && gainState.engineUpdateSeconds > -1000.0)
        engine->setTimelineAudioClipGain (gainState.item.audioClipId, gainState.initialGainDb);
}

//==============================================================================
void TimelineTrackArea::updateRowHeightDrag (juce::Point<int> position)
{
    if (! rowResize.active)
        return;

    // The height is measured from the press, so it follows the pointer without drift. It is set
    // during the drag, and only when the clamped value differs from the row's present height.
    const auto height = clampTrackRowHeight (position.y - rowResize.press.y + rowResize.startHeight);

    if (height != getTrackRowHeight (rowResize.trackId))
        setCustomTrackHeight (rowResize.trackId, height);
}

void TimelineTrackArea::updateMarqueeDrag (juce::Point<int> position)
{
    if (! marqueeState.active)
        return;

    // Only the moving corner is stored here; the selection does not change during the drag.
    marqueeState.corner = position;

    if (interactionOverlay.isVisible())
        interactionOverlay.repaint();
}

void TimelineTrackArea::updateRangeSelectionDrag (int x)
{
    if (! rangeSelectionActive)
        return;

    const auto length = songLengthTicks();
    const auto step = sequencer::songGridStepTicks (getSongGrid(), getBarTicks());
    // The range is at least one grid step long, or one tick when there is no step.
    const auto minimum = std::max<sequencer::Tick> (step, 1);
    auto tick = tickAtX (x);

    if (step > 0)
        tick = snapTickToGrid (tick, step);

    tick = std::clamp<sequencer::Tick> (tick, 0, length);

    // A pointer that lands on the anchor marks one step to its right: with an anchor of 960 and a
    // step of 240 the range is 960 to 1200.
    if (tick == rangeAnchor)
        tick = std::clamp<sequencer::Tick> (rangeAnchor + minimum, 0, length);

    auto start = std::min (rangeAnchor, tick);
    auto end = std::max (rangeAnchor, tick);

    if (end - start < minimum)
    {
        // The range grows away from the anchor, on the side of the pointer. With an anchor of
        // 1000, a tick of 960 and a minimum of 240, the start moves to 760 and the end stays at
        // 1000.
        if (tick < rangeAnchor)
            start = std::max<sequencer::Tick> (rangeAnchor - minimum, 0);
        else
            end = std::min (rangeAnchor + minimum, length);
    }

    if (start == rangeStart && end == rangeEnd)
        return;

    rangeStart = start;
    rangeEnd = end;
    stampInteraction();
    repaint();
}

} // namespace qo::desktop
