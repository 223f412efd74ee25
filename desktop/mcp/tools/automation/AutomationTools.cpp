/*
 * Builds the six tools that list, read, set and remove automation lanes on pads, groups and audio
 * tracks. Each handler that takes a target parses it first, and the small helpers below then pick
 * the session call that fits the target's kind. The two tools that change lanes check the expected
 * generation, look up the parameter's descriptor and make the change inside runProjectEdit,
 * answering with the target's lanes as they stand afterwards. The handlers hold the service by
 * reference, so it must outlive the tool definitions.
 */
#include "desktop/mcp/tools/automation/AutomationTools.h"

#include "desktop/mcp/AutomationLaneArgs.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/MixerJson.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"

#include <optional>

namespace qo::desktop
{
namespace
{
    using Kind = runtime::MixerInsertTarget::Kind;

    // Which id field of the target is read depends on its kind. A kind without automation gives
    // nullopt, the same answer the tool reports as "hasValue" false, so such a target is not an
    // error here.
    std::optional<double> automationValue (const runtime::ProjectSession& session,
                                           const runtime::MixerInsertTarget& target, const std::string& parameterId,
                                           std::int64_t tick)
    {
        switch (target.kind)
        {
        case Kind::pad:
            return session.getPadTrackAutomationValue (target.padTrackId, parameterId, tick);
        case Kind::group:
            return session.getGroupAutomationValue (target.groupId, parameterId, tick);
        case Kind::audioTrack:
            return session.getAudioTrackAutomationValue (target.audioTrackId, parameterId, tick);
        default:
            return std::nullopt;
        }
    }

    // Takes the lane by value and moves it into the session, so the caller's lane is used up even
    // when the result is false. A kind without automation also returns false, which the set tool
    // turns into a ToolError.
    bool setLane (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                  domain::AutomationLane lane)
    {
        switch (target.kind)
        {
        case Kind::pad:
            return session.setPadTrackAutomationLane (target.padTrackId, std::move (lane));
        case Kind::group:
            return session.setGroupAutomationLane (target.groupId, std::move (lane));
        case Kind::audioTrack:
            return session.setAudioTrackAutomationLane (target.audioTrackId, std::move (lane));
        default:
            return false;
        }
    }

    // Mirrors setLane: a new kind of target that can own lanes needs a case in automationValue,
    // setLane and removeLane alike, or it falls into their defaults and is read as having no value
    // and refused for changes.
    bool removeLane (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                     const std::string& parameterId)
    {
        switch (target.kind)
        {
        case Kind::pad:
            return session.removePadTrackAutomationLane (target.padTrackId, parameterId);
        case Kind::group:
            return session.removeGroupAutomationLane (target.groupId, parameterId);
        case Kind::audioTrack:
            return session.removeAudioTrackAutomationLane (target.audioTrackId, parameterId);
        default:
            return false;
        }
    }

    // Returns a pointer into `parameters`, or nullptr when no id matches exactly. The caller has
    // to keep the list alive while it uses the descriptor, so the handlers below store the list in
    // a local instead of passing a temporary.
    const domain::AutomationParameterDescriptor* findParameter (const domain::AutomationParameterList& parameters,
                                                                const std::string& parameterId)
    {
        for (const auto& parameter : parameters)
            if (parameter.parameterId == parameterId)
                return &parameter;

        return nullptr;
    }

    // Gives the properties alone; the tools that use it name "target" as required when they wrap
    // it in their object schema.
    juce::var targetOnly()
    {
        return makeJsonObject ({{"target", mcp::makeAutomationTargetSchema()}});
    }

    juce::var pointSchema()
    {
        // These wide bounds are the same for every parameter. The narrower range of a particular
        // parameter is known only from its descriptor, which the set tool passes to
        // parseAutomationLaneArgs. Positions are in beats, not ticks: with 4 beats to a bar, beat
        // 8 is the start of the third bar.
        const auto properties = makeJsonObject (
            {{"beat", mcp::makeNumberProperty (0.0, 1000000.0, "The timeline beat position; 4 beats make one 4/4 bar")},
             {"value", mcp::makeNumberProperty (-1000000.0, 1000000.0,
                                                "The parameter value in the units of the parameter's descriptor")}});
        return mcp::makeObjectSchema (properties, {"beat", "value"});
    }

    //==============================================================================
    mcp::ToolDefinition makeListTargetsTool (McpToolContext& service)
    {
        // Needs no input, so the schema is empty and the handler ignores its arguments. The
        // targets it lists are the ones the other tools in this group take.
        return {.name = "qo_list_automation_targets",
                .title = "List Automation Targets",
                .description = "List every project track that can own track automation: each group followed by its "
                               "pads, then the SONG audio tracks, with how many lanes and automatable parameters "
                               "each has. Sends and master carry no automation.",
                .inputSchema = mcp::makeObjectSchema ({}),
                .readOnly = true,
                .handler = [&service] (const juce::var&) { return service.automationTargetsToJson(); }};
    }

    mcp::ToolDefinition makeListParametersTool (McpToolContext& service)
    {
        // The ids listed here are what the set tool accepts: it looks its parameterId up among the
        // parameters of the same target and refuses one that is not there.
        return {.name = "qo_list_automation_parameters",
                .title = "List Automation Parameters",
                .description = "List every automatable parameter of one target: a pad target lists the pad's detail "
                               "parameters, its mixer controls and its insert effect parameters; a group or "
                               "audio_track target lists its mixer controls and insert effect parameters.",
                .inputSchema = mcp::makeObjectSchema (targetOnly(), {"target"}),
                .readOnly = true,
                .handler = [&service] (const juce::var& arguments)
                { return service.automationParametersToJson (service.parseAutomationTarget (arguments)); }};
    }

    mcp::ToolDefinition makeGetLanesTool (McpToolContext& service)
    {
        // Returns the same JSON that the set and remove tools give after a change, so a client can
        // compare the state before and after an edit directly.
        return {.name = "qo_get_automation_lanes",
                .title = "Get Automation Lanes",
                .description = "Read the automation lanes currently assigned to one target, with their points and "
                               "parameter descriptors.",
                .inputSchema = mcp::makeObjectSchema (targetOnly(), {"target"}),
                .readOnly = true,
                .handler = [&service] (const juce::var& arguments)
                { return service.automationLanesToJson (service.parseAutomationTarget (arguments)); }};
    }

    mcp::ToolDefinition makeGetValueTool (McpToolContext& service)
    {
        // The position is a tick here, while the points of the set tool are given in beats, so a
        // client cannot pass a point's beat on unchanged.
        const auto properties = makeJsonObject (
            {{"target", mcp::makeAutomationTargetSchema()},
             {"parameterId", mcp::makeStringProperty ("A parameter id from qo_list_automation_parameters")},
             {"timelineTick", mcp::makeIntegerProperty (0, 2147483647, "The timeline tick to evaluate")}});

        return {.name = "qo_get_automation_value",
                .title = "Get Automation Value",
                .description = "Evaluate one automation lane at a timeline tick without starting playback: before the "
                               "first point the first value, after the last the last, in between linear or held by "
                               "the lane's curve. \"hasValue\" is false when the target has no enabled lane with "
                               "points for the parameter.",
                .inputSchema = mcp::makeObjectSchema (properties, {"target", "parameterId", "timelineTick"}),
                .readOnly = true,
                .handler = [&service] (const juce::var& arguments)
                {
                    const auto target = service.parseAutomationTarget (arguments);
                    const auto parameterId = requireString (arguments, "parameterId");
                    // Uses the same limits as the schema above. Negative ticks are refused here
                    // and do not reach the session.
                    const auto tick = requireIntegerInRange (arguments, "timelineTick", 0, 2147483647);
                    const auto value = automationValue (service.getSession(), target, parameterId.toStdString(), tick);

                    // "value" is present even when there is nothing to evaluate and is then 0.0. A
                    // lane that really evaluates to 0.0 gives the same number, so "hasValue" is
                    // what tells the two apart. The generation lets the client pass it as
                    // expectedGeneration in a later edit.
                    return makeJsonObject ({{"ok", true},
                                            {"modelGeneration", service.getSession().getModelGeneration()},
                                            {"target", mixerTargetToJson (target)},
                                            {"parameterId", parameterId},
                                            {"timelineTick", tick},
                                            {"hasValue", value.has_value()},
                                            {"value", value.value_or (0.0)}});
                }};
    }

    mcp::ToolDefinition makeSetLaneTool (McpToolContext& service)
    {
        // Points and value are two ways to describe a lane, so neither is marked as required; only
        // the target and the parameter are. By the schema's texts, a value of 0.5 without points
        // or endBeat means a constant line from beat 0 to beat 384, which is 96 bars of 4/4.
        const auto properties = makeJsonObject (
            {{"target", mcp::makeAutomationTargetSchema()},
             {"parameterId", mcp::makeStringProperty ("A parameter id from qo_list_automation_parameters")},
             {"curve", mcp::makeStringEnumProperty ({"linear", "step"})},
             {"enabled", mcp::makeBooleanProperty ("Whether the lane is active")},
             {"points", makeJsonObject ({{"type", "array"}, {"items", pointSchema()}})},
             {"value",
              mcp::makeNumberProperty (-1000000.0, 1000000.0, "The constant value used when points are omitted")},
             {"endBeat", mcp::makeNumberProperty (0.0, 1000000.0,
                                                  "The end beat of the default second point when points are "
                                                  "omitted; default 384")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {.name = "qo_set_automation_lane",
                .title = "Set Automation Lane",
                .description =
                    "Create or replace one automation lane of a target. Give either explicit points (objects of "
                    "beat and value, beats strictly increasing, values in the parameter's range) or a single "
                    "value with an optional endBeat for a constant line from beat 0. A boolean parameter's "
                    "lane gets a step curve unless curve says otherwise. Undoable as a project edit (\"Set "
                    "automation <parameter> for <target>\").",
                .inputSchema = mcp::makeObjectSchema (properties, {"target", "parameterId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // Comes first, so a client working from an outdated state is stopped before
                    // its target and parameter are interpreted against the current project.
                    service.checkExpectedGeneration (arguments);
                    const auto target = service.parseAutomationTarget (arguments);
                    const auto parameterId = requireString (arguments, "parameterId").toStdString();
                    // Has to stay in scope until the edit is done, because `parameter` points into
                    // it.
                    const auto parameters = service.listAutomationParameters (target);
                    const auto* parameter = findParameter (parameters, parameterId);

                    // Refused before the descriptor is used: both the parsing of the lane and the
                    // name of the edit dereference it.
                    if (parameter == nullptr)
                        throw mcp::ToolError ("Unknown automation parameterId for target");

                    // Parsed outside the edit, so arguments that the parser refuses with an
                    // exception do not open a project edit at all.
                    auto lane = parseAutomationLaneArgs (arguments, *parameter);

                    // The callback captures the handler's locals by reference and moves `lane`
                    // away. It therefore has to run before this call returns, and only once, as a
                    // second run would pass on a lane that has been moved from.
                    return service.runProjectEdit ("Set automation " + juce::String (parameter->displayName) + " for " +
                                                       mixerTargetLabel (target),
                                                   [&]
                                                   {
                                                       // The session reports a refusal only as false. The
                                                       // exception carries it out of the callback, so the
                                                       // client gets an error and not a list of lanes that
                                                       // looks like a success.
                                                       if (! setLane (service.getSession(), target, std::move (lane)))
                                                           throw mcp::ToolError ("Automation lane change was rejected");

                                                       return service.automationLanesToJson (target);
                                                   });
                }};
    }

    mcp::ToolDefinition makeRemoveLaneTool (McpToolContext& service)
    {
        const auto properties =
            makeJsonObject ({{"target", mcp::makeAutomationTargetSchema()},
                             {"parameterId", mcp::makeStringProperty ("A parameter id from qo_get_automation_lanes")},
                             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {.name = "qo_remove_automation_lane",
                .title = "Remove Automation Lane",
                .description = "Remove one automation lane from a target: its timeline points are cleared and it "
                               "leaves the automation selector list. Undoable as a project edit (\"Remove automation "
                               "<parameter> for <target>\").",
                .inputSchema = mcp::makeObjectSchema (properties, {"target", "parameterId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto target = service.parseAutomationTarget (arguments);
                    const auto parameterId = requireString (arguments, "parameterId").toStdString();
                    const auto parameters = service.listAutomationParameters (target);
                    const auto* parameter = findParameter (parameters, parameterId);
                    // Unlike the set tool, this one does not refuse an id missing from the
                    // parameter list; whether there is a lane to remove is left to the session.
                    // The descriptor serves only to name the edit, so an unlisted id "abc" gives
                    // "Remove automation abc for" and the target's label.
                    const auto name = parameter != nullptr ? parameter->displayName : parameterId;

                    return service.runProjectEdit ("Remove automation " + juce::String (name) + " for " +
                                                       mixerTargetLabel (target),
                                                   [&]
                                                   {
                                                       // False covers a target kind without automation as
                                                       // well as a refusal by the session, and both reach
                                                       // the client as the same error.
                                                       if (! removeLane (service.getSession(), target, parameterId))
                                                           throw mcp::ToolError ("Automation lane remove was rejected");

                                                       return service.automationLanesToJson (target);
                                                   });
                }};
    }
} // namespace

// Pairs each tool with its catalogue position, 87 to 92 without a gap. The position travels with
// the record, so the order of this list does not define it.
std::vector<CataloguedTool> makeAutomationTools (McpToolContext& service)
{
    return {{87, makeListTargetsTool (service)}, {88, makeListParametersTool (service)},
            {89, makeGetLanesTool (service)},    {90, makeGetValueTool (service)},
            {91, makeSetLaneTool (service)},     {92, makeRemoveLaneTool (service)}};
}

} // namespace qo::desktop
