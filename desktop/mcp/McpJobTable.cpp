/*
 * Keeps the job records in a map keyed by id. `createJob` stamps a record with the generation and
 * time at the start, `updateJob` adds those at the end, and the JSON methods read the record back
 * through `findJob`. Public methods assert the owner thread, directly or through the one they
 * call.
 */
#include "desktop/mcp/McpJobTable.h"

#include "desktop/mcp/McpToolArguments.h"

namespace qo::desktop
{

McpJobTable::McpJobTable (GenerationSource generation, Clock clock)
    : currentGeneration (std::move (generation))
    , nowMs (std::move (clock))
{
    // Both are called later without a check, and calling an empty `std::function` throws.
    jassert (currentGeneration && nowMs);
}

juce::String McpJobTable::createJob (const juce::String& operation, const juce::String& target)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    McpJob job;
    job.jobId = "job-" + juce::String (nextJobNumber++);
    job.operation = operation;
    job.target = target;
    job.startedGeneration = currentGeneration();
    job.startedAtMs = nowMs();

    // Copied before the record is moved into the map, as `job.jobId` can't be relied on after the
    // move.
    auto id = job.jobId;
    jobs.insert_or_assign (id, std::move (job));
    return id;
}

void McpJobTable::updateJob (const juce::String& jobId, const juce::String& status, const juce::String& message)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto found = jobs.find (jobId);
    if (found == jobs.end())
        return;

    auto& job = found->second;
    job.status = status;
    job.message = message;
    job.finishedGeneration = currentGeneration();
    job.finishedAtMs = nowMs();
}

juce::var McpJobTable::jobStatusToJson (const juce::String& jobId) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* job = findJob (jobId);
    if (job == nullptr)
        throw mcp::ToolError ("Unknown jobId");

    // Comparing "startedGeneration" with "modelGeneration" shows whether the model has changed
    // since the start, as with 5 and 7.
    auto status = makeJsonObject ({
        {"ok", job->status == McpJobStatus::running || job->status == McpJobStatus::succeeded},
        {"jobId", job->jobId},
        {"operation", job->operation},
        {"target", job->target},
        {"status", job->status},
        {"message", job->message},
        {"startedGeneration", job->startedGeneration},
        {"modelGeneration", currentGeneration()},
        {"startedAtMs", job->startedAtMs},
    });
    // The finish time doubles as the finished mark, so the clock must return a value above 0.
    if (job->finishedAtMs > 0)
    {
        auto* object = status.getDynamicObject();
        object->setProperty ("finishedGeneration", job->finishedGeneration);
        object->setProperty ("finishedAtMs", job->finishedAtMs);
    }
    return status;
}

juce::var McpJobTable::jobStartedResult (const juce::String& jobId) const
{
    auto result = jobStatusToJson (jobId);
    // Replaces the value in place, which keeps the key's position. "ok" thus means that the job
    // was started, even if its record has already failed.
    result.getDynamicObject()->setProperty ("ok", true);
    return result;
}

const McpJob* McpJobTable::findJob (const juce::String& jobId) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto found = jobs.find (jobId);
    // The pointer survives later insertions, because `std::map` does not move its elements and no
    // method here erases one.
    return found != jobs.end() ? &found->second : nullptr;
}

} // namespace qo::desktop
