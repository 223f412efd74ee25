/*
 * Builds the tool record that publishes the project summary; building it reads no project state,
 * and each call of the handler asks projectStateToJson for a new object.
 */
#include "desktop/mcp/tools/project/ProjectStateTool.h"

#include "mcp/ToolSchema.h"

namespace qo::desktop
{

mcp::ToolDefinition makeProjectStateTool (const runtime::ProjectSession& session,
                                          const audio::PadAuditionEngine& engine, ProjectStateSources sources)
{
    // The captures bind to the session and engine objects themselves, so the handler stays valid
    // after this function returns, while `sources` is moved in and belongs to the record.
    return {.name = "qo_get_project_state",
            .title = "Get Project State",
            .description = "Read a summary of the open QO Studio project: groups and pads, patterns, sequences, song "
                           "timeline items, audio tracks and clips, MIDI clips, tempo, transport, selection and the "
                           "current modelGeneration. Editing tools take that modelGeneration back as "
                           "expectedGeneration and refuse a stale one.",
            .inputSchema = mcp::makeObjectSchema ({}),
            .readOnly = true,
            .handler = [&session, &engine, sources = std::move (sources)] (const juce::var&)
            { return projectStateToJson (session, engine, sources); }};
}

} // namespace qo::desktop
