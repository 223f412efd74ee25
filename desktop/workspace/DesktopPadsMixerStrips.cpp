/*
 * Creates the group and pad channel strips, hands them to the host and connects their controls to
 * the session and to the shared mixer operations. A control's callback looks up the selected group
 * or pad when it fires; mix values then go straight to the session under the host's commit flag,
 * while insert, automation and MIDI learn requests go through `operations`. In the other
 * direction, `refresh` rewrites both strips in full and `refreshMeters` only their mix and meters.
 * The host owns the strips, so they are fetched from it on each use and may be null.
 */
#include "desktop/workspace/DesktopPadsMixerStrips.h"

#include "desktop/workspace/DesktopPadsMixerStripsHost.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mixer/MixerChannelValues.h"
#include "desktop/mixer/MixerStripNames.h"
#include "desktop/mixer/OfferedMixerRequests.h"
#include "desktop/workspace/InsertDisplayNames.h"
#include "desktop/workspace/PadAutomationParameters.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadsWorkspaceComponent.h"

namespace qo::desktop
{

// The strips are configured while they are still owned here, because the moves below leave the
// local pointers empty. The two refreshers capture `this`, so the host must not call them once
// this object is gone.
DesktopPadsMixerStrips::DesktopPadsMixerStrips (DesktopPadsMixerStripsHost& hostToUse, ui::ThemeSettings& theme,
                                                runtime::ProjectSession& sessionToUse)
    : host (hostToUse)
    , session (sessionToUse)
{
    auto group = std::make_unique<DesktopChannelStripComponent> (theme);
    auto pad = std::make_unique<DesktopChannelStripComponent> (theme);
    configure (*group, true);
    configure (*pad, false);
    host.adoptPadsMixerStrips (
        std::move (group), std::move (pad), [this] { refresh(); }, [this] { refreshMeters(); });
}

// Null when the host has no group strip and also when the installed component is of another type,
// since the host stores plain components. Callers have to test for it.
DesktopChannelStripComponent* DesktopPadsMixerStrips::getGroupStrip() const
{
    return dynamic_cast<DesktopChannelStripComponent*> (host.getGroupStrip());
}

DesktopChannelStripComponent* DesktopPadsMixerStrips::getPadStrip() const
{
    return dynamic_cast<DesktopChannelStripComponent*> (host.getPadStrip());
}

// Without a selected group the target carries id 0 instead of failing, so callers that change
// something check the selection first or let the operation deal with it.
runtime::MixerInsertTarget DesktopPadsMixerStrips::groupTarget()
{
    const auto* group = session.findSelectedGroup();
    return runtime::MixerInsertTarget::forGroup (group != nullptr ? group->id() : 0);
}

// As for the group, but an empty selection gives a default-constructed pad id.
runtime::MixerInsertTarget DesktopPadsMixerStrips::padTarget()
{
    const auto* pad = session.findSelectedPadTrack();
    return runtime::MixerInsertTarget::forPad (pad != nullptr ? pad->id() : domain::PadTrackId());
}

// Connects one strip. The callbacks capture which kind of strip this is but no group or pad id, so
// they follow the selection and need no rewiring when it changes.
void DesktopPadsMixerStrips::configure (DesktopChannelStripComponent& strip, bool isGroup)
{
    strip.setStripKind (isGroup ? ChannelStripKind::group : ChannelStripKind::pad);
    strip.setShowsRightDivider (isGroup);
    strip.setHighlightedNamePlate (! isGroup);

    // Guard for gestures and insert edits: with nothing selected the action is dropped. The action
    // runs before this returns, which is why callers may pass lambdas that capture by reference.
    const auto withSelection = [this, isGroup] (auto&& action)
    {
        if (isGroup ? session.findSelectedGroup() != nullptr : session.findSelectedPadTrack() != nullptr)
            action();
    };
    // One path for all six mix controls. The value is stored by kind into a mix that the edit
    // functions copy from the current selection, so the other values keep their state.
    const auto editMix = [this, isGroup] (EditKind kind, float value)
    {
        const auto change = [kind, value] (domain::MixState& mix) { storeMixerParameterValue (mix, kind, value); };
        isGroup ? editGroupMix (change) : editPadMix (change);
    };
    // A function rather than a value, so the target is worked out at the click and not when the
    // strip is configured.
    const auto target = [this, isGroup] { return isGroup ? groupTarget() : padTarget(); };
    const juce::String targetName = isGroup ? "GROUP" : "PAD";

    strip.onPanChanged = [editMix] (float value) { editMix (EditKind::pan, value); };
    strip.onLevelChanged = [editMix] (float value) { editMix (EditKind::volume, value); };
    strip.onSendAChanged = [editMix] (float value) { editMix (EditKind::sendA, value); };
    strip.onSendBChanged = [editMix] (float value) { editMix (EditKind::sendB, value); };
    // Switches travel as floats because they share the path of the continuous values: on is 1.0,
    // off is 0.0.
    strip.onMuteChanged = [editMix] (bool flag) { editMix (EditKind::mute, flag ? 1.0f : 0.0f); };
    strip.onSoloChanged = [editMix] (bool flag) { editMix (EditKind::solo, flag ? 1.0f : 0.0f); };

    // Opens a project edit named after the control and the strip's current label. The value
    // changes of a drag then arrive between this call and `onEditGestureEnded`, which commits the
    // edit.
    strip.onEditGestureStarted = [this, withSelection, isGroup] (EditKind kind)
    {
        withSelection (
            [&] {
                beginProjectEdit (mixerGestureName (kind, isGroup ? getCurrentGroupLabel() : getCurrentPadStripName()));
            });
    };
    strip.onEditGestureEnded = [this, withSelection] { withSelection ([this] { closeEditStep(); }); };

    // The outer lambda copies `withSelection`, `target` and `targetName`, which are locals of this
    // function and gone by the time the strip calls. The inner one can use references because it
    // runs within that call.
    strip.onAddInsert = [=, this] { withSelection ([&] { requestAddInsert (target(), targetName); }); };
    strip.onOpenInsert = [=, this] (int slot)
    { withSelection ([&] { requestOpenInsertEditor (target(), targetName, slot); }); };
    strip.onChangeInsert = [=, this] (int slot)
    { withSelection ([&] { requestReplaceInsert (target(), targetName, slot); }); };
    strip.onMoveInsert = [=, this] (int from, int to) { withSelection ([&] { reorderInsert (target(), from, to); }); };
    // The payload describes the dragged insert; the destination is this strip's selected channel,
    // at the position of the drop.
    strip.onInsertDropped = [=, this] (InsertDragPayload payload, int position)
    { withSelection ([&] { duplicateInsert (payload, target(), position); }); };
    strip.onToggleInsertBypass = [=, this] (int slot) { withSelection ([&] { toggleInsertBypass (target(), slot); }); };
    strip.onRemoveInsert = [=, this] (int slot) { withSelection ([&] { removeInsert (target(), slot); }); };

    // The branches differ because groups are identified by number and pads by track id. These
    // callbacks skip the selection guard, so with nothing selected they pass on group id 0 or the
    // default pad id.
    if (isGroup)
    {
        strip.onEditAutomation = [this] (EditKind kind) { editGroupAutomation (groupTarget().groupId, kind); };
        strip.isParameterAutomated = [this] (EditKind kind)
        { return isGroupParameterAutomated (groupTarget().groupId, kind); };
        strip.onRemoveAutomation = [this] (EditKind kind) { removeGroupAutomation (groupTarget().groupId, kind); };
        strip.onMapMidi = [this] (EditKind kind) { mapGroupMixParameterToMidi (groupTarget().groupId, kind); };
    }
    else
    {
        strip.onEditAutomation = [this] (EditKind kind) { editPadAutomation (padTarget().padTrackId, kind); };
        strip.isParameterAutomated = [this] (EditKind kind)
        { return isPadParameterAutomated (padTarget().padTrackId, kind); };
        strip.onRemoveAutomation = [this] (EditKind kind) { removePadAutomation (padTarget().padTrackId, kind); };
        strip.onMapMidi = [this] (EditKind kind) { mapPadMixParameterToMidi (padTarget().padTrackId, kind); };
    }
}

//==============================================================================
void DesktopPadsMixerStrips::editGroupMix (const std::function<void (domain::MixState&)>& change)
{
    const auto* group = session.findSelectedGroup();

    if (group == nullptr)
        return;

    // The change is applied to a copy, and the session receives the complete mix in one call.
    auto mix = group->mix();
    change (mix);
    const auto id = group->id();
    // The old flag is put back rather than cleared, so an edit made inside another commit does not
    // end the outer one early: if it was true before, it is still true afterwards. While it is
    // set, the session's notice does not rebuild the strip being dragged.
    const auto previous = host.isMixCommitInProgress();
    host.setMixCommitInProgress (true);
    session.setGroupMix (id, mix);
    host.setMixCommitInProgress (previous);
}

// Pad version of the mix edit. A pad's mix also holds an output route, which the plain mix state
// does not carry through the conversion, so it needs separate handling.
void DesktopPadsMixerStrips::editPadMix (const std::function<void (domain::MixState&)>& change)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    auto mix = pad->mix();
    auto values = mix.mixState();
    change (values);
    // Saved before the mix is rebuilt from the edited values and restored after it; otherwise
    // moving a fader could change where the pad is routed.
    const auto route = mix.outputRoute;
    mix = domain::PadTrackMixState::fromMixState (values);
    mix.outputRoute = route;
    const auto id = pad->id();
    const auto previous = host.isMixCommitInProgress();
    host.setMixCommitInProgress (true);
    session.setPadTrackMix (id, mix);
    host.setMixCommitInProgress (previous);
}

//==============================================================================
const DesktopWorkspaceHostCallbacks& DesktopPadsMixerStrips::controllerRequests() const
{
    return host.getHostCallbacks();
}

// The host may leave this callback empty, in which case no edit is opened and the value changes
// still reach the session.
void DesktopPadsMixerStrips::beginProjectEdit (const juce::String& name)
{
    if (const auto& begin = host.getHostCallbacks().beginProjectEdit; begin != nullptr)
        begin (name);
}

void DesktopPadsMixerStrips::closeEditStep()
{
    if (const auto& commit = host.getHostCallbacks().commitProjectEdit; commit != nullptr)
        commit();
}

// A full refresh is needed after a chain edit because the meter refresh does not touch the insert
// slots.
void DesktopPadsMixerStrips::insertChainEdited()
{
    refresh();
}

juce::String DesktopPadsMixerStrips::automationChannelName (const runtime::MixerInsertTarget& channel)
{
    // Groups are named by their number label even when they have a name of their own; other
    // channels use their display name.
    return channel.kind == runtime::MixerInsertTarget::group ? formatGroupLabel (channel.groupId)
                                                             : getInsertTargetDisplayName (session, channel);
}

//==============================================================================
void DesktopPadsMixerStrips::requestAddInsert (const runtime::MixerInsertTarget& target, const juce::String& targetName)
{
    operations.requestAddInsert (target, targetName);
}

void DesktopPadsMixerStrips::requestOpenInsertEditor (const runtime::MixerInsertTarget& target,
                                                      const juce::String& targetName, int slot)
{
    operations.requestOpenInsertEditor (target, targetName, slot);
}

void DesktopPadsMixerStrips::requestReplaceInsert (const runtime::MixerInsertTarget& target,
                                                   const juce::String& targetName, int slot)
{
    operations.requestReplaceInsert (target, targetName, slot);
}

void DesktopPadsMixerStrips::reorderInsert (const runtime::MixerInsertTarget& target, int from, int to)
{
    operations.reorderInsert (target, from, to);
}

void DesktopPadsMixerStrips::duplicateInsert (const InsertDragPayload& payload,
                                              const runtime::MixerInsertTarget& destination, int position)
{
    operations.duplicateInsert (payload, destination, position);
}

void DesktopPadsMixerStrips::removeInsert (const runtime::MixerInsertTarget& target, int slot)
{
    operations.removeInsert (target, slot);
}

void DesktopPadsMixerStrips::toggleInsertBypass (const runtime::MixerInsertTarget& target, int slot)
{
    operations.toggleInsertBypass (target, slot);
}

//==============================================================================
void DesktopPadsMixerStrips::editGroupAutomation (int groupNumber, EditKind kind)
{
    // The group number is narrowed to 16 bits, so it must lie within 0 to 65535; 65536 would wrap
    // to 0 and address another target.
    operations.editAutomation (runtime::MixerInsertTarget::forGroup (static_cast<std::uint16_t> (groupNumber)), kind);
}

void DesktopPadsMixerStrips::editPadAutomation (const domain::PadTrackId& padId, EditKind kind)
{
    operations.editAutomation (runtime::MixerInsertTarget::forPad (padId), kind);
}

// Automates a control of the pads page, known only by its label. The label is mapped to a
// parameter id, and an empty id means the control has no automation, so nothing is opened.
void DesktopPadsMixerStrips::editPadParameterAutomation (const juce::String& controlLabel)
{
    const auto* pad = session.findSelectedPadTrack();
    const auto id = padAutomationParameterForControl (controlLabel);

    if (pad == nullptr || id.empty())
        return;

    // The title is the label trimmed and in capitals, so " Tune " becomes "TUNE". The lambda
    // builds the pad's lane when the operation calls it and holds the pad by pointer, so it must
    // run while that pad still exists.
    operations.editAutomationLane (runtime::MixerInsertTarget::forPad (pad->id()), id,
                                   controlLabel.trim().toUpperCase(),
                                   [pad, id] { return makePadParameterAutomationLane (*pad, id); });
}

bool DesktopPadsMixerStrips::isGroupParameterAutomated (int groupNumber, EditKind kind) const
{
    return operations.isParameterAutomated (
        runtime::MixerInsertTarget::forGroup (static_cast<std::uint16_t> (groupNumber)), kind);
}

bool DesktopPadsMixerStrips::isPadParameterAutomated (const domain::PadTrackId& pad, EditKind kind) const
{
    return operations.isParameterAutomated (runtime::MixerInsertTarget::forPad (pad), kind);
}

// False without a selected pad. The lookup uses the same label mapping as the edit and remove
// functions, so all three address the same lane.
bool DesktopPadsMixerStrips::isPadControlAutomated (const juce::String& controlLabel)
{
    const auto* pad = session.findSelectedPadTrack();
    return pad != nullptr && operations.hasAutomationLane (runtime::MixerInsertTarget::forPad (pad->id()),
                                                           padAutomationParameterForControl (controlLabel));
}

void DesktopPadsMixerStrips::removeGroupAutomation (int groupNumber, EditKind kind)
{
    operations.removeAutomation (runtime::MixerInsertTarget::forGroup (static_cast<std::uint16_t> (groupNumber)), kind);
}

void DesktopPadsMixerStrips::removePadAutomation (const domain::PadTrackId& pad, EditKind kind)
{
    operations.removeAutomation (runtime::MixerInsertTarget::forPad (pad), kind);
}

// Does nothing without a selected pad. The title is formed as in `editPadParameterAutomation`, so
// both name the control alike.
void DesktopPadsMixerStrips::removePadParameterAutomation (const juce::String& controlLabel)
{
    if (const auto* pad = session.findSelectedPadTrack())
        operations.removeAutomationLane (runtime::MixerInsertTarget::forPad (pad->id()),
                                         padAutomationParameterForControl (controlLabel),
                                         controlLabel.trim().toUpperCase());
}

//==============================================================================
void DesktopPadsMixerStrips::mapGroupMixParameterToMidi (int groupNumber, EditKind kind)
{
    // The number only serves to check that the group exists. The request names the current group
    // as its target and does not carry the number. Kinds without a parameter id are not offered
    // for learning.
    if (session.findGroup (static_cast<std::uint16_t> (groupNumber)) != nullptr && ! mixerParameterId (kind).empty())
        operations.requestMidiLearn (
            makeMidiLearnRequest (domain::MidiMappingTargetKind::currentGroup, "PADS CURRENT GROUP", kind));
}

// Like the group version: the pad id is checked but left out of the request, whose target is the
// current pad.
void DesktopPadsMixerStrips::mapPadMixParameterToMidi (const domain::PadTrackId& pad, EditKind kind)
{
    if (session.findPadTrack (pad) != nullptr && ! mixerParameterId (kind).empty())
        operations.requestMidiLearn (
            makeMidiLearnRequest (domain::MidiMappingTargetKind::currentPad, "PADS CURRENT PAD", kind));
}

void DesktopPadsMixerStrips::mapPadParameterToMidi (const juce::String& controlLabel)
{
    // A control can be learned exactly when it can be automated, since the mapping is stored under
    // the same parameter id.
    if (session.findSelectedPadTrack() != nullptr && isPadControlAutomatable (controlLabel))
        operations.requestMidiLearn (
            makeMidiLearnRequest (domain::MidiMappingTargetKind::currentPad, "PADS CURRENT PAD",
                                  padAutomationParameterForControl (controlLabel), controlLabel.trim().toUpperCase()));
}

//==============================================================================
juce::String DesktopPadsMixerStrips::getCurrentPadStripName()
{
    const auto* pad = session.findSelectedPadTrack();
    // The fallback keeps edit names readable when no pad is selected.
    return pad != nullptr ? getInsertTargetDisplayName (session, runtime::MixerInsertTarget::forPad (pad->id()))
                          : juce::String ("PAD");
}

juce::String DesktopPadsMixerStrips::getCurrentGroupLabel()
{
    const auto* group = session.findSelectedGroup();
    return group != nullptr ? formatGroupLabel (group->id()) : juce::String ("GROUP");
}

// Gives the pads page its automation and MIDI entries, all working on the selected pad by control
// label. The callbacks capture `this`, so the page must not call them after this object is
// destroyed.
void DesktopPadsMixerStrips::connectPadsPage (ui::PadsWorkspaceComponent& pads)
{
    pads.onEditAutomation = [this] (juce::String label) { editPadParameterAutomation (label); };
    pads.hasAutomation = [this] (juce::String label) { return isPadControlAutomated (label); };
    pads.onRemoveAutomation = [this] (juce::String label) { removePadParameterAutomation (label); };
    // Asked anew each time, so mapping is offered only while the host has a learn callback and the
    // control has an automatable parameter.
    pads.canMapMidi = [this] (juce::String label)
    { return host.getHostCallbacks().beginMidiLearn != nullptr && isPadControlAutomatable (label); };
    pads.onMapMidi = [this] (juce::String label) { mapPadParameterToMidi (label); };
}

void DesktopPadsMixerStrips::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    for (auto* strip : {getGroupStrip(), getPadStrip()})
        if (strip != nullptr)
            strip->setDropdownMenuOverlay (overlay);
}

// A missing chain gives an empty list, which clears slots left over from the channel shown before.
std::vector<InsertSlotView> DesktopPadsMixerStrips::slotsOf (const runtime::MixerInsertTarget& target) const
{
    const auto* chain = session.findInsertChain (target);
    return chain != nullptr ? makeInsertSlotViews (*chain) : std::vector<InsertSlotView>();
}

// Full update of both strips. What the strips may offer is read from the host's callbacks each
// time, so a changed callback record takes effect at the next refresh.
void DesktopPadsMixerStrips::refresh()
{
    const auto offered = OfferedMixerRequests::of (host.getHostCallbacks());

    for (auto* strip : {getGroupStrip(), getPadStrip()})
        if (strip != nullptr)
            offered.applyTo (*strip);

    if (auto* strip = getGroupStrip())
        refreshGroupStrip (*strip);

    if (auto* strip = getPadStrip())
        refreshPadStrip (*strip);
}

namespace
{
    // Picks the song position at which automated values are shown. The preview tick wins over the
    // playhead: with a preview at 960 and the engine playing at 1920, the result is 960. A preview
    // at tick 0 counts too, because the test is whether a tick is present and not its value.
    std::optional<std::int64_t> evaluationTick (const DesktopPadsMixerStripsHost& host)
    {
        if (const auto tick = host.getAutomationPreviewTick())
            return tick;

        // A count-in shows the values the song starts with at its target.
        if (const auto* engine = host.getAuditionEngine();
            engine != nullptr && (engine->isPlaying() || engine->isCountInActive()))
            return static_cast<std::int64_t> (engine->getPlayheadTick());

        // Stopped and without a preview there is no position to read automation at.
        return std::nullopt;
    }
} // namespace

void DesktopPadsMixerStrips::refreshGroupStrip (DesktopChannelStripComponent& strip)
{
    const auto* group = session.findSelectedGroup();

    if (group == nullptr)
    {
        // With no group the strip is cleared and the rest skipped, as there is no channel to read
        // a mix or meters from.
        strip.clearInsertTarget();
        return;
    }

    const auto number = group->id();
    const auto target = runtime::MixerInsertTarget::forGroup (number);
    const auto label = formatGroupLabel (number);
    const auto name = juce::String (group->name()).trim();
    strip.setInsertTarget (target);
    // A name of spaces only is empty after trimming and falls back to the number label. The
    // automation name below always uses the label, so it does not change when the group is
    // renamed.
    strip.setStripName (name.isNotEmpty() ? name : label);
    strip.setAutomationTargetName (label);
    strip.setInsertSlots (slotsOf (target));

    showMixAndMeters (strip, target);
}

void DesktopPadsMixerStrips::refreshPadStrip (DesktopChannelStripComponent& strip)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
    {
        strip.clearInsertTarget();
        return;
    }

    const auto id = pad->id();
    const auto target = runtime::MixerInsertTarget::forPad (id);
    strip.setInsertTarget (target);
    // The strip shows the pad's own display name, while automation uses the insert target's name,
    // the same one that edit gestures are named with.
    strip.setStripName (padDisplayName (*pad));
    strip.setAutomationTargetName (getCurrentPadStripName());
    strip.setInsertSlots (slotsOf (target));

    showMixAndMeters (strip, target);
}

// Light update for the host's meter timer: names, slots and offered requests are left alone
// because they do not move with time. A strip without a selection is skipped and keeps what the
// last full refresh gave it.
void DesktopPadsMixerStrips::refreshMeters()
{
    if (auto* strip = getGroupStrip(); strip != nullptr && session.findSelectedGroup() != nullptr)
        showMixAndMeters (*strip, groupTarget());

    if (auto* strip = getPadStrip(); strip != nullptr && session.findSelectedPadTrack() != nullptr)
        showMixAndMeters (*strip, padTarget());
}

void DesktopPadsMixerStrips::showMixAndMeters (DesktopChannelStripComponent& strip,
                                               const runtime::MixerInsertTarget& channel)
{
    // If no mix is found, the controls keep their last values; the meters below are still updated.
    if (const auto mix = findChannelMix (session, channel, evaluationTick (host)))
        showChannelMix (strip, *mix);

    // The levels come from the host's smoothed snapshot, so both strips show the same moment and
    // the engine is not read here.
    const auto meters = channelMeterPair (host.getMeterLevels(), channel);
    strip.setMeterLevels (meters.left, meters.right);
}

} // namespace qo::desktop
