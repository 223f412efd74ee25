/*
 * Builds the menu for a pressed clip and carries out the chosen entry. makeClipMenuContext
 * collects target ids, showClipContextMenu reduces them to facts that decide the entries, and the
 * menu's callback hands the same context to runClipMenuEntry. Only ids are kept while the menu is
 * open, so clips are looked up again when an entry runs. Duplicate, remove and the two bounce
 * entries work from the selection at that moment instead of the stored targets.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>

namespace qo::desktop
{

// The clip context menu of the song timeline: what applies to the pressed item and the
// selection is gathered once at the right press into a context the chosen entry acts on, so a
// selection changed while the menu shows does not change its targets. Each change the menu
// makes itself is one named undo step through the edit callbacks; the rest is handed to the
// host. Message thread.

namespace
{
    using Item = SelectedTimelineItem;
} // namespace

// Also carries messages that have nothing to do with an import, such as those for bends and
// channel separation. Without a handler they are dropped.
void TimelineTrackArea::showTimelineMessage (const juce::String& message)
{
    if (onAudioImportFailed != nullptr)
        onAudioImportFailed (message);
}

// Asked for reversing and holding tempo, which must not meet a running job. Without an engine no
// clip counts as idle.
bool TimelineTrackArea::isAudioClipIdle (std::uint64_t audioClipId) const
{
    return engine != nullptr && engine->getArrangement().findAudioClip (audioClipId) != nullptr &&
           ! isAudioClipBusy (audioClipId);
}

// For anything but an audio clip only the item is filled in, so the audio entries find empty sets
// and zero ids.
TimelineTrackArea::ClipMenuContext TimelineTrackArea::makeClipMenuContext (const SelectedTimelineItem& item) const
{
    ClipMenuContext context;
    context.item = item;

    if (item.kind != Item::audioClip || engine == nullptr)
        return context;

    const auto& arrangement = engine->getArrangement();
    const auto* pressed = arrangement.findAudioClip (item.audioClipId);
    // 0 means that the pressed clip was not found; the bounce into its lane is then neither
    // offered nor run.
    context.bounceLaneId = pressed != nullptr ? pressed->audioLaneId : 0;

    std::vector<std::uint64_t> selectedAudio;

    for (const auto& member : getEffectiveSelection())
        if (member.kind == Item::audioClip)
            selectedAudio.push_back (member.audioClipId);

    const auto pressedSelected =
        std::find (selectedAudio.begin(), selectedAudio.end(), item.audioClipId) != selectedAudio.end();

    // Each set takes the selected clips that qualify; the pressed clip alone stands in when it is
    // not among them or none qualified.
    const auto build = [&] (const auto& qualifies)
    {
        std::set<std::uint64_t> targets;

        for (const auto id : selectedAudio)
            if (qualifies (id))
                targets.insert (id);

        // With 4, 7 and 9 selected and 7 busy, the idle set for a press on 4 or on 7 is 4 and 9. A
        // press on an unselected 12 gives 12 alone. If all three are busy the set stays empty,
        // because the pressed clip has to qualify too.
        if ((! pressedSelected || targets.empty()))
        {
            targets.clear();

            if (qualifies (item.audioClipId))
                targets.insert (item.audioClipId);
        }

        return targets;
    };

    // The weakest of the three tests: a clip can be muted while a job runs on it, but not
    // reversed.
    const auto exists = [&] (std::uint64_t id) { return arrangement.findAudioClip (id) != nullptr; };
    const auto idle = [&] (std::uint64_t id) { return isAudioClipIdle (id); };
    const auto extractable = [&] (std::uint64_t id)
    {
        // A host that gives no callback for running extractions is taken to have none running.
        const auto* clip = arrangement.findAudioClip (id);
        return clip != nullptr && ! isAudioClipBusy (id) && clip->sourceLengthSamples > 0 &&
               clip->timelineLengthTicks > 0 &&
               (isAudioClipExtractionRunning == nullptr || ! isAudioClipExtractionRunning (id));
    };

    // 0 stands for a primary item that is not an audio clip.
    const auto primary = selection.getPrimary();
    const auto primaryClip = primary.kind == Item::audioClip ? primary.audioClipId : 0;

    context.muteTargets = build (exists);
    context.reverseTargets = build (idle);
    context.holdTempoTargets = context.reverseTargets;
    // One clip out of the set is passed on beside the whole set. For holding tempo, its state is
    // also what the menu shows.
    context.reverseTarget = timelineClipMenuTargetClip (context.reverseTargets, item.audioClipId, primaryClip);
    context.holdTempoTarget = context.reverseTarget;
    context.extractionTargets = build (extractable);
    context.separateChannelsClipId =
        item.audioClipId != 0 && canSeparateAudioClipChannels (item.audioClipId) ? item.audioClipId : 0;

    // The stems of every selected clip that exists, busy or not (the pressed clip only when
    // none does), over the range they cover; clips without length add nothing.
    std::vector<std::uint64_t> stemMembers;

    for (const auto id : selectedAudio)
        if (exists (id))
            stemMembers.push_back (id);

    if (stemMembers.empty() && exists (item.audioClipId))
        stemMembers.push_back (item.audioClipId);

    TimelineBounceSelection stems;

    for (const auto id : stemMembers)
    {
        // Needs no null check, as each member passed the exists test above.
        const auto* clip = arrangement.findAudioClip (id);

        if (clip->timelineLengthTicks <= 0)
            continue;

        // Saturates, so a clip near the largest tick gets an end at the limit instead of wrapping
        // round to a negative one.
        const auto end = sequencer::saturatingAddTicks (clip->timelineStartTick, clip->timelineLengthTicks);
        // The first clip sets the range and later ones widen it: clips from 384 to 768 and from
        // 1152 to 1536 give 384 to 1536, the gap included. The id must go in last, since the empty
        // set is what marks the first clip.
        stems.startTick =
            stems.audioClipIds.empty() ? clip->timelineStartTick : std::min (stems.startTick, clip->timelineStartTick);
        stems.endTick = stems.audioClipIds.empty() ? end : std::max (stems.endTick, end);
        stems.audioClipIds.insert (id);
    }

    if (! stems.audioClipIds.empty() && stems.startTick < stems.endTick)
        context.stemSelection = stems;

    return context;
}

// Gathers the context once and derives from it what the menu offers, so an entry is enabled by the
// same targets it will act on.
void TimelineTrackArea::showClipContextMenu (juce::Point<int> position, const SelectedTimelineItem& item)
{
    if (menuOverlay == nullptr || engine == nullptr)
        return;

    // An anchor of one pixel makes the menu open at the pointer.
    placeMenuAnchor ({position.x, position.y, 1, 1});
    auto context = makeClipMenuContext (item);
    const auto& arrangement = engine->getArrangement();

    TimelineClipMenuFacts facts;
    facts.itemKind = item.kind;
    facts.itemUsable = itemExists (item);
    facts.hasMuteTargets = ! context.muteTargets.empty();
    // The test for targets comes first because all_of is true for an empty set, which would report
    // clips as muted where there are none. A clip that is not found counts as not muted.
    facts.muteTargetsAllMuted =
        facts.hasMuteTargets && std::all_of (context.muteTargets.begin(), context.muteTargets.end(),
                                             [&] (std::uint64_t id)
                                             {
                                                 const auto* clip = arrangement.findAudioClip (id);
                                                 return clip != nullptr && clip->muted;
                                             });

    if (item.kind == Item::midiClip)
        if (const auto* clip = arrangement.findMidiClip (item.midiClipId))
        {
            facts.midiClipExists = true;
            facts.midiClipMuted = clip->muted;
        }

    facts.hasReverseTargets = ! context.reverseTargets.empty();
    facts.hasHoldTempoTargets = ! context.holdTempoTargets.empty();

    if (const auto* target = arrangement.findAudioClip (context.holdTempoTarget))
        facts.holdTempoTargetHeld = target->holdTempo;

    facts.canSeparateChannels = context.separateChannelsClipId != 0;
    // Work that the host carries out is offered only when its callback is set and there is
    // something to hand over.
    facts.canExtract = ! context.extractionTargets.empty() && onStartAudioClipToMidiExtraction != nullptr;
    facts.canBounceToNewTrack = onBounceToNewTrack != nullptr;
    facts.canBounceHere = onBounceHere != nullptr && context.bounceLaneId != 0;
    facts.canSeparateStems = context.stemSelection.has_value() && onSeparateStems != nullptr;

    const auto safe = juce::Component::SafePointer<TimelineTrackArea> (this);
    // The first callback supplies the submenus for stems and extraction, and no entries for other
    // ids. The context is moved into the second callback, so it must not be read after this call.
    menuOverlay->showMenu (
        menuAnchor, timelineClipMenuItems (facts),
        [] (int id)
        {
            if (id == clipmenu::separateStems)
                return timelineStemMenuItems();

            if (id == clipmenu::extract)
                return timelineExtractionMenuItems();

            return std::vector<ui::DropdownMenuItem>{};
        },
        [safe, context = std::move (context)] (int id)
        {
            if (auto* area = safe.getComponent())
                area->runClipMenuEntry (context, id);
        },
        timelineClipMenuPlacement());
}

// A pressed clip inside the selection keeps the whole selection and becomes its primary item;
// outside it, the clip becomes the only one selected. Duplicate and remove therefore act on all
// selected items in the first case.
void TimelineTrackArea::focusPressedItem (const SelectedTimelineItem& item)
{
    if (selection.contains (item))
        setSelection (selection.getItems(), item);
    else
        selectItems ({item});
}

// Single entries are handled in the switch. Ids from the two submenus fall through to the range
// tests below it.
void TimelineTrackArea::runClipMenuEntry (const ClipMenuContext& context, int id)
{
    // Tested again, because time has passed since the menu opened.
    if (engine == nullptr)
        return;

    const auto& arrangement = engine->getArrangement();

    switch (id)
    {
    case clipmenu::duplicate:
        focusPressedItem (context.item);
        duplicateSelectedItems();
        return;

    case clipmenu::remove:
        focusPressedItem (context.item);
        deleteSelectedItems();
        return;

    case clipmenu::mute:
        if (! context.muteTargets.empty())
        {
            // The opposite of whether every target is muted now, not when the menu opened.
            const auto allMuted = std::all_of (context.muteTargets.begin(), context.muteTargets.end(),
                                               [&] (std::uint64_t clipId)
                                               {
                                                   const auto* clip = arrangement.findAudioClip (clipId);
                                                   return clip != nullptr && clip->muted;
                                               });
            // All targets get the same flag. With one of three muted, allMuted is false and all
            // three become muted; choosing the entry again unmutes them.
            setAudioClipsMuted (context.muteTargets, ! allMuted);
        }
        else if (context.item.kind == Item::midiClip)
        {
            toggleMidiClipMute (context.item.midiClipId);
        }
        return;

    case clipmenu::reverse:
        if (! context.reverseTargets.empty())
            toggleAudioClipReverse ({context.reverseTargets.begin(), context.reverseTargets.end()},
                                    context.reverseTarget);
        return;

    case clipmenu::holdTempo:
        if (! context.holdTempoTargets.empty())
            toggleAudioClipHoldTempo ({context.holdTempoTargets.begin(), context.holdTempoTargets.end()},
                                      context.holdTempoTarget);
        return;

    case clipmenu::separateChannels:
        if (context.separateChannelsClipId != 0)
            separateAudioClipChannels (context.separateChannelsClipId);
        return;

    case clipmenu::edit:
        if (context.item.kind == Item::midiClip)
        {
            // The clip becomes the whole selection before its editor is opened.
            selectItems ({context.item});
            repaint();

            if (onOpenMidiClipEditor != nullptr)
                onOpenMidiClipEditor (context.item.midiClipId);
        }
        return;

    case clipmenu::bounceToNewTrack:
        // The selection as it is now, not as it was when the menu opened.
        if (const auto bounce = computeBounceSelection(); bounce.has_value() && onBounceToNewTrack != nullptr)
            onBounceToNewTrack (*bounce);
        return;

    case clipmenu::bounceHere:
        // The clips are those selected now, but the lane is that of the clip pressed when the menu
        // opened.
        if (const auto bounce = computeBounceSelection();
            bounce.has_value() && context.bounceLaneId != 0 && onBounceHere != nullptr)
            onBounceHere (*bounce, context.bounceLaneId);
        return;

    default:
        break;
    }

    // The distance from the first id of the range is the value itself, so firstStem plus 2 gives
    // the target numbered 2. Extraction entries below are counted the same way.
    if (id >= clipmenu::firstStem && id <= clipmenu::lastStem && context.stemSelection.has_value() &&
        onSeparateStems != nullptr)
        onSeparateStems (*context.stemSelection, static_cast<ui::StemSeparationTarget> (id - clipmenu::firstStem));

    if (id >= clipmenu::firstExtraction && id <= clipmenu::lastExtraction && ! context.extractionTargets.empty() &&
        onStartAudioClipToMidiExtraction != nullptr)
        onStartAudioClipToMidiExtraction (context.extractionTargets, id - clipmenu::firstExtraction);
}

// Changes the arrangement directly and lets finishTimelineEdit follow, whereas audio clips go
// through the session. The engine must exist, which runClipMenuEntry has checked.
bool TimelineTrackArea::toggleMidiClipMute (std::uint64_t midiClipId)
{
    auto& arrangement = engine->getArrangement();
    const auto* clip = arrangement.findMidiClip (midiClipId);

    if (clip == nullptr)
        return false;

    const auto muted = ! clip->muted;

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Change MUTE to " + juce::String (muted ? "ON" : "OFF") + " for timeline MIDI clip");

    const auto changed = arrangement.setMidiClipMuted (midiClipId, muted);

    if (changed)
        finishTimelineEdit();

    // Runs whether or not the flag changed, so the step begun above does not stay open.
    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    if (changed)
        repaint();

    return changed;
}

// Sets one value for all the clips instead of flipping each. An empty set returns before a step is
// opened. The step's name counts the ids given, not the clips that really change.
bool TimelineTrackArea::setAudioClipsMuted (const std::set<std::uint64_t>& audioClipIds, bool muted)
{
    if (engine == nullptr || audioClipIds.empty())
        return false;

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Change MUTE to " + juce::String (muted ? "ON" : "OFF") + " for " +
                              audioClipCountText (static_cast<int> (audioClipIds.size())));

    // The session stores the arrangement into the project itself when a flag changed.
    const auto changed = session.setAudioClipsMuted (*engine, audioClipIds, muted);

    // The schedule is refreshed and listeners are told while the step is still open, and only when
    // a flag changed.
    if (changed)
    {
        refreshSongSchedule();
        notifyTimelineViewChanged();
    }

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    if (changed)
        repaint();

    return changed;
}

// Answers both when the menu is built and again just before the separation, since a job may have
// started on the clip in between.
bool TimelineTrackArea::canSeparateAudioClipChannels (std::uint64_t audioClipId) const
{
    if (engine == nullptr || isAudioClipBusy (audioClipId))
        return false;

    const auto& arrangement = engine->getArrangement();
    const auto* clip = getArrangementIndex().findAudioClip (audioClipId);

    if (clip == nullptr || clip->sourceLengthSamples <= 0 || clip->sourceStartSample < 0)
        return false;

    const auto* lane = arrangement.findAudioLane (clip->audioLaneId);

    if (lane == nullptr)
        return false;

    const auto& tracks = session.getProject().audioTracks();
    // The lane names its track through outputRouteId, and only a track in stereo mode qualifies.
    const auto track = std::find_if (tracks.begin(), tracks.end(),
                                     [&] (const domain::AudioTrack& t) { return t.id() == lane->outputRouteId; });

    if (track == tracks.end() || track->channelMode() != domain::AudioTrackChannelMode::stereo)
        return false;

    sequencer::ArrangementAudioAsset asset;

    // The lookup fills the asset and must come first, as the other tests read it. The clip's part
    // must lie within the asset: start 12000 and length 36000 just fit into 48000 samples, and one
    // sample more does not.
    return arrangement.getAudioAsset (clip->audioAssetId, asset) && asset.numChannels > 1 &&
           asset.sourceLengthSamples > 0 &&
           asset.sourceLengthSamples >= clip->sourceStartSample + clip->sourceLengthSamples;
}

// One project step around a synchronous call, so the step is opened and ended here without the
// owners that stretch jobs need.
bool TimelineTrackArea::separateAudioClipChannels (std::uint64_t audioClipId)
{
    if (engine == nullptr || ! canSeparateAudioClipChannels (audioClipId))
        return false;

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Separate L/R for timeline audio clip");

    // Renders both channels synchronously inside the session call.
    const auto outcome = session.splitStereoAudioClip (*engine, audioClipId);

    if (outcome.ok)
    {
        // Playback target, rows and listeners are brought up to date before the step is committed.
        ensureSongPlaybackTarget();
        rebuildRows();
        notifyTimelineViewChanged();

        if (onCommitProjectEdit != nullptr)
            onCommitProjectEdit();

        repaint();
        return true;
    }

    // A failed separation is reverted where the host offers that, and merely cancelled otherwise.
    // Exactly one of the two runs, so the step is not ended twice.
    if (onRevertProjectEdit != nullptr)
        onRevertProjectEdit();
    else if (onCancelProjectEdit != nullptr)
        onCancelProjectEdit();

    // Comes after the step has been ended. The session's own text is preferred, and the fixed one
    // stands in when it is empty.
    showTimelineMessage (outcome.message.isNotEmpty() ? outcome.message
                                                      : juce::String ("Could not separate the audio clip."));
    return false;
}

} // namespace qo::desktop
