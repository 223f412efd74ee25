#pragma once

#include "desktop/mcp/ProjectStateJson.h"
#include "mcp/ToolDefinition.h"

/*
    The tool record of `qo_get_project_state`, for the tool service to place
    in its table. The record's handler runs on the message thread (the server
    posts every call there) and returns the project state object unchanged.
*/
namespace qo::desktop
{

/** Name, title, description, the argument-less input schema and the read-only flag of
    `qo_get_project_state`, with a handler reading `session` and `engine` (which must outlive
    the record's use) and the host's `sources`. */
mcp::ToolDefinition makeProjectStateTool (const runtime::ProjectSession& session,
                                          const audio::PadAuditionEngine& engine, ProjectStateSources sources);

} // namespace qo::desktop
