/*
 * Sets one normalised parameter of an internal insert effect, chosen by index in one tool and by
 * name in the other. Each handler gathers its arguments into a ParameterEdit, copies the insert
 * out of the channel's chain and settles the index against that effect type's layout. Both end in
 * applyParameterEdit, which opens the project edit and calls the session's setter. A handler must
 * finish its checks before that, since the shared part doesn't repeat them.
 */
#include "desktop/mcp/InsertJson.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/MixerJson.h"
#include "desktop/mcp/ParameterSlug.h"
#include "desktop/mcp/tools/mixer/MixerToolParts.h"
#include "mcp/ToolSchema.h"
#include "project/Utf8Text.h"
#include "runtime/ProjectSession.h"

#include <cmath>
#include <optional>

namespace qo::desktop::mixer_tools
{
namespace
{
    /** One parameter of one internal insert, as the checks found it. */
    struct ParameterEdit
    {
        runtime::MixerInsertTarget target;
        std::string effectId;
        // A copy taken before the edit opens; it supplies the effect type for the names and the
        // stored value for the comparison.
        domain::InsertEffectState insert;
        // Must lie below namedParameterCount for the insert's type before applyParameterEdit gets
        // it, because it is used there as an unchecked subscript.
        int index = 0;
        float value = 0.0f;
    };

    /** The insert with the id, the last one when several bear it; "Unknown effectId for target"
        also when the channel has no chain. It must be an internal effect: a hosted plug-in's
        parameters are the plug-in's own. */
    domain::InsertEffectState requireInternalInsert (McpToolContext& context, const runtime::MixerInsertTarget& target,
                                                     const std::string& effectId, const juce::String& toolName)
    {
        // The loop has no break, so a later insert with the same id replaces an earlier find. The
        // pointer refers into the chain and is used only until the return.
        const domain::InsertEffectState* found = nullptr;

        if (const auto* chain = context.getSession().findInsertChain (target))
            for (const auto& insert : *chain)
                if (insert.id == effectId)
                    found = &insert;

        if (found == nullptr)
            throw mcp::ToolError ("Unknown effectId for target");

        if (! found->isInternalEffect())
            throw mcp::ToolError ((toolName + " only supports internal insert effects").toStdString());

        // Returned by value, so the caller keeps no pointer into the chain while the edit changes
        // it.
        return *found;
    }

    // Clamped at both ends so that loops and subscripts stay within the slots whatever the spec
    // says; a count of 0 makes every index and every name fail.
    int namedParameterCount (domain::InsertEffectType type)
    {
        return std::clamp (domain::insertEffectParameterSpec (type).parameterCount, 0,
                           domain::insertEffectParameterSlots);
    }

    // The index must already be checked: a negative one would turn into a huge subscript through
    // the cast.
    juce::String parameterName (domain::InsertEffectType type, int index)
    {
        return project::toJuceString (
            domain::insertEffectParameterSpec (type).parameters[static_cast<std::size_t> (index)].name);
    }

    /** The layout's first parameter whose name equals `given` ignoring case, or whose slug equals
        `given`'s slug exactly. */
    std::optional<int> findParameterByName (domain::InsertEffectType type, const juce::String& given)
    {
        const auto slug = makeSlug (given);

        for (int index = 0; index < namedParameterCount (type); ++index)
        {
            const auto name = parameterName (type, index);

            // Both tests run on one parameter before the next is tried, so a slug match at index 1
            // wins over an exact name match at index 3.
            if (name.equalsIgnoreCase (given) || makeSlug (name) == slug)
                return index;
        }

        return std::nullopt;
    }

    /** One knob turn as one step; a value within 0.0001 of the stored one calls no setter, so the
        step opens but the generation stays. */
    juce::var applyParameterEdit (McpToolContext& context, const ParameterEdit& edit)
    {
        const auto stepName = "Change " + parameterName (edit.insert.type, edit.index).toUpperCase() + " for " +
                              project::toJuceString (domain::insertEffectTypeLabel (edit.insert.type)).toUpperCase() +
                              " insert on " + mixerTargetLabel (edit.target);

        return context.runProjectEdit (
            stepName,
            [&]
            {
                const auto stored = edit.insert.params[static_cast<std::size_t> (edit.index)];

                // Stored 0.5 and asked 0.50005 differ by 0.00005, so the plain chain answer goes
                // back without "changedParam"; asked 0.501, the difference of 0.001 reaches the
                // setter.
                if (std::abs (stored - edit.value) <= 0.0001f)
                    return insertChainToJson (context.getSession(), edit.target);

                if (! context.getSession().setInsertParameter (edit.target, edit.effectId,
                                                               static_cast<std::uint32_t> (edit.index), edit.value))
                    throw mcp::ToolError ("Insert parameter change was rejected");

                return chainResultWith (
                    context, edit.target,
                    {{"changedParam", internalParameterToJson (edit.insert.type, edit.index, edit.value)}});
            });
    }

    // Narrowing after the range check can't leave the range, as 0 and 1 are both exact floats.
    float requireNormalized (const juce::var& arguments)
    {
        // Narrowed before it is compared or stored, as the model keeps it.
        return static_cast<float> (requireNumberInRange (arguments, "normalized", 0.0, 1.0));
    }

    juce::var setInsertParam (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        ParameterEdit edit;
        edit.target = context.parseMixerTarget (arguments);
        edit.effectId = requireEffectId (arguments);
        // A first bound that serves whichever effect is meant, since the insert is not yet known;
        // the layout's own count is tested further down.
        edit.index = static_cast<int> (requireIntegerInRange (arguments, "paramIndex", 0, 4));
        edit.value = requireNormalized (arguments);
        edit.insert = requireInternalInsert (context, edit.target, edit.effectId, "qo_set_insert_param");

        // With three named parameters, index 3 passes the 0 to 4 check and is stopped here.
        if (edit.index >= namedParameterCount (edit.insert.type))
            throw mcp::ToolError ("paramIndex is outside this effect's parameter layout");

        return applyParameterEdit (context, edit);
    }

    // Takes the same path as setInsertParam, but the name can be resolved only once the insert is
    // found, because the layout depends on its type.
    juce::var setInternalEffectParam (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        ParameterEdit edit;
        edit.target = context.parseMixerTarget (arguments);
        edit.effectId = requireEffectId (arguments);
        const auto given = requireString (arguments, "paramName");
        edit.value = requireNormalized (arguments);
        edit.insert = requireInternalInsert (context, edit.target, edit.effectId, "qo_set_internal_effect_param");
        const auto index = findParameterByName (edit.insert.type, given);

        // The edit's index still holds its default 0 here, so going on without a match would
        // change the first parameter. A found index needs no further check, as the search stops at
        // the layout's count.
        if (! index.has_value())
            throw mcp::ToolError (("Unknown paramName for this effect: " + given).toStdString());

        edit.index = *index;
        return applyParameterEdit (context, edit);
    }
} // namespace

// The handlers keep a reference to the context, so it must outlive the tools returned here.
std::vector<CataloguedTool> makeInsertParameterTools (McpToolContext& context)
{
    // Both tools take the same arguments but for the one naming the parameter.
    const auto propertiesNaming = [] (const char* parameterKey, const juce::var& parameterProperty)
    {
        return makeJsonObject ({{"target", mcp::makeMixerTargetSchema()},
                                {"effectId", mcp::makeStringProperty()},
                                {parameterKey, parameterProperty},
                                {"normalized", mcp::makeNumberProperty (0.0, 1.0, "The normalised parameter value")},
                                {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    };
    const auto indexProperties =
        propertiesNaming ("paramIndex", mcp::makeIntegerProperty (0, 4, "The zero-based parameter index"));
    const auto nameProperties =
        propertiesNaming ("paramName", mcp::makeStringProperty ("A parameter's display name or paramId, for example "
                                                                "cutoff, mix, feedback or threshold"));

    return {
        {152,
         {.name = "qo_set_insert_param",
          .title = "Set Insert Param",
          .description = "Set one normalised parameter of an internal insert effect by effectId and zero-based "
                         "paramIndex; qo_get_insert_chain or qo_add_insert tell the effect id and the parameter "
                         "layout. Undoable as \"Change INSERT PARAM\".",
          .inputSchema = mcp::makeObjectSchema (indexProperties, {"target", "effectId", "paramIndex", "normalized"}),
          .handler = [&context] (const juce::var& arguments) { return setInsertParam (context, arguments); }}},
        {153,
         {.name = "qo_set_internal_effect_param",
          .title = "Set Internal Effect Param",
          .description = "Set one normalised parameter of an internal insert effect by parameter name: paramName is "
                         "a parameter's display name or its paramId, as qo_get_insert_chain and "
                         "qo_get_internal_effect_types report them. Undoable as \"Change INSERT PARAM\".",
          .inputSchema = mcp::makeObjectSchema (nameProperties, {"target", "effectId", "paramName", "normalized"}),
          .handler = [&context] (const juce::var& arguments) { return setInternalEffectParam (context, arguments); }}},
    };
}

} // namespace qo::desktop::mixer_tools
