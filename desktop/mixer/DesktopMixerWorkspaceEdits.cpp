/*
 * Holds mixer gestures as edited copies of whole channel mixes until a timer or the end of an edit
 * step writes them to the session in one batch. The first change to a channel copies its stored
 * mix, and later changes alter that copy, so several parameters travel together. While copies
 * wait, the strip refresh leaves the strips alone, which keeps a moving control from jumping back.
 * Renames, automation and MIDI learn skip this queue and go straight to the operations object,
 * each aimed at a channel target built from the strip's own id.
 */
#include "desktop/mixer/DesktopMixerWorkspace.h"

#include "desktop/mixer/MixerStripNames.h"
#include "desktop/workspace/InsertDisplayNames.h"
#include "runtime/ProjectSession.h"

// What the page writes to the project: pending mixes and their coalesced commit, the undo
// framing, the named automation, MIDI-map and rename operations, and the names they use.
// Message thread.

namespace qo::desktop
{

using runtime::MixerInsertTarget;

namespace
{
    // Linear search by key. The result points into the vector, so it is good only until the next
    // entry is added or a commit empties the list.
    template <typename Key, typename Mix> Mix* findPending (std::vector<std::pair<Key, Mix>>& pending, const Key& key)
    {
        for (auto& entry : pending)
            if (entry.first == key)
                return &entry.second;

        return nullptr;
    }
} // namespace

//==============================================================================
domain::PadTrackMixState* DesktopMixerWorkspace::pendingPadMix (const domain::PadTrackId& pad)
{
    // An entry that is already waiting wins over the stored mix. Reading the session again here
    // would drop the earlier changes of the same gesture, for example a pan set just before a
    // level.
    if (auto* mix = findPending (pendingPadMixes, pad))
        return mix;

    const auto* stored = session.findPadTrack (pad);

    if (stored == nullptr)
        return nullptr;

    // The whole mix is copied, not just the value being edited, because the commit writes complete
    // mixes. The pointer refers to the new entry and should be used at once, not kept.
    return &pendingPadMixes.emplace_back (pad, stored->mix()).second;
}

domain::MixState* DesktopMixerWorkspace::pendingGroupMix (std::uint16_t groupNumber)
{
    if (auto* mix = findPending (pendingGroupMixes, groupNumber))
        return mix;

    const auto* group = session.findGroup (groupNumber);

    // An unknown group yields null and queues nothing, so no commit is requested for it.
    if (group == nullptr)
        return nullptr;

    return &pendingGroupMixes.emplace_back (groupNumber, group->mix()).second;
}

domain::MixState* DesktopMixerWorkspace::pendingAudioTrackMix (std::uint64_t trackId)
{
    if (auto* mix = findPending (pendingAudioTrackMixes, trackId))
        return mix;

    const auto* track = session.findAudioTrack (trackId);

    if (track == nullptr)
        return nullptr;

    return &pendingAudioTrackMixes.emplace_back (trackId, track->mix()).second;
}

domain::MixState* DesktopMixerWorkspace::pendingSendMix (int sendIndex)
{
    // The index is checked before the cast below: -1 would become a huge array index.
    if (sendIndex != 0 && sendIndex != 1)
        return nullptr;

    auto& pending = pendingSendMixes[static_cast<std::size_t> (sendIndex)];

    // Reads the session only on the first touch; until the commit empties the slot, the same copy
    // collects every change to this send.
    if (! pending.has_value())
        pending = session.getSendReturnMix (sendIndex);

    return &*pending;
}

domain::MixState& DesktopMixerWorkspace::pendingMasterMix()
{
    // The master is always present in the project, so unlike the lookups above this returns a
    // reference and has no failure result.
    if (! pendingMaster.has_value())
        pendingMaster = session.getProject().masterMix();

    return *pendingMaster;
}

void DesktopMixerWorkspace::setPendingMixValue (const MixerInsertTarget& channel, EditKind kind, float value)
{
    // Generic because pads keep a PadTrackMixState while groups and audio tracks keep a MixState;
    // the same call stores the value in either.
    const auto store = [kind, value] (auto& mix) { storeMixerParameterValue (mix, kind, value); };

    switch (channel.kind)
    {
    case MixerInsertTarget::pad:
        // The commit is requested only after a value was stored, so an edit aimed at a channel
        // that no longer exists starts no timer.
        if (auto* mix = pendingPadMix (channel.padTrackId))
        {
            store (*mix);
            requestPendingMixerCommit();
        }
        break;
    case MixerInsertTarget::group:
        if (auto* mix = pendingGroupMix (channel.groupId))
        {
            store (*mix);
            requestPendingMixerCommit();
        }
        break;
    case MixerInsertTarget::audioTrack:
        if (auto* mix = pendingAudioTrackMix (channel.audioTrackId))
        {
            store (*mix);
            requestPendingMixerCommit();
        }
        break;
    // Sends and the master are not handled here; their copies come from pendingSendMix and
    // pendingMasterMix.
    default:
        break;
    }
}

void DesktopMixerWorkspace::setPendingPadSendLevel (const domain::PadTrackId& pad, bool sendA, float level)
{
    setPendingMixValue (MixerInsertTarget::forPad (pad), sendA ? EditKind::sendA : EditKind::sendB, level);
}

bool DesktopMixerWorkspace::hasPendingMixerEdits() const noexcept
{
    return ! pendingPadMixes.empty() || ! pendingGroupMixes.empty() || ! pendingAudioTrackMixes.empty() ||
           pendingMaster.has_value() || pendingSendMixes[0].has_value() || pendingSendMixes[1].has_value();
}

void DesktopMixerWorkspace::requestPendingMixerCommit()
{
    // One timer serves a whole burst of changes. It runs from the first change and is not
    // restarted by later ones, so a long drag is still written at every interval instead of only
    // when it stops.
    if (commitScheduled)
        return;

    commitScheduled = true;
    // The timer can outlive the page. The safe pointer turns null when the component is deleted,
    // and the callback then does nothing.
    juce::Component::SafePointer<DesktopMixerWorkspace> page (this);
    juce::Timer::callAfterDelay (commitIntervalMs,
                                 [page]
                                 {
                                     if (page == nullptr)
                                         return;

                                     // Cleared before the commit, so that a change arriving during
                                     // the writes can schedule the next timer instead of being
                                     // taken for one already covered.
                                     page->commitScheduled = false;
                                     page->commitPendingMixerEdits();

                                     // Changes queued while the commit ran are still waiting and
                                     // need another round. If they already scheduled one, the
                                     // request returns at once.
                                     if (page != nullptr && page->hasPendingMixerEdits())
                                         page->requestPendingMixerCommit();
                                 });
}

void DesktopMixerWorkspace::commitPendingMixerEdits()
{
    // Common when an edit step was closed before the timer fired: the values are already written
    // and the callback finds nothing left.
    if (! hasPendingMixerEdits())
        return;

    // The queues are emptied before the first write. A refresh triggered by a session call then
    // sees no pending edits and can show the stored values, and a change queued meanwhile lands in
    // a fresh list instead of the one being looped over.
    const auto pads = std::exchange (pendingPadMixes, {});
    const auto groups = std::exchange (pendingGroupMixes, {});
    const auto tracks = std::exchange (pendingAudioTrackMixes, {});
    const auto master = std::exchange (pendingMaster, std::nullopt);
    const auto sends = std::exchange (pendingSendMixes, {});

    // A refused value is simply not in the project; the next refresh shows the stored one.
    const auto previous = std::exchange (committingMixerEdits, true);

    for (const auto& [pad, mix] : pads)
        session.setPadTrackMix (pad, mix);

    for (const auto& [group, mix] : groups)
        session.setGroupMix (group, mix);

    for (const auto& [track, mix] : tracks)
        session.setAudioTrackMix (track, mix);

    if (master.has_value())
        session.setMasterMix (*master);

    // A send that was not touched has no value and is not written.
    for (int send = 0; send < 2; ++send)
        if (const auto& mix = sends[static_cast<std::size_t> (send)]; mix.has_value())
            session.setSendReturnMix (send, *mix);

    // Restores the earlier value rather than false, so a commit nested in another leaves the flag
    // set until the outer one ends.
    committingMixerEdits = previous;
}

//==============================================================================
void DesktopMixerWorkspace::beginMixerProjectEdit (const juce::String& name)
{
    // The hook is optional; without it edits are still written, only without the framing.
    if (controller.beginProjectEdit != nullptr)
        controller.beginProjectEdit (name);
}

void DesktopMixerWorkspace::commitMixerProjectEdit()
{
    // Flush first: values still waiting for the timer must reach the session before the step
    // closes, or they would be written later, outside the edit they belong to.
    commitPendingMixerEdits();

    if (controller.commitProjectEdit != nullptr)
        controller.commitProjectEdit();
}

// MixerChannelOperations::Host
void DesktopMixerWorkspace::closeEditStep()
{
    commitMixerProjectEdit();
}

void DesktopMixerWorkspace::insertChainEdited()
{
    // Reloads the insert slots from the session. While mix edits are pending the refresh updates
    // only the meters, and the new chain shows at a later refresh.
    refreshStripsFromSession();
}

juce::String DesktopMixerWorkspace::automationChannelName (const MixerInsertTarget& channel)
{
    return channelTitle (channel);
}

//==============================================================================
juce::String DesktopMixerWorkspace::channelTitle (const MixerInsertTarget& channel)
{
    // Channels that can be deleted are looked up on each call. If one is gone, the switch is left
    // and the title is empty; sends and master have fixed titles.
    switch (channel.kind)
    {
    case MixerInsertTarget::group:
        if (const auto* group = session.findGroup (channel.groupId))
            return mixerStripTitle (ChannelStripKind::group, groupDisplayName (*group));
        break;
    case MixerInsertTarget::pad:
        if (const auto* pad = session.findPadTrack (channel.padTrackId))
            return mixerStripTitle (ChannelStripKind::pad, padDisplayName (*pad));
        break;
    case MixerInsertTarget::audioTrack:
        if (const auto* track = session.findAudioTrack (channel.audioTrackId))
            return audioTrackStripTitle (*track);
        break;
    case MixerInsertTarget::sendA:
        return "SEND A";
    case MixerInsertTarget::sendB:
        return "SEND B";
    case MixerInsertTarget::master:
        return "MASTER";
    default:
        break;
    }

    return {};
}

void DesktopMixerWorkspace::editGroupAutomation (std::uint16_t groupNumber, EditKind kind)
{
    // This and the eight methods after it only turn a strip's id into a channel target; the lookup
    // and the edit itself happen in the operations object.
    operations.editAutomation (MixerInsertTarget::forGroup (groupNumber), kind);
}

void DesktopMixerWorkspace::editPadAutomation (const domain::PadTrackId& pad, EditKind kind)
{
    operations.editAutomation (MixerInsertTarget::forPad (pad), kind);
}

void DesktopMixerWorkspace::editAudioTrackAutomation (std::uint64_t trackId, EditKind kind)
{
    operations.editAutomation (audioTrackInsertTarget (trackId), kind);
}

void DesktopMixerWorkspace::removeGroupAutomation (std::uint16_t groupNumber, EditKind kind)
{
    operations.removeAutomation (MixerInsertTarget::forGroup (groupNumber), kind);
}

void DesktopMixerWorkspace::removePadAutomation (const domain::PadTrackId& pad, EditKind kind)
{
    operations.removeAutomation (MixerInsertTarget::forPad (pad), kind);
}

void DesktopMixerWorkspace::removeAudioTrackAutomation (std::uint64_t trackId, EditKind kind)
{
    operations.removeAutomation (audioTrackInsertTarget (trackId), kind);
}

bool DesktopMixerWorkspace::isGroupParameterAutomated (std::uint16_t groupNumber, EditKind kind) const
{
    return operations.isParameterAutomated (MixerInsertTarget::forGroup (groupNumber), kind);
}

bool DesktopMixerWorkspace::isPadParameterAutomated (const domain::PadTrackId& pad, EditKind kind) const
{
    return operations.isParameterAutomated (MixerInsertTarget::forPad (pad), kind);
}

bool DesktopMixerWorkspace::isAudioTrackParameterAutomated (std::uint64_t trackId, EditKind kind) const
{
    return operations.isParameterAutomated (audioTrackInsertTarget (trackId), kind);
}

//==============================================================================
void DesktopMixerWorkspace::mapGroupParameterToMidi (std::uint16_t groupNumber, EditKind kind)
{
    // Both checks come before the request is built: the group must still exist, and the edit kind
    // must have a parameter id, since a kind without one cannot be mapped.
    if (session.findGroup (groupNumber) == nullptr || mixerParameterId (kind).empty())
        return;

    auto parameter = makeMidiLearnRequest (domain::MidiMappingTargetKind::group,
                                           channelTitle (MixerInsertTarget::forGroup (groupNumber)), kind);
    // The request is built from kind, title and parameter only. The group number must be filled in
    // before the request is handed on, or it would not say which group is meant.
    parameter.groupId = groupNumber;
    operations.requestMidiLearn (parameter);
}

void DesktopMixerWorkspace::mapPadParameterToMidi (const domain::PadTrackId& pad, EditKind kind)
{
    if (session.findPadTrack (pad) == nullptr || mixerParameterId (kind).empty())
        return;

    auto parameter =
        makeMidiLearnRequest (domain::MidiMappingTargetKind::pad, channelTitle (MixerInsertTarget::forPad (pad)), kind);
    // As for groups, the id is added before the request goes out.
    parameter.padTrackId = pad;
    operations.requestMidiLearn (parameter);
}

void DesktopMixerWorkspace::mapAudioTrackParameterToMidi (std::uint64_t trackId, EditKind kind)
{
    if (session.findAudioTrack (trackId) == nullptr || mixerParameterId (kind).empty())
        return;

    auto parameter = makeMidiLearnRequest (domain::MidiMappingTargetKind::audioTrack,
                                           channelTitle (audioTrackInsertTarget (trackId)), kind);
    parameter.audioTrackId = trackId;
    operations.requestMidiLearn (parameter);
}

void DesktopMixerWorkspace::mapMasterParameterToMidi (EditKind kind)
{
    if (! mixerParameterId (kind).empty())
        operations.requestMidiLearn (makeMidiLearnRequest (domain::MidiMappingTargetKind::master, "MASTER", kind));
}

void DesktopMixerWorkspace::mapSendParameterToMidi (int sendIndex, EditKind kind)
{
    // The range check matters because the choices below treat every index other than 0 as send B:
    // without it, index 2 would map send B.
    if ((sendIndex == 0 || sendIndex == 1) && ! mixerParameterId (kind).empty())
        operations.requestMidiLearn (makeMidiLearnRequest (sendIndex == 0 ? domain::MidiMappingTargetKind::sendA
                                                                          : domain::MidiMappingTargetKind::sendB,
                                                           sendIndex == 0 ? "SEND A" : "SEND B", kind));
}

//==============================================================================
void DesktopMixerWorkspace::renamePad (const domain::PadTrackId& pad, const juce::String& newName)
{
    // Trimmed before the comparisons, so a name of spaces counts as empty and " Kick " equals
    // "Kick".
    const auto name = newName.trim();
    const auto* stored = session.findPadTrack (pad);

    // Compared with the displayed name, so confirming the text already shown does not create an
    // edit.
    if (stored == nullptr || name.isEmpty() || name == padDisplayName (*stored))
        return;

    // A copy, so that the rename does not depend on the caller's reference while the project is
    // being changed.
    const auto id = pad;
    // The label is put together before the rename runs and so carries the old name. The lambda
    // captures locals by reference and must run before this method returns.
    operations.runProjectEdit (
        "Rename " + getInsertTargetDisplayName (session, MixerInsertTarget::forPad (id)),
        [&] { return session.renamePad (id, name); }, false);
}

void DesktopMixerWorkspace::renameAudioTrack (std::uint64_t trackId, const juce::String& newName)
{
    const auto name = newName.trim();
    const auto* stored = session.findAudioTrack (trackId);

    if (stored == nullptr || name.isEmpty() || name == audioTrackDisplayName (*stored))
        return;

    // Here too the label is built first, from the title the strip has before the rename.
    operations.runProjectEdit (
        "Rename " + channelTitle (audioTrackInsertTarget (trackId)),
        [&] { return session.renameAudioTrack (trackId, name); }, false);
}

} // namespace qo::desktop
