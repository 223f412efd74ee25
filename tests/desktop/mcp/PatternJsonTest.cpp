/*
 * Compares the JSON of a pattern with known values in two ways: from a pattern built by hand with
 * a given generation number, and from a pattern id looked up in a project's engine. The first test
 * fixes the full text, with pad rows, events and active steps. The second changes bars and
 * signature through the session and checks the derived sizes and the refusal of an unknown id.
 */
#include "desktop/mcp/PatternJson.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

// The pattern object the pattern reader and the pattern, phrase and event tools answer with.

namespace qo::desktop
{
namespace
{
    // globalPadIndex is narrowed to eight bits without a check, so callers must pass a real
    // 0-based pad index.
    sequencer::PadPhrase phraseOf (int globalPadIndex, int probability, std::vector<sequencer::PhraseEvent> events)
    {
        sequencer::PadPhrase phrase;
        phrase.globalPadIndex = static_cast<std::uint8_t> (globalPadIndex);
        phrase.probabilityPercent = probability;
        phrase.events = std::move (events);
        return phrase;
    }

    TEST (PatternJson, ListsThePatternWithItsGeometryAndEveryPadRowThatCarriesSomething)
    {
        sequencer::Pattern pattern;
        pattern.patternId = 12;
        // The pattern stores its group from 0, while the JSON counts from 1, so this 1 is written
        // as 2. Timing 4 reads "1/16" and gives 384 / 16 = 24 ticks per step.
        pattern.groupIndex = 1;
        pattern.name = "HATS";
        pattern.bars = 1;
        pattern.timing = 4;

        // Tick 30 lies between the steps at 24 and 48. The event is therefore listed under
        // "events" but adds nothing to "activeSteps".
        sequencer::PhraseEvent offStep;
        offStep.eventId = 40;
        offStep.startTick = 30;
        offStep.lengthTicks = 12;
        offStep.velocity = 90;
        offStep.key = 61;
        offStep.panPercent = -20;
        offStep.nudgePercent = 5;
        offStep.sliceNumber = 3;
        // The copy differs only in id and start; 48 / 24 puts it exactly on step 2, the one active
        // step expected.
        auto onStep = offStep;
        onStep.eventId = 41;
        onStep.startTick = 48;

        // A row is written when it has events or a probability of its own. Pad 17 has no events
        // but 99 percent and stays; pad 18 has neither and is left out.
        pattern.padPhrases = {phraseOf (16, 0, {offStep, onStep}), phraseOf (17, 99, {}), phraseOf (18, 0, {})};

        const auto json = patternToJson (pattern, 7);

        EXPECT_EQ (qo::test::oneLineJson (json),
                   R"({"patternId": 12, "name": "HATS", "groupIndex": 2, "bars": 1, "signature": "4/4", )"
                   R"("timing": "1/16", "swingPercent": 50, "humanizePercent": 0, "probabilityPercent": 0, )"
                   R"("eventCount": 2, "ok": true, "modelGeneration": 7, "barTicks": 384, "patternTicks": 384, )"
                   R"("stepCount": 16, "ticksPerStep": 24, "visiblePageCount": 1, "minimumBars": 1, "pads": [)"
                   R"({"globalPadIndex": 16, "groupIndex": 2, "padIndex": 1, "probabilityPercent": 0, )"
                   R"("activeSteps": [2], "events": [)"
                   R"({"eventId": 40, "startTick": 30, "lengthTicks": 12, "velocity": 90, "key": 61, )"
                   R"("panPercent": -20, "nudgePercent": 5, "sliceNumber": 3}, )"
                   R"({"eventId": 41, "startTick": 48, "lengthTicks": 12, "velocity": 90, "key": 61, )"
                   R"("panPercent": -20, "nudgePercent": 5, "sliceNumber": 3}]}, )"
                   R"({"globalPadIndex": 17, "groupIndex": 2, "padIndex": 2, "probabilityPercent": 99, )"
                   R"("activeSteps": [], "events": []}]})");
        // The result is a pointer into the pattern, null for an id that it does not hold, as the
        // next line shows for 42.
        EXPECT_EQ (findPatternEvent (pattern, 41)->startTick, 48);
        EXPECT_EQ (findPatternEvent (pattern, 42), nullptr);
    }

    TEST (PatternJson, TheStoresPatternIsReadAtTheSessionsGenerationAndAnUnknownIdIsRefused)
    {
        test::ProjectStateTestProject project;
        // Both events go to pad 0 at the same step, which is why step 0 is expected twice in
        // "activeSteps".
        const auto patternId = project.addPattern ("KICKS", {0, 0});
        auto& session = project.session;
        ASSERT_TRUE (session.setPatternBars (*project.engine, patternId, 3));
        ASSERT_TRUE (session.setPatternSignature (*project.engine, patternId, 7, 8));

        const auto json = patternToJson (session, *project.engine, patternId);

        // Compared after the read, so reading a pattern must not raise the generation itself.
        EXPECT_EQ (static_cast<int> (json["modelGeneration"]), session.getModelGeneration());
        // A 4/4 bar has 384 ticks, so 7/8 gives 384 * 7 / 8 = 336. Three bars make 1008 ticks, and
        // at 24 ticks a step that is 42 steps.
        EXPECT_EQ (static_cast<int> (json["barTicks"]), 336);
        EXPECT_EQ (static_cast<int> (json["patternTicks"]), 1008);
        EXPECT_EQ (static_cast<int> (json["stepCount"]), 42);
        EXPECT_EQ (static_cast<int> (json["visiblePageCount"]), 3);
        EXPECT_EQ (static_cast<int> (json["minimumBars"]), 2);
        EXPECT_EQ (qo::test::oneLineJson (json["pads"][0]["activeSteps"]), "[0, 0]");
        EXPECT_EQ (qo::test::toolRefusal ([&] { patternToJson (session, *project.engine, 99); }),
                   "Unknown patternId: 99");
    }

} // namespace
} // namespace qo::desktop
