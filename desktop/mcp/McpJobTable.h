// The tool service's record of long operations started by AI tools (pad
// sample edits and analysis, clip stretch and bend, silence removal).
//
// A starting tool creates a job ("job-1", "job-2" ... in creation order, never
// reused), starts the work and answers at once; the work's completion
// finishes the job, and the client polls `qo_get_job_status` until the status
// is no longer "running".
//
//     McpJobTable jobs ([&session] { return session.getModelGeneration(); });
//     const auto jobId = jobs.createJob ("truncate_pad", "GROUP A PAD 1");
//     ... later, on the message thread: jobs.updateJob (jobId, McpJobStatus::succeeded, "TRUNCATE completed");
//
// Message thread only, so there is no lock: tool calls run there and
// completions are posted there; background workers never touch the table.
// Debug builds check this against the thread that built the table. Records
// are kept for the table's life (one per tool call that started a job).
#pragma once

#include "domain/ThreadContract.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>

namespace qo::desktop
{

/** The texts of a job's status: "running" until it finishes, then one of the others for good. */
namespace McpJobStatus
{
    inline constexpr const char* running = "running";
    inline constexpr const char* succeeded = "succeeded";
    inline constexpr const char* failed = "failed";
    inline constexpr const char* discarded = "discarded";
    inline constexpr const char* rejected = "rejected";
} // namespace McpJobStatus

struct McpJob
{
    juce::String jobId;
    /** Set by the starting tool, as "truncate_pad". */
    juce::String operation;
    /** What the job works on, as "GROUP A PAD 1" or "AUDIO CLIP 7". */
    juce::String target;
    juce::String status = McpJobStatus::running;
    juce::String message = "Queued";
    std::int32_t startedGeneration = 0;
    /** 0 until the job finishes. */
    std::int32_t finishedGeneration = 0;
    /** Milliseconds since 1970-01-01 UTC. */
    juce::int64 startedAtMs = 0;
    /** 0 until the job finishes. */
    juce::int64 finishedAtMs = 0;
};

class McpJobTable
{
public:
    /** The project's model generation now (the session's). */
    using GenerationSource = std::function<std::int32_t()>;
    /** Milliseconds since 1970-01-01 UTC now; tests give their own. */
    using Clock = std::function<juce::int64()>;

    /** Message thread; the table belongs to the thread that builds it. */
    explicit McpJobTable (GenerationSource currentGeneration, Clock nowMs = &juce::Time::currentTimeMillis);

    /** A running job with message "Queued", the current generation and time; returns its id,
        "job-" + the next number (the first is "job-1"). */
    juce::String createJob (const juce::String& operation, const juce::String& target);

    /** Finishes a job: status, message, the current generation and time. An id the table
        does not hold is ignored (a completion may outlive nothing but a typo). */
    void updateJob (const juce::String& jobId, const juce::String& status, const juce::String& message);

    /** {"ok", "jobId", "operation", "target", "status", "message", "startedGeneration",
        "modelGeneration", "startedAtMs"} and, once finished, "finishedGeneration" and
        "finishedAtMs". "ok" is true only while running or when succeeded; "modelGeneration"
        is read now. Ids compare as exact texts; an unknown one throws ToolError "Unknown jobId". */
    juce::var jobStatusToJson (const juce::String& jobId) const;

    /** `jobStatusToJson` with "ok" true (still the first key): what a starting tool answers. */
    juce::var jobStartedResult (const juce::String& jobId) const;

    /** The record, or null. */
    const McpJob* findJob (const juce::String& jobId) const;

private:
    GenerationSource currentGeneration;
    Clock nowMs;
    std::map<juce::String, McpJob> jobs;
    std::int32_t nextJobNumber = 1;
    domain::OwnerThread ownerThread;
};

} // namespace qo::desktop
