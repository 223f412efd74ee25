/*
 * Switches and moves steps on one pad and checks the answers against the events stored in the
 * pattern. A step is not stored: it is worked out from an event's start tick, 24 ticks to a step
 * in these patterns, so step 5 stands for tick 120. The tests therefore set up events by tick,
 * call by step index and then compare ticks again. Calls that are refused or have nothing to do
 * must leave the generation and the recorded steps alone.
 */
#include "desktop/mcp/tools/steps/StepTools.h"

#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"

#include <gtest/gtest.h>

// The step tools: a step set on or off whatever it was, and an event moved between steps of
// one page, by the STEPS page's step rule; a call that changes nothing records nothing.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class StepToolsTest : public qo::test::SequencerToolTestHost
    {
    protected:
        // The comma before `more` is already written here, so `more` must hold at least one field
        // and start without a comma.
        juce::String step (std::uint64_t patternId, int stepIndex, const char* more)
        {
            return "{\"patternId\": " + juce::String (patternId) + ", \"groupIndex\": 1, \"padIndex\": 1, " +
                   "\"stepIndex\": " + juce::String (stepIndex) + ", " + more + "}";
        }

        // Both indexes count from 0, unlike the step numbers in the recorded step name.
        juce::String move (std::uint64_t patternId, int from, int to)
        {
            return "{\"patternId\": " + juce::String (patternId) +
                   ", \"groupIndex\": 1, \"padIndex\": 1, \"sourceStepIndex\": " + juce::String (from) +
                   ", \"destinationStepIndex\": " + juce::String (to) + "}";
        }

        // Gives a reference into the stored pattern, so a test that needs the values from before a
        // call has to copy them first. `at` throws if the pattern has no pad row.
        const std::vector<sequencer::PhraseEvent>& eventsOf (std::uint64_t patternId)
        {
            return pattern (patternId).padPhrases.at (0).events;
        }
    };

    TEST_F (StepToolsTest, AStepAlreadyAsAskedAnswersWithoutAnEventAndRecordsNothing)
    {
        const auto patternId = addPattern ({{0, 48}});
        const auto generation = session.getModelGeneration();

        // The event at tick 48 makes step 2 on and leaves step 3 off, so both calls ask for what
        // is already there.
        const auto off = call ("qo_set_step", step (patternId, 3, R"("enabled": false)").toRawUTF8());
        const auto on = call ("qo_set_step", step (patternId, 2, R"("enabled": true)").toRawUTF8());

        // The generation was read before both calls, so a match means the call did not raise it.
        // Comparing the whole text also shows that no `event` field is sent.
        EXPECT_EQ (qo::test::oneLineJson (off),
                   R"({"ok": true, "modelGeneration": )" + juce::String (generation) + R"(, "patternId": )" +
                       juce::String (patternId) +
                       R"(, "groupIndex": 1, "padIndex": 1, "stepIndex": 3, "enabled": false, "stepCount": 16, )"
                       R"("activeSteps": [2]})");
        EXPECT_FALSE (on.hasProperty ("event"));
        EXPECT_EQ (session.getModelGeneration(), generation);
        EXPECT_TRUE (steps.calls.empty());
    }

    TEST_F (StepToolsTest, TurningAStepOnAddsADefaultEventOrChangesOnlyTheGivenFields)
    {
        const auto patternId = addPattern ({{0, 48}});

        const auto added = call ("qo_set_step", step (patternId, 5, R"("enabled": true)").toRawUTF8());

        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Edit steps", "commit sequencer"}));
        EXPECT_EQ (qo::test::oneLineJson (added["activeSteps"]), "[2, 5]");
        EXPECT_EQ (qo::test::oneLineJson (added["event"]).fromFirstOccurrenceOf (", ", false, false),
                   R"("startTick": 120, "lengthTicks": 24, "velocity": 100, "key": 60, "panPercent": 0, )"
                   R"("nudgePercent": 0, "sliceNumber": 0})");

        // A copy, because the next call edits this very event.
        const auto kept = eventsOf (patternId)[0];
        // The step is already on, so the given velocity goes to the event it has. Fields left out
        // keep their values and are not set back to the defaults.
        const auto louder = call ("qo_set_step", step (patternId, 2, R"("enabled": true, "velocity": 90)").toRawUTF8());
        auto expected = kept;
        expected.velocity = 90;
        EXPECT_EQ (eventsOf (patternId)[0], expected) << "only the velocity changed";
        EXPECT_EQ (static_cast<int> (louder["event"]["velocity"]), 90);

        // The velocity has no effect when a step is turned off. A removal answers with an empty
        // `event` object, while a call with nothing to do leaves the field out.
        const auto removed =
            call ("qo_set_step", step (patternId, 5, R"("enabled": false, "velocity": 3)").toRawUTF8());
        EXPECT_EQ (qo::test::oneLineJson (removed["event"]), "{}");
        EXPECT_EQ (qo::test::oneLineJson (removed["activeSteps"]), "[2]");
    }

    TEST_F (StepToolsTest, WithTimingNoAStepIsTheNearestAndTurningItOffRemovesEveryEventOnIt)
    {
        // Start ticks off the 24-tick grid, given out of order, to show the rounding: 35 / 24 =
        // 1.46 gives step 1, 36 / 24 = 1.5 goes up to step 2, 44 gives 2, and 380 / 24 = 15.8
        // gives 16, which wraps round to step 0.
        const auto patternId = addPattern ({{0, 35}, {0, 36}, {0, 380}, {0, 44}}, 1, 8);

        const auto read = call ("qo_get_pattern", ("{\"patternId\": " + juce::String (patternId) + "}").toRawUTF8());
        // The list follows the start ticks 35, 36, 44, 380 and has one entry per event, so a step
        // can appear twice and step 0 can come last.
        EXPECT_EQ (qo::test::oneLineJson (read["pads"][0]["activeSteps"]), "[1, 2, 2, 0]");

        // Ticks 36 and 44 both count as step 2, so one call takes both away.
        call ("qo_set_step", step (patternId, 2, R"("enabled": false)").toRawUTF8());
        EXPECT_EQ (eventsOf (patternId).size(), 2u);
        EXPECT_EQ (eventsOf (patternId)[0].startTick, 35);
        EXPECT_EQ (eventsOf (patternId)[1].startTick, 380);

        // Step 0 is already on through the event at tick 380, so that event gets the new key and
        // stays where it is; no event is added at tick 0.
        const auto louder = call ("qo_set_step", step (patternId, 0, R"("enabled": true, "key": 72)").toRawUTF8());
        EXPECT_EQ (static_cast<int> (louder["event"]["startTick"]), 380);
        EXPECT_EQ (static_cast<int> (louder["event"]["key"]), 72);
    }

    TEST_F (StepToolsTest, StepRefusalsComeBeforeAnyChange)
    {
        const auto patternId = addPattern ({{0, 0}, {0, 48}});

        // Index 16 passes the fixed range of 0 to 1023 and fails on this pattern's 16 steps, while
        // 1024 fails the fixed range. The number 1 is not accepted for a boolean.
        const std::pair<juce::String, std::string> setCases[] = {
            {step (patternId, 16, R"("enabled": true)"), "stepIndex 16 is out of range; pattern has 16 steps"},
            {step (patternId, 1024, R"("enabled": true)"), "stepIndex must be between 0 and 1023"},
            {step (patternId, 1, R"("enabled": 1)"), "enabled must be a boolean"},
            {step (patternId, 1, R"("enabled": true, "velocity": 128)"), "velocity must be between 1 and 127"},
            {step (4242, 1, R"("enabled": true)"), "Unknown patternId: 4242"},
        };

        for (const auto& [arguments, text] : setCases)
            expectRefusedWithoutChange ("qo_set_step", arguments.toRawUTF8(), text);

        // The order of the checks shows in the texts. The page rule comes before the pattern
        // lookup, as 15 to 16 in unknown pattern 4242 answers about the page. An empty source
        // comes before equal steps, as 3 to 3 is called empty but 2 to 2, which holds an event, is
        // called the same.
        const std::pair<juce::String, std::string> moveCases[] = {
            {move (4242, 15, 16), "sourceStepIndex and destinationStepIndex must be on the same 16-step page"},
            {move (4242, 0, 1), "Unknown patternId: 4242"},
            {move (patternId, 0, 17), "sourceStepIndex and destinationStepIndex must be on the same 16-step page"},
            {move (patternId, 2, 2), "sourceStepIndex and destinationStepIndex are the same"},
            {move (patternId, 3, 3), "Source step is empty"},
            {move (patternId, 5, 6), "Source step is empty"},
        };

        for (const auto& [arguments, text] : moveCases)
            expectRefusedWithoutChange ("qo_move_step", arguments.toRawUTF8(), text);

        // Steps 16 and 17 share the second page, so the page rule lets them through and the
        // pattern's length stops them.
        expectRefusedWithoutChange ("qo_move_step", move (patternId, 16, 17).toRawUTF8(),
                                    "Step index out of range; pattern has 16 steps");
    }

    TEST_F (StepToolsTest, AMoveKeepsTheEventsValuesReplacesTheDestinationAndNamesThePadsStep)
    {
        const auto patternId = addPattern ({{0, 0}, {0, 96}});
        // Key 40 differs from the default 60, so a move that made a fresh event would be noticed.
        // It is set through the session, not a tool, and adds nothing to the recorded steps.
        ASSERT_TRUE (session.setPatternEventKey (engine, patternId, eventsOf (patternId)[0].eventId, 40));
        const auto moved = eventsOf (patternId)[0];

        const auto answer = call ("qo_move_step", move (patternId, 0, 4).toRawUTF8());

        // The name counts steps from 1 with two digits, so indexes 0 and 4 read 01 and 05.
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Move step 01 to 05 for GROUP A PAD 1", "commit sequencer"}));
        EXPECT_EQ (qo::test::oneLineJson (answer["activeSteps"]), "[4]");
        // Step 4 starts at 4 * 24 = 96, and the start tick is the one value that may differ from
        // the copy taken before the move.
        auto expected = moved;
        expected.startTick = 96;
        // One event left means that the one already at tick 96 gave way to the moved one.
        ASSERT_EQ (eventsOf (patternId).size(), 1u);
        EXPECT_EQ (eventsOf (patternId)[0], expected);
        EXPECT_EQ (static_cast<int> (answer["event"]["key"]), 40);
        EXPECT_EQ (static_cast<int> (answer["sourceStepIndex"]), 0);
        EXPECT_EQ (static_cast<int> (answer["destinationStepIndex"]), 4);
    }

} // namespace
} // namespace qo::desktop
