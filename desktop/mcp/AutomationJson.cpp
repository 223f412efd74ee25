/*
 * Builds the JSON answers about automation from a session and a mixer target. Two switches on the
 * target's kind, one for stored lanes and one for offered parameters, do the session lookups, and
 * the public functions combine their results. Lanes are paired with their parameter's description
 * by id. The answers for whole requests also carry the session's model generation. The session is
 * only read.
 */
#include "desktop/mcp/AutomationJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/MixerJson.h"

namespace qo::desktop
{
namespace
{
    using Kind = runtime::MixerInsertTarget::Kind;

    // Returns a pointer to the session's own list, not a copy. Null means that the target has no
    // automation state, which differs from an empty list: targetEntry counts both as 0 lanes,
    // while automationLanesToJson refuses only null.
    const domain::AutomationLaneList* lanesOf (const runtime::ProjectSession& session,
                                               const runtime::MixerInsertTarget& target)
    {
        switch (target.kind)
        {
        case Kind::pad:
            return session.findPadTrackAutomation (target.padTrackId);
        case Kind::group:
            return session.findGroupAutomation (target.groupId);
        case Kind::audioTrack:
            return session.findAudioTrackAutomation (target.audioTrackId);
        default:
            return nullptr;
        }
    }

    // The parameter list is built just to be counted, so the count agrees with what
    // automationParametersToJson lists for the same target.
    juce::var targetEntry (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
    {
        const auto* lanes = lanesOf (session, target);
        return makeJsonObject (
            {{"target", mixerTargetToJson (target)},
             {"laneCount", lanes != nullptr ? static_cast<int> (lanes->size()) : 0},
             {"parameterCount", static_cast<int> (listAutomationParameters (session, target).size())}});
    }
} // namespace

// Handles the same kinds as lanesOf. A kind added to one switch needs adding to the other, or a
// channel would show lanes without parameters or the reverse.
domain::AutomationParameterList listAutomationParameters (const runtime::ProjectSession& session,
                                                          const runtime::MixerInsertTarget& target)
{
    switch (target.kind)
    {
    case Kind::pad:
        return session.getPadTrackAutomationParameters (target.padTrackId);
    case Kind::group:
        return session.getGroupAutomationParameters (target.groupId);
    case Kind::audioTrack:
        return session.getAudioTrackAutomationParameters (target.audioTrackId);
    default:
        return {};
    }
}

// Any value type other than boolean is reported as "continuous".
juce::var automationParameterToJson (const domain::AutomationParameterDescriptor& parameter)
{
    return makeJsonObject (
        {{"parameterId", juce::String (parameter.parameterId)},
         {"displayName", juce::String (parameter.displayName)},
         {"unit", juce::String (parameter.unit)},
         {"valueType", parameter.valueType == domain::AutomationValueType::boolean ? "boolean" : "continuous"},
         {"minimumValue", parameter.minimumValue},
         {"maximumValue", parameter.maximumValue},
         {"defaultValue", parameter.defaultValue}});
}

juce::var automationLaneToJson (const domain::AutomationLane& lane, const domain::AutomationParameterList& parameters)
{
    // Stays a void var, written as null in JSON, when no parameter has the lane's id. The lane is
    // still reported, so automation of a parameter that is no longer offered stays visible.
    juce::var descriptor;

    for (const auto& parameter : parameters)
        if (parameter.parameterId == lane.parameterId)
        {
            descriptor = automationParameterToJson (parameter);
            break;
        }

    return makeJsonObject (
        {{"parameterId", juce::String (lane.parameterId)},
         {"curve", lane.curve == domain::AutomationCurve::step ? "step" : "linear"},
         {"enabled", lane.enabled},
         {"points", jsonArrayOf (lane.points,
                                 [] (const domain::AutomationPoint& point) {
                                     return makeJsonObject ({{"beat", point.beat}, {"value", point.value}});
                                 })},
         {"descriptor", descriptor}});
}

juce::var automationParametersToJson (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    return makeJsonObject (
        {{"ok", true},
         {"modelGeneration", session.getModelGeneration()},
         {"target", mixerTargetToJson (target)},
         {"parameters", jsonArrayOf (listAutomationParameters (session, target), automationParameterToJson)}});
}

juce::var automationLanesToJson (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    const auto* lanes = lanesOf (session, target);

    // An empty list passes this test and gives an empty "lanes" array.
    if (lanes == nullptr)
        throw mcp::ToolError ("Target has no automation state");

    // Fetched once and shared by all lanes, since each lane searches the same list for its
    // descriptor.
    const auto parameters = listAutomationParameters (session, target);

    return makeJsonObject ({{"ok", true},
                            {"modelGeneration", session.getModelGeneration()},
                            {"target", mixerTargetToJson (target)},
                            {"lanes", jsonArrayOf (*lanes, [&parameters] (const domain::AutomationLane& lane)
                                                   { return automationLaneToJson (lane, parameters); })}});
}

// Lists a flat array: a group with two pads, a group without pads and one audio track give five
// entries, each pad right after its group.
juce::var automationTargetsToJson (const runtime::ProjectSession& session)
{
    juce::Array<juce::var> targets;
    const auto& project = session.getProject();

    for (const auto& group : project.groups())
    {
        targets.add (targetEntry (session, runtime::MixerInsertTarget::forGroup (group.id())));

        for (const auto& pad : group.padTracks())
            targets.add (targetEntry (session, runtime::MixerInsertTarget::forPad (pad.id())));
    }

    for (const auto& track : project.audioTracks())
    {
        // Only the audio track id is set, as the lookups above read no other id for this kind.
        runtime::MixerInsertTarget target;
        target.kind = Kind::audioTrack;
        target.audioTrackId = track.id();
        targets.add (targetEntry (session, target));
    }

    return makeJsonObject ({{"ok", true}, {"modelGeneration", session.getModelGeneration()}, {"targets", targets}});
}

} // namespace qo::desktop
