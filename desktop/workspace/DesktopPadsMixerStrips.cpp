#include "desktop/workspace/DesktopPadsMixerStrips.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/InsertDisplayNames.h"
#include "desktop/workspace/PadAutomationParameters.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr int groupsWithMeters = 8;
    constexpr int padsPerGroup = 16;

    juce::String padDisplayName (const domain::PadTrack& pad)
    {
        const auto name = juce::String (pad.name()).trim();

        if (name.isNotEmpty() && ! name.equalsIgnoreCase ("EMPTY"))
            return name;

        if (const auto source = pad.audioSampleSource())
            if (const auto sample = juce::String (source->asset.displayName).trim(); sample.isNotEmpty())
                return sample;

        if (const auto plugin = pad.instrumentPlugin(); plugin && ! plugin->displayName().empty())
            return plugin->displayName();

        if (const auto midi = pad.midiInstrumentSource(); midi && ! midi->midiOutputName.empty())
            return midi->midiOutputName;

        return "PAD " + juce::String (static_cast<int> (pad.index())).paddedLeft ('0', 2);
    }

    domain::MidiMappedParameter makeLearnRequest (domain::MidiMappingTargetKind kind, std::string parameterId,
                                                  const char* targetLabel, const juce::String& parameterLabel)
    {
        domain::MidiMappedParameter parameter;
        parameter.targetKind = kind;
        parameter.parameterId = std::move (parameterId);
        parameter.targetLabel = targetLabel;
        parameter.parameterLabel = parameterLabel.toStdString();
        return parameter;
    }
} // namespace

DesktopAutomationFocusRequest makeGroupAutomationFocusRequest (int groupNumber, const std::string& parameterId)
{
    DesktopAutomationFocusRequest request;
    request.kind = 1;
    request.groupNumber = groupNumber;
    request.parameterId = parameterId;
    return request;
}

DesktopAutomationFocusRequest makePadAutomationFocusRequest (const domain::PadTrackId& pad,
                                                             const std::string& parameterId)
{
    DesktopAutomationFocusRequest request;
    request.kind = 2;
    request.padTrackId = pad;
    request.parameterId = parameterId;
    return request;
}

DesktopPadsMixerStrips::DesktopPadsMixerStrips (DesktopLowerWorkspaceHost& hostToUse, ui::ThemeSettings& theme,
                                                runtime::ProjectSession& sessionToUse)
    : host (hostToUse)
    , session (sessionToUse)
{
    auto group = std::make_unique<DesktopChannelStripComponent> (theme);
    auto pad = std::make_unique<DesktopChannelStripComponent> (theme);
    configure (*group, true);
    configure (*pad, false);
    host.onRefreshPadsMixerStrips = [this] { refresh(); };
    host.onRefreshPadsMixerMeters = [this] { refreshMeters(); };
    host.installPadsMixerStrips (std::move (group), std::move (pad));
}

DesktopChannelStripComponent* DesktopPadsMixerStrips::getGroupStrip() const
{
    return dynamic_cast<DesktopChannelStripComponent*> (host.getGroupStrip());
}

DesktopChannelStripComponent* DesktopPadsMixerStrips::getPadStrip() const
{
    return dynamic_cast<DesktopChannelStripComponent*> (host.getPadStrip());
}

runtime::MixerInsertTarget DesktopPadsMixerStrips::groupTarget()
{
    const auto* group = session.findSelectedGroup();
    return runtime::MixerInsertTarget::forGroup (group != nullptr ? group->id() : 0);
}

runtime::MixerInsertTarget DesktopPadsMixerStrips::padTarget()
{
    const auto* pad = session.findSelectedPadTrack();
    return runtime::MixerInsertTarget::forPad (pad != nullptr ? pad->id() : domain::PadTrackId());
}

void DesktopPadsMixerStrips::configure (DesktopChannelStripComponent& strip, bool isGroup)
{
    strip.setStripKind (isGroup ? ChannelStripKind::group : ChannelStripKind::pad);
    strip.setShowsRightDivider (isGroup);
    strip.setHighlightedNamePlate (! isGroup);

    const auto withSelection = [this, isGroup] (auto&& action)
    {
        if (isGroup ? session.findSelectedGroup() != nullptr : session.findSelectedPadTrack() != nullptr)
            action();
    };
    const auto editMix = [this, isGroup] (std::function<void (domain::MixState&)> change)
    { isGroup ? editGroupMix (change) : editPadMix (change); };
    const auto target = [this, isGroup] { return isGroup ? groupTarget() : padTarget(); };
    const juce::String targetName = isGroup ? "GROUP" : "PAD";

    strip.onPanChanged = [editMix] (float value) { editMix ([value] (domain::MixState& mix) { mix.pan = value; }); };
    strip.onLevelChanged = [editMix] (float value)
    { editMix ([value] (domain::MixState& mix) { mix.levelDecibels = value; }); };
    strip.onSendAChanged = [editMix] (float value)
    { editMix ([value] (domain::MixState& mix) { mix.sendALevel = std::clamp (value, 0.0f, 1.0f); }); };
    strip.onSendBChanged = [editMix] (float value)
    { editMix ([value] (domain::MixState& mix) { mix.sendBLevel = std::clamp (value, 0.0f, 1.0f); }); };
    strip.onMuteChanged = [editMix] (bool flag) { editMix ([flag] (domain::MixState& mix) { mix.muted = flag; }); };
    strip.onSoloChanged = [editMix] (bool flag) { editMix ([flag] (domain::MixState& mix) { mix.soloed = flag; }); };

    strip.onEditGestureStarted = [this, withSelection, isGroup] (EditKind kind)
    {
        withSelection (
            [&] {
                beginProjectEdit (mixerGestureName (kind, isGroup ? getCurrentGroupLabel() : getCurrentPadStripName()));
            });
    };
    strip.onEditGestureEnded = [this, withSelection] { withSelection ([this] { commitProjectEdit(); }); };

    strip.onAddInsert = [=, this] { withSelection ([&] { requestAddInsert (target(), targetName); }); };
    strip.onOpenInsert = [=, this] (int slot)
    { withSelection ([&] { requestOpenInsertEditor (target(), targetName, slot); }); };
    strip.onChangeInsert = [=, this] (int slot)
    { withSelection ([&] { requestReplaceInsert (target(), targetName, slot); }); };
    strip.onMoveInsert = [=, this] (int from, int to) { withSelection ([&] { reorderInsert (target(), from, to); }); };
    strip.onInsertDropped = [=, this] (InsertDragPayload payload, int position)
    { withSelection ([&] { duplicateInsert (payload, target(), position); }); };
    strip.onToggleInsertBypass = [=, this] (int slot) { withSelection ([&] { toggleInsertBypass (target(), slot); }); };
    strip.onRemoveInsert = [=, this] (int slot) { withSelection ([&] { removeInsert (target(), slot); }); };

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

    auto mix = group->mix();
    change (mix);
    const auto id = group->id();
    const auto previous = host.isMixCommitInProgress();
    host.setMixCommitInProgress (true);
    session.setGroupMix (id, mix);
    host.setMixCommitInProgress (previous);
}

void DesktopPadsMixerStrips::editPadMix (const std::function<void (domain::MixState&)>& change)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    auto mix = pad->mix();
    auto values = mix.mixState();
    change (values);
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
void DesktopPadsMixerStrips::beginProjectEdit (const juce::String& name)
{
    if (const auto& begin = host.getHostCallbacks().beginProjectEdit; begin != nullptr)
        begin (name);
}

void DesktopPadsMixerStrips::commitProjectEdit()
{
    if (const auto& commit = host.getHostCallbacks().commitProjectEdit; commit != nullptr)
        commit();
}

void DesktopPadsMixerStrips::cancelProjectEdit()
{
    if (const auto& cancel = host.getHostCallbacks().cancelProjectEdit; cancel != nullptr)
        cancel();
}

bool DesktopPadsMixerStrips::runProjectEdit (const juce::String& name, const std::function<bool()>& edit,
                                             bool refreshAfter)
{
    beginProjectEdit (name);

    if (! edit())
    {
        cancelProjectEdit();
        return false;
    }

    commitProjectEdit();

    if (refreshAfter)
        refresh();

    return true;
}

void DesktopPadsMixerStrips::requestAddInsert (const runtime::MixerInsertTarget& target, const juce::String& targetName)
{
    if (const auto& show = host.getHostCallbacks().showInsertEffectChooser; show != nullptr)
        show (target, targetName);
}

void DesktopPadsMixerStrips::requestOpenInsertEditor (const runtime::MixerInsertTarget& target,
                                                      const juce::String& targetName, int slot)
{
    const auto* chain = session.findInsertChain (target);
    const auto& open = host.getHostCallbacks().openInsertEffectEditor;

    if (chain != nullptr && slot >= 0 && slot < static_cast<int> (chain->size()) && open != nullptr)
        open (target, targetName, (*chain)[static_cast<std::size_t> (slot)].id);
}

void DesktopPadsMixerStrips::requestReplaceInsert (const runtime::MixerInsertTarget& target,
                                                   const juce::String& targetName, int slot)
{
    const auto* chain = session.findInsertChain (target);
    const auto& replace = host.getHostCallbacks().showReplaceInsertEffectChooser;

    if (chain != nullptr && slot >= 0 && slot < static_cast<int> (chain->size()) && replace != nullptr)
        replace (target, targetName, (*chain)[static_cast<std::size_t> (slot)].id);
}

void DesktopPadsMixerStrips::reorderInsert (const runtime::MixerInsertTarget& target, int from, int to)
{
    const auto* chain = session.findInsertChain (target);

    if (chain == nullptr)
        return;

    const auto count = static_cast<int> (chain->size());

    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1)
        return;

    const auto insertId = (*chain)[static_cast<std::size_t> (from)].id;
    runProjectEdit (
        "Reorder " + getInsertDisplayName (session, target, from) + " insert on " +
            getInsertTargetDisplayName (session, target),
        [&] { return session.reorderInsert (target, insertId, to); }, true);
}

void DesktopPadsMixerStrips::duplicateInsert (const InsertDragPayload& payload,
                                              const runtime::MixerInsertTarget& destination, int position)
{
    const auto* chain = session.findInsertChain (destination);

    if (! payload.isUsable() || chain == nullptr || position < 0 || position > static_cast<int> (chain->size()))
        return;

    const auto name = payload.name.isEmpty() ? juce::String ("INSERT") : payload.name.toUpperCase();
    runProjectEdit (
        "Duplicate " + name + " insert from " + getInsertTargetDisplayName (session, payload.sourceTarget) + " to " +
            getInsertTargetDisplayName (session, destination) + " at position " + juce::String (position + 1),
        [&] { return session.duplicateInsert (payload.sourceTarget, payload.effectId, destination, position); }, true);
}

void DesktopPadsMixerStrips::removeInsert (const runtime::MixerInsertTarget& target, int slot)
{
    const auto* chain = session.findInsertChain (target);

    if (chain == nullptr || slot < 0 || slot >= static_cast<int> (chain->size()))
        return;

    const auto insertId = (*chain)[static_cast<std::size_t> (slot)].id;
    runProjectEdit (
        "Remove " + getInsertDisplayName (session, target, slot) + " insert from " +
            getInsertTargetDisplayName (session, target),
        [&] { return session.removeInsert (target, insertId); }, true);
}

void DesktopPadsMixerStrips::toggleInsertBypass (const runtime::MixerInsertTarget& target, int slot)
{
    const auto* chain = session.findInsertChain (target);

    if (chain == nullptr || slot < 0 || slot >= static_cast<int> (chain->size()))
        return;

    const auto& insert = (*chain)[static_cast<std::size_t> (slot)];
    const auto insertId = insert.id;
    const auto bypassed = insert.bypassed;
    runProjectEdit (
        juce::String (bypassed ? "Enable " : "Bypass ") + getInsertDisplayName (session, target, slot) + " insert on " +
            getInsertTargetDisplayName (session, target),
        [&] { return session.setInsertBypassed (target, insertId, ! bypassed); }, true);
}

//==============================================================================
void DesktopPadsMixerStrips::editGroupAutomation (int groupNumber, EditKind kind)
{
    const auto* group = session.findGroup (static_cast<std::uint16_t> (groupNumber));
    const auto id = mixerParameterId (kind);

    if (group == nullptr || id.empty())
        return;

    if (! hasAutomationLaneForParameter (&group->automationLanes(), id))
    {
        auto lane = makeMixerAutomationLane (group->mix(), kind);
        const auto created = runProjectEdit (
            "Edit automation " + mixerParameterLabel (kind) + " for " + formatGroupLabel (groupNumber),
            [&] { return session.setGroupAutomationLane (static_cast<std::uint16_t> (groupNumber), std::move (lane)); },
            false);

        if (! created)
            return;
    }

    focusAutomation (makeGroupAutomationFocusRequest (groupNumber, id));
}

void DesktopPadsMixerStrips::editPadAutomation (const domain::PadTrackId& padId, EditKind kind)
{
    const auto* pad = session.findPadTrack (padId);
    const auto id = mixerParameterId (kind);

    if (pad == nullptr || id.empty())
        return;

    if (! hasAutomationLaneForParameter (session.findPadTrackAutomation (padId), id))
    {
        auto lane = makeMixerAutomationLane (pad->mix().mixState(), kind);
        const auto created = runProjectEdit (
            "Edit automation " + mixerParameterLabel (kind) + " for " +
                getInsertTargetDisplayName (session, runtime::MixerInsertTarget::forPad (padId)),
            [&] { return session.setPadTrackAutomationLane (padId, std::move (lane)); }, false);

        if (! created)
            return;
    }

    focusAutomation (makePadAutomationFocusRequest (padId, id));
}

void DesktopPadsMixerStrips::editPadParameterAutomation (const juce::String& controlLabel)
{
    const auto* pad = session.findSelectedPadTrack();
    const auto id = padAutomationParameterForControl (controlLabel);

    if (pad == nullptr || id.empty())
        return;

    const auto padId = pad->id();

    if (! hasAutomationLaneForParameter (session.findPadTrackAutomation (padId), id))
    {
        auto lane = makePadParameterAutomationLane (*pad, id);
        const auto created = runProjectEdit (
            "Edit automation " + controlLabel.trim().toUpperCase() + " for " + getCurrentPadStripName(),
            [&] { return session.setPadTrackAutomationLane (padId, std::move (lane)); }, false);

        if (! created)
            return;
    }

    focusAutomation (makePadAutomationFocusRequest (padId, id));
}

bool DesktopPadsMixerStrips::isGroupParameterAutomated (int groupNumber, EditKind kind) const
{
    return hasAutomationLaneForParameter (session.findGroupAutomation (static_cast<std::uint16_t> (groupNumber)),
                                          mixerParameterId (kind));
}

bool DesktopPadsMixerStrips::isPadParameterAutomated (const domain::PadTrackId& pad, EditKind kind) const
{
    return hasAutomationLaneForParameter (session.findPadTrackAutomation (pad), mixerParameterId (kind));
}

bool DesktopPadsMixerStrips::isPadControlAutomated (const juce::String& controlLabel)
{
    const auto* pad = session.findSelectedPadTrack();
    return pad != nullptr && hasAutomationLaneForParameter (session.findPadTrackAutomation (pad->id()),
                                                            padAutomationParameterForControl (controlLabel));
}

void DesktopPadsMixerStrips::removeGroupAutomation (int groupNumber, EditKind kind)
{
    const auto group = static_cast<std::uint16_t> (groupNumber);
    const auto id = mixerParameterId (kind);

    if (session.findGroup (group) == nullptr || ! isGroupParameterAutomated (groupNumber, kind))
        return;

    runProjectEdit (
        "Remove automation " + mixerParameterLabel (kind) + " for " + formatGroupLabel (groupNumber),
        [&] { return session.removeGroupAutomationLane (group, id); }, false);
}

void DesktopPadsMixerStrips::removePadAutomation (const domain::PadTrackId& pad, EditKind kind)
{
    const auto id = mixerParameterId (kind);

    if (session.findPadTrack (pad) == nullptr || ! isPadParameterAutomated (pad, kind))
        return;

    runProjectEdit (
        "Remove automation " + mixerParameterLabel (kind) + " for " +
            getInsertTargetDisplayName (session, runtime::MixerInsertTarget::forPad (pad)),
        [&] { return session.removePadTrackAutomationLane (pad, id); }, false);
}

void DesktopPadsMixerStrips::removePadParameterAutomation (const juce::String& controlLabel)
{
    const auto* pad = session.findSelectedPadTrack();
    const auto id = padAutomationParameterForControl (controlLabel);

    if (pad == nullptr || ! hasAutomationLaneForParameter (session.findPadTrackAutomation (pad->id()), id))
        return;

    const auto padId = pad->id();
    runProjectEdit (
        "Remove automation " + controlLabel.trim().toUpperCase() + " for " + getCurrentPadStripName(),
        [&] { return session.removePadTrackAutomationLane (padId, id); }, false);
}

//==============================================================================
void DesktopPadsMixerStrips::requestMidiLearn (const domain::MidiMappedParameter& parameter)
{
    if (const auto& learn = host.getHostCallbacks().beginMidiLearn; learn != nullptr && parameter.isValid())
        learn (parameter);
}

void DesktopPadsMixerStrips::mapGroupMixParameterToMidi (int groupNumber, EditKind kind)
{
    if (session.findGroup (static_cast<std::uint16_t> (groupNumber)) != nullptr && ! mixerParameterId (kind).empty())
        requestMidiLearn (makeLearnRequest (domain::MidiMappingTargetKind::currentGroup, mixerParameterId (kind),
                                            "PADS CURRENT GROUP", mixerParameterLabel (kind)));
}

void DesktopPadsMixerStrips::mapPadMixParameterToMidi (const domain::PadTrackId& pad, EditKind kind)
{
    if (session.findPadTrack (pad) != nullptr && ! mixerParameterId (kind).empty())
        requestMidiLearn (makeLearnRequest (domain::MidiMappingTargetKind::currentPad, mixerParameterId (kind),
                                            "PADS CURRENT PAD", mixerParameterLabel (kind)));
}

void DesktopPadsMixerStrips::mapPadParameterToMidi (const juce::String& controlLabel)
{
    if (session.findSelectedPadTrack() != nullptr && isPadControlAutomatable (controlLabel))
        requestMidiLearn (makeLearnRequest (domain::MidiMappingTargetKind::currentPad,
                                            padAutomationParameterForControl (controlLabel), "PADS CURRENT PAD",
                                            controlLabel.trim().toUpperCase()));
}

void DesktopPadsMixerStrips::focusAutomation (const DesktopAutomationFocusRequest& request)
{
    if (const auto& focus = host.getHostCallbacks().focusAutomation;
        focus != nullptr && request.kind != 0 && ! request.parameterId.empty())
        focus (request);
}

//==============================================================================
juce::String DesktopPadsMixerStrips::getCurrentPadStripName()
{
    const auto* pad = session.findSelectedPadTrack();
    return pad != nullptr ? getInsertTargetDisplayName (session, runtime::MixerInsertTarget::forPad (pad->id()))
                          : juce::String ("PAD");
}

juce::String DesktopPadsMixerStrips::getCurrentGroupLabel()
{
    const auto* group = session.findSelectedGroup();
    return group != nullptr ? formatGroupLabel (group->id()) : juce::String ("GROUP");
}

void DesktopPadsMixerStrips::connectPadsPage (ui::PadsWorkspaceComponent& pads)
{
    pads.onEditAutomation = [this] (juce::String label) { editPadParameterAutomation (label); };
    pads.hasAutomation = [this] (juce::String label) { return isPadControlAutomated (label); };
    pads.onRemoveAutomation = [this] (juce::String label) { removePadParameterAutomation (label); };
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

std::vector<InsertSlotView> DesktopPadsMixerStrips::slotsOf (const runtime::MixerInsertTarget& target) const
{
    std::vector<InsertSlotView> slots;

    if (const auto* chain = session.findInsertChain (target))
        for (int i = 0; i < static_cast<int> (chain->size()); ++i)
            slots.push_back ({getInsertDisplayName (session, target, i),
                              (*chain)[static_cast<std::size_t> (i)].bypassed,
                              (*chain)[static_cast<std::size_t> (i)].id});

    return slots;
}

void DesktopPadsMixerStrips::refresh()
{
    const auto& callbacks = host.getHostCallbacks();

    for (auto* strip : {getGroupStrip(), getPadStrip()})
        if (strip != nullptr)
        {
            // Controls whose targets the controller does not offer are hidden, not dead.
            strip->setInsertsEditable (callbacks.showInsertEffectChooser != nullptr);
            strip->setInsertsReplaceable (callbacks.showReplaceInsertEffectChooser != nullptr);
            strip->setMidiMappingAvailable (callbacks.beginMidiLearn != nullptr);
        }

    if (auto* strip = getGroupStrip())
        refreshGroupStrip (*strip);

    if (auto* strip = getPadStrip())
        refreshPadStrip (*strip);
}

namespace
{
    void showMix (DesktopChannelStripComponent& strip, const domain::MixState& mix)
    {
        strip.setSendLevels (static_cast<float> (mix.sendALevel), static_cast<float> (mix.sendBLevel));
        strip.setPan (static_cast<float> (mix.pan));
        strip.setLevel (static_cast<float> (mix.levelDecibels));
        strip.setMuteSolo (mix.muted, mix.soloed);
    }

    std::optional<std::int64_t> evaluationTick (const DesktopLowerWorkspaceHost& host)
    {
        if (const auto tick = host.getAutomationPreviewTick())
            return tick;

        if (const auto* engine = host.getAuditionEngine(); engine != nullptr && engine->isPlaying())
            return static_cast<std::int64_t> (engine->getPlayheadTick());

        return std::nullopt;
    }
} // namespace

void DesktopPadsMixerStrips::refreshGroupStrip (DesktopChannelStripComponent& strip)
{
    const auto* group = session.findSelectedGroup();

    if (group == nullptr)
    {
        strip.clearInsertTarget();
        return;
    }

    const auto number = group->id();
    const auto target = runtime::MixerInsertTarget::forGroup (number);
    const auto label = formatGroupLabel (number);
    const auto name = juce::String (group->name()).trim();
    strip.setInsertTarget (target);
    strip.setStripName (name.isNotEmpty() ? name : label);
    strip.setAutomationTargetName (label);
    strip.setInsertSlots (slotsOf (target));

    showGroupMixAndMeters (strip, *group);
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
    strip.setStripName (padDisplayName (*pad));
    strip.setAutomationTargetName (getCurrentPadStripName());
    strip.setInsertSlots (slotsOf (target));

    showPadMixAndMeters (strip, *pad);
}

void DesktopPadsMixerStrips::refreshMeters()
{
    if (auto* strip = getGroupStrip())
        if (const auto* group = session.findSelectedGroup())
            showGroupMixAndMeters (*strip, *group);

    if (auto* strip = getPadStrip())
        if (const auto* pad = session.findSelectedPadTrack())
            showPadMixAndMeters (*strip, *pad);
}

void DesktopPadsMixerStrips::showGroupMixAndMeters (DesktopChannelStripComponent& strip, const domain::PadGroup& group)
{
    const auto number = group.id();
    const auto tick = evaluationTick (host);
    const auto evaluated = tick.has_value() ? session.groupMixAtTick (number, *tick) : std::nullopt;

    showMix (strip, evaluated.value_or (group.mix()));

    const auto& meters = host.getMeterLevels();
    const auto index = static_cast<int> (number) - 1;

    if (index >= 0 && index < groupsWithMeters)
        strip.setMeterLevels (meters.groups[static_cast<std::size_t> (index)].left,
                              meters.groups[static_cast<std::size_t> (index)].right);
    else
        strip.setMeterLevels (0.0f, 0.0f);
}

void DesktopPadsMixerStrips::showPadMixAndMeters (DesktopChannelStripComponent& strip, const domain::PadTrack& pad)
{
    const auto id = pad.id();
    const auto tick = evaluationTick (host);
    const auto evaluated = tick.has_value() ? session.padTrackMixAtTick (id, *tick) : std::nullopt;

    showMix (strip, evaluated.value_or (pad.mix().mixState()));

    const auto& meters = host.getMeterLevels();
    const auto index = (static_cast<int> (id.group()) - 1) * padsPerGroup + static_cast<int> (id.pad()) - 1;

    if (index >= 0 && index < groupsWithMeters * padsPerGroup)
        strip.setMeterLevels (meters.pads[static_cast<std::size_t> (index)].left,
                              meters.pads[static_cast<std::size_t> (index)].right);
    else
        strip.setMeterLevels (0.0f, 0.0f);
}

} // namespace qo::desktop
