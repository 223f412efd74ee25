#include "tests/desktop/app/RealApplicationToolBeat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A beat built by an assistant in the real application, heard through a private JACK server:
// "A1 Sine" loaded through qo_load_project, a one-bar pattern made with qo_create_pattern, A1
// set on steps 0 and 8 with qo_set_step, a new sequence holding the pattern, and qo_transport
// "play": A1's burst sounds every second at 120 BPM. Step 4 set while it plays sounds at once
// (gaps of 0.5, 0.5 and 1 s) and the project holds three events; Ctrl+Z takes the step back,
// to one burst a second and two events. Then every pattern, sequence, phrase, event and step
// tool is called once as it should be and once in a way it refuses, through the official client.

using namespace qo::test;
using namespace qo::test::tool_beat;

class RealApplicationPatternTools : public RealApplicationToolBeat
{
protected:
    /** A1's onsets over `seconds` recorded from now; nothing, with the reason in `problem`,
        when the recording failed. */
    std::vector<PadBeatOnset> recordOnsets (double seconds, juce::String& problem)
    {
        return record (seconds, problem).onsets;
    }

    /** The pattern's "eventCount" in the project state; -1 when the state does not list it. */
    static int eventCountOf (const juce::var& state, juce::int64 patternId)
    {
        if (const auto* patterns = state["patterns"].getArray())
            for (const auto& pattern : *patterns)
                if (static_cast<juce::int64> (pattern["patternId"]) == patternId)
                    return static_cast<int> (pattern["eventCount"]);

        return -1;
    }

    static juce::String step (juce::int64 patternId, int stepIndex, bool enabled)
    {
        return "{\"patternId\": " + juce::String (patternId) +
               ", \"groupIndex\": 1, \"padIndex\": 1, \"stepIndex\": " + juce::String (stepIndex) +
               ", \"enabled\": " + (enabled ? "true" : "false") + "}";
    }
};

TEST_F (RealApplicationPatternTools, AToolBuiltBeatSoundsOnItsStepsFollowsAnAddedStepAndCtrlZTakesItBack)
{
    const auto notLoaded = whyTheProjectDidNotLoad (app->package);
    ASSERT_TRUE (notLoaded.isEmpty()) << notLoaded;

    const auto made = callAll ({{"qo_create_pattern", R"({"bars": 1})", {}}});
    ASSERT_EQ (made.size(), 1);
    const auto patternId = static_cast<juce::int64> (made[0]["patternId"]);
    ASSERT_EQ (made[0]["signature"].toString(), "4/4");
    ASSERT_EQ (static_cast<int> (made[0]["groupIndex"]), 1);

    const auto built = callAll ({{"qo_set_step", step (patternId, 0, true), {}},
                                 {"qo_set_step", step (patternId, 8, true), {}},
                                 {"qo_create_sequence", "{}", {}}});
    ASSERT_EQ (built.size(), 3);
    const auto sequenceNumber = static_cast<int> (built[2]["sequenceNumber"]);
    callAll ({{"qo_sequence_assign_pattern",
               "{\"sequenceNumber\": " + juce::String (sequenceNumber) +
                   ", \"patternId\": " + juce::String (patternId) + "}",
               {}},
              {"qo_transport", R"({"action": "play"})", {}}});

    juce::String problem;
    const auto everySecond = recordOnsets (4.5, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotTheGaps (everySecond, {1.0}, 3), "") << "steps 0 and 8 at 120 BPM";

    const auto added = callAll ({{"qo_set_step", step (patternId, 4, true), {}}});
    const auto withStepFour = recordOnsets (4.5, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotTheGaps (withStepFour, {0.5, 0.5, 1.0}, 5), "") << "step 4 joins while it plays";
    EXPECT_EQ (eventCountOf (readState(), patternId), 3);

    ASSERT_TRUE (pressUndo());
    const auto undone =
        waitForState ([patternId] (const juce::var& state) { return eventCountOf (state, patternId) == 2; });
    EXPECT_EQ (eventCountOf (undone, patternId), 2) << "Ctrl+Z takes the step back";
    const auto afterUndo = recordOnsets (4.5, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotTheGaps (afterUndo, {1.0}, 3), "") << "one burst a second again";

    callAll ({{"qo_transport", R"({"action": "stop"})", {}}});

    // Every tool once as it should be called and once as it refuses, on the beat's pattern P, a
    // second pattern Q and Q's copy R. The valid create, sequence and step calls were made above.
    const auto p = juce::String (patternId);
    const auto sequence = juce::String (sequenceNumber);
    const auto first = callAll (
        {{"qo_get_pattern", "{\"patternId\": " + p + "}", {}},
         {"qo_get_pattern", R"({"patternId": 99999})", "Unknown patternId: 99999"},
         {"qo_create_pattern", R"({"name": "FILL", "bars": 2, "timing": "eighth"})", {}},
         {"qo_create_pattern", R"({"signatureDenominator": 8})", "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8"},
         {"qo_create_sequence", R"({"name": 5})", "name must be a string"},
         {"qo_sequence_assign_pattern", "{\"sequenceNumber\": 42, \"patternId\": " + p + "}", "Unknown sequenceNumber"},
         {"qo_set_step", step (patternId, 16, true), "stepIndex 16 is out of range; pattern has 16 steps"}});
    ASSERT_EQ (first.size(), 7);
    EXPECT_EQ (static_cast<int> (first[0]["eventCount"]), 2);
    const auto q = first[2]["patternId"].toString();

    const auto clip = [&] (const juce::String& more)
    { return "{\"sequenceNumber\": " + sequence + ", \"groupIndex\": 1, \"patternId\": " + q + ", " + more + "}"; };
    const auto row = [] (const juce::String& pattern, int group, int pad, const juce::String& more)
    {
        return "{\"patternId\": " + pattern + ", \"groupIndex\": " + juce::String (group) +
               ", \"padIndex\": " + juce::String (pad) + more + "}";
    };
    const auto second = callAll (
        {{"qo_update_pattern", "{\"patternId\": " + q + ", \"swingPercent\": 60}", {}},
         {"qo_update_pattern", "{\"patternId\": " + q + ", \"swingPercent\": 49}",
          "swingPercent must be between 50 and 75"},
         {"qo_duplicate_pattern", "{\"patternId\": " + q + "}", {}},
         {"qo_duplicate_pattern", R"({"patternId": 0})", "patternId must be between 1 and 9223372036854775807"},
         {"qo_add_pattern_event", row (q, 1, 2, ", \"startTick\": 48"), {}},
         {"qo_add_pattern_event", row (q, 1, 2, ", \"startTick\": 768"), "Pattern event add was rejected"},
         {"qo_set_pad_phrase_probability", row (q, 1, 3, ", \"probabilityPercent\": 40"), {}},
         {"qo_set_pad_phrase_probability", row (q, 2, 3, ", \"probabilityPercent\": 40"),
          "Pad phrase probability change was rejected"},
         {"qo_sequence_assign_pattern",
          "{\"sequenceNumber\": " + sequence + ", \"patternId\": " + q + ", \"startTick\": 768}",
          {}},
         {"qo_sequence_move_pattern_clip", clip ("\"oldStartTick\": 768, \"newStartTick\": 1536"), {}},
         {"qo_sequence_move_pattern_clip",
          "{\"sequenceNumber\": " + sequence +
              ", \"groupIndex\": 1, \"patternId\": 2147483648, \"oldStartTick\": 0, \"newStartTick\": 0}",
          "patternId must be between 1 and 2147483647"},
         {"qo_sequence_remove_pattern_clip", clip ("\"startTick\": 1536"), {}},
         {"qo_sequence_remove_pattern_clip", clip ("\"startTick\": 1536"),
          "Pattern clip removal from sequence was rejected"},
         {"qo_move_step", row (p, 1, 1, ", \"sourceStepIndex\": 8, \"destinationStepIndex\": 10"), {}},
         {"qo_move_step", row (p, 1, 1, ", \"sourceStepIndex\": 15, \"destinationStepIndex\": 16"),
          "sourceStepIndex and destinationStepIndex must be on the same 16-step page"}});
    ASSERT_EQ (second.size(), 15);
    EXPECT_EQ (static_cast<int> (second[0]["swingPercent"]), 60);
    EXPECT_EQ (juce::JSON::toString (second[13]["activeSteps"], true), "[0, 10]");
    const auto r = second[2]["patternId"].toString();
    const auto eventId = second[4]["event"]["eventId"].toString();
    const auto event = [&q, &eventId] (const juce::String& more)
    { return "{\"patternId\": " + q + ", \"eventId\": " + eventId + more + "}"; };

    const auto third = callAll (
        {{"qo_update_pattern_event", event (", \"velocity\": 90"), {}},
         {"qo_update_pattern_event", "{\"patternId\": " + q + ", \"eventId\": 999999}", "Unknown patternId or eventId"},
         {"qo_remove_pattern_event", event (""), {}},
         {"qo_remove_pattern_event", event (""), "Pattern event remove was rejected"},
         {"qo_clear_pad_phrase", row (q, 1, 3, ""), {}},
         {"qo_clear_pad_phrase", row (q, 1, 3, ""), "Pad phrase clear was rejected"},
         {"qo_clear_pattern", "{\"patternId\": " + r + ", \"resetDefaults\": true}", {}},
         {"qo_clear_pattern", "{\"patternId\": " + r + ", \"resetDefaults\": 1}", "resetDefaults must be a boolean"},
         {"qo_double_pattern", "{\"patternId\": " + r + "}", {}},
         {"qo_double_pattern", R"({"patternId": 99999})", "Pattern double was rejected"},
         {"qo_delete_pattern", "{\"patternId\": " + r + "}", {}},
         {"qo_delete_pattern", "{\"patternId\": " + r + "}", "Pattern delete was rejected"}});
    ASSERT_EQ (third.size(), 12);
    EXPECT_EQ (static_cast<int> (third[0]["event"]["velocity"]), 90);
    EXPECT_EQ (static_cast<int> (third[8]["bars"]), 4);
    EXPECT_TRUE (third[10]["patterns"].isArray()) << "deleting answers the project state";
}
