// How an AI tool that starts a background job of the session (pad sample
// operations, timeline clip stretch and bend) makes the whole job one undo
// step: it opens a project edit step before the job exists, the step stays
// pending while the job runs, and the job's completion commits it (the work
// landed) or cancels it (nothing to record).
//
//     return startJobInProjectEditStep (hooks, jobs, "TRUNCATE " + label, "truncate_pad", label,
//         [&] (const juce::String& jobId) {
//             const auto outcome = session.requestPadSampleTruncate (padId, engine, completionFor (jobId));
//             return outcome == 0 ? McpJobStart::running() : McpJobStart::finishedAtOnce ("rejected", text);
//         });
//     ... in the completion, on the message thread:
//     finishJobStep (hooks, jobs, jobId, completion.status, completion.message, "TRUNCATE");
//
// `hooks` is any record with the controller's project edit hooks as callable
// members that may be empty: `beginProjectEdit` bool(juce::String step name),
// `commitProjectEdit` void(), `cancelProjectEdit` void() (the tool service's
// host hooks). Message thread, like the job table.
#pragma once

#include "desktop/mcp/McpJobTable.h"
#include "desktop/mcp/McpToolArguments.h"

#include <exception>
#include <utility>

namespace qo::desktop
{

/** Refusal of a job tool whose undo step cannot open; the silence removal's completion
    finishes its job "rejected" with it too. */
inline constexpr const char* couldNotStartUndoGestureMessage =
    "Could not start undo gesture; another edit may be active";

/** What a job's start request answered at once. */
struct McpJobStart
{
    /** True when the work runs and its completion will finish the job. */
    bool started = false;
    /** When it did not start: "rejected" with the refusal, or "succeeded" with a
        nothing-to-do text (as "Nothing to truncate"). */
    juce::String status;
    juce::String message;

    static McpJobStart running() { return {true, {}, {}}; }
    static McpJobStart finishedAtOnce (juce::String status, juce::String message)
    {
        return {false, std::move (status), std::move (message)};
    }
};

/** A completion's outcome as a job status: 0 "succeeded", 2 "discarded", anything else "failed". */
const char* jobStatusForCompletion (int outcome) noexcept;

/**
    Opens the project edit step `stepName`, creates the job and runs
    `startRequest` (called with the job id, returning McpJobStart). When the
    hook is missing or opens no step (another is pending, or undo is running)
    this throws "Could not start undo gesture; another edit may be active"
    before any job exists: a job tool never runs outside its own step.

    Started: answers `jobStartedResult` and leaves the step pending for the
    completion. Not started: cancels the step, finishes the job at once with
    the request's status and message and answers its `jobStatusToJson`. A
    request that throws is treated as not started too (the step is cancelled,
    the job finished "failed" with the text), so no step is left pending
    forever, and the exception continues.
*/
template <typename ProjectEditHooks, typename StartRequest>
juce::var startJobInProjectEditStep (const ProjectEditHooks& hooks, McpJobTable& jobs, const juce::String& stepName,
                                     const juce::String& operation, const juce::String& target,
                                     StartRequest&& startRequest)
{
    if (! hooks.beginProjectEdit || ! hooks.beginProjectEdit (stepName))
        throw mcp::ToolError (couldNotStartUndoGestureMessage);

    const auto jobId = jobs.createJob (operation, target);
    const auto endAtOnce = [&] (const juce::String& status, const juce::String& message)
    {
        if (hooks.cancelProjectEdit)
            hooks.cancelProjectEdit();
        jobs.updateJob (jobId, status, message);
    };

    McpJobStart start;
    try
    {
        start = std::forward<StartRequest> (startRequest) (jobId);
    }
    catch (const std::exception& error)
    {
        endAtOnce (McpJobStatus::failed, juce::String::fromUTF8 (error.what()));
        throw;
    }
    catch (...)
    {
        endAtOnce (McpJobStatus::failed, "Job could not start");
        throw;
    }

    if (start.started)
        return jobs.jobStartedResult (jobId);

    endAtOnce (start.status, start.message);
    return jobs.jobStatusToJson (jobId);
}

/**
    A started job's completion: commits its pending step when the outcome is 0
    (the work landed), otherwise cancels it, then finishes the job with
    `jobStatusForCompletion` and the completion's message, or `operationWord` +
    " completed" (as "TRUNCATE completed") when that is empty.
*/
template <typename ProjectEditHooks>
void finishJobStep (const ProjectEditHooks& hooks, McpJobTable& jobs, const juce::String& jobId, int outcome,
                    const juce::String& message, const juce::String& operationWord)
{
    if (outcome == 0)
    {
        if (hooks.commitProjectEdit)
            hooks.commitProjectEdit();
    }
    else if (hooks.cancelProjectEdit)
    {
        hooks.cancelProjectEdit();
    }

    jobs.updateJob (jobId, jobStatusForCompletion (outcome),
                    message.isNotEmpty() ? message : operationWord + " completed");
}

} // namespace qo::desktop
