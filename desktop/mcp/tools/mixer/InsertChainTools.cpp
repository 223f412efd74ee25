/*
 * Reads and edits the insert effect chains of mixer targets for tool calls. The editing handlers
 * share one path: check the generation, parse the target and other arguments, then change the
 * session inside runProjectEdit and answer with the chain read again afterwards. Pointers and
 * references into a chain serve only up to the change, because an edit may move or destroy the
 * inserts behind them; past it the handlers use ids, positions, copies or a new lookup. The last
 * function joins the handlers with their schemas and catalogue positions.
 */
#include "desktop/mcp/InsertJson.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/MixerJson.h"
#include "desktop/mcp/PluginDescriptionJson.h"
#include "desktop/mcp/tools/mixer/MixerToolParts.h"
#include "desktop/mixer/InsertEffectNames.h"
#include "mcp/ToolSchema.h"
#include "project/ProjectValueJson.h"
#include "project/Utf8Text.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop::mixer_tools
{

// Converted to std::string because that is the form in which the chain search and the session's
// edit calls take the id.
std::string requireEffectId (const juce::var& arguments)
{
    return requireString (arguments, "effectId").toStdString();
}

// Names an insert that already exists in a chain. An effect that is still to be created has no
// state to name, so labelOf works from its type instead.
juce::String insertStepName (const domain::InsertEffectState& insert)
{
    return insertDisplayName (insert).toUpperCase();
}

// The chain is read from the session at the time of the call, so an edit must be finished before
// this is used to report it. The extra members are added on top of the chain's own, and one with
// an existing name replaces that member.
juce::var chainResultWith (McpToolContext& context, const runtime::MixerInsertTarget& target,
                           std::initializer_list<std::pair<juce::Identifier, juce::var>> extra)
{
    auto result = insertChainToJson (context.getSession(), target);

    // This needs insertChainToJson to answer an object, since the members are set directly on its
    // DynamicObject.
    for (const auto& [name, value] : extra)
        result.getDynamicObject()->setProperty (name, value);

    return result;
}

namespace
{
    // The largest value of a signed 32-bit integer. It bounds both the published schema and the
    // parsed argument, which keeps the narrowing cast in requireInsertIndex free of overflow.
    constexpr juce::int64 largestInsertIndex = 2147483647;

    juce::String labelOf (domain::InsertEffectType type)
    {
        return project::toJuceString (domain::insertEffectTypeLabel (type)).toUpperCase();
    }

    /** The "effectType" a chain may take; unknown ids and the four types chains do not offer
        are both "effectType is not assignable". */
    domain::InsertEffectType requireAssignableType (const juce::var& arguments)
    {
        const auto id = requireString (arguments, "effectType").toStdString();
        const auto type = domain::parseInsertEffectTypeId (id);

        // An unknown id gives an empty optional, so has_value() must be tested before the type is
        // dereferenced.
        if (! type.has_value() || ! domain::isAvailableInsertEffectType (*type))
            throw mcp::ToolError ("effectType is not assignable");

        return *type;
    }

    // The lower bound of 0 matters to the callers, which cast the result to std::size_t: a
    // negative value would turn into a huge index. The upper end of the actual chain is not known
    // here, so each caller compares the index with the chain size itself.
    std::int32_t requireInsertIndex (const juce::var& arguments)
    {
        return static_cast<std::int32_t> (requireIntegerInRange (arguments, "insertIndex", 0, largestInsertIndex));
    }

    // Returns a reference into the session's own data, not a copy. Callers take the position and
    // the name they need from it before they change the chain.
    const domain::InsertChain& requireChain (McpToolContext& context, const runtime::MixerInsertTarget& target)
    {
        if (const auto* chain = context.getSession().findInsertChain (target))
            return *chain;

        throw mcp::ToolError ("Target has no insert chain");
    }

    /** The position of the first insert with the id, or `refusal`. */
    std::size_t requireInsertPosition (const domain::InsertChain& chain, const std::string& effectId,
                                       const char* refusal)
    {
        // Ids are compared exactly, including upper and lower case.
        const auto found =
            std::find_if (chain.begin(), chain.end(),
                          [&] (const domain::InsertEffectState& insert) { return insert.id == effectId; });

        if (found == chain.end())
            throw mcp::ToolError (refusal);

        // A position is returned instead of an iterator, because it can still be used after the
        // chain has changed. The replace handlers read the new insert back with it.
        return static_cast<std::size_t> (found - chain.begin());
    }

    //==============================================================================
    juce::var getInternalEffectTypes()
    {
        // The list comes from availableInsertEffectTypes, while requireAssignableType asks
        // isAvailableInsertEffectType. The two have to agree, or a type offered here would be
        // refused by the tools that add or replace.
        return project::JsonObjectWriter()
            .setBoolean ("ok", true)
            .set ("effectTypes", jsonArrayOf (domain::availableInsertEffectTypes(), [] (domain::InsertEffectType type)
                                              { return internalEffectTypeToJson (type); }))
            .toVar();
    }

    juce::var getExternalInsertPlugins (McpToolContext& context)
    {
        // The hook is looked up and called at each request, so the answer follows what it returns
        // at that moment. An unset hook is an error and not an empty list, which lets the client
        // tell "no provider" from "no plug-ins".
        const auto& list = context.getHooks().listExternalInsertPlugins;

        if (list == nullptr)
            throw mcp::ToolError ("External insert plugin provider is unavailable");

        return project::JsonObjectWriter()
            .setBoolean ("ok", true)
            .set ("plugins", jsonArrayOf (list(), [] (const domain::ExternalPluginInsertState& plugin)
                                          { return pluginStateToJson (plugin); }))
            .toVar();
    }

    juce::var getInsertChain (McpToolContext& context, const juce::var& arguments)
    {
        // Only a read: there is no generation to check and no project step to open.
        return insertChainToJson (context.getSession(), context.parseMixerTarget (arguments));
    }

    //==============================================================================
    juce::var addInsert (McpToolContext& context, const juce::var& arguments)
    {
        // The guard runs before the target is parsed, so a call based on an outdated project is
        // refused before its ids or indexes are interpreted.
        context.checkExpectedGeneration (arguments);
        const auto target = context.parseMixerTarget (arguments);
        // The type is checked before the step opens, and its label goes into the step name.
        const auto type = requireAssignableType (arguments);

        return context.runProjectEdit (
            "Add " + labelOf (type) + " insert to " + mixerTargetLabel (target),
            [&]
            {
                auto& session = context.getSession();
                const auto* before = session.findInsertChain (target);
                // The size is kept as a number because the pointer must not be relied on after the
                // insert is added. A target without a chain counts as 0.
                const auto countBefore = before != nullptr ? before->size() : 0;

                if (! session.addInsertEffect (target, type))
                    throw mcp::ToolError ("Insert add was rejected");

                const auto* after = session.findInsertChain (target);

                // The answer needs proof that the chain grew. With two inserts before, at least
                // three must be found now; only then is the last one taken as the new effect.
                if (after == nullptr || after->empty() || after->size() <= countBefore)
                    throw mcp::ToolError ("Insert was added but could not be read back");

                // back() is the added effect because this session call appends. Its JSON gives the
                // client the new effectId for further calls.
                return chainResultWith (context, target, {{"addedEffect", insertEffectToJson (after->back())}});
            });
    }

    juce::var reorderInsert (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto target = context.parseMixerTarget (arguments);
        const auto effectId = requireEffectId (arguments);
        const auto insertIndex = requireInsertIndex (arguments);
        const auto& chain = requireChain (context, target);

        // The index names a gap, not an insert, so the chain size itself is allowed. With three
        // inserts the valid slots are 0 to 3, and 3 means after the last one.
        if (static_cast<std::size_t> (insertIndex) > chain.size())
            throw mcp::ToolError ("insertIndex is outside this insert chain");

        const auto position = requireInsertPosition (chain, effectId, "Unknown effectId for target");

        // Its own gap on either side: nothing would move, so no step opens.
        if (static_cast<std::size_t> (insertIndex) == position ||
            static_cast<std::size_t> (insertIndex) == position + 1)
            return insertChainToJson (context.getSession(), target);

        // The name is built from the chain before the move, while the position still belongs to
        // the moved insert.
        return context.runProjectEdit (
            "Reorder " + insertStepName (chain[position]) + " insert on " + mixerTargetLabel (target),
            [&]
            {
                // The slot is passed on as it was given, counted in the chain that still contains
                // the insert. It is not reduced by one for a move towards the end.
                if (! context.getSession().reorderInsert (target, effectId, insertIndex))
                    throw mcp::ToolError ("Insert reorder was rejected");

                return chainResultWith (context, target,
                                        {{"movedEffectId", juce::String (effectId)}, {"insertIndex", insertIndex}});
            });
    }

    juce::var duplicateInsert (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        // Both targets have the same shape and differ only in the argument that holds them, so the
        // name is passed to the parser.
        const auto source = context.parseMixerTargetArgument (arguments, "sourceTarget");
        const auto destination = context.parseMixerTargetArgument (arguments, "destinationTarget");

        // A copy within one channel is refused before any chain is looked up. The test asks
        // whether both name the same channel, and the error points to the tool that works inside a
        // single chain.
        if (source.namesSameChannel (destination))
            throw mcp::ToolError ("sourceTarget and destinationTarget are the same; use qo_reorder_insert");

        const auto effectId = requireEffectId (arguments);
        const auto insertIndex = requireInsertIndex (arguments);
        auto& session = context.getSession();
        const auto* sourceChain = session.findInsertChain (source);
        const auto* destinationChain = session.findInsertChain (destination);

        if (sourceChain == nullptr || destinationChain == nullptr)
            throw mcp::ToolError ("Source or destination has no insert chain");

        // As in a reorder, the size of the destination chain is a valid slot and appends the copy.
        // An empty chain accepts only 0.
        if (static_cast<std::size_t> (insertIndex) > destinationChain->size())
            throw mcp::ToolError ("insertIndex is outside the destination insert chain");

        // The id is searched in the source chain only, while the index was checked against the
        // destination.
        const auto position = requireInsertPosition (*sourceChain, effectId, "Unknown effectId for sourceTarget");

        // The step name counts from 1 for the reader: insertIndex 0 is shown as "at position 1".
        // The source pointer is used here for the last time, before the session changes.
        return context.runProjectEdit (
            "Duplicate " + insertStepName ((*sourceChain)[position]) + " insert from " + mixerTargetLabel (source) +
                " to " + mixerTargetLabel (destination) + " at position " + juce::String (insertIndex + 1),
            [&]
            {
                if (! session.duplicateInsert (source, effectId, destination, insertIndex))
                    throw mcp::ToolError ("Insert duplicate was rejected");

                // The answer shows the destination chain, as the source keeps its inserts.
                // sourceEffectId is the id of the original; the id of the copy is found in
                // duplicatedEffect.
                auto result = chainResultWith (context, destination,
                                               {{"sourceTarget", mixerTargetToJson (source)},
                                                {"sourceEffectId", juce::String (effectId)},
                                                {"insertIndex", insertIndex}});

                // The destination is looked up again, since the earlier pointer dates from before
                // the edit. After the insertion the copy stands at the slot index itself: slot 2
                // of a chain of two is now element 2 of three. If the chain does not reach that
                // far, the member is left out and the call still succeeds.
                if (const auto* chain = session.findInsertChain (destination);
                    chain != nullptr && static_cast<std::size_t> (insertIndex) < chain->size())
                    result.getDynamicObject()->setProperty (
                        "duplicatedEffect", insertEffectToJson ((*chain)[static_cast<std::size_t> (insertIndex)]));

                return result;
            });
    }

    juce::var setInsertBypass (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto target = context.parseMixerTarget (arguments);
        const auto effectId = requireEffectId (arguments);
        const auto& chain = requireChain (context, target);
        const auto& insert = chain[requireInsertPosition (chain, effectId, "Unknown effectId for target")];
        // Copied out as a value, because insert refers into the session's chain, which the edit
        // changes.
        const auto current = insert.bypassed;
        // Without the argument the state is inverted, so a toggle always differs from the current
        // state and goes on to the edit. Only an explicit value can match what is already set.
        const auto bypassed = hasJsonProperty (arguments, "bypassed") ? requireBool (arguments, "bypassed") : ! current;

        // A request for the present state opens no step, so the undo history gains no entry
        // without effect. "changed" tells the client which of the two cases it met.
        if (bypassed == current)
            return chainResultWith (context, target,
                                    {{"changed", false}, {"effectId", juce::String (effectId)}, {"bypassed", current}});

        // The verb follows the wanted state: true gives "Bypass", false gives "Enable".
        return context.runProjectEdit (juce::String (bypassed ? "Bypass " : "Enable ") + insertStepName (insert) +
                                           " insert on " + mixerTargetLabel (target),
                                       [&]
                                       {
                                           if (! context.getSession().setInsertBypassed (target, effectId, bypassed))
                                               throw mcp::ToolError ("Insert bypass change was rejected");

                                           return chainResultWith (context, target,
                                                                   {{"changed", true},
                                                                    {"effectId", juce::String (effectId)},
                                                                    {"bypassed", bypassed}});
                                       });
    }

    juce::var removeInsert (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto target = context.parseMixerTarget (arguments);
        const auto effectId = requireEffectId (arguments);
        const auto& chain = requireChain (context, target);
        // A copy: the answer shows the insert as it was before it went.
        const auto removed = chain[requireInsertPosition (chain, effectId, "Unknown effectId for target")];

        // The name comes from the copy, so it does not depend on the chain still holding the
        // insert.
        return context.runProjectEdit ("Remove " + insertStepName (removed) + " insert from " +
                                           mixerTargetLabel (target),
                                       [&]
                                       {
                                           // The insert is addressed by id and not by the position
                                           // found above, so the session does its own search and
                                           // may still refuse.
                                           if (! context.getSession().removeInsert (target, effectId))
                                               throw mcp::ToolError ("Insert remove was rejected");

                                           return chainResultWith (context, target,
                                                                   {{"removedEffectId", juce::String (effectId)},
                                                                    {"removedEffect", insertEffectToJson (removed)}});
                                       });
    }

    /** The replacement now at `position`, or `refusal` when the chain no longer reaches it. */
    juce::var replacedResult (McpToolContext& context, const runtime::MixerInsertTarget& target,
                              const std::string& effectId, std::size_t position, const char* refusal)
    {
        // Looked up anew after the replacement. The result relies on the session putting the new
        // effect where the old one was, because its new id is not known beforehand and only the
        // position can find it.
        const auto* chain = context.getSession().findInsertChain (target);

        if (chain == nullptr || position >= chain->size())
            throw mcp::ToolError (refusal);

        // insertIndex is here the zero-based place of the effect in the chain, unlike the
        // insertion slot that the reorder and duplicate tools take under the same name.
        return chainResultWith (context, target,
                                {{"replacedEffectId", juce::String (effectId)},
                                 {"insertIndex", static_cast<int> (position)},
                                 {"replacementEffect", insertEffectToJson ((*chain)[position])}});
    }

    juce::var replaceInsert (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto target = context.parseMixerTarget (arguments);
        const auto effectId = requireEffectId (arguments);
        // An unassignable type is refused before the chain is searched, so with both a wrong type
        // and an unknown effectId the client hears about the type.
        const auto type = requireAssignableType (arguments);
        const auto& chain = requireChain (context, target);
        const auto position = requireInsertPosition (chain, effectId, "Unknown effectId for target");

        // Both names are settled before the edit: the old one from the insert still in the chain,
        // the new one from the type, as the new insert does not exist yet.
        return context.runProjectEdit ("Change " + insertStepName (chain[position]) + " insert to " + labelOf (type) +
                                           " on " + mixerTargetLabel (target),
                                       [&]
                                       {
                                           if (! context.getSession().replaceInsert (target, effectId, type))
                                               throw mcp::ToolError ("Insert replace was rejected");

                                           // The position found before the edit is passed on,
                                           // while effectId now names the effect that went and is
                                           // reported as replacedEffectId.
                                           return replacedResult (context, target, effectId, position,
                                                                  "Insert was replaced but could not be read back");
                                       });
    }

    juce::var replaceExternalPluginInsert (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto target = context.parseMixerTarget (arguments);
        const auto effectId = requireEffectId (arguments);
        // The plug-in takes the place of effectType here. It is parsed into a state before the
        // step opens, so a malformed object leaves the project untouched.
        const auto plugin = parsePluginDescriptionArgument (arguments, "plugin");
        const auto& chain = requireChain (context, target);
        const auto position = requireInsertPosition (chain, effectId, "Unknown effectId for target");

        // The new name is the plug-in's own display name, as external effects have no type label
        // to draw on. It is upper-cased to match the other step names.
        return context.runProjectEdit (
            "Change " + insertStepName (chain[position]) + " insert to " +
                project::toJuceString (plugin.displayName()).toUpperCase() + " on " + mixerTargetLabel (target),
            [&]
            {
                if (! context.getSession().replaceExternalPluginInsert (target, effectId, plugin))
                    throw mcp::ToolError ("External insert replace was rejected");

                return replacedResult (context, target, effectId, position,
                                       "External insert was replaced but could not be read back");
            });
    }
} // namespace

std::vector<CataloguedTool> makeInsertChainTools (McpToolContext& context)
{
    // These fragments are built once and used in several schemas below. Changing one alters each
    // tool that lists it; a text meant for one tool is written in that tool's own properties, as
    // with the effect to replace.
    const auto target = mcp::makeMixerTargetSchema();
    const auto effectId = mcp::makeStringProperty();
    const auto effectType = mcp::makeInternalEffectTypeEnumeration();
    const auto generation = mcp::makeExpectedGenerationProperty();
    // Publishes the same bounds that requireInsertIndex enforces. The real limit depends on the
    // chain at the time of the call, so it can only be given in words.
    const auto slot = [] (const juce::String& description)
    { return mcp::makeIntegerProperty (0, largestInsertIndex, description); };

    const auto chainProperties = makeJsonObject ({{"target", target}});
    const auto addProperties =
        makeJsonObject ({{"target", target}, {"effectType", effectType}, {"expectedGeneration", generation}});
    const auto reorderProperties =
        makeJsonObject ({{"target", target},
                         {"effectId", effectId},
                         {"insertIndex", slot ("The insertion slot in the same chain: 0 before the first effect, the "
                                               "chain length after the last")},
                         {"expectedGeneration", generation}});
    const auto duplicateProperties =
        makeJsonObject ({{"sourceTarget", target},
                         {"effectId", mcp::makeStringProperty ("The source effect id in sourceTarget")},
                         {"destinationTarget", target},
                         {"insertIndex", slot ("The insertion slot in the destination chain: 0 before the first "
                                               "effect, the chain length after the last")},
                         {"expectedGeneration", generation}});
    // bypassed is absent from the required names of the tool below. Leaving it out is what asks
    // for a toggle, so making it required would remove that mode.
    const auto bypassProperties =
        makeJsonObject ({{"target", target},
                         {"effectId", effectId},
                         {"bypassed", mcp::makeBooleanProperty ("The desired bypass state; leave it out to toggle")},
                         {"expectedGeneration", generation}});
    const auto removeProperties =
        makeJsonObject ({{"target", target}, {"effectId", effectId}, {"expectedGeneration", generation}});
    const auto replaceProperties = makeJsonObject ({{"target", target},
                                                    {"effectId", mcp::makeStringProperty ("The effect to replace")},
                                                    {"effectType", effectType},
                                                    {"expectedGeneration", generation}});
    // The plugin property is declared only as an object, without its members. The client is meant
    // to hand back an entry of the plug-in list, and parsePluginDescriptionArgument does the
    // reading.
    const auto replacePluginProperties = makeJsonObject (
        {{"target", target},
         {"effectId", mcp::makeStringProperty ("The effect to replace")},
         {"plugin", makeJsonObject (
                        {{"type", "object"}, {"description", "A plugin object from qo_get_external_insert_plugins"}})},
         {"expectedGeneration", generation}});

    // Adapts a handler that takes the context and the arguments to the one-argument form a tool
    // record needs. The handler is copied in, but the context is held by reference and must
    // outlive the tools. The first two records write their lambdas out because their functions
    // have other parameters.
    const auto tool = [&context] (auto handler)
    { return [&context, handler] (const juce::var& arguments) { return handler (context, arguments); }; };

    // The number in front of each record is its catalogue position. Only the first three set
    // readOnly, as they change nothing; the names in each required list must match those the
    // handler reads without testing for their presence.
    return {
        {142,
         {.name = "qo_get_internal_effect_types",
          .title = "Get Internal Effect Types",
          .description = "List the internal insert effect types that can be assigned, with their parameter layouts. "
                         "Use an effectType from it with qo_add_insert, then a paramId or parameter name with "
                         "qo_set_internal_effect_param.",
          .inputSchema = mcp::makeObjectSchema (juce::var()),
          .readOnly = true,
          .handler = [] (const juce::var&) { return getInternalEffectTypes(); }}},
        {143,
         {.name = "qo_get_external_insert_plugins",
          .title = "Get External Insert Plugins",
          .description = "List the enabled, scanned external effect plug-ins that the insert chooser offers. Pass "
                         "one plugin object of the list to qo_replace_external_plugin_insert to replace an insert "
                         "with a VST effect.",
          .inputSchema = mcp::makeObjectSchema (juce::var()),
          .readOnly = true,
          .handler = [&context] (const juce::var&) { return getExternalInsertPlugins (context); }}},
        {144,
         {.name = "qo_get_insert_chain",
          .title = "Get Insert Chain",
          .description = "Read the insert chain of a pad, group, audio track, send or master target, with the "
                         "effectId values that qo_set_insert_param needs.",
          .inputSchema = mcp::makeObjectSchema (chainProperties, {"target"}),
          .readOnly = true,
          .handler = tool (getInsertChain)}},
        {145,
         {.name = "qo_add_insert",
          .title = "Add Insert",
          .description = "Add an internal insert effect to the end of the target's chain and return the new "
                         "effectId. Undoable as \"Add INSERT\".",
          .inputSchema = mcp::makeObjectSchema (addProperties, {"target", "effectType"}),
          .handler = tool (addInsert)}},
        {146,
         {.name = "qo_reorder_insert",
          .title = "Reorder Insert",
          .description = "Move an existing insert effect to another place in the same target's chain; insertIndex "
                         "is the insertion slot. Undoable as \"Reorder INSERT\".",
          .inputSchema = mcp::makeObjectSchema (reorderProperties, {"target", "effectId", "insertIndex"}),
          .handler = tool (reorderInsert)}},
        {147,
         {.name = "qo_duplicate_insert",
          .title = "Duplicate Insert",
          .description = "Copy an insert effect from one target into another target's chain. The source chain is "
                         "unchanged; the duplicate gets a new effectId and its own plug-in runtime identity. "
                         "insertIndex is the insertion slot in the destination chain. Undoable as \"Duplicate "
                         "INSERT\".",
          .inputSchema = mcp::makeObjectSchema (duplicateProperties,
                                                {"sourceTarget", "effectId", "destinationTarget", "insertIndex"}),
          .handler = tool (duplicateInsert)}},
        {148,
         {.name = "qo_set_insert_bypass",
          .title = "Set Insert Bypass",
          .description = "Set or toggle BYPASS of one insert effect; without bypassed the current state is toggled. "
                         "Undoable as \"Bypass INSERT\" or \"Enable INSERT\".",
          .inputSchema = mcp::makeObjectSchema (bypassProperties, {"target", "effectId"}),
          .handler = tool (setInsertBypass)}},
        {149,
         {.name = "qo_remove_insert",
          .title = "Remove Insert",
          .description = "Remove one insert effect from the target's chain. Undoable as \"Remove INSERT\".",
          .inputSchema = mcp::makeObjectSchema (removeProperties, {"target", "effectId"}),
          .handler = tool (removeInsert)}},
        {150,
         {.name = "qo_replace_insert",
          .title = "Replace Insert",
          .description = "Replace one insert effect with a new internal insert effect at the same chain position; "
                         "the replacement gets a new effectId and default parameters. Undoable as \"Change "
                         "INSERT\".",
          .inputSchema = mcp::makeObjectSchema (replaceProperties, {"target", "effectId", "effectType"}),
          .handler = tool (replaceInsert)}},
        {151,
         {.name = "qo_replace_external_plugin_insert",
          .title = "Replace External Plugin Insert",
          .description = "Replace one insert effect with an external VST insert plug-in at the same chain position, "
                         "given as a plugin object from qo_get_external_insert_plugins; the replacement gets a new "
                         "effectId and plug-in runtime identity. Undoable as \"Change INSERT\".",
          .inputSchema = mcp::makeObjectSchema (replacePluginProperties, {"target", "effectId", "plugin"}),
          .handler = tool (replaceExternalPluginInsert)}},
    };
}

} // namespace qo::desktop::mixer_tools
