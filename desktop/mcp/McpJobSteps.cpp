/*
 * Turns a completion's integer outcome into a job status; unlisted values, negative ones included,
 * count as failed.
 */
#include "desktop/mcp/McpJobSteps.h"

namespace qo::desktop
{

const char* jobStatusForCompletion (int outcome) noexcept
{
    switch (outcome)
    {
    case 0:
        return McpJobStatus::succeeded;
    case 2:
        return McpJobStatus::discarded;
    default:
        return McpJobStatus::failed;
    }
}

} // namespace qo::desktop
