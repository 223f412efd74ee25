/*
 * Turns the current selection or the clipboard into changes of the engine's arrangement, one item
 * at a time by kind. Paste and duplicate both work out a target tick per item, place each through
 * duplicateItemAt and end in finishPlacedCopies, which selects the copies and closes the undo
 * step. Delete removes items directly and runs the same closing sequence itself. The clipboard
 * holds item references with offsets from the earliest one, so a paste copies the items as they
 * are at paste time. The session commit, row rebuild and view notice follow the arrangement
 * change, inside the undo step.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

// The selection-wide edits: the effective selection, the track area's own clipboard (references
// to arrangement items, never the system clipboard), paste at the playhead, duplicate behind
// the items, delete, and the keys that reach them. Each edit that changes the arrangement is
// one sequencer undo step; one that changes nothing closes its step unrecorded. Also the edit's
// common ending. Message thread.

namespace
{
    using Item = SelectedTimelineItem;

    // Integer division drops the remainder, so adding barTicks - 1 first lifts any partial bar to
    // the next line while an exact bar line stays put. With bars of 3840, tick 3841 gives 7680 and
    // tick 3840 gives 3840. A tick or bar length of zero or less gives 0, which also keeps the
    // division from a zero divisor.
    sequencer::Tick roundUpToBar (sequencer::Tick tick, sequencer::Tick barTicks)
    {
        if (tick <= 0 || barTicks <= 0)
            return 0;

        return (tick + barTicks - 1) / barTicks * barTicks;
    }

    /** Whether a clip of the lane shares a tick with start..end (ends exclusive: clips that only
        touch do not overlap). A duplicate never lands on top of another clip of its lane. */
    bool audioLaneHasClipOverlapping (const sequencer::SequencerArrangement& arrangement, std::uint64_t laneId,
                                      sequencer::Tick start, sequencer::Tick end)
    {
        const auto* lane = arrangement.findAudioLane (laneId);

        // An unknown lane counts as free, so the caller goes on and leaves the decision to the
        // arrangement.
        if (lane == nullptr)
            return false;

        return std::any_of (lane->audioClipIds.begin(), lane->audioClipIds.end(),
                            [&] (std::uint64_t id)
                            {
                                // Ids without a clip are skipped. Both comparisons are strict: a
                                // clip at 0..100 against 100..200 passes the first but fails the
                                // second (100 < 100), so clips that touch are allowed.
                                const auto* clip = arrangement.findAudioClip (id);
                                return clip != nullptr && clip->timelineStartTick < end &&
                                       start < clip->timelineStartTick + clip->timelineLengthTicks;
                            });
    }
} // namespace

// Brings the engine's playback in line with an edited arrangement. The edit endings here call it
// before they commit to the session.
void TimelineTrackArea::refreshSongSchedule()
{
    // Only while the song is what the transport plays: an edit made while a pattern or a
    // sequence plays must not switch the engine to the song.
    if (engine == nullptr || ! session.getActivePlaybackTarget().isSong())
        return;

    // Rebuilt in place while the transport runs, else the song becomes the engine's target.
    const auto state = session.getTransportState();

    // The engine is asked as well as the session, so a running engine gets the in-place rebuild
    // even when the session's transport state says neither playing nor recording.
    if (state == runtime::ProjectSession::TransportState::playing ||
        state == runtime::ProjectSession::TransportState::recording || engine->isPlaying())
        engine->rebuildTimelineSchedule();
    else
        engine->selectTimelinePlaybackTarget();
}

// The short ending, for edits that keep the rows as they are: it neither rebuilds rows nor closes
// an undo step, so a caller that opened a step must close it itself. Without an engine it does
// nothing.
void TimelineTrackArea::finishTimelineEdit()
{
    if (engine == nullptr)
        return;

    refreshSongSchedule();
    session.commitSequencerEdit (*engine, false);
    notifyTimelineViewChanged();
}

// Kind 1 asks for mute and kind 2 for solo; other values answer false. The search covers groups,
// their pads and the audio tracks, and stops at the first hit.
bool TimelineTrackArea::hasAnyMuteOrSolo (int kind) const
{
    if (kind != 1 && kind != 2)
        return false;

    const auto on = [kind] (const auto& mix) { return kind == 1 ? mix.muted : mix.soloed; };
    const auto& project = session.getProject();

    for (const auto& group : project.groups())
    {
        if (on (group.mix()))
            return true;

        for (const auto& pad : group.padTracks())
            if (on (pad.mix()))
                return true;
    }

    for (const auto& track : project.audioTracks())
        if (on (track.mix()))
            return true;

    return false;
}

//==============================================================================
std::vector<SelectedTimelineItem> TimelineTrackArea::getEffectiveSelection() const
{
    return effectiveTimelineSelection (selection.getItems());
}

// Tells whether a selected item can still be acted on, by looking it up in the arrangement index.
// An audio clip that is busy counts as absent, so copy and duplicate pass over it.
bool TimelineTrackArea::itemExists (const SelectedTimelineItem& item) const
{
    if (engine == nullptr)
        return false;

    const auto& arrangementIndex = getArrangementIndex();

    switch (item.kind)
    {
    case Item::sequenceBlock:
        return arrangementIndex.findSequenceBlock (item.sequenceBlockId) != nullptr;
    case Item::patternClip:
        // A pattern clip has no id of its own. It exists as long as at least one pad clip matches
        // its block, pattern and start tick.
        return ! arrangementIndex.padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick).empty();
    case Item::padClip:
        return arrangementIndex.findPadClip (item.padClipId) != nullptr;
    case Item::audioClip:
        return arrangementIndex.findAudioClip (item.audioClipId) != nullptr && ! isAudioClipBusy (item.audioClipId);
    case Item::midiClip:
        return arrangementIndex.findMidiClip (item.midiClipId) != nullptr;
    default:
        return false;
    }
}

// Returns ids rather than the index's clip pointers, because duplicateItemAt adds clips to the
// arrangement while it walks this list.
std::vector<std::uint64_t> TimelineTrackArea::padClipsOfPatternClip (const SelectedTimelineItem& item) const
{
    std::vector<std::uint64_t> ids;

    if (item.kind != Item::patternClip || engine == nullptr)
        return ids;

    for (const auto* clip :
         getArrangementIndex().padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick))
        ids.push_back (clip->clipId);

    return ids;
}

bool TimelineTrackArea::hasActionableSelection() const
{
    auto items = getEffectiveSelection();

    // With an empty effective selection the primary item stands in for it. Copy and duplicate use
    // the same fallback, so this answer matches what they will act on.
    if (items.empty() && selection.getPrimary().kind != Item::none)
        items.push_back (selection.getPrimary());

    return std::any_of (items.begin(), items.end(), [this] (const Item& item) { return itemExists (item); });
}

// Stricter than hasActionableSelection: the item also needs a tick range longer than zero, the
// same condition duplicateSelectedItems applies before it records an item.
bool TimelineTrackArea::canDuplicateSelection() const
{
    auto items = getEffectiveSelection();

    if (items.empty() && selection.getPrimary().kind != Item::none)
        items.push_back (selection.getPrimary());

    return std::any_of (items.begin(), items.end(),
                        [this] (const Item& item)
                        {
                            const auto range = getItemTickRange (item);
                            return itemExists (item) && range.has_value() && range->first < range->second;
                        });
}

// Only asks whether there are entries. The items they refer to may have been removed since the
// copy, so a paste can still end up placing nothing.
bool TimelineTrackArea::canPaste() const noexcept
{
    return engine != nullptr && clipboardValid && ! clipboard.empty();
}

//==============================================================================
bool TimelineTrackArea::copySelection()
{
    if (engine == nullptr)
        return false;

    auto items = getEffectiveSelection();

    if (items.empty() && selection.getPrimary().kind != Item::none)
        items.push_back (selection.getPrimary());

    std::vector<std::pair<Item, sequencer::Tick>> copied;

    for (const auto& item : items)
        if (itemExists (item))
            if (const auto start = getItemStartTick (item))
                copied.emplace_back (item, *start);

    // Returns before the clipboard is touched, so a copy that finds nothing keeps the earlier
    // contents.
    if (copied.empty())
        return false;

    auto earliest = copied.front().second;

    for (const auto& entry : copied)
        earliest = std::min (earliest, entry.second);

    clipboard.clear();

    // Offsets are relative to the earliest start. Items at 960 and 2880 are stored as 0 and 1920,
    // and pasting them at 3840 puts them at 3840 and 5760. The primary flag lets the paste make
    // the matching copy primary again.
    for (const auto& [item, start] : copied)
        clipboard.push_back ({item, start - earliest, item.isSameItem (selection.getPrimary())});

    clipboardValid = true;
    return true;
}

// Places one copy of the item with its start at startTick and describes the new item in copy,
// which is written only on success. It opens no undo step and refreshes nothing; the callers do
// both around their whole loop.
bool TimelineTrackArea::duplicateItemAt (const SelectedTimelineItem& item, sequencer::Tick startTick,
                                         SelectedTimelineItem& copy)
{
    if (engine == nullptr)
        return false;

    auto& arrangement = engine->getArrangement();
    const auto& patterns = engine->getPatternEngine();

    switch (item.kind)
    {
    case Item::sequenceBlock:
    {
        std::uint64_t blockId = 0;

        // A negative start is turned down here, before the arrangement is asked.
        if (startTick < 0 || ! arrangement.duplicateSequenceBlock (patterns, item.sequenceBlockId, startTick, blockId))
            return false;

        copy = Item::makeSequenceBlock (blockId);
        return true;
    }

    case Item::patternClip:
    {
        auto any = false;

        // Each pad clip moves by the same distance, startTick - item.startTick. For an item at
        // 3840 placed at 7680, a pad clip at 3840 lands at 7680. The call stands left of the || so
        // that it runs for each clip; with any first, the loop would stop copying after the first
        // success.
        for (const auto id : padClipsOfPatternClip (item))
            if (const auto* clip = arrangement.findPadClip (id))
                any =
                    arrangement.duplicatePadClip (id, clip->timelineStartTick + startTick - item.startTick) != 0 || any;

        if (! any)
            return false;

        // The copy is described under block id 0, not the source's block, so later lookups search
        // for the new pad clips there.
        copy = Item::makePatternClip (0, item.patternId, startTick);
        return true;
    }

    case Item::padClip:
    {
        const auto copyId = arrangement.duplicatePadClip (item.padClipId, startTick);

        if (copyId == 0)
            return false;

        // A copy plays a phrase of its own, so editing it leaves the source as it is.
        if (! arrangement.ensureOwnLocalPhrase (patterns, copyId))
        {
            // The new clip is taken out again, so a failure does not leave behind a copy without
            // its own phrase.
            arrangement.removePadClip (copyId);
            return false;
        }

        // The item is described from the clip as stored after the phrase step, not from the values
        // of the source item.
        const auto* clip = arrangement.findPadClip (copyId);

        if (clip == nullptr)
            return false;

        copy = Item::makePadClip (clip->sequenceBlockId, clip->sourcePatternId, clip->timelineStartTick, copyId);
        return true;
    }

    case Item::audioClip:
    {
        const auto* source = arrangement.findAudioClip (item.audioClipId);

        // The source sits on the same lane, so it takes part in the overlap test too. A source at
        // 0..1920 cannot be copied to 960, but can be copied to 1920.
        if (source == nullptr || audioLaneHasClipOverlapping (arrangement, source->audioLaneId, startTick,
                                                              startTick + source->timelineLengthTicks))
            return false;

        const auto copyId = arrangement.duplicateAudioClip (item.audioClipId, source->audioLaneId, startTick);
        const auto* clip = copyId != 0 ? arrangement.findAudioClip (copyId) : nullptr;

        if (clip == nullptr)
            return false;

        copy = Item::makeAudioClip (clip->timelineStartTick, copyId);
        return true;
    }

    case Item::midiClip:
    {
        // Unlike audio clips, MIDI clips get no overlap test here; an id of 0 means no copy was
        // made.
        const auto copyId = arrangement.duplicateMidiClip (item.midiClipId, startTick);
        const auto* clip = copyId != 0 ? arrangement.findMidiClip (copyId) : nullptr;

        if (clip == nullptr)
            return false;

        copy = Item::makeMidiClip (clip->timelineStartTick, copyId);
        return true;
    }

    default:
        return false;
    }
}

// Pastes with the earliest item at the playhead and the rest at their stored offsets. An entry
// that cannot be placed is left out and the others still go in.
bool TimelineTrackArea::pasteClipboard()
{
    if (! canPaste())
        return false;

    auto position = engine->getPlayheadTick();
    const auto loopStart = engine->getSongLoopStartTick();
    const auto loopLength = engine->getSongLoopLengthTicks();

    // Folds a position beyond the loop start back into the loop. With a loop start of 3840 and a
    // length of 7680, position 15360 gives a remainder of 3840 and becomes 7680. A remainder of 0
    // maps to the loop's end, not its start, so a playhead at 11520 stays there. The length test
    // also protects the modulo from zero.
    if (engine->isSongLoopActive() && loopLength > 0 && loopStart < position)
    {
        const auto remainder = (position - loopStart) % loopLength;
        position = loopStart + (remainder == 0 ? loopLength : remainder);
    }

    // The clamp holds only for the earliest item; entries with an offset may land past the song
    // length.
    const auto base = std::clamp<sequencer::Tick> (position, 0, songLengthTicks());

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit (clipboard.size() > 1 ? "Paste timeline clips" : "Paste timeline clip");

    std::vector<Item> copies;
    Item primary;
    // The loop walks a local copy, so it does not depend on the clipboard member staying unchanged
    // during the edits.
    const auto entries = clipboard;

    for (const auto& entry : entries)
    {
        Item copy;

        if (duplicateItemAt (entry.item, base + entry.offsetTicks, copy))
        {
            copies.push_back (copy);

            if (entry.isPrimary)
                primary = copy;
        }
    }

    return finishPlacedCopies (copies, primary);
}

// Common ending of paste and duplicate. The callers must have checked the engine, used here
// without a test, and opened the undo step, which is closed on both paths.
bool TimelineTrackArea::finishPlacedCopies (const std::vector<Item>& copies, const Item& primary)
{
    // Nothing was placed: the selection and rows stay as they are, and only the step is closed.
    if (copies.empty())
    {
        if (onCommitSequencerEdit != nullptr)
            onCommitSequencerEdit();

        return false;
    }

    // If the primary item itself could not be copied, primary is still none and the first copy
    // takes its place.
    setSelection (copies, primary.kind != Item::none ? primary : copies.front());
    refreshSongSchedule();
    session.commitSequencerEdit (*engine, false);
    rebuildRows();
    notifyTimelineViewChanged();

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    return true;
}

bool TimelineTrackArea::duplicateSelectedItems()
{
    if (engine == nullptr)
        return false;

    auto items = getEffectiveSelection();

    if (items.empty() && selection.getPrimary().kind != Item::none)
        items.push_back (selection.getPrimary());

    // Ranges are collected before the first edit, so the offset and targets come from the original
    // layout and not from copies already added.
    std::vector<std::pair<Item, std::pair<sequencer::Tick, sequencer::Tick>>> recorded;

    for (const auto& item : items)
        if (itemExists (item))
            if (const auto range = getItemTickRange (item); range.has_value() && range->first < range->second)
                recorded.emplace_back (item, *range);

    if (recorded.empty())
        return false;

    // The group's extent feeds the offset. Items at 960..1920 and 2880..4800 with bars of 3840 end
    // at 4800, which rounds up to 7680; the offset is 7680 - 960 = 6720, so the copies start at
    // 7680 and 9600.
    auto smallestStart = recorded.front().second.first;
    auto largestEnd = recorded.front().second.second;

    for (const auto& entry : recorded)
    {
        smallestStart = std::min (smallestStart, entry.second.first);
        largestEnd = std::max (largestEnd, entry.second.second);
    }

    // One item starts where it ends; a group keeps its layout and starts on the first bar line
    // at or after the group's end.
    const auto offset = recorded.size() == 1 ? recorded.front().second.second - recorded.front().second.first
                                             : roundUpToBar (largestEnd, getBarTicks()) - smallestStart;

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit (recorded.size() == 1 ? "Duplicate timeline clip" : "Duplicate timeline clips");

    std::vector<Item> copies;
    Item primary;

    for (const auto& [item, range] : recorded)
    {
        Item copy;

        if (duplicateItemAt (item, range.first + offset, copy))
        {
            copies.push_back (copy);

            if (item.isSameItem (selection.getPrimary()))
                primary = copy;
        }
    }

    return finishPlacedCopies (copies, primary);
}

// Removes the selected items and returns true only if the arrangement changed.
bool TimelineTrackArea::deleteSelectedItems()
{
    if (engine == nullptr || selection.isEmpty())
        return false;

    const auto items = getEffectiveSelection();

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit (items.size() > 1 ? "Delete timeline clips" : "Delete timeline clip");

    auto& arrangement = engine->getArrangement();
    auto changed = false;

    // Each remove call stands left of || changed, so it runs even after an earlier item has set
    // the flag.
    for (const auto& item : items)
    {
        switch (item.kind)
        {
        case Item::sequenceBlock:
            changed = arrangement.removeSequenceBlock (item.sequenceBlockId) || changed;
            break;
        case Item::patternClip:
            changed =
                arrangement.removePatternPlacement (item.sequenceBlockId, item.patternId, item.startTick) || changed;
            break;
        case Item::padClip:
            changed = arrangement.removePadClip (item.padClipId) || changed;
            break;
        case Item::audioClip:
            changed = arrangement.removeAudioClip (item.audioClipId) || changed;
            break;
        case Item::midiClip:
            changed = arrangement.removeMidiClip (item.midiClipId) || changed;
            break;
        default:
            break;
        }
    }

    // Nothing was removed, so the selection is kept and the opened step is closed before
    // returning.
    if (! changed)
    {
        if (onCommitSequencerEdit != nullptr)
            onCommitSequencerEdit();

        return false;
    }

    // The selection goes first, so the rows and view are refreshed without references to the
    // removed items.
    clearSelection();
    refreshSongSchedule();
    session.commitSequencerEdit (*engine, false);
    rebuildRows();
    notifyTimelineViewChanged();

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    return true;
}

// The result of the edit is the result of the key press: when nothing was copied, pasted or
// deleted, the key counts as unhandled and JUCE offers it further.
bool TimelineTrackArea::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto character = key.getTextCharacter();
    const auto code = key.getKeyCode();
    const auto onlyCtrl = mods.isCtrlDown() && ! mods.isShiftDown() && ! mods.isAltDown();

    // The key code is compared along with the text character, so the shortcut does not hang on the
    // character delivered while Ctrl is down. 99 and 67 are the ASCII codes of c and C; 118 and 86
    // below are those of v and V.
    if (onlyCtrl && (character == 'c' || character == 'C' || code == 99 || code == 67))
        return copySelection();

    if (onlyCtrl && (character == 'v' || character == 'V' || code == 118 || code == 86))
        return pasteClipboard();

    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) && ! mods.isShiftDown() &&
        ! mods.isCtrlDown() && ! mods.isAltDown())
        return deleteSelectedItems();

    return false;
}

} // namespace qo::desktop
