/*
 * Calls the pattern and sequence tools by name with JSON arguments and compares their effect on
 * the steps with the undo history. The fixture finds the handler in the controller's service, runs
 * it and returns either its answer or its refusal text. The first test follows a series of edits
 * through undo and redo. The second sets refusals that change nothing against one that comes after
 * part of the change was made.
 */
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "mcp/ToolDefinition.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// The pattern, sequence, event and step tools on the real controller: each call is one step of
// the user's history under the tool's name, a refusal that changed nothing leaves none, and
// what changed before a refusal is one step that undo takes back whole.

namespace qo::desktop::test
{
namespace
{
    using Steps = std::vector<juce::String>;

    struct ControllerMcpPatternTools : ControllerFixture
    {
        ControllerMcpPatternTools() { open(); }

        // Looks the tool up afresh by name and runs its handler directly, with no server or
        // request in between.
        juce::var call (const juce::String& name, const juce::String& arguments)
        {
            return qo::test::findTool (controller().getMcpService()->getTools(), name)
                .handler (qo::test::parseToolArguments (arguments.toRawUTF8()));
        }

        // For calls that are expected to be refused: returns the refusal's text, so a test can
        // compare it.
        std::string refusal (const juce::String& name, const juce::String& arguments)
        {
            return qo::test::toolRefusal ([&] { call (name, arguments); });
        }

        const Steps& undoSteps() { return controller().getUndoHistory().getUndoStepNames(); }

        // Reads the first pad entry only, which suits these tests because they put events on a
        // single pad.
        juce::String activeSteps (std::uint64_t patternId)
        {
            return qo::test::oneLineJson (
                call ("qo_get_pattern", "{\"patternId\": " + juce::String (patternId) + "}")["pads"][0]["activeSteps"]);
        }

        // Wraps further members, given as bare JSON text without braces, in an object for pad 1 of
        // group A. Group and pad indices count from one in the tools, while step indices count
        // from zero.
        juce::String padRow (std::uint64_t patternId, const juce::String& more)
        {
            return "{\"patternId\": " + juce::String (patternId) + ", \"groupIndex\": 1, \"padIndex\": 1, " + more +
                   "}";
        }
    };

    TEST_F (ControllerMcpPatternTools, EachEditIsOneStepUnderTheToolsNameAndUndoTakesItBack)
    {
        const auto created = call ("qo_create_pattern", R"({"bars": 1})");
        // The id passes through a signed 64-bit value, since juce::var has no unsigned 64-bit
        // type.
        const auto patternId = static_cast<std::uint64_t> (static_cast<juce::int64> (created["patternId"]));
        call ("qo_set_step", padRow (patternId, R"("stepIndex": 0, "enabled": true)"));
        call ("qo_set_step", padRow (patternId, R"("stepIndex": 8, "enabled": true)"));
        call ("qo_move_step", padRow (patternId, R"("sourceStepIndex": 0, "destinationStepIndex": 4)"));
        const auto sequence = call ("qo_create_sequence", "{}");
        call ("qo_sequence_assign_pattern", "{\"sequenceNumber\": " + sequence["sequenceNumber"].toString() +
                                                ", \"patternId\": " + juce::String (patternId) + "}");

        // The move from index 0 to 4 reads "01 to 05", because the step's name counts from one.
        EXPECT_EQ (undoSteps(),
                   (Steps{"Create PATTERN", "Edit steps", "Edit steps", "Move step 01 to 05 for GROUP A PAD 1",
                          "Create SEQUENCE", "Assign PATTERN to SEQUENCE"}));
        EXPECT_EQ (activeSteps (patternId), "[4, 8]");

        // Three undos take back the assignment, the sequence and the move, in that order. Step 4
        // returns to 0 while 8 stays.
        ASSERT_TRUE (controller().getUndoSteps().undo());
        ASSERT_TRUE (controller().getUndoSteps().undo());
        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (activeSteps (patternId), "[0, 8]");
        ASSERT_TRUE (controller().getUndoSteps().redo());
        EXPECT_EQ (activeSteps (patternId), "[4, 8]");
    }

    TEST_F (ControllerMcpPatternTools, ARefusalThatChangedNothingLeavesNoStepAndAPartialOneIsOne)
    {
        const auto patternId = static_cast<std::uint64_t> (
            static_cast<juce::int64> (call ("qo_create_pattern", R"({"bars": 1})")["patternId"]));
        // A one-bar pattern has 384 ticks in 16 steps, 24 ticks each, so tick 96 is step 4.
        const auto added = call ("qo_add_pattern_event", padRow (patternId, R"("startTick": 96)"));
        const auto eventId = added["event"]["eventId"].toString();
        // Taken after the setup calls, so it moves only if one of the calls below changes the
        // model.
        const auto generation = session().getModelGeneration();

        // Tick 384 is the first one past the bar, just as step 16 is the first past the last
        // index, 15.
        EXPECT_EQ (refusal ("qo_add_pattern_event", padRow (patternId, R"("startTick": 384)")),
                   "Pattern event add was rejected");
        EXPECT_EQ (refusal ("qo_set_step", padRow (patternId, R"("stepIndex": 16, "enabled": true)")),
                   "stepIndex 16 is out of range; pattern has 16 steps");
        // Switching off a step that is already off succeeds, but must neither raise the generation
        // nor add a history step.
        call ("qo_set_step", padRow (patternId, R"("stepIndex": 7, "enabled": false)"));
        EXPECT_EQ (session().getModelGeneration(), generation);
        EXPECT_EQ (undoSteps(), (Steps{"Create PATTERN", "Add pattern event for GROUP A PAD 1"}));

        // The start tick is applied before the velocity is checked, so the event has already moved
        // from step 4 to step 0 when the refusal comes. That part is recorded, and one undo puts
        // it back.
        EXPECT_EQ (refusal ("qo_update_pattern_event", "{\"patternId\": " + juce::String (patternId) +
                                                           ", \"eventId\": " + eventId +
                                                           ", \"startTick\": 0, \"velocity\": 0}"),
                   "velocity must be between 1 and 127");
        EXPECT_EQ (activeSteps (patternId), "[0]") << "the move before the refusal stays";
        EXPECT_EQ (undoSteps().back(), "Edit pattern event");

        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (activeSteps (patternId), "[4]");
    }

} // namespace
} // namespace qo::desktop::test
