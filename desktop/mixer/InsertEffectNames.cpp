/*
 * Builds the names and ids by which insert effects and their parameters are known to automation
 * and MIDI mapping, and picks the session call that fits a target's kind. A parameter's id is made
 * in one place and used for both its automation lane and its MIDI mapping, so the two refer to it
 * by the same text. Lanes can be found, set and removed for pads, groups and audio tracks only.
 */
#include "desktop/mixer/InsertEffectNames.h"

#include "desktop/mixer/MixerParameters.h"
#include "project/Utf8Text.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    // Position of the second of the two points a new lane starts with.
    constexpr double newLaneEndBeat = 384.0;
} // namespace

juce::String insertTargetDisplayName (const runtime::MixerInsertTarget& target)
{
    using Target = runtime::MixerInsertTarget;

    switch (target.kind)
    {
    case Target::pad:
        // Built from the numbers in the target alone, with no session lookup, so it works for a
        // channel that no longer exists and does not follow renames.
        return formatGroupLabel (target.padTrackId.group()) + " PAD " + juce::String (target.padTrackId.pad());
    case Target::group:
        return formatGroupLabel (target.groupId);
    case Target::audioTrack:
        return "AUDIO TRACK " + juce::String (target.audioTrackId);
    case Target::sendA:
        return "SEND A";
    case Target::sendB:
        return "SEND B";
    case Target::master:
        return "MASTER";
    default:
        return "INSERT TARGET";
    }
}

std::string insertParameterAutomationId (const domain::InsertEffectState& insert, int index)
{
    // Insert id "fx1" with index 3 gives "insert:fx1:param:3". The slot position is not part of
    // it, so moving the insert within its chain leaves the id unchanged. The index is not checked
    // here.
    return "insert:" + insert.id + ":param:" + std::to_string (index);
}

juce::String insertShortName (const domain::InsertEffectState& insert)
{
    // Can be empty for a plugin without a display name; insertDisplayName covers that case.
    if (insert.isExternalPlugin())
        return project::toJuceString (insert.plugin.displayName());

    return project::toJuceString (domain::insertEffectTypeLabel (insert.type));
}

juce::String insertDisplayName (const domain::InsertEffectState& insert)
{
    // A plugin with no display name shows its identifier, and one with neither gets a fixed text,
    // so the plugin branch never gives an empty name.
    if (insert.isExternalPlugin() && insert.plugin.displayName().empty())
        return insert.plugin.identifier.empty() ? juce::String ("External Plugin")
                                                : project::toJuceString (insert.plugin.identifier);

    return insertShortName (insert);
}

juce::String insertParameterDisplayName (const domain::InsertEffectState& insert, int index)
{
    const auto parameters = domain::insertEffectParameterSpec (insert.type);

    // The bounds are tested before the array is read. An index outside them, or a parameter
    // without a name, falls through to the numbered text.
    if (index >= 0 && index < parameters.parameterCount && index < domain::insertEffectParameterSlots)
        if (const auto name = parameters.parameters[static_cast<std::size_t> (index)].name; ! name.empty())
            return project::toJuceString (name).toUpperCase();

    // Counted from 1 for the user: index 2 becomes "PARAMETER 3".
    return "PARAMETER " + juce::String (index + 1);
}

domain::AutomationLane makeInsertParameterAutomationLane (const domain::InsertEffectState& insert, int index)
{
    // An index outside the slots gives a default lane with no parameter id set here, so callers
    // should check the index first.
    if (index < 0 || index >= domain::insertEffectParameterSlots)
        return {};

    // Limited to the range 0 to 1: a stored 1.2 starts the lane at 1.0.
    const auto value = static_cast<double> (std::clamp (insert.params[static_cast<std::size_t> (index)], 0.0f, 1.0f));
    domain::AutomationLane lane;
    lane.parameterId = insertParameterAutomationId (insert, index);
    lane.curve = domain::AutomationCurve::linear;
    lane.enabled = true;
    // Two points of equal value make a flat line at the current setting. A parameter at 0.25 gets
    // 0.25 at both ends, so the new lane holds that value until a point is edited.
    lane.points = {{0.0, value}, {newLaneEndBeat, value}};
    return lane;
}

domain::MidiMappedParameter makeInsertMidiMappedParameter (const runtime::MixerInsertTarget& target,
                                                           const domain::InsertEffectState& insert, int index,
                                                           const juce::String& effectName,
                                                           const juce::String& parameterName)
{
    using Target = runtime::MixerInsertTarget;
    using Kind = domain::MidiMappingTargetKind;
    domain::MidiMappedParameter parameter;

    // Only pads, groups and audio tracks need an id besides the kind; sends are told apart by kind
    // alone, and everything else maps to the master.
    switch (target.kind)
    {
    case Target::pad:
        parameter.targetKind = Kind::pad;
        parameter.padTrackId = target.padTrackId;
        break;
    case Target::group:
        parameter.targetKind = Kind::group;
        parameter.groupId = target.groupId;
        break;
    case Target::audioTrack:
        parameter.targetKind = Kind::audioTrack;
        parameter.audioTrackId = target.audioTrackId;
        break;
    case Target::sendA:
        parameter.targetKind = Kind::sendA;
        break;
    case Target::sendB:
        parameter.targetKind = Kind::sendB;
        break;
    default:
        parameter.targetKind = Kind::master;
        break;
    }

    // The same id as the automation lane of this parameter.
    parameter.parameterId = insertParameterAutomationId (insert, index);
    parameter.targetLabel = insertTargetDisplayName (target).toStdString();
    // Both parts are upper-cased: "Delay" and "Mix" give "DELAY MIX".
    parameter.parameterLabel = (effectName.toUpperCase() + " " + parameterName.toUpperCase()).toStdString();
    return parameter;
}

const domain::AutomationLaneList* findTargetAutomationLanes (const runtime::ProjectSession& session,
                                                             const runtime::MixerInsertTarget& target)
{
    using Target = runtime::MixerInsertTarget;

    switch (target.kind)
    {
    case Target::pad:
        return session.findPadTrackAutomation (target.padTrackId);
    case Target::group:
        return session.findGroupAutomation (target.groupId);
    case Target::audioTrack:
        return session.findAudioTrackAutomation (target.audioTrackId);
    default:
        // Sends, master and unknown kinds have no lanes here, so callers must be ready for null.
        return nullptr;
    }
}

// Takes the lane by value and moves it into the session. For a target without lanes it returns
// false and the lane is dropped.
bool setTargetAutomationLane (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                              domain::AutomationLane lane)
{
    using Target = runtime::MixerInsertTarget;

    switch (target.kind)
    {
    case Target::pad:
        return session.setPadTrackAutomationLane (target.padTrackId, std::move (lane));
    case Target::group:
        return session.setGroupAutomationLane (target.groupId, std::move (lane));
    case Target::audioTrack:
        return session.setAudioTrackAutomationLane (target.audioTrackId, std::move (lane));
    default:
        return false;
    }
}

bool removeTargetAutomationLane (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                                 const std::string& parameterId)
{
    using Target = runtime::MixerInsertTarget;

    switch (target.kind)
    {
    case Target::pad:
        return session.removePadTrackAutomationLane (target.padTrackId, parameterId);
    case Target::group:
        return session.removeGroupAutomationLane (target.groupId, parameterId);
    case Target::audioTrack:
        return session.removeAudioTrackAutomationLane (target.audioTrackId, parameterId);
    default:
        // Nothing was removed, because this kind of target has no lanes.
        return false;
    }
}

} // namespace qo::desktop
