/*
 * Drives the song tools through the controller's MCP service and compares the serialised song, the
 * model generation and the undo names around the calls. The test is one continuous story: the
 * pattern made first supplies the id for the later calls, the placed clips supply the id to move,
 * and the five resulting steps are the baseline for the refusals and the undo. Adding, dropping or
 * reordering a call therefore changes the expected names and the number of undos at the end.
 */
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "mcp/ToolDefinition.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// The song timeline, MIDI clip and automation tools on the real controller: each call is one
// step of the user's history under the tool's name, a refusal inside its step leaves the song
// and the history as they were, and undo takes a placement back whole.

namespace qo::desktop::test
{
namespace
{
    using Steps = std::vector<juce::String>;

    struct ControllerMcpTimelineTools : ControllerFixture
    {
        ControllerMcpTimelineTools() { open(); }

        juce::var call (const juce::String& name, const juce::String& arguments)
        {
            return qo::test::findTool (controller().getMcpService()->getTools(), name)
                .handler (qo::test::parseToolArguments (arguments.toRawUTF8()));
        }

        std::string refusal (const juce::String& name, const juce::String& arguments)
        {
            return qo::test::toolRefusal ([&] { call (name, arguments); });
        }

        const Steps& undoSteps() { return controller().getUndoHistory().getUndoStepNames(); }
    };

    TEST_F (ControllerMcpTimelineTools, EachEditIsOneNamedStepAndARefusalInsideItLeavesNothing)
    {
        const auto patternId = call ("qo_create_pattern", R"({"bars": 1})")["patternId"].toString();
        call ("qo_set_step",
              "{\"patternId\": " + patternId + R"(, "groupIndex": 1, "padIndex": 1, "stepIndex": 0, "enabled": true})");
        const auto placed =
            call ("qo_song_add_pattern_block", "{\"patternId\": " + patternId + ", \"repeatCount\": 3}");
        // The third of the three clips that repeatCount 3 placed. Its id is read from the answer
        // because the name of the move step contains it.
        const auto clipId = placed["padClips"][2]["padClipId"].toString();
        call ("qo_timeline_move_item",
              "{\"kind\": \"pad_clip\", \"itemId\": " + clipId + ", \"timelineStartTick\": 1536}");
        call ("qo_set_automation_lane",
              R"({"target": {"kind": "group", "groupIndex": 1}, "parameterId": "mix.levelDecibels", "value": -12})");

        EXPECT_EQ (undoSteps(),
                   (Steps{"Create PATTERN", "Edit steps", "Add PATTERN clips to timeline",
                          "Move PAD CLIP " + clipId + " to tick 1536", "Set automation LEVEL for GROUP A"}));

        // Taken after five accepted edits, so a refusal that rolled back too much would show as
        // well as one that left something behind.
        const auto generation = session().getModelGeneration();
        const auto song = juce::JSON::toString (engine().getArrangement().writeJson(), true);
        // The start tick is 307 below the largest signed 64-bit value, so it still fits the type
        // while hardly any room is left for clips after it. No MIDI clip was added here, so id 77
        // matches nothing, and group 1 has a level lane but no pan lane.
        const std::pair<juce::String, juce::String> refusedInside[] = {
            {"qo_song_add_pattern_block",
             "{\"patternId\": " + patternId + ", \"repeatCount\": 2, \"timelineStartTick\": 9223372036854775500}"},
            {"qo_timeline_delete_item", R"({"kind": "midi_clip", "itemId": 77})"},
            {"qo_remove_automation_lane",
             R"({"target": {"kind": "group", "groupIndex": 1}, "parameterId": "mix.pan"})"},
        };

        for (const auto& [tool, arguments] : refusedInside)
        {
            EXPECT_NE (refusal (tool, arguments), "<accepted>") << tool;
            EXPECT_EQ (undoSteps().size(), 5u) << tool;
            EXPECT_EQ (session().getModelGeneration(), generation) << tool;
            EXPECT_EQ (juce::JSON::toString (engine().getArrangement().writeJson(), true), song) << tool;
        }

        // The three undos take back the automation lane, the move and then the placement, which is
        // a single step for its three clips. One redo brings back the placement alone.
        ASSERT_TRUE (controller().getUndoSteps().undo());
        ASSERT_TRUE (controller().getUndoSteps().undo());
        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (engine().getArrangement().padClipCount(), 0) << "undo takes the three clips back whole";
        ASSERT_TRUE (controller().getUndoSteps().redo());
        EXPECT_EQ (engine().getArrangement().padClipCount(), 3);
    }

} // namespace
} // namespace qo::desktop::test
