/*
 * Publishes the tool with which a client polls a long job: each call passes the required job id to
 * the service and answers the status object it gives back, without opening a project step.
 */
#include "desktop/mcp/tools/jobs/JobTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{

std::vector<CataloguedTool> makeJobTools (McpToolContext& service)
{
    return {{141, makeJobStatusTool (service)}};
}

mcp::ToolDefinition makeJobStatusTool (McpToolContext& service)
{
    const auto properties = makeJsonObject ({{"jobId", mcp::makeStringProperty()}});

    // The handler keeps a reference to the service, so the service must outlive the record
    // returned here and its copies.
    return {.name = "qo_get_job_status",
            .title = "Get Job Status",
            .description =
                "Read the current status of an asynchronous job returned by qo_truncate_pad, qo_normalize_pad, "
                "qo_analyze_pad_sample, qo_resample_pad, qo_stretch_pad, qo_stretch_audio_clip, "
                "qo_bend_audio_clip or the two remove-silence tools. Poll until status is no longer \"running\".",
            .inputSchema = mcp::makeObjectSchema (properties, {"jobId"}),
            .readOnly = true,
            .handler = [&service] (const juce::var& arguments)
            { return service.jobStatusToJson (requireString (arguments, "jobId")); }};
}

} // namespace qo::desktop
