#include "desktop/chrome/DesktopHeaderLayout.h"
#include "tests/audio/support/PadBeat.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"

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

namespace pattern_tools_app
{
constexpr int beatRate = ApplicationOnJack::sampleRate;
constexpr double toleranceSeconds = 0.005;
/** A1's sine burst: 50 ms, far shorter than the half second between two steps. */
constexpr int a1BurstFrames = beatRate / 20;

/** One tool call and the refusal it must meet; an empty refusal means it must succeed. */
struct ToolCall
{
    juce::String tool;
    juce::String arguments;
    juce::String refusal;
};

/** The pattern's "eventCount" in the project state; -1 when the state does not list it. */
int eventCountOf (const juce::var& state, juce::int64 patternId)
{
    if (const auto* patterns = state["patterns"].getArray())
        for (const auto& pattern : *patterns)
            if (static_cast<juce::int64> (pattern["patternId"]) == patternId)
                return static_cast<int> (pattern["eventCount"]);

    return -1;
}

/** Why the onsets are not A1's bursts with gaps following `cycle` (seconds, in order, from any
    place in it) within the tolerance, at least `minimumGaps` of them; empty when they are. */
juce::String whyNotTheGaps (const std::vector<PadBeatOnset>& onsets, const std::vector<double>& cycle, int minimumGaps)
{
    juce::String heard ("; heard (frame:tone)");

    for (const auto& onset : onsets)
        heard << " " << onset.frame << ":" << onset.tone;

    if (static_cast<int> (onsets.size()) < minimumGaps + 1)
        return "too few onsets" + heard;

    for (const auto& onset : onsets)
        if (onset.tone != 1)
            return "an onset that is not A1's 1 kHz burst" + heard;

    for (std::size_t start = 0; start < cycle.size(); ++start)
    {
        bool matches = true;

        for (std::size_t gap = 0; gap + 1 < onsets.size() && matches; ++gap)
        {
            const auto seconds = (onsets[gap + 1].frame - onsets[gap].frame) / static_cast<double> (beatRate);
            matches = std::abs (seconds - cycle[(start + gap) % cycle.size()]) <= toleranceSeconds;
        }

        if (matches)
            return {};
    }

    return "the gaps do not follow the cycle" + heard;
}
} // namespace pattern_tools_app

using namespace pattern_tools_app;

class RealApplicationPatternTools : public RealApplicationMcpServerOnJack
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        return std::make_unique<ApplicationOnJack> (a1BurstFrames);
    }

    /** The calls in one client session, each succeeding or refused as it says; the structured
        results in order. */
    juce::Array<juce::var> callAll (const std::vector<ToolCall>& calls) const
    {
        juce::StringArray arguments;

        for (const auto& call : calls)
            arguments.addArray (juce::StringArray{call.tool, call.arguments});

        const auto seen = runClient ("call-app-tools.mjs", arguments);
        juce::Array<juce::var> results;
        const auto* answered = seen["calls"].getArray();

        if (answered == nullptr || answered->size() != static_cast<int> (calls.size()))
        {
            ADD_FAILURE() << "the client did not answer every call: " << juce::JSON::toString (seen, true);
            return results;
        }

        for (std::size_t index = 0; index < calls.size(); ++index)
        {
            const auto& call = calls[index];
            const auto& answer = (*answered)[static_cast<int> (index)];
            EXPECT_EQ (static_cast<bool> (answer["isError"]), call.refusal.isNotEmpty())
                << call.tool << " " << call.arguments << ": " << juce::JSON::toString (answer, true);

            if (call.refusal.isNotEmpty())
            {
                EXPECT_EQ (answer["result"]["error"].toString(), call.refusal) << call.tool << " " << call.arguments;
            }

            results.add (answer["result"]);
        }

        return results;
    }

    /** A1's onsets on the left channel over `seconds` recorded from now; nothing, with the
        reason in `problem`, when the recording failed. */
    std::vector<PadBeatOnset> recordOnsets (double seconds, juce::String& problem)
    {
        JackCapture capture (app->folder.file, ApplicationOnJack::outputPorts);
        double recordedRate = 0.0;

        if (! capture.waitUntilRecording())
            problem = "jack_capture did not record";
        else if (! capture.waitForMoreThan (capture.bytesWritten(), seconds, 2, beatRate) || ! capture.stop())
            problem = "jack_capture ended early";

        const auto recorded = problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();

        if (problem.isEmpty() && (recordedRate != beatRate || recorded.getNumChannels() != 2))
            problem = "the recording is not two channels at the server's rate";

        if (problem.isNotEmpty())
        {
            problem += "; jack_capture: " + capture.logText();
            return {};
        }

        // A burst already sounding when the recording began is not an onset.
        auto onsets = findPadBeatOnsets (recorded.getReadPointer (0), recorded.getNumSamples(), beatRate);
        std::erase_if (onsets, [] (const PadBeatOnset& onset) { return onset.frame < a1BurstFrames; });
        return onsets;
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

    // Keys reach the player once a click has given it the focus: one on the header's title,
    // which does nothing else.
    const auto header = app->places.playerLayout().headerArea;
    const auto title = qo::desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).title + header.getPosition();
    ASSERT_TRUE (clickAt (app->windowId, app->places.inWindow (title).getCentre()));
    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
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
