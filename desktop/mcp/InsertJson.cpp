/*
 * Turns insert effects and their chains into the JSON that tool answers carry. `insertChainToJson`
 * looks a chain up in the session and wraps the array that `insertChainArrayToJson` builds by
 * passing each insert to `insertEffectToJson`, which treats internal effects and plug-ins
 * differently. Internal parameters go through `internalParameterToJson` both for an insert's
 * stored values and for a type's defaults, so the two kinds of answer have the same keys. Their
 * names, slugs and defaults come from one table that is filled on first use and only read
 * afterwards.
 */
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
        // A string view need not end in a null character, so the length is passed along with the
        // pointer.
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    /** A hosted plug-in's parameters are not known here: its five stored values, unnamed. */
    juce::var pluginParameterToJson (int index, float value)
    {
        // The id and name count from one while "index" counts from zero: index 0 is written with
        // "param-1" and "Param 1".
        const auto number = juce::String (index + 1);
        return project::JsonObjectWriter()
            .setInteger (jsonKey<"index">(), index)
            .setText (jsonKey<"paramId">(), ("param-" + number).toStdString())
            .setText (jsonKey<"name">(), ("Param " + number).toStdString())
            .setNumber (jsonKey<"normalized">(), static_cast<double> (value))
            .toVar();
    }

    // Bounds the type's parameter count to the slots that exist, because callers use it as the
    // limit for indexing the fixed parameter arrays. A negative count becomes 0 and gives an empty
    // list.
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
        // Initialising a local static is thread-safe in C++: if two threads arrive first together,
        // one builds the table and the other waits. Later calls only read it, so they need no lock
        // of their own.
        static const Table table = []
        {
            Table texts;

            for (std::size_t typeIndex = 0; typeIndex < texts.size(); ++typeIndex)
            {
                // The row number is the enum's numeric value, and the lookup below casts the type
                // the same way, so both casts must stay in step.
                const auto layout =
                    domain::insertEffectParameterSpec (static_cast<domain::InsertEffectType> (typeIndex));

                // Fills every slot of the layout, not just the named ones, so the lookup does not
                // have to check the type's parameter count. The layout must not have more slots
                // than a table row.
                for (std::size_t slot = 0; slot < layout.parameters.size(); ++slot)
                {
                    const auto name = textOf (layout.parameters[slot].name);
                    texts[typeIndex][slot] = {name, makeSlug (name), layout.parameters[slot].defaultValue};
                }
            }

            return texts;
        }();
        // Static like the table, so the returned reference stays valid whichever of the two it
        // refers to.
        static const ParameterTexts none;
        const auto typeIndex = static_cast<std::size_t> (type);

        // The cast to an unsigned type turns a negative enum value into a huge one, so a single
        // comparison rejects both ends. The index is still signed here and needs both checks. A
        // miss gives empty texts and a default of 0.
        if (typeIndex >= table.size() || index < 0 || index >= domain::insertEffectParameterSlots)
            return none;

        return table[typeIndex][static_cast<std::size_t> (index)];
    }
} // namespace

juce::var internalParameterToJson (domain::InsertEffectType type, int index, float value)
{
    const auto& texts = parameterTextsOf (type, index);
    // Clamped once, before both uses, so the number and the readout describe the same value: a
    // stored 1.5 is written as 1.0 with the readout for 1.0.
    const auto clamped = std::clamp (value, 0.0f, 1.0f);
    return project::JsonObjectWriter()
        .setInteger (jsonKey<"index">(), index)
        .set (jsonKey<"paramId">(), texts.slug)
        .set (jsonKey<"name">(), texts.name)
        .setNumber (jsonKey<"normalized">(), static_cast<double> (clamped))
        .setNumber (jsonKey<"defaultNormalized">(), static_cast<double> (texts.defaultValue))
        .set (jsonKey<"readout">(), formatInsertParameterValue (type, index, clamped))
        .toVar();
}

juce::var internalEffectTypeToJson (domain::InsertEffectType type)
{
    const auto layout = domain::insertEffectParameterSpec (type);
    juce::Array<juce::var> params;

    // Each default is passed as the current value, so "normalized" equals "defaultNormalized" for
    // any default within 0 to 1.
    for (int index = 0; index < namedParameterCount (type); ++index)
        params.add (
            internalParameterToJson (type, index, layout.parameters[static_cast<std::size_t> (index)].defaultValue));

    return project::JsonObjectWriter()
        .setText (jsonKey<"effectType">(), domain::insertEffectTypeId (type))
        .setText (jsonKey<"displayName">(), domain::insertEffectTypeLabel (type))
        .setInteger (jsonKey<"paramCount">(), layout.parameterCount)
        .set (jsonKey<"params">(), params)
        .toVar();
}

juce::var insertEffectToJson (const domain::InsertEffectState& insert)
{
    juce::Array<juce::var> params;

    if (insert.isInternalEffect())
    {
        // Slots past the named count are left out, although the insert stores a value for them as
        // well.
        const auto named = namedParameterCount (insert.type);

        for (int index = 0; index < named; ++index)
            params.add (internalParameterToJson (insert.type, index, insert.params[static_cast<std::size_t> (index)]));
    }
    else
    {
        // Every slot is written, since nothing here tells which ones the plug-in uses. A stored
        // 1.5 stays 1.5, where an internal effect would show 1.0.
        for (int index = 0; index < domain::insertEffectParameterSlots; ++index)
            params.add (pluginParameterToJson (index, insert.params[static_cast<std::size_t> (index)]));
    }

    return project::JsonObjectWriter()
        .setText (jsonKey<"effectId">(), insert.id)
        .setText (jsonKey<"kind">(), insert.isInternalEffect() ? "internal" : "external_plugin")
        .setText (jsonKey<"type">(), domain::insertEffectTypeId (insert.type))
        .set (jsonKey<"displayName">(), insertDisplayName (insert))
        .setBoolean (jsonKey<"bypassed">(), insert.bypassed)
        .set (jsonKey<"params">(), params)
        .toVar();
}

// An empty chain gives an empty array, not a null value.
juce::var insertChainArrayToJson (const domain::InsertChain& chain)
{
    return jsonArrayOf (chain, [] (const domain::InsertEffectState& insert) { return insertEffectToJson (insert); });
}

juce::var insertChainToJson (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    const auto* chain = session.findInsertChain (target);

    // Having no chain differs from having an empty one: the first is an error, the second a normal
    // answer with empty arrays.
    if (chain == nullptr)
        throw mcp::ToolError ("Target has no insert chain");

    // Bypassed inserts are in this array but not in "insertEffectCount": three inserts with one
    // bypassed give three elements and a count of 2.
    const auto inserts = insertChainArrayToJson (*chain);

    // The same array under its second name: clients read either.
    return project::JsonObjectWriter()
        .setBoolean (jsonKey<"ok">(), true)
        .setInteger (jsonKey<"modelGeneration">(), session.getModelGeneration())
        .set (jsonKey<"target">(), mixerTargetToJson (target))
        .setInteger (jsonKey<"insertEffectCount">(), domain::countActiveInserts (*chain))
        .set (jsonKey<"chain">(), inserts)
        .set (jsonKey<"insertEffects">(), inserts)
        .toVar();
}

} // namespace qo::desktop
