#include "desktop/mcp/InsertJson.h"

#include "desktop/effects/EffectParameterText.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/MixerJson.h"
#include "desktop/mcp/ParameterSlug.h"
#include "desktop/mixer/InsertEffectNames.h"
#include "mcp/ToolDefinition.h"
#include "project/ProjectValueJson.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <array>

namespace qo::desktop
{

namespace
{
    juce::String textOf (std::string_view text)
    {
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    /** A hosted plug-in's parameters are not known here: its five stored values, unnamed. */
    juce::var pluginParameterToJson (int index, float value)
    {
        const auto number = juce::String (index + 1);
        return project::JsonObjectWriter()
            .setInteger ("index", index)
            .setText ("paramId", ("param-" + number).toStdString())
            .setText ("name", ("Param " + number).toStdString())
            .setNumber ("normalized", static_cast<double> (value))
            .toVar();
    }

    int namedParameterCount (domain::InsertEffectType type)
    {
        return std::clamp (domain::insertEffectParameterSpec (type).parameterCount, 0,
                           domain::insertEffectParameterSlots);
    }

    /** A parameter slot's name and id, as answers write them. */
    struct ParameterTexts
    {
        juce::String name;
        juce::String slug;
        float defaultValue = 0.0f;
    };

    /** Made once for every type and slot: a chain's answer writes them for each of its inserts,
        and the slug alone is a string built character by character. Read from any thread. */
    const ParameterTexts& parameterTextsOf (domain::InsertEffectType type, int index)
    {
        using Table =
            std::array<std::array<ParameterTexts, domain::insertEffectParameterSlots>, domain::insertEffectTypeCount>;
        static const Table table = []
        {
            Table texts;

            for (std::size_t typeIndex = 0; typeIndex < texts.size(); ++typeIndex)
            {
                const auto layout =
                    domain::insertEffectParameterSpec (static_cast<domain::InsertEffectType> (typeIndex));

                for (std::size_t slot = 0; slot < layout.parameters.size(); ++slot)
                {
                    const auto name = textOf (layout.parameters[slot].name);
                    texts[typeIndex][slot] = {name, makeSlug (name), layout.parameters[slot].defaultValue};
                }
            }

            return texts;
        }();
        static const ParameterTexts none;
        const auto typeIndex = static_cast<std::size_t> (type);

        if (typeIndex >= table.size() || index < 0 || index >= domain::insertEffectParameterSlots)
            return none;

        return table[typeIndex][static_cast<std::size_t> (index)];
    }
} // namespace

juce::var internalParameterToJson (domain::InsertEffectType type, int index, float value)
{
    const auto& texts = parameterTextsOf (type, index);
    const auto clamped = std::clamp (value, 0.0f, 1.0f);

    return project::JsonObjectWriter()
        .setInteger ("index", index)
        .set ("paramId", texts.slug)
        .set ("name", texts.name)
        .setNumber ("normalized", static_cast<double> (clamped))
        .setNumber ("defaultNormalized", static_cast<double> (texts.defaultValue))
        .set ("readout", formatInsertParameterValue (type, index, clamped))
        .toVar();
}

juce::var internalEffectTypeToJson (domain::InsertEffectType type)
{
    const auto layout = domain::insertEffectParameterSpec (type);
    juce::Array<juce::var> params;

    for (int index = 0; index < namedParameterCount (type); ++index)
        params.add (
            internalParameterToJson (type, index, layout.parameters[static_cast<std::size_t> (index)].defaultValue));

    return project::JsonObjectWriter()
        .setText ("effectType", domain::insertEffectTypeId (type))
        .setText ("displayName", domain::insertEffectTypeLabel (type))
        .setInteger ("paramCount", layout.parameterCount)
        .set ("params", params)
        .toVar();
}

juce::var insertEffectToJson (const domain::InsertEffectState& insert)
{
    juce::Array<juce::var> params;

    if (insert.isInternalEffect())
    {
        const auto named = namedParameterCount (insert.type);

        for (int index = 0; index < named; ++index)
            params.add (internalParameterToJson (insert.type, index, insert.params[static_cast<std::size_t> (index)]));
    }
    else
    {
        for (int index = 0; index < domain::insertEffectParameterSlots; ++index)
            params.add (pluginParameterToJson (index, insert.params[static_cast<std::size_t> (index)]));
    }

    return project::JsonObjectWriter()
        .setText ("effectId", insert.id)
        .setText ("kind", insert.isInternalEffect() ? "internal" : "external_plugin")
        .setText ("type", domain::insertEffectTypeId (insert.type))
        .setText ("displayName", insertDisplayName (insert).toStdString())
        .setBoolean ("bypassed", insert.bypassed)
        .set ("params", params)
        .toVar();
}

juce::var insertChainArrayToJson (const domain::InsertChain& chain)
{
    return jsonArrayOf (chain, [] (const domain::InsertEffectState& insert) { return insertEffectToJson (insert); });
}

juce::var insertChainToJson (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    const auto* chain = session.findInsertChain (target);

    if (chain == nullptr)
        throw mcp::ToolError ("Target has no insert chain");

    const auto inserts = insertChainArrayToJson (*chain);

    // The same array under its second name: clients read either.
    return project::JsonObjectWriter()
        .setBoolean ("ok", true)
        .setInteger ("modelGeneration", session.getModelGeneration())
        .set ("target", mixerTargetToJson (target))
        .setInteger ("insertEffectCount", domain::countActiveInserts (*chain))
        .set ("chain", inserts)
        .set ("insertEffects", inserts)
        .toVar();
}

} // namespace qo::desktop
