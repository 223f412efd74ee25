/*
 * Runs the pattern tools against the session and the pattern engine, comparing answers, recorded
 * step calls and, for refusals, the exact text. Bad arguments are refused before a step opens; an
 * id that clear, delete, double or duplicate cannot find is rejected inside one, which then
 * commits around nothing. Patterns to edit come from addPattern, which returns the id that the
 * JSON arguments are built from. Several checks read a pattern's settings as a single line through
 * settingsOf, so one comparison covers six values.
 */
#include "desktop/mcp/tools/patterns/PatternTools.h"

#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"

#include <gtest/gtest.h>

// The pattern tools: the reader, and the edits of whole patterns, each refused before anything
// changes or run as one named sequencer step answering with the pattern.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class PatternToolsTest : public qo::test::SequencerToolTestHost
    {
    protected:
        int patternCount() const { return engine.getPatternEngine().patternCount(); }

        /** "bars signature timing swing humanize probability" of a pattern answer. */
        static juce::String settingsOf (const juce::var& answer)
        {
            // The parts follow the order above, as in "2 7/8 1/8t 75 99 10"; timing is the
            // engine's label, not the word given to the tool.
            return answer["bars"].toString() + " " + answer["signature"].toString() + " " +
                   answer["timing"].toString() + " " + answer["swingPercent"].toString() + " " +
                   answer["humanizePercent"].toString() + " " + answer["probabilityPercent"].toString();
        }
    };

    TEST_F (PatternToolsTest, TheReaderIgnoresTheGenerationOpensNoStepAndNamesAnUnknownId)
    {
        const auto patternId = addPattern ({{0, 0}});
        // 9999 is not the current generation; an edit would be refused as stale, but the reader
        // answers anyway.
        const auto arguments = "{\"patternId\": " + juce::String (patternId) + ", \"expectedGeneration\": 9999}";

        const auto answer = call ("qo_get_pattern", arguments.toRawUTF8());

        EXPECT_EQ (static_cast<juce::int64> (answer["patternId"]), static_cast<juce::int64> (patternId));
        EXPECT_EQ (static_cast<int> (answer["eventCount"]), 1);
        EXPECT_TRUE (steps.calls.empty());
        // 99 passes the range check and fails the lookup, so its id is named; 0 fails the range
        // check, whose upper end is the largest signed 64-bit number.
        EXPECT_EQ (refusal ("qo_get_pattern", R"({"patternId": 99})"), "Unknown patternId: 99");
        EXPECT_EQ (refusal ("qo_get_pattern", R"({"patternId": 0})"),
                   "patternId must be between 1 and 9223372036854775807");
        EXPECT_EQ (refusal ("qo_get_pattern", R"({})"), "Missing required argument: patternId");
    }

    TEST_F (PatternToolsTest, CreateRefusesBadSettingsBeforeMakingAPattern)
    {
        // Makes generation 1 out of date, for the last case.
        advanceGenerationTo (2);
        const auto count = patternCount();

        struct Case
        {
            const char* arguments;
            std::string refusal;
        };

        // A lone half of a signature makes no allowed one with the default 4/4: 4/8 and 6/4 are
        // not in the list. The last two cases each break two rules and show the order of the
        // checks: group before bars, and a stale generation before bars.
        const Case cases[] = {
            {R"({"signatureDenominator": 8})", "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8"},
            {R"({"signatureNumerator": 6})", "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8"},
            {R"({"bars": 65})", "bars must be between 1 and 64"},
            {R"({"swingPercent": 49})", "swingPercent must be between 50 and 75"},
            {R"({"humanizePercent": 100})", "humanizePercent must be between 0 and 99"},
            {R"({"name": 5})", "name must be a string"},
            {R"({"timing": "fast"})",
             "timing must be no, quarter, quarter_triplet, eighth, eighth_triplet, sixteenth, sixteenth_triplet, "
             "thirty_second, thirty_second_triplet, or the engine labels NO, 1/4, 1/4t, 1/8, 1/8t, 1/16, 1/16t, "
             "1/32, 1/32t"},
            {R"({"groupIndex": 9, "bars": 0})", "groupIndex must be between 1 and 8"},
            {R"({"bars": 0, "expectedGeneration": 1})", qo::test::staleGenerationRefusal (2)},
        };

        for (const auto& c : cases)
            expectRefusedWithoutChange ("qo_create_pattern", c.arguments, c.refusal);

        EXPECT_EQ (patternCount(), count);
    }

    TEST_F (PatternToolsTest, CreateAppliesTheSettingsInOneStepBarsBeforeTheSignature)
    {
        // The one bar is set first and the 7/8 signature then makes it two. The timing word is
        // accepted in capitals and answered as the label 1/8t.
        const auto answer =
            call ("qo_create_pattern", R"({"name": "Fill", "groupIndex": 3, "bars": 1, "timing": "EIGHTH_TRIPLET", )"
                                       R"("swingPercent": 75, "humanizePercent": 99, "probabilityPercent": 10, )"
                                       R"("signatureNumerator": 7, "signatureDenominator": 8})");

        // All the settings given share this one step instead of opening one each.
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Create PATTERN", "commit sequencer"}));
        EXPECT_EQ (answer["name"].toString(), "Fill");
        EXPECT_EQ (static_cast<int> (answer["groupIndex"]), 3);
        EXPECT_EQ (settingsOf (answer), "2 7/8 1/8t 75 99 10") << "a one-bar 7/8 pattern has two bars";
        EXPECT_EQ (static_cast<int> (answer["modelGeneration"]), session.getModelGeneration());

        // Nothing given: the selected group's next default pattern.
        const auto plain = call ("qo_create_pattern", "{}");
        EXPECT_EQ (static_cast<int> (plain["groupIndex"]), 1);
        EXPECT_TRUE (plain["name"].toString().startsWith ("PATTERN "));
        EXPECT_EQ (settingsOf (plain), "2 4/4 1/16 50 0 0");
    }

    TEST_F (PatternToolsTest, UpdateCompletesTheSignatureFromThePatternAndRefusesBeforeChangingAnything)
    {
        const auto patternId = addPattern ({});
        // 6/8 makes it visible where the missing half comes from. Completed from the pattern, a
        // numerator of 3 gives 3/8 and a denominator of 4 gives 6/4, both refused; completed from
        // a 4/4 default they would be 3/4 and 4/4, both allowed.
        ASSERT_TRUE (session.setPatternSignature (engine, patternId, 6, 8));
        const auto id = juce::String (patternId);
        // Returns a std::string so that a c_str() taken from the result stays valid until the call
        // it is passed to has ended.
        const auto with = [&id] (const juce::String& more)
        { return ("{\"patternId\": " + id + ", " + more + "}").toStdString(); };

        // The third case pairs a good name with a bad swing: the name must not be stored before
        // the swing is refused.
        const std::pair<std::string, std::string> cases[] = {
            {with ("\"signatureNumerator\": 3"), "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8"},
            {with ("\"signatureDenominator\": 4"), "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8"},
            {with ("\"name\": \"KEEP\", \"swingPercent\": 49"), "swingPercent must be between 50 and 75"},
            {with ("\"name\": 7"), "name must be a string"},
            {R"({"patternId": 424242, "bars": 2})", "Unknown patternId"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_update_pattern", arguments.c_str(), text);

        const auto renamed = call ("qo_update_pattern", with ("\"name\": \"   \", \"signatureNumerator\": 4, "
                                                              "\"signatureDenominator\": 4")
                                                            .c_str());
        // A blank name falls back to the default, numbered by the place in the group counting from
        // 1.
        const auto place = engine.getPatternEngine().indexWithinGroup (patternId) + 1;
        EXPECT_EQ (renamed["name"].toString(), "PATTERN " + juce::String (place));
        EXPECT_EQ (renamed["signature"].toString(), "4/4");
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Edit PATTERN", "commit sequencer"}));

        // No setting at all: the step opens and closes around nothing.
        const auto generation = session.getModelGeneration();
        steps.calls.clear();
        call ("qo_update_pattern", with ("\"expectedGeneration\": " + juce::String (generation)).c_str());
        EXPECT_EQ (session.getModelGeneration(), generation);
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Edit PATTERN", "commit sequencer"}));
    }

    TEST_F (PatternToolsTest, ClearKeepsTheSettingsUnlessAskedToResetThem)
    {
        const auto patternId = addPattern ({{0, 0}, {1, 24}}, 3, 8);
        ASSERT_TRUE (session.setPatternSwing (engine, patternId, 60));
        // Left without its closing brace so that each call can add arguments.
        const auto arguments = "{\"patternId\": " + juce::String (patternId);

        const auto kept = call ("qo_clear_pattern", (arguments + "}").toRawUTF8());
        EXPECT_EQ (static_cast<int> (kept["eventCount"]), 0);
        EXPECT_EQ (settingsOf (kept), "3 4/4 NO 60 0 0");
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Clear PATTERN", "commit sequencer"}));

        const auto reset = call ("qo_clear_pattern", (arguments + ", \"resetDefaults\": true}").toRawUTF8());
        // The same settings a pattern gets when it is created without arguments.
        EXPECT_EQ (settingsOf (reset), "2 4/4 1/16 50 0 0");

        expectRefusedWithoutChange ("qo_clear_pattern", (arguments + ", \"resetDefaults\": 1}").toRawUTF8(),
                                    "resetDefaults must be a boolean");
        // The missing pattern is found out only inside the step, unlike in qo_update_pattern, so
        // the step still opens and commits.
        expectRefusedWithoutChange ("qo_clear_pattern", R"({"patternId": 77})", "Pattern clear was rejected",
                                    {"begin sequencer Clear PATTERN", "commit sequencer"});
    }

    TEST_F (PatternToolsTest, DuplicateDoubleAndDeleteEachAnswerWhatTheyMade)
    {
        const auto patternId = addPattern ({{0, 0}, {0, 96}});
        const auto arguments = "{\"patternId\": " + juce::String (patternId) + "}";

        const auto copy = call ("qo_duplicate_pattern", arguments.toRawUTF8());
        EXPECT_NE (static_cast<juce::int64> (copy["patternId"]), static_cast<juce::int64> (patternId));
        EXPECT_EQ (static_cast<int> (copy["eventCount"]), 2);

        const auto doubled = call ("qo_double_pattern", arguments.toRawUTF8());
        EXPECT_EQ (static_cast<int> (doubled["bars"]), 2);
        // The events at 0 and 96 fall on steps 0 and 4, so a step is 24 ticks long. Doubling
        // repeats the one bar of 16 steps: 0 + 16 = 16 and 4 + 16 = 20.
        EXPECT_EQ (qo::test::oneLineJson (doubled["pads"][0]["activeSteps"]), "[0, 4, 16, 20]");

        steps.calls.clear();
        const auto state = call ("qo_delete_pattern", arguments.toRawUTF8());
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Delete PATTERN", "commit sequencer"}));
        EXPECT_EQ (qo::test::oneLineJson (state), stateText()) << "the project state, not a pattern";
        EXPECT_EQ (engine.getPatternEngine().findPattern (patternId), nullptr);

        expectRefusedWithoutChange ("qo_delete_pattern", R"({"patternId": 0})",
                                    "patternId must be between 1 and 9223372036854775807");
        // The id no longer exists but is in range, so this tool and the two after it open their
        // steps before the edit is rejected.
        expectRefusedWithoutChange ("qo_delete_pattern", arguments.toRawUTF8(), "Pattern delete was rejected",
                                    {"begin sequencer Delete PATTERN", "commit sequencer"});
        expectRefusedWithoutChange ("qo_double_pattern", arguments.toRawUTF8(), "Pattern double was rejected",
                                    {"begin sequencer Double PATTERN", "commit sequencer"});
        expectRefusedWithoutChange ("qo_duplicate_pattern", arguments.toRawUTF8(), "Pattern duplicate was rejected",
                                    {"begin sequencer Duplicate PATTERN", "commit sequencer"});
    }

} // namespace
} // namespace qo::desktop
