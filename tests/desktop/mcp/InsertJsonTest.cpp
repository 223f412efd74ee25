/*
 * Compares the JSON built for insert effects with literal expectations, working up from one
 * parameter to an effect type, a single insert and a whole chain. The first three tests hand plain
 * domain values to the converters. The last one goes through a real ProjectSession, because a
 * chain's answer also carries the session's model generation and a label for its target. Where an
 * object is compared as one line of text, key order and number formatting are part of the
 * expectation; elsewhere values are looked up by key.
 */
#include "desktop/mcp/InsertJson.h"

#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// Inserts as the tools show them: the parameters named and read out as the effect editors
// show them, a plug-in's stored values untouched, and a chain's count of active inserts.

namespace qo::desktop
{
namespace
{
    using Type = domain::InsertEffectType;

    // Joins the keys in the order they were added, which is how JUCE stores properties, so a
    // comparison catches a moved key as well as a missing one. The argument must hold an object:
    // the dynamic object pointer is used without a null check.
    std::string insertKeysOf (const juce::var& object)
    {
        juce::StringArray keys;

        for (const auto& property : object.getDynamicObject()->getProperties())
            keys.add (property.name.toString());

        return keys.joinIntoString (" ").toStdString();
    }

    // Builds a plug-in insert whose first value lies above 1 and whose last lies below 0, so that
    // clamping of either would show. The type is set to delay although the kind is a plug-in,
    // because the JSON reports both. The three names are parameters so that the display name's
    // fallback can be tested.
    domain::InsertEffectState pluginInsert (std::string descriptiveName, std::string name, std::string identifier)
    {
        domain::InsertEffectState insert;
        insert.id = "insert-9";
        insert.kind = domain::InsertEffectKind::externalPlugin;
        insert.type = Type::delay;
        insert.plugin.descriptiveName = std::move (descriptiveName);
        insert.plugin.name = std::move (name);
        insert.plugin.identifier = std::move (identifier);
        insert.params = {1.3f, 0.0f, 0.25f, 0.5f, -0.5f};
        return insert;
    }

    TEST (InsertJson, ParametersReadAsTheEffectEditorsShowThem)
    {
        struct Case
        {
            Type type;
            int index;
            float value;
            const char* json;
        };

        // Both ends of the cutoff are listed because the readout changes unit between them, from
        // 220 Hz to 9.0 kHz. Defaults such as 0.300000011920929 are the float 0.3 widened to
        // double; a literal 0.3 in the expected text would not match.
        const Case cases[] = {
            {Type::comp, 0, 0.5f,
             R"({"index": 0, "paramId": "threshold", "name": "Threshold", "normalized": 0.5, )"
             R"("defaultNormalized": 0.0, "readout": "-20.0 dB"})"},
            {Type::comp, 1, 1.0f,
             R"({"index": 1, "paramId": "ratio", "name": "Ratio", "normalized": 1.0, )"
             R"("defaultNormalized": 0.300000011920929, "readout": "10.0:1"})"},
            {Type::filterLowPass, 0, 1.0f,
             R"({"index": 0, "paramId": "cutoff", "name": "Cutoff", "normalized": 1.0, )"
             R"("defaultNormalized": 1.0, "readout": "9.0 kHz"})"},
            {Type::filterLowPass, 0, 0.0f,
             R"({"index": 0, "paramId": "cutoff", "name": "Cutoff", "normalized": 0.0, )"
             R"("defaultNormalized": 1.0, "readout": "220 Hz"})"},
            // A stored value beyond the range is reported, and read out, clamped.
            {Type::filterLowPass, 0, 1.3f,
             R"({"index": 0, "paramId": "cutoff", "name": "Cutoff", "normalized": 1.0, )"
             R"("defaultNormalized": 1.0, "readout": "9.0 kHz"})"},
            {Type::eqMid, 2, 1.0f,
             R"({"index": 2, "paramId": "q", "name": "Q", "normalized": 1.0, )"
             R"("defaultNormalized": 0.2899999916553497, "readout": "2.0"})"},
        };

        // The type is cast so that a failure message can print it as a number next to the index
        // and value.
        for (const auto& c : cases)
            EXPECT_EQ (qo::test::oneLineJson (internalParameterToJson (c.type, c.index, c.value)), c.json)
                << static_cast<int> (c.type) << " " << c.index << " " << c.value;
    }

    // Takes just a type and no insert, so the readouts here come from the defaults. The delay
    // lists three parameters although an insert stores five values, and the compressor lists five,
    // so the length follows the type.
    TEST (InsertJson, AnEffectTypeListsItsNamedParametersAtTheirDefaults)
    {
        const auto json = internalEffectTypeToJson (Type::delay);

        EXPECT_EQ (json["effectType"].toString(), "delay");
        EXPECT_EQ (json["displayName"].toString(), "Delay");
        EXPECT_EQ (static_cast<int> (json["paramCount"]), 3);
        // Asserted rather than expected, because the lines below index into the array.
        ASSERT_EQ (json["params"].size(), 3);
        EXPECT_EQ (json["params"][1]["paramId"].toString(), "time");
        EXPECT_EQ (json["params"][1]["readout"].toString(), "500.0 ms");
        EXPECT_EQ (json["params"][2]["readout"].toString(), "40%");
        EXPECT_EQ (internalEffectTypeToJson (Type::comp)["params"].size(), 5);
    }

    TEST (InsertJson, AnInternalInsertShowsItsTypeAndNamedParametersAPluginItsFiveStoredValues)
    {
        auto internal = domain::makeInternalInsertEffect (Type::filterLowPass);
        internal.id = "insert-1";
        // Out of range on purpose: the internal insert must report 1.0 for it, while the plug-in
        // further down keeps its 1.3.
        internal.params[0] = 1.3f;
        internal.bypassed = true;
        const auto internalJson = insertEffectToJson (internal);

        EXPECT_EQ (insertKeysOf (internalJson), "effectId kind type displayName bypassed params");
        EXPECT_EQ (internalJson["effectId"].toString(), "insert-1");
        EXPECT_EQ (internalJson["kind"].toString(), "internal");
        EXPECT_EQ (internalJson["type"].toString(), "filter-low-pass");
        EXPECT_EQ (internalJson["displayName"].toString(), "Filter Low Pass");
        EXPECT_TRUE (static_cast<bool> (internalJson["bypassed"]));
        ASSERT_EQ (internalJson["params"].size(), 3);
        EXPECT_EQ (static_cast<double> (internalJson["params"][0]["normalized"]), 1.0);

        const auto pluginJson = insertEffectToJson (pluginInsert ("Gain Pro", "Gain", "gain-id"));
        EXPECT_EQ (pluginJson["kind"].toString(), "external_plugin");
        EXPECT_EQ (pluginJson["type"].toString(), "delay") << "the stored type, even for a plug-in";
        EXPECT_EQ (pluginJson["displayName"].toString(), "Gain Pro");
        ASSERT_EQ (pluginJson["params"].size(), 5);
        // The index counts from zero but the id and name count from one, so index 4 becomes
        // param-5. A plug-in value has neither a default nor a readout, and the negative number
        // passes through unchanged.
        EXPECT_EQ (qo::test::oneLineJson (pluginJson["params"][4]),
                   R"({"index": 4, "paramId": "param-5", "name": "Param 5", "normalized": -0.5})");
        // JSON numbers are read as double, and 1.3f widened to double differs from the literal
        // 1.3. Narrowing back to float restores the stored value, so an exact comparison works.
        EXPECT_EQ (static_cast<float> (static_cast<double> (pluginJson["params"][0]["normalized"])), 1.3f)
            << "a plug-in's stored value is not clamped";

        // Each row empties one more field to walk down the fallback: descriptive name, then name,
        // then identifier, then a fixed text. The descriptive name itself was covered by Gain Pro
        // above.
        const std::tuple<std::string, std::string, std::string, const char*> names[] = {
            {"", "Gain", "gain-id", "Gain"},
            {"", "", "gain-id", "gain-id"},
            {"", "", "", "External Plugin"},
        };

        for (const auto& [descriptive, name, identifier, displayName] : names)
            EXPECT_EQ (insertEffectToJson (pluginInsert (descriptive, name, identifier))["displayName"].toString(),
                       displayName);
    }

    // Bypasses the first and last of three inserts, so the count must be 1 while the chain still
    // lists all three in the order they were added.
    TEST (InsertJson, AChainCountsOnlyItsActiveInsertsAndListsItTwice)
    {
        runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
        const auto group = runtime::MixerInsertTarget::forGroup (2);

        for (const auto type : {Type::delay, Type::reverb, Type::comp})
            ASSERT_TRUE (session.addInsertEffect (group, type));

        // The inserts were added by type alone, so their ids have to be read back from the session
        // before they can be bypassed.
        const auto chain = *session.findInsertChain (group);
        ASSERT_TRUE (session.setInsertBypassed (group, chain[0].id, true));
        ASSERT_TRUE (session.setInsertBypassed (group, chain[2].id, true));

        const auto json = insertChainToJson (session, group);
        EXPECT_EQ (insertKeysOf (json), "ok modelGeneration target insertEffectCount chain insertEffects");
        EXPECT_EQ (static_cast<int> (json["modelGeneration"]), session.getModelGeneration());
        // Group numbers start at one here, so 2 is labelled GROUP B.
        EXPECT_EQ (qo::test::oneLineJson (json["target"]), R"({"kind": "group", "groupIndex": 2, "label": "GROUP B"})");
        EXPECT_EQ (static_cast<int> (json["insertEffectCount"]), 1);
        ASSERT_EQ (json["chain"].size(), 3);
        EXPECT_EQ (json["chain"][1]["type"].toString(), "reverb");
        EXPECT_EQ (qo::test::oneLineJson (json["chain"]), qo::test::oneLineJson (json["insertEffects"]));

        // A target without a chain in this session must be refused with a message, not answered
        // with an empty chain.
        runtime::MixerInsertTarget missingTrack;
        missingTrack.kind = runtime::MixerInsertTarget::Kind::audioTrack;
        missingTrack.audioTrackId = 7;
        EXPECT_EQ (qo::test::toolRefusal ([&] { insertChainToJson (session, missingTrack); }),
                   "Target has no insert chain");
    }
} // namespace
} // namespace qo::desktop
