/*
 * Turns strip gestures on inserts and automation lanes into named project edits or into requests
 * passed to the host's callbacks. Edits run through runProjectEdit, which brackets one session
 * call with begin and then close or cancel; choosers, editors, lane focus and MIDI learn are only
 * forwarded. A slot is checked against the session's current chain and resolved to an insert id
 * before an edit opens, so the session finds the insert by id and not by position. The class keeps
 * nothing but its references to the session and the host.
 */
#include "desktop/mixer/MixerChannelOperations.h"

#include "desktop/mixer/MixerChannelValues.h"
#include "desktop/workspace/InsertDisplayNames.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

using runtime::MixerInsertTarget;

MixerInsertTarget audioTrackInsertTarget (std::uint64_t trackId)
{
    MixerInsertTarget target;
    target.kind = MixerInsertTarget::audioTrack;
    target.audioTrackId = trackId;
    return target;
}

MixerInsertTarget sendInsertTarget (int sendIndex)
{
    MixerInsertTarget target;
    target.kind = sendIndex == 0 ? MixerInsertTarget::sendA : MixerInsertTarget::sendB;
    return target;
}

domain::MidiMappedParameter makeMidiLearnRequest (domain::MidiMappingTargetKind targetKind,
                                                  const juce::String& targetLabel, std::string parameterId,
                                                  const juce::String& parameterLabel)
{
    domain::MidiMappedParameter parameter;
    parameter.targetKind = targetKind;
    parameter.parameterId = std::move (parameterId);
    parameter.targetLabel = targetLabel.toStdString();
    parameter.parameterLabel = parameterLabel.toStdString();
    return parameter;
}

// Id and label come from the same kind, so the pair always matches: volume gives
// "mix.levelDecibels" with "VOLUME".
domain::MidiMappedParameter makeMidiLearnRequest (domain::MidiMappingTargetKind targetKind,
                                                  const juce::String& targetLabel, ChannelStripEditKind kind)
{
    return makeMidiLearnRequest (targetKind, targetLabel, mixerParameterId (kind), mixerParameterLabel (kind));
}

DesktopAutomationFocusRequest makeAutomationFocusRequest (const MixerInsertTarget& channel,
                                                          const std::string& parameterId)
{
    DesktopAutomationFocusRequest request;
    request.parameterId = parameterId;

    switch (channel.kind)
    {
    case MixerInsertTarget::group:
        request.kind = 1;
        request.groupNumber = channel.groupId;
        break;
    case MixerInsertTarget::pad:
        request.kind = 2;
        request.padTrackId = channel.padTrackId;
        break;
    case MixerInsertTarget::audioTrack:
        request.kind = 3;
        request.audioTrackId = channel.audioTrackId;
        break;
    // Sends and the master set neither a kind nor a channel id, so the request keeps the defaults
    // of its type.
    default:
        break;
    }

    return request;
}

MixerChannelOperations::MixerChannelOperations (runtime::ProjectSession& sessionToUse, Host& hostToUse)
    : session (sessionToUse)
    , host (hostToUse)
{
}

// The callback's result decides the outcome: true closes the step through the host, false cancels
// it and the host hears nothing of the chain. Begin and cancel are optional callbacks; where they
// are unset the session call still runs, just without them.
bool MixerChannelOperations::runProjectEdit (const juce::String& name, const std::function<bool()>& edit,
                                             bool chainEdited)
{
    // This reference is used again after a failed edit, so the callbacks object has to stay in
    // place while the edit runs.
    const auto& requests = host.controllerRequests();

    if (requests.beginProjectEdit != nullptr)
        requests.beginProjectEdit (name);

    if (! edit())
    {
        if (requests.cancelProjectEdit != nullptr)
            requests.cancelProjectEdit();

        return false;
    }

    // The step is closed before the chain notice, so a host that rebuilds its strips there does so
    // after the edit is finished.
    host.closeEditStep();

    if (chainEdited)
        host.insertChainEdited();

    return true;
}

// Null for a channel without a chain and for a slot outside it: a chain of two accepts slots 0 and
// 1. The pointer leads into the session's own chain, so it must not be used after an edit; the
// editing methods copy the id first.
const std::string* MixerChannelOperations::insertIdAt (const MixerInsertTarget& target, int slot) const
{
    const auto* chain = session.findInsertChain (target);

    if (chain == nullptr || slot < 0 || slot >= static_cast<int> (chain->size()))
        return nullptr;

    return &(*chain)[static_cast<std::size_t> (slot)].id;
}

//==============================================================================
void MixerChannelOperations::requestAddInsert (const MixerInsertTarget& target, const juce::String& title)
{
    if (const auto& show = host.controllerRequests().showInsertEffectChooser; show != nullptr)
        show (target, title);
}

void MixerChannelOperations::requestOpenInsertEditor (const MixerInsertTarget& target, const juce::String& title,
                                                      int slot)
{
    const auto* id = insertIdAt (target, slot);

    // An empty slot yields a null id, so it is tested together with the callback before the id is
    // dereferenced.
    if (const auto& open = host.controllerRequests().openInsertEffectEditor; id != nullptr && open != nullptr)
        open (target, title, *id);
}

void MixerChannelOperations::requestReplaceInsert (const MixerInsertTarget& target, const juce::String& title, int slot)
{
    const auto* id = insertIdAt (target, slot);

    if (const auto& replace = host.controllerRequests().showReplaceInsertEffectChooser;
        id != nullptr && replace != nullptr)
        replace (target, title, *id);
}

void MixerChannelOperations::toggleInsertBypass (const MixerInsertTarget& target, int slot)
{
    const auto* chain = session.findInsertChain (target);

    if (chain == nullptr || slot < 0 || slot >= static_cast<int> (chain->size()))
        return;

    const auto& insert = (*chain)[static_cast<std::size_t> (slot)];
    // Both values are copied because the session call may change the chain that `insert` refers
    // into. The step name and the new state come from this one reading: a bypassed insert gives
    // "Enable ..." and is set to not bypassed.
    const auto insertId = insert.id;
    const auto bypassed = insert.bypassed;
    runProjectEdit (
        juce::String (bypassed ? "Enable " : "Bypass ") + getInsertDisplayName (session, target, slot) + " insert on " +
            getInsertTargetDisplayName (session, target),
        [&] { return session.setInsertBypassed (target, insertId, ! bypassed); }, true);
}

void MixerChannelOperations::removeInsert (const MixerInsertTarget& target, int slot)
{
    const auto* id = insertIdAt (target, slot);

    if (id == nullptr)
        return;

    // Copied because removing the insert ends the life of the string that `id` points to. The step
    // name is likewise built before the edit runs, while the slot still holds the insert.
    const auto insertId = *id;
    runProjectEdit (
        "Remove " + getInsertDisplayName (session, target, slot) + " insert from " +
            getInsertTargetDisplayName (session, target),
        [&] { return session.removeInsert (target, insertId); }, true);
}

void MixerChannelOperations::reorderInsert (const MixerInsertTarget& target, int from, int to)
{
    const auto* chain = session.findInsertChain (target);

    if (chain == nullptr)
        return;

    const auto count = static_cast<int> (chain->size());

    // `to` counts the gaps around the inserts, so it may equal the count. The gaps on either side
    // of the slot would leave the order unchanged and must not create an undo step: with three
    // inserts and `from` 1, gaps 1 and 2 are refused while 0 and 3 pass.
    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1)
        return;

    const auto insertId = (*chain)[static_cast<std::size_t> (from)].id;
    runProjectEdit (
        "Reorder " + getInsertDisplayName (session, target, from) + " insert on " +
            getInsertTargetDisplayName (session, target),
        [&] { return session.reorderInsert (target, insertId, to); }, true);
}

void MixerChannelOperations::duplicateInsert (const InsertDragPayload& payload, const MixerInsertTarget& destination,
                                              int position)
{
    const auto* chain = session.findInsertChain (destination);

    // The position is a gap of the destination's chain, so its size is allowed and means after the
    // last insert. The source insert is not looked up here; if the session call returns false, the
    // opened step is cancelled.
    if (! payload.isUsable() || chain == nullptr || position < 0 || position > static_cast<int> (chain->size()))
        return;

    const auto name = payload.name.isEmpty() ? juce::String ("INSERT") : payload.name.toUpperCase();
    // The name counts positions from 1 and the session call from 0, so gap 1 reads "at position
    // 2".
    runProjectEdit (
        "Duplicate " + name + " insert from " + getInsertTargetDisplayName (session, payload.sourceTarget) + " to " +
            getInsertTargetDisplayName (session, destination) + " at position " + juce::String (position + 1),
        [&] { return session.duplicateInsert (payload.sourceTarget, payload.effectId, destination, position); }, true);
}

//==============================================================================
namespace
{
    // The null for sends and the master doubles as the test for channels that cannot be automated
    // here; the lane methods below rely on it.
    const domain::AutomationLaneList* lanesOf (const runtime::ProjectSession& session, const MixerInsertTarget& channel)
    {
        switch (channel.kind)
        {
        case MixerInsertTarget::group:
            return session.findGroupAutomation (channel.groupId);
        case MixerInsertTarget::pad:
            return session.findPadTrackAutomation (channel.padTrackId);
        case MixerInsertTarget::audioTrack:
            return session.findAudioTrackAutomation (channel.audioTrackId);
        default:
            return nullptr;
        }
    }
} // namespace

bool MixerChannelOperations::hasAutomationLane (const MixerInsertTarget& channel, const std::string& parameterId) const
{
    return hasAutomationLaneForParameter (lanesOf (session, channel), parameterId);
}

bool MixerChannelOperations::isParameterAutomated (const MixerInsertTarget& channel, EditKind kind) const
{
    return hasAutomationLane (channel, mixerParameterId (kind));
}

void MixerChannelOperations::editAutomation (const MixerInsertTarget& channel, EditKind kind)
{
    // Read without a tick, so a new lane starts from the stored mix and not from an automated
    // value.
    const auto mix = findChannelMix (session, channel);

    if (! mix.has_value())
        return;

    // The mix is captured by value, and the lane is built only if the channel does not have one
    // for this parameter yet.
    editAutomationLane (channel, mixerParameterId (kind), mixerParameterLabel (kind),
                        [mix = *mix, kind] { return makeMixerAutomationLane (mix, kind); });
}

void MixerChannelOperations::removeAutomation (const MixerInsertTarget& channel, EditKind kind)
{
    removeAutomationLane (channel, mixerParameterId (kind), mixerParameterLabel (kind));
}

// A lane that exists is shown without opening an edit, so asking twice adds one undo step at most.
// Otherwise the lane is made, stored in a named edit and shown once the session has accepted it.
void MixerChannelOperations::editAutomationLane (const MixerInsertTarget& channel, const std::string& parameterId,
                                                 const juce::String& label,
                                                 const std::function<domain::AutomationLane()>& makeLane)
{
    if (lanesOf (session, channel) == nullptr || parameterId.empty())
        return;

    if (! hasAutomationLane (channel, parameterId))
    {
        auto lane = makeLane();
        // The last argument is false because a lane edit leaves the insert chains as they are, so
        // the host need not refresh them.
        const auto created = runProjectEdit (
            "Edit automation " + label + " for " + host.automationChannelName (channel),
            [&]
            {
                // The null check above leaves only groups, pads and audio tracks, which is why
                // default can stand for the audio track. Moving the lane out is possible because
                // runProjectEdit calls the edit exactly once.
                switch (channel.kind)
                {
                case MixerInsertTarget::group:
                    return session.setGroupAutomationLane (channel.groupId, std::move (lane));
                case MixerInsertTarget::pad:
                    return session.setPadTrackAutomationLane (channel.padTrackId, std::move (lane));
                default:
                    return session.setAudioTrackAutomationLane (channel.audioTrackId, std::move (lane));
                }
            },
            false);

        // After a refusal the step is already cancelled and there is no new lane to show.
        if (! created)
            return;
    }

    showAutomationLane (makeAutomationFocusRequest (channel, parameterId));
}

void MixerChannelOperations::removeAutomationLane (const MixerInsertTarget& channel, const std::string& parameterId,
                                                   const juce::String& label)
{
    // Checked first so that removing a lane that is not there opens no edit.
    if (! hasAutomationLane (channel, parameterId))
        return;

    runProjectEdit (
        "Remove automation " + label + " for " + host.automationChannelName (channel),
        [&]
        {
            // As when storing, default can only be an audio track: hasAutomationLane is false for
            // kinds without a lane list.
            switch (channel.kind)
            {
            case MixerInsertTarget::group:
                return session.removeGroupAutomationLane (channel.groupId, parameterId);
            case MixerInsertTarget::pad:
                return session.removePadTrackAutomationLane (channel.padTrackId, parameterId);
            default:
                return session.removeAudioTrackAutomationLane (channel.audioTrackId, parameterId);
            }
        },
        false);
}

void MixerChannelOperations::showAutomationLane (const DesktopAutomationFocusRequest& request)
{
    if (const auto& focus = host.controllerRequests().focusAutomation;
        focus != nullptr && request.kind != 0 && ! request.parameterId.empty())
        focus (request);
}

void MixerChannelOperations::requestMidiLearn (const domain::MidiMappedParameter& parameter)
{
    if (const auto& learn = host.controllerRequests().beginMidiLearn; learn != nullptr && parameter.isValid())
        learn (parameter);
}

} // namespace qo::desktop
