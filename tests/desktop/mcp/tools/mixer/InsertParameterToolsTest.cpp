/*
 * Sends JSON calls to qo_set_insert_param and qo_set_internal_effect_param and compares the
 * answer, the steps recorded in steps.calls and the value held in the session's insert chain. The
 * inserts are put on one pad directly through the session, which records no step, so the lists
 * compared here hold only what the tool calls opened. The helpers of the fixture keep the pad used
 * for setup, for the JSON target and for reading back the same.
 */
#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The internal effect parameter tools: one knob turned as one step named after the layout's
// parameter, by index or by name or id; a hosted plug-in is refused, and a value within 0.0001
// of the stored one changes nothing although the step opens.

namespace qo::test
{
namespace insert_parameter_tools
{
    using Calls = std::vector<std::string>;
    using Type = domain::InsertEffectType;

    class InsertParameterToolsTest : public TimelineToolTestHost
    {
    protected:
        // Group and pad count from 1 here, as in the JSON of onPad3 and in the step text "GROUP A
        // PAD 3". The three must be changed together.
        const runtime::MixerInsertTarget pad3 =
            runtime::MixerInsertTarget::forPad (domain::PadTrackId::fromGroupAndPad (1, 3));

        // A new insert lands at the end of the chain, so the id of the last entry is the one just
        // added. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        std::string addInsert (Type type)
        {
            EXPECT_TRUE (session.addInsertEffect (pad3, type));
            return session.findInsertChain (pad3)->back().id;
        }

        // Reads the model rather than the tool's answer. The chain and the effect are dereferenced
        // unchecked, so the id must come from an insert on pad3 and the index must lie within
        // params.
        float storedValue (const std::string& effectId, int index)
        {
            return domain::findInsertEffect (*session.findInsertChain (pad3), effectId)
                ->params[static_cast<std::size_t> (index)];
        }

        // Wraps the remaining members, given as bare JSON without braces, behind the target and
        // the effect id. At least one member is needed, since a comma is always written before
        // them. With the id "x" and "paramIndex": 1 the text ends in "effectId": "x",
        // "paramIndex": 1}.
        static juce::String onPad3 (const std::string& effectId, const juce::String& rest)
        {
            return R"({"target": {"kind": "pad", "groupIndex": 1, "padIndex": 3}, "effectId": ")" +
                   juce::String (effectId) + "\", " + rest + "}";
        }
    };

    TEST_F (InsertParameterToolsTest, AParameterNamedByIndexOrNameIsOneStepNamedAfterTheLayout)
    {
        const auto comp = addInsert (Type::comp);

        const auto byName = call ("qo_set_internal_effect_param",
                                  onPad3 (comp, R"("paramName": "threshold", "normalized": 0.5)").toRawUTF8());
        EXPECT_EQ (steps.calls, (Calls{"begin Change THRESHOLD for COMP insert on GROUP A PAD 3", "commit"}));
        // The answer gives the parameter's index, id and display name although the call only named
        // it. The two raw literals join into one line of text, so the key order is checked too.
        EXPECT_EQ (oneLineJson (byName["changedParam"]),
                   R"({"index": 0, "paramId": "threshold", "name": "Threshold", "normalized": 0.5, )"
                   R"("defaultNormalized": 0.0, "readout": "-20.0 dB"})");
        EXPECT_EQ (static_cast<int> (byName["modelGeneration"]), session.getModelGeneration());
        EXPECT_EQ (byName["chain"][0]["params"][0]["readout"].toString(), "-20.0 dB");
        // 0.5 has an exact float form, so comparing with EXPECT_EQ is sound.
        EXPECT_EQ (storedValue (comp, 0), 0.5f);

        steps.calls.clear();
        // The value is an integer in the JSON: 1 is taken as a number and is the inclusive top of
        // the range.
        const auto byIndex =
            call ("qo_set_insert_param", onPad3 (comp, R"("paramIndex": 1, "normalized": 1)").toRawUTF8());
        EXPECT_EQ (steps.calls, (Calls{"begin Change RATIO for COMP insert on GROUP A PAD 3", "commit"}));
        EXPECT_EQ (byIndex["changedParam"]["readout"].toString(), "10.0:1");

        const auto delay = addInsert (Type::delay);
        // The display name in any case, or a text of the same slug; a blank inside is another slug.
        const std::tuple<const char*, int, const char*> names[] = {
            {"FEEDBACK", 2, "0.9"}, {" Feedback! ", 2, "0.8"}, {"time", 1, "0.7"}, {"Mix", 0, "0.6"}};

        for (const auto& [name, index, value] : names)
        {
            // Cleared on each pass, so after the loop the list holds just the call for "Mix",
            // which the check on the front entry relies on.
            steps.calls.clear();
            const auto answer = call (
                "qo_set_internal_effect_param",
                onPad3 (delay, R"("paramName": ")" + juce::String (name) + R"(", "normalized": )" + value).toRawUTF8());
            EXPECT_EQ (static_cast<int> (answer["changedParam"]["index"]), index) << name;
        }
        EXPECT_EQ (steps.calls.front(), "begin Change MIX for DELAY insert on GROUP A PAD 3");
    }

    TEST_F (InsertParameterToolsTest, RefusalsComeInTheirOrderAndChangeNothing)
    {
        const auto lowPass = addInsert (Type::filterLowPass);
        domain::ExternalPluginInsertState gain;
        gain.name = "Gain";
        gain.formatName = "VST3";
        gain.identifier = "gain-id";
        // A delay is added only to be replaced, which leaves a hosted plug-in at the end of the
        // chain behind the low pass. Its id is read from the chain afterwards instead of reusing
        // that of the delay.
        ASSERT_TRUE (session.replaceExternalPluginInsert (pad3, addInsert (Type::delay), gain));
        const auto plugin = session.findInsertChain (pad3)->back().id;

        // Cases with two faults pin the order of the checks: for the effect "missing", 1.5 is
        // refused for its range, and only a valid 0.5 gets as far as the unknown effect. Index 5
        // fails the general limit of 0 to 4, while 4 passes it and then fails the layout of this
        // filter. A boolean does not count as a number.
        const std::pair<juce::String, std::string> cases[] = {
            {onPad3 (lowPass, R"("paramIndex": 4, "normalized": 0.5)"),
             "paramIndex is outside this effect's parameter layout"},
            {onPad3 (lowPass, R"("paramIndex": 5, "normalized": 0.5)"), "paramIndex must be between 0 and 4"},
            {onPad3 (lowPass, R"("paramIndex": 0, "normalized": true)"), "normalized must be a number"},
            {onPad3 ("missing", R"("paramIndex": 0, "normalized": 1.5)"), "normalized must be between 0 and 1"},
            {onPad3 ("missing", R"("paramIndex": 0, "normalized": 0.5)"), "Unknown effectId for target"},
            {onPad3 (plugin, R"("paramIndex": 0, "normalized": 0.5)"),
             "qo_set_insert_param only supports internal insert effects"},
            {R"({"target": {"kind": "pad", "groupIndex": 1, "padIndex": 3}, "paramIndex": 0, "normalized": 0.5})",
             "Missing required argument: effectId"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_set_insert_param", arguments.toRawUTF8(), text);

        // The blank in "cut off" makes it miss the CUTOFF parameter, and the refusal repeats the
        // text as it was sent. A number is not taken as an index here, and the plug-in is refused
        // under the name of the tool that was called.
        const std::pair<juce::String, std::string> named[] = {
            {onPad3 (lowPass, R"("paramName": "feed back", "normalized": 0.5)"),
             "Unknown paramName for this effect: feed back"},
            {onPad3 (lowPass, R"("paramName": "cut off", "normalized": 0.5)"),
             "Unknown paramName for this effect: cut off"},
            {onPad3 (lowPass, R"("paramName": 2, "normalized": 0.5)"), "paramName must be a string"},
            {onPad3 (plugin, R"("paramName": "cutoff", "normalized": 0.5)"),
             "qo_set_internal_effect_param only supports internal insert effects"},
        };

        for (const auto& [arguments, text] : named)
            expectRefusedWithoutChange ("qo_set_internal_effect_param", arguments.toRawUTF8(), text);
    }

    TEST_F (InsertParameterToolsTest, AValueWithinATenThousandthOpensTheStepButChangesNothing)
    {
        const auto lowPass = addInsert (Type::filterLowPass);
        const auto generation = session.getModelGeneration();

        // The cutoff starts at 1.0, so 0.99995 is 0.00005 away and falls under the 0.0001 limit.
        const auto answer =
            call ("qo_set_insert_param", onPad3 (lowPass, R"("paramIndex": 0, "normalized": 0.99995)").toRawUTF8());
        // A missing changedParam beside a true ok is how the caller can tell that nothing was
        // written.
        EXPECT_FALSE (answer.hasProperty ("changedParam"));
        EXPECT_TRUE (static_cast<bool> (answer["ok"]));
        EXPECT_EQ (session.getModelGeneration(), generation);
        EXPECT_EQ (steps.calls, (Calls{"begin Change CUTOFF for FILTER LOW PASS insert on GROUP A PAD 3", "commit"}));
        EXPECT_EQ (storedValue (lowPass, 0), 1.0f);

        // The same parameter does move when the distance is large enough, from 1.0 to 0.0, so the
        // unchanged value above is due to the tolerance and not to a call that never reached it.
        call ("qo_set_insert_param", onPad3 (lowPass, R"("paramIndex": 0, "normalized": 0)").toRawUTF8());
        EXPECT_EQ (storedValue (lowPass, 0), 0.0f);
        EXPECT_GT (session.getModelGeneration(), generation);
    }
} // namespace insert_parameter_tools
} // namespace qo::test
