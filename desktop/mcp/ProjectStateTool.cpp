/*
 * Wraps projectStateToJson as a read-only tool that takes no arguments and builds its answer anew
 * on each call.
 */
#include "desktop/mcp/ProjectStateTool.h"

#include "mcp/ToolSchema.h"

namespace qo::desktop
{

mcp::ToolDefinition makeProjectStateTool (const runtime::ProjectSession& session,
                                          const audio::PadAuditionEngine& engine, ProjectStateSources sources)
{
    mcp::ToolDefinition tool;
    tool.name = "qo_get_project_state";
    tool.title = "Get Project State";
    tool.description = "Read a summary of the open QO Studio project: groups and pads, patterns, sequences, song "
                       "timeline items, audio tracks and clips, MIDI clips, tempo, transport, selection and the "
                       "current modelGeneration. Editing tools take that modelGeneration back as "
                       "expectedGeneration and refuse a stale one.";
    tool.inputSchema = mcp::makeObjectSchema ({});
    tool.readOnly = true;
    // The session and the engine are captured by reference, so both must outlive the tool and its
    // copies. The sources are moved in, so the handler owns the getters it passes on.
    tool.handler = [&session, &engine, sources = std::move (sources)] (const juce::var&)
    { return projectStateToJson (session, engine, sources); };
    return tool;
}

} // namespace qo::desktop
