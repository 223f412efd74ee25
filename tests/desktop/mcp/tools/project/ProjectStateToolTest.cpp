/*
 * Builds the project state tool over a test project and checks its published description, then
 * calls its handler before and after a pad rename. The second answer must show the new name and a
 * generation one higher, which proves that the handler reads the live session and not a state kept
 * from when the tool was made.
 */
#include "desktop/mcp/tools/project/ProjectStateTool.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

using qo::desktop::test::jsonText;
using qo::desktop::test::keysOf;

namespace
{

TEST (ProjectStateTool, PublishesAReadOnlyToolWithoutArgumentsThatReadsTheProjectAtEachCall)
{
    qo::desktop::test::ProjectStateTestProject project;
    qo::desktop::ProjectStateSources sources;
    sources.metronome = [] { return juce::var (new juce::DynamicObject()); };
    const auto tool = qo::desktop::makeProjectStateTool (project.session, *project.engine, sources);

    EXPECT_EQ (tool.name, "qo_get_project_state");
    EXPECT_EQ (tool.title, "Get Project State");
    EXPECT_TRUE (tool.readOnly);
    EXPECT_EQ (jsonText (tool.inputSchema), R"({"type": "object", "additionalProperties": false})");
    EXPECT_TRUE (tool.description.contains ("modelGeneration"));
    EXPECT_TRUE (tool.description.contains ("expectedGeneration"));
    ASSERT_TRUE (tool.handler);

    const auto before = tool.handler (juce::var (new juce::DynamicObject()));
    ASSERT_TRUE (project.session.renamePad (qo::domain::PadTrackId::fromGroupAndPad (1, 1), "SNARE"));
    const auto after = tool.handler (juce::var (new juce::DynamicObject()));

    EXPECT_EQ (keysOf (after).size(), 25u);
    EXPECT_EQ (keysOf (after).back(), "metronome");
    EXPECT_EQ (static_cast<int> (after["modelGeneration"]), static_cast<int> (before["modelGeneration"]) + 1);
    // Pads are addressed from 1 but the answer's arrays from 0, so group 1, pad 1 is
    // groups[0].pads[0].
    EXPECT_EQ (after["groups"][0]["pads"][0]["name"].toString(), "SNARE");
}

} // namespace
