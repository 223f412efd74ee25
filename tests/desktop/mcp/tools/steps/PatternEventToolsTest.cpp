/*
 * Calls the pattern event tools with JSON text and compares three things: the answer, the pattern
 * held by the session and the sequencer steps recorded in `steps`. Each test builds its own
 * pattern first and takes event ids from it or from an answer, since the session hands them out.
 * The patterns here are 384 ticks long, which is where the cut lengths and the refused start ticks
 * come from.
 */
#include "desktop/mcp/tools/steps/PatternEventTools.h"

#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"

#include <gtest/gtest.h>

// The phrase and event tools: a pad row cleared or given its PAD PROP, single events added,
// updated and removed at exact ticks, each edit one sequencer step named after the pad.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class PatternEventToolsTest : public qo::test::SequencerToolTestHost
    {
    protected:
        // Group and pad count from 1 here, as the tools expect. The text in `more` goes in just
        // before the closing brace, so it must bring its own leading comma.
        juce::String row (std::uint64_t patternId, int group, int pad, const char* more = "")
        {
            return "{\"patternId\": " + juce::String (patternId) + ", \"groupIndex\": " + juce::String (group) +
                   ", \"padIndex\": " + juce::String (pad) + more + "}";
        }
    };

    TEST_F (PatternEventToolsTest, AnAddedEventTakesTheDefaultsAndALengthPastTheEndIsCut)
    {
        const auto patternId = addPattern ({});

        // With no length given the event takes 24 ticks, and 360 + 24 = 384 just reaches the end
        // of the pattern, so nothing is cut.
        const auto answer = call ("qo_add_pattern_event", row (patternId, 1, 2, R"(, "startTick": 360)").toRawUTF8());

        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Add pattern event for GROUP A PAD 2", "commit sequencer"}));
        // The new id is read back from the pad rows of the same answer, which also ties the event
        // to its row. The row is at index 0 although the pad is number 2, because `pads` lists the
        // rows the pattern has, not every pad.
        EXPECT_EQ (qo::test::oneLineJson (answer["event"]),
                   R"({"eventId": )" + answer["pads"][0]["events"][0]["eventId"].toString() +
                       R"(, "startTick": 360, "lengthTicks": 24, "velocity": 100, "key": 60, "panPercent": 0, )"
                       R"("nudgePercent": 0, "sliceNumber": 0})");

        // Starting at 300 leaves 84 ticks before 384, so the asked 5000 becomes 84 instead of
        // being refused. The other values must come back as given.
        const auto longOne = call (
            "qo_add_pattern_event",
            row (
                patternId, 1, 3,
                R"(, "startTick": 300, "lengthTicks": 5000, "velocity": 7, "key": 36, "nudgePercent": -30, "panPercent": 100, "sliceNumber": 64)")
                .toRawUTF8());
        // Cuts the text after its first comma, which drops the event id and leaves the fields with
        // known values.
        EXPECT_EQ (qo::test::oneLineJson (longOne["event"]).fromFirstOccurrenceOf (", ", false, false),
                   R"("startTick": 300, "lengthTicks": 84, "velocity": 7, "key": 36, "panPercent": 100, )"
                   R"("nudgePercent": -30, "sliceNumber": 64})");
    }

    TEST_F (PatternEventToolsTest, RefusalsLeaveTheProjectAsItWas)
    {
        const auto patternId = addPattern ({{0, 0}});
        // A real event id, so that the case with pattern 999 can fail on the pattern alone.
        const auto eventId = pattern (patternId).padPhrases[0].events[0].eventId;
        const auto addStep = Calls{"begin sequencer Add pattern event for GROUP B PAD 1", "commit sequencer"};
        const auto id = juce::String (patternId);

        struct Case
        {
            const char* tool;
            juce::String arguments;
            std::string refusal;
            // Empty when the call is refused before a step is opened. A refusal by the edit itself
            // still leaves a begin and a commit, not a revert.
            Calls stepCalls;
        };

        // Tick 384 is the first one past the end. The call with pattern 9999 and velocity 0
        // answers about the pattern, so the pattern is looked up before the velocity is checked.
        // An update with an unknown id opens no step, while a remove with one does. The last case
        // reads the model generation while this table is built, so its text holds as long as no
        // earlier case changes the model.
        const Case cases[] = {
            {"qo_add_pattern_event",
             row (patternId, 1, 1, R"(, "startTick": 384)"),
             "Pattern event add was rejected",
             {"begin sequencer Add pattern event for GROUP A PAD 1", "commit sequencer"}},
            {"qo_add_pattern_event", row (patternId, 2, 1, R"(, "startTick": 0)"), "Pattern event add was rejected",
             addStep},
            {"qo_add_pattern_event", row (9999, 1, 1, R"(, "startTick": 0, "velocity": 0)"), "Unknown patternId", {}},
            {"qo_add_pattern_event",
             row (patternId, 1, 1, R"(, "startTick": 0, "velocity": 0)"),
             "velocity must be between 1 and 127",
             {}},
            {"qo_add_pattern_event",
             row (patternId, 1, 17, R"(, "startTick": 0)"),
             "padIndex must be between 1 and 16",
             {}},
            {"qo_update_pattern_event",
             "{\"patternId\": " + id + ", \"eventId\": 999}",
             "Unknown patternId or eventId",
             {}},
            {"qo_update_pattern_event",
             "{\"patternId\": 999, \"eventId\": " + juce::String (eventId) + "}",
             "Unknown patternId or eventId",
             {}},
            {"qo_remove_pattern_event",
             "{\"patternId\": " + id + ", \"eventId\": 999}",
             "Pattern event remove was rejected",
             {"begin sequencer Remove pattern event", "commit sequencer"}},
            {"qo_clear_pad_phrase",
             row (patternId, 1, 2),
             "Pad phrase clear was rejected",
             {"begin sequencer Clear pad phrase for GROUP A PAD 2", "commit sequencer"}},
            {"qo_set_pad_phrase_probability",
             row (patternId, 3, 1, R"(, "probabilityPercent": 50)"),
             "Pad phrase probability change was rejected",
             {"begin sequencer Change PAD PROP for GROUP C PAD 1", "commit sequencer"}},
            {"qo_set_pad_phrase_probability",
             row (patternId, 1, 1, R"(, "probabilityPercent": 100)"),
             "probabilityPercent must be between 0 and 99",
             {}},
            {"qo_clear_pad_phrase",
             row (patternId, 1, 1, R"(, "expectedGeneration": 0)"),
             qo::test::staleGenerationRefusal (session.getModelGeneration()),
             {}},
        };

        // The cases share one session and run in order, so a case that did change the project
        // would also disturb those after it.
        for (const auto& c : cases)
            expectRefusedWithoutChange (c.tool, c.arguments.toRawUTF8(), c.refusal, c.stepCalls);
    }

    TEST_F (PatternEventToolsTest, AnUpdateAppliesItsFieldsInOrderAndKeepsWhatLandedBeforeARefusal)
    {
        const auto patternId = addPattern ({{0, 96}});
        const auto eventId = juce::String (pattern (patternId).padPhrases[0].events[0].eventId);
        const auto generation = session.getModelGeneration();

        // The start tick is applied before the velocity is checked, so the call is refused with
        // its first half done. A caller who gets this refusal can't assume that the event is
        // unchanged.
        EXPECT_EQ (
            refusal ("qo_update_pattern_event", ("{\"patternId\": " + juce::String (patternId) +
                                                 ", \"eventId\": " + eventId + ", \"startTick\": 0, \"velocity\": 0}")
                                                    .toRawUTF8()),
            "velocity must be between 1 and 127");
        EXPECT_EQ (pattern (patternId).padPhrases[0].events[0].startTick, 0) << "the move stays";
        // One more than before the call: the move counted once and the refused velocity added
        // nothing.
        EXPECT_EQ (session.getModelGeneration(), generation + 1);
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Edit pattern event", "commit sequencer"}));

        // 372 + 48 = 420 runs past 384, so the length comes back as 12. Key 0 is a real value here
        // and must not be taken for a field left out.
        const auto answer = call ("qo_update_pattern_event",
                                  ("{\"patternId\": " + juce::String (patternId) + ", \"eventId\": " + eventId +
                                   ", \"startTick\": 372, \"lengthTicks\": 48, \"velocity\": 1, \"nudgePercent\": 30, "
                                   "\"panPercent\": -100, \"key\": 0, \"sliceNumber\": 1}")
                                      .toRawUTF8());
        EXPECT_EQ (qo::test::oneLineJson (answer["event"]),
                   R"({"eventId": )" + eventId +
                       R"(, "startTick": 372, "lengthTicks": 12, "velocity": 1, "key": 0, "panPercent": -100, )"
                       R"("nudgePercent": 30, "sliceNumber": 1})");
    }

    TEST_F (PatternEventToolsTest, RowsAreClearedGivenPadPropAndEventsRemoved)
    {
        const auto patternId = addPattern ({{0, 0}, {0, 48}, {1, 0}});
        // Picked while the row still has both events; the remove tool needs the id, not the
        // position.
        const auto second = pattern (patternId).padPhrases[0].events[1].eventId;

        // Pad 3 has no events, so this gives it a row with a probability and nothing else. The
        // answer shows the pad as `globalPadIndex` 2, counted from 0, beside `padIndex` 3, counted
        // from 1.
        const auto probability =
            call ("qo_set_pad_phrase_probability", row (patternId, 1, 3, R"(, "probabilityPercent": 40)").toRawUTF8());
        EXPECT_EQ (qo::test::oneLineJson (probability["pads"][2]),
                   R"({"globalPadIndex": 2, "groupIndex": 1, "padIndex": 3, "probabilityPercent": 40, )"
                   R"("activeSteps": [], "events": []})");

        const auto removed = call ("qo_remove_pattern_event", ("{\"patternId\": " + juce::String (patternId) +
                                                               ", \"eventId\": " + juce::String (second) + "}")
                                                                  .toRawUTF8());
        // The event at tick 48 was step 2 (48 / 24); with it gone, step 0 is left.
        EXPECT_EQ (qo::test::oneLineJson (removed["pads"][0]["activeSteps"]), "[0]");

        // Forgets the steps of the two calls above, so the comparison below sees the clear alone.
        steps.calls.clear();
        const auto cleared = call ("qo_clear_pad_phrase", row (patternId, 1, 1).toRawUTF8());
        // Of three events one was removed and one went with the cleared row, which leaves the
        // event on pad 2.
        EXPECT_EQ (static_cast<int> (cleared["eventCount"]), 1);
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Clear pad phrase for GROUP A PAD 1", "commit sequencer"}));
    }

} // namespace
} // namespace qo::desktop
