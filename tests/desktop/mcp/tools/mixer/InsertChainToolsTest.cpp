/*
 * Prepares chains directly in the session, edits them through the tools, and compares the answer,
 * the recorded steps and the chain that results. Insert ids are made by the session, so the tests
 * collect them after adding and never write a real one out. Refused edits go through a shared
 * check that takes the tool, its arguments, the error text and, where the session itself refuses,
 * the begin and revert expected in the log. Direct session calls leave that log untouched, so only
 * earlier tool calls make it necessary to clear it before an exact comparison.
 */
#include "desktop/mcp/InsertJson.h"
#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The insert chain tools: what can be inserted, and every chain edit one named step through
// the session's insert operations; checks refuse before a step, a session refusal reverts the
// step, and a call that would change nothing opens none.

namespace qo::test
{
namespace insert_chain_tools
{
    using Calls = std::vector<std::string>;
    using Type = domain::InsertEffectType;

    // For channels that are named by their kind alone, such as a send or the master; the other
    // fields keep their defaults. Groups need a number and use forGroup.
    runtime::MixerInsertTarget channel (std::int32_t kind)
    {
        runtime::MixerInsertTarget target;
        target.kind = kind;
        return target;
    }

    class InsertChainToolsTest : public TimelineToolTestHost
    {
    protected:
        // Group numbers start at 1, so this is the channel that the JSON calls groupIndex 1 and
        // the step names call GROUP A.
        const runtime::MixerInsertTarget groupA = runtime::MixerInsertTarget::forGroup (1);

        /** Adds the types to the chain through the session; their ids in order. */
        std::vector<std::string> addInserts (const runtime::MixerInsertTarget& target,
                                             std::initializer_list<Type> types)
        {
            // Uses EXPECT because a fatal ASSERT may stand only in a function that returns void. A
            // failed add is reported, but the helper carries on.
            for (const auto type : types)
                EXPECT_TRUE (session.addInsertEffect (target, type));

            // Collects the ids of the whole chain, not just of the new inserts, so index 0 is the
            // first added one only if the chain was empty before. The target has to exist, since
            // the chain pointer is dereferenced unchecked.
            std::vector<std::string> ids;
            for (const auto& insert : *session.findInsertChain (target))
                ids.push_back (insert.id);
            return ids;
        }

        juce::var callWith (const juce::String& name, const juce::String& json)
        {
            return call (name, json.toRawUTF8());
        }

        std::string refusalWith (const juce::String& name, const juce::String& json)
        {
            return refusal (name, json.toRawUTF8());
        }

        /** "type" of each insert of the chain, "!" marking bypassed ones. */
        juce::String chainOf (const runtime::MixerInsertTarget& target)
        {
            // Makes a chain comparable as one string: a bypassed low-pass filter followed by an
            // active delay reads "filter-low-pass! delay".
            juce::StringArray types;
            for (const auto& insert : *session.findInsertChain (target))
                types.add (juce::String (std::string (domain::insertEffectTypeId (insert.type))) +
                           (insert.bypassed ? "!" : ""));
            return types.joinIntoString (" ");
        }

        // The extra text is pasted in before the closing brace and so has to bring its own leading
        // comma, as in , "insertIndex": 3. The id is not escaped and must hold no quotes.
        static juce::String groupAWith (const std::string& effectId, const juce::String& rest = {})
        {
            return R"({"target": {"kind": "group", "groupIndex": 1}, "effectId": ")" + juce::String (effectId) + "\"" +
                   rest + "}";
        }
    };

    TEST_F (InsertChainToolsTest, TheSchemasAdmitWhatTheHandlersCheck)
    {
        for (const auto* name : {"qo_get_internal_effect_types", "qo_get_external_insert_plugins"})
            EXPECT_EQ (oneLineJson (tool (name).inputSchema), R"({"type": "object", "additionalProperties": false})")
                << name;

        EXPECT_EQ (oneLineJson (tool ("qo_set_insert_param").inputSchema["required"]),
                   R"(["target", "effectId", "paramIndex", "normalized"])");
        // The bounds are inclusive: 0 to 4 are five parameters, the same number that the plugin
        // insert in the last test lists.
        EXPECT_EQ (
            oneLineJson (tool ("qo_set_insert_param").inputSchema["properties"]["paramIndex"]),
            R"({"type": "integer", "minimum": 0, "maximum": 4, "description": "The zero-based parameter index"})");
        EXPECT_EQ (oneLineJson (tool ("qo_replace_external_plugin_insert").inputSchema["properties"]["plugin"]),
                   R"({"type": "object", "description": "A plugin object from qo_get_external_insert_plugins"})");
        // "bypassed" is not required, because leaving it out has a meaning of its own: the tool
        // then toggles the state.
        EXPECT_EQ (oneLineJson (tool ("qo_set_insert_bypass").inputSchema["required"]), R"(["target", "effectId"])");
        EXPECT_EQ (tool ("qo_add_insert").inputSchema["properties"]["effectType"]["enum"].size(), 16);
        // Only edits offer expectedGeneration; the chain reader, which changes nothing, does not
        // publish it.
        EXPECT_FALSE (tool ("qo_get_insert_chain").inputSchema["properties"].hasProperty ("expectedGeneration"));
        EXPECT_TRUE (tool ("qo_duplicate_insert").inputSchema["properties"].hasProperty ("expectedGeneration"));
    }

    TEST_F (InsertChainToolsTest, TheReadersListTheOfferedTypesThePluginsOfTheHostAndAChain)
    {
        const auto types = call ("qo_get_internal_effect_types", "{}");
        ASSERT_EQ (types["effectTypes"].size(), 16);
        EXPECT_EQ (types["effectTypes"][0]["effectType"].toString(), "filter-low-pass");
        EXPECT_EQ (types["effectTypes"][15]["effectType"].toString(), "vinyl-sim");
        // The schema admits no properties, yet the handler answers as usual when it gets one.
        EXPECT_EQ (call ("qo_get_internal_effect_types", R"({"ignored": 1})")["effectTypes"].size(), 16);

        // Has to come before useHooks below, as long as no plugin list is installed.
        EXPECT_EQ (refusal ("qo_get_external_insert_plugins", "{}"), "External insert plugin provider is unavailable");
        auto hooks = recordingHooks();
        hooks.listExternalInsertPlugins = []
        {
            domain::ExternalPluginInsertState gain;
            gain.name = "Gain";
            gain.formatName = "VST3";
            gain.identifier = "gain-id";
            gain.stateBase64 = "c3RhdGU=";
            return std::vector<domain::ExternalPluginInsertState>{gain};
        };
        useHooks (std::move (hooks));
        const auto plugins = call ("qo_get_external_insert_plugins", "{}");
        ASSERT_EQ (plugins["plugins"].size(), 1);
        EXPECT_EQ (plugins["plugins"][0]["stateBase64"].toString(), "c3RhdGU=");
        // The plugin was given no instance id, and the answer shows its identifier, gain-id, in
        // that place.
        EXPECT_EQ (plugins["plugins"][0]["effectiveInstanceId"].toString(), "gain-id");

        addInserts (groupA, {Type::delay});
        // Taken after the insert was added, so the later comparison shows that reading the chain
        // does not move the generation.
        const auto generation = session.getModelGeneration();
        const auto chain =
            call ("qo_get_insert_chain", R"({"target": {"kind": "group", "groupIndex": 1}, "expectedGeneration": 0})");
        EXPECT_EQ (oneLineJson (chain), oneLineJson (desktop::insertChainToJson (session, groupA)))
            << "the chain reader does not check the generation";
        EXPECT_EQ (session.getModelGeneration(), generation);
        EXPECT_TRUE (steps.calls.empty());
    }

    TEST_F (InsertChainToolsTest, AnAddedInsertIsTheChainsLastUntilTheProjectHoldsThirtyTwoActive)
    {
        const auto added = call ("qo_add_insert", R"({"target": {"kind": "master"}, "effectType": "delay"})");

        EXPECT_EQ (steps.calls, (Calls{"begin Add DELAY insert to MASTER", "commit"}));
        EXPECT_EQ (added["addedEffect"]["type"].toString(), "delay");
        // The new insert is looked up at the back of the chain, which pins both the reported id
        // and the place where an added insert goes.
        EXPECT_EQ (added["addedEffect"]["effectId"].toString(),
                   juce::String (session.getProject().masterInsertChain().back().id));
        EXPECT_EQ (static_cast<int> (added["insertEffectCount"]), 1);
        EXPECT_EQ (static_cast<int> (added["modelGeneration"]), session.getModelGeneration());

        // "pitch" and "stutter" are refused just like the made-up "nope", and "Delay" shows that
        // the type must match in case, since "delay" was accepted above.
        for (const auto* type : {"pitch", "stutter", "Delay", "nope"})
            expectRefusedWithoutChange (
                "qo_add_insert",
                (R"({"target": {"kind": "master"}, "effectType": ")" + juce::String (type) + "\"}").toRawUTF8(),
                "effectType is not assignable");
        expectRefusedWithoutChange ("qo_add_insert", R"({"target": {"kind": "master"}, "effectType": 3})",
                                    "effectType must be a string");
        expectRefusedWithoutChange ("qo_add_insert", R"({"target": {"kind": "master"}})",
                                    "Missing required argument: effectType");

        // Fills the project to the limit. The master already holds one insert, group 1 gets three
        // and groups 2 to 8 get four each: 1 + 3 + 28 = 32.
        for (int group = 1; group <= 8; ++group)
            for (int count = 0; count < 4 - (group == 1 ? 1 : 0); ++count)
                ASSERT_TRUE (session.addInsertEffect (
                    runtime::MixerInsertTarget::forGroup (static_cast<std::uint16_t> (group)), Type::comp));
        ASSERT_EQ (session.getProject().countActiveInserts(), 32);

        // Group A holds three inserts while other groups took four, so its chain has room left and
        // the refusal comes from the project's total.
        const auto chainBefore = chainOf (groupA);
        // The type is valid, so the tool opens its step and only the session turns the insert
        // down. That is why a begin and a revert are expected here, unlike in the refusals above.
        expectRefusedWithoutChange ("qo_add_insert",
                                    R"({"target": {"kind": "group", "groupIndex": 1}, "effectType": "reverb"})",
                                    "Insert add was rejected", {"begin Add REVERB insert to GROUP A", "revert"});
        EXPECT_EQ (chainOf (groupA), chainBefore);
    }

    TEST_F (InsertChainToolsTest, AReorderIntoItsOwnGapOpensNoStepAndAnIndexPastTheEndIsRefusedFirst)
    {
        const auto ids = addInserts (groupA, {Type::delay, Type::reverb, Type::comp});
        const auto generation = session.getModelGeneration();

        // An index names a gap in the chain as it stands before the move. The delay sits between
        // gaps 0 and 1, so either one leaves it where it is.
        for (const auto* index : {"0", "1"})
        {
            steps.calls.clear();
            const auto same =
                callWith ("qo_reorder_insert", groupAWith (ids[0], R"(, "insertIndex": )" + juce::String (index)));
            EXPECT_FALSE (same.hasProperty ("movedEffectId")) << index;
            EXPECT_TRUE (steps.calls.empty()) << index;
            EXPECT_EQ (session.getModelGeneration(), generation);
        }

        // Three inserts have the gaps 0 to 3, the last one being the end of the chain, so 4 is the
        // first index refused.
        expectRefusedWithoutChange ("qo_reorder_insert", groupAWith (ids[0], R"(, "insertIndex": 4)").toRawUTF8(),
                                    "insertIndex is outside this insert chain");
        // With an unknown id and a bad index the index is reported; the same id with the valid
        // index 2 in the next call gets the id error. The index is thus checked first.
        expectRefusedWithoutChange ("qo_reorder_insert", groupAWith ("insert-77", R"(, "insertIndex": 4)").toRawUTF8(),
                                    "insertIndex is outside this insert chain");
        expectRefusedWithoutChange ("qo_reorder_insert", groupAWith ("insert-77", R"(, "insertIndex": 2)").toRawUTF8(),
                                    "Unknown effectId for target");
        // A negative index fails the general range of the argument, before it is compared with the
        // length of the chain.
        expectRefusedWithoutChange ("qo_reorder_insert", groupAWith (ids[0], R"(, "insertIndex": -1)").toRawUTF8(),
                                    "insertIndex must be between 0 and 2147483647");

        steps.calls.clear();
        const auto moved = callWith ("qo_reorder_insert", groupAWith (ids[0], R"(, "insertIndex": 3)"));
        EXPECT_EQ (steps.calls, (Calls{"begin Reorder DELAY insert on GROUP A", "commit"}));
        EXPECT_EQ (chainOf (groupA), "reverb comp delay");
        EXPECT_EQ (moved["movedEffectId"].toString(), juce::String (ids[0]));
        // The answer repeats the requested gap 3, although the delay now stands at position 2 of
        // the chain, counted from 0.
        EXPECT_EQ (static_cast<int> (moved["insertIndex"]), 3);
    }

    TEST_F (InsertChainToolsTest, ADuplicateGoesToAnotherChannelAtTheGivenSlotWithANewId)
    {
        const auto sendA = channel (runtime::MixerInsertTarget::Kind::sendA);
        const auto sendB = channel (runtime::MixerInsertTarget::Kind::sendB);
        const auto source = addInserts (sendA, {Type::filterLowPass})[0];
        // Bypasses the source so that the copy can show whether it takes over more than the type.
        ASSERT_TRUE (session.setInsertBypassed (sendA, source, true));
        addInserts (sendB, {Type::delay});

        // The id "missing" exists nowhere, yet the error speaks of the equal channels, so that
        // check comes before the insert is looked up.
        expectRefusedWithoutChange (
            "qo_duplicate_insert",
            R"({"sourceTarget": {"kind": "group", "groupIndex": 2}, "destinationTarget": {"kind": "group", "groupIndex": 2}, "effectId": "missing", "insertIndex": 0})",
            "sourceTarget and destinationTarget are the same; use qo_reorder_insert");

        const auto arguments = [&] (const std::string& effectId, int index)
        {
            return R"({"sourceTarget": {"kind": "send_a"}, "destinationTarget": {"kind": "send_b"}, "effectId": ")" +
                   juce::String (effectId) + R"(", "insertIndex": )" + juce::String (index) + "}";
        };
        // Send B holds one insert, so a copy can go to slot 0 or 1; slot 2 lies past the end.
        expectRefusedWithoutChange ("qo_duplicate_insert", arguments (source, 2).toRawUTF8(),
                                    "insertIndex is outside the destination insert chain");
        // Uses the valid slot 1, so that the check of the index passes and the unknown id is what
        // gets refused.
        expectRefusedWithoutChange ("qo_duplicate_insert", arguments ("missing", 1).toRawUTF8(),
                                    "Unknown effectId for sourceTarget");
        expectRefusedWithoutChange (
            "qo_duplicate_insert",
            R"({"sourceTarget": {"kind": "bus"}, "destinationTarget": {"kind": "send_b"}, "effectId": "x", "insertIndex": 0})",
            "target.kind must be pad, group, audio_track, send_a, send_b, or master");

        steps.calls.clear();
        const auto copy = callWith ("qo_duplicate_insert", arguments (source, 0));
        // The step name counts from 1 for the reader: slot 0 of the arguments becomes position 1,
        // while the answer keeps the 0.
        EXPECT_EQ (steps.calls,
                   (Calls{"begin Duplicate FILTER LOW PASS insert from SEND A to SEND B at position 1", "commit"}));
        EXPECT_EQ (chainOf (sendB), "filter-low-pass! delay") << "bypass and parameters are copied";
        EXPECT_EQ (chainOf (sendA), "filter-low-pass!") << "the source chain is unchanged";
        EXPECT_EQ (copy["target"]["kind"].toString(), "send_b");
        EXPECT_EQ (oneLineJson (copy["sourceTarget"]), R"({"kind": "send_a", "label": "SEND A"})");
        EXPECT_EQ (copy["sourceEffectId"].toString(), juce::String (source));
        EXPECT_EQ (static_cast<int> (copy["insertIndex"]), 0);
        EXPECT_NE (copy["duplicatedEffect"]["effectId"].toString(), juce::String (source));
        // Slot 0 puts the copy ahead of the delay, so the id in the answer must be that of the
        // first insert of send B.
        EXPECT_EQ (copy["duplicatedEffect"]["effectId"].toString(),
                   juce::String (session.findInsertChain (sendB)->front().id));
    }

    TEST_F (InsertChainToolsTest, BypassTogglesWithoutAStateAndTheStateItHasOpensNoStep)
    {
        const auto id = addInserts (groupA, {Type::reverb})[0];

        // No "bypassed" is given, so the active reverb is switched to bypassed, and the same call
        // further down switches it back.
        const auto bypassed = callWith ("qo_set_insert_bypass", groupAWith (id));
        EXPECT_EQ (steps.calls, (Calls{"begin Bypass REVERB insert on GROUP A", "commit"}));
        EXPECT_TRUE (static_cast<bool> (bypassed["changed"]));
        EXPECT_TRUE (static_cast<bool> (bypassed["bypassed"]));
        // Only active inserts are counted: the chain still holds the reverb, but bypassed it adds
        // nothing to the total.
        EXPECT_EQ (static_cast<int> (bypassed["insertEffectCount"]), 0);

        steps.calls.clear();
        callWith ("qo_set_insert_bypass", groupAWith (id));
        EXPECT_EQ (steps.calls, (Calls{"begin Enable REVERB insert on GROUP A", "commit"}));
        EXPECT_EQ (chainOf (groupA), "reverb");

        steps.calls.clear();
        const auto generation = session.getModelGeneration();
        // The reverb is active again, so asking for false changes nothing. The call still succeeds
        // and says so through "changed", with no step and no new generation.
        const auto unchanged = callWith ("qo_set_insert_bypass", groupAWith (id, R"(, "bypassed": false)"));
        EXPECT_FALSE (static_cast<bool> (unchanged["changed"]));
        EXPECT_FALSE (static_cast<bool> (unchanged["bypassed"]));
        EXPECT_EQ (unchanged["effectId"].toString(), juce::String (id));
        EXPECT_TRUE (steps.calls.empty());
        EXPECT_EQ (session.getModelGeneration(), generation);

        // A text such as "yes" is not converted to a boolean, so it cannot switch the state by
        // accident.
        expectRefusedWithoutChange ("qo_set_insert_bypass", groupAWith (id, R"(, "bypassed": "yes")").toRawUTF8(),
                                    "bypassed must be a boolean");
        expectRefusedWithoutChange ("qo_set_insert_bypass", groupAWith ("other").toRawUTF8(),
                                    "Unknown effectId for target");
        expectRefusedWithoutChange ("qo_set_insert_bypass",
                                    R"({"target": {"kind": "group", "groupIndex": 1}, "effectId": 5})",
                                    "effectId must be a string");
    }

    TEST_F (InsertChainToolsTest, RemoveAnswersTheInsertAsItWasAndReplaceGivesTheSlotANewInsert)
    {
        const auto ids = addInserts (groupA, {Type::delay, Type::comp});
        // Gives the compressor a changed parameter and a bypass, so that the removed insert in the
        // answer can be told from a freshly made one.
        ASSERT_TRUE (session.setInsertParameter (groupA, ids[1], 0, 0.75f));
        ASSERT_TRUE (session.setInsertBypassed (groupA, ids[1], true));
        // Has to be taken before the removal, because the insert is no longer in the chain
        // afterwards.
        const auto before = desktop::insertEffectToJson (session.findInsertChain (groupA)->at (1));

        const auto removed = callWith ("qo_remove_insert", groupAWith (ids[1]));
        EXPECT_EQ (steps.calls, (Calls{"begin Remove COMP insert from GROUP A", "commit"}));
        EXPECT_EQ (oneLineJson (removed["removedEffect"]), oneLineJson (before));
        EXPECT_EQ (removed["removedEffectId"].toString(), juce::String (ids[1]));
        EXPECT_EQ (chainOf (groupA), "delay");

        steps.calls.clear();
        // Removing the compressor left the delay alone in slot 0. The replacement takes that slot
        // under a new id, so ids[0] is out of date from here on.
        const auto replaced = callWith ("qo_replace_insert", groupAWith (ids[0], R"(, "effectType": "reverb")"));
        EXPECT_EQ (steps.calls, (Calls{"begin Change DELAY insert to REVERB on GROUP A", "commit"}));
        EXPECT_EQ (chainOf (groupA), "reverb");
        EXPECT_EQ (replaced["replacedEffectId"].toString(), juce::String (ids[0]));
        EXPECT_EQ (static_cast<int> (replaced["insertIndex"]), 0);
        EXPECT_NE (replaced["replacementEffect"]["effectId"].toString(), juce::String (ids[0]));
        EXPECT_EQ (replaced["replacementEffect"]["type"].toString(), "reverb");

        // The old id is unknown by now as well, yet the type is named: the type is checked before
        // the insert is looked up. The next call passes a valid type and so reaches the id error.
        expectRefusedWithoutChange ("qo_replace_insert", groupAWith (ids[0], R"(, "effectType": "pitch")").toRawUTF8(),
                                    "effectType is not assignable");
        expectRefusedWithoutChange ("qo_replace_insert", groupAWith (ids[0], R"(, "effectType": "comp")").toRawUTF8(),
                                    "Unknown effectId for target");
        expectRefusedWithoutChange ("qo_remove_insert", groupAWith (ids[0]).toRawUTF8(), "Unknown effectId for target");
    }

    TEST_F (InsertChainToolsTest, AHostedPluginTakesAnInsertsPlaceUnderItsOwnName)
    {
        const auto id = addInserts (channel (runtime::MixerInsertTarget::Kind::master), {Type::delay})[0];
        // The plugin text goes in as raw JSON without quotes, so a caller can send an object or,
        // as with 3, a plain number.
        const auto arguments = [&] (const juce::String& plugin) {
            return R"({"target": {"kind": "master"}, "effectId": ")" + juce::String (id) + R"(", "plugin": )" + plugin +
                   "}";
        };

        // An object that holds only a name is refused as incomplete, while something that is no
        // object gets an error of its own.
        expectRefusedWithoutChange ("qo_replace_external_plugin_insert", arguments (R"({"name": "Gain"})").toRawUTF8(),
                                    "plugin must contain a valid external plugin descriptor");
        expectRefusedWithoutChange ("qo_replace_external_plugin_insert", arguments ("3").toRawUTF8(),
                                    "plugin must be an external plugin descriptor object");

        const auto replaced = callWith ("qo_replace_external_plugin_insert",
                                        arguments (R"({"name": "Gain", "descriptiveName": "Gain Stage", )"
                                                   R"("formatName": "VST3", "identifier": "gain-id"})"));
        // The step takes the descriptive name in capitals, GAIN STAGE, and not the shorter "Gain";
        // displayName gives the same name unchanged.
        EXPECT_EQ (steps.calls, (Calls{"begin Change DELAY insert to GAIN STAGE on MASTER", "commit"}));
        EXPECT_EQ (replaced["replacementEffect"]["kind"].toString(), "external_plugin");
        EXPECT_EQ (replaced["replacementEffect"]["displayName"].toString(), "Gain Stage");
        EXPECT_EQ (replaced["replacementEffect"]["params"].size(), 5);
        // The descriptor that was sent has no shared instance id, but the stored plugin has one,
        // so it is filled in on the way into the chain.
        EXPECT_FALSE (session.getProject().masterInsertChain().front().plugin.sharedInstanceId.empty());
    }
} // namespace insert_chain_tools
} // namespace qo::test
