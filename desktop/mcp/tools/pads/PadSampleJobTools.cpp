/*
 * Builds the tools that rework or analyse a pad's sample. Five of them start a job: the handler
 * checks the pad, startJobInProjectEditStep supplies a job id, and the session is asked to begin
 * work with a completion bound to that id. The immediate outcome decides whether the job is left
 * running or finished at once, and a running job is ended later by the function from
 * completionFor, which also settles the edit step. The sixth tool sets the stored BPM directly and
 * finishes within the call.
 */
#include "desktop/mcp/McpJobSteps.h"
#include "desktop/mcp/tools/pads/PadToolParts.h"

#include <cmath>

namespace qo::desktop::pad_tools
{
namespace
{
    // Shared by the four destructive jobs; the analyze tool has its own wording.
    constexpr const char* busyMessage = "A destructive edit is already running for this pad";

    /**
        The completion of a started job, on the message thread: nothing once the service is
        gone; otherwise the step is committed (applied) or cancelled and the job finished.
    */
    template <typename Completion>
    std::function<void (Completion)> completionFor (McpToolContext& service, const juce::String& jobId,
                                                    const juce::String& word)
    {
        // A job can outlast the context that started it, so the completion holds a weak reference
        // instead of the plain one. It is tested and used in one go, which is dependable only
        // while the context is destroyed on the same thread that runs the completion.
        juce::WeakReference<McpToolContext> weak (&service);

        // The id and the word are captured by value because this function runs after the handler,
        // with its locals, has returned.
        return [weak, jobId, word] (Completion completion)
        {
            // The template fits any completion type that has a status and a message finishJobStep
            // accepts, which is what lets the five job tools share it.
            if (auto* alive = weak.get())
                finishJobStep (alive->getHooks(), alive->getJobTable(), jobId, completion.status, completion.message,
                               word);
        };
    }

    /** The pad address, the pad with a sample: the checks every job tool makes first. */
    PadAddress readJobPad (McpToolContext& service, const juce::var& arguments)
    {
        // The order decides which refusal the client sees: an outdated generation first, then a
        // wrong address, then a missing sample. Only the address is returned, as the session
        // requests take the pad's id.
        service.checkExpectedGeneration (arguments);
        const auto address = readPadAddress (arguments);
        requirePadSample (service, address);
        return address;
    }

    // With both defaults, the schema holds only what makePadSchema supplies by itself; a tool with
    // its own argument passes the property and also names it as required.
    juce::var jobSchema (std::initializer_list<std::pair<juce::Identifier, juce::var>> more = {},
                         const juce::StringArray& required = {})
    {
        return makePadSchema (more, required);
    }

    // Cuts the sample down to its region as a job. The other job tools below follow the same
    // pattern and differ in the request made and in the outcomes they tell apart.
    mcp::ToolDefinition makeTruncateTool (McpToolContext& service)
    {
        return {.name = "qo_truncate_pad",
                .title = "Truncate Pad Sample",
                .description = "Start an asynchronous destructive TRUNCATE of a sampled pad (the sample keeps only its "
                               "START/END region) and return a jobId to poll with qo_get_job_status. On success the "
                               "edit is undoable as \"TRUNCATE SAMPLE\".",
                .inputSchema = jobSchema(),
                .handler = [&service] (const juce::var& arguments)
                {
                    const auto address = readJobPad (service, arguments);
                    auto& session = service.getSession();

                    // The starter lambda captures locals by reference, so it must be called before
                    // this function returns. Only the completion it hands to the session may live
                    // longer.
                    return startJobInProjectEditStep (
                        service.getHooks(), service.getJobTable(), "TRUNCATE SAMPLE for " + address.label(),
                        "truncate_pad", address.label(),
                        [&] (const juce::String& jobId)
                        {
                            // The completion needs the job id, so the id has to exist before the
                            // request is made; that is why the request sits inside the starter.
                            // The outcome tells only whether work began, not how it ended.
                            const auto outcome = session.requestPadSampleTruncate (
                                address.id(), &service.getEngine(),
                                completionFor<runtime::PadTruncateCompletion> (service, jobId, "TRUNCATE"));

                            switch (outcome.status)
                            {
                            // Leaves the job and its edit step open. From here on only the
                            // completion ends them.
                            case runtime::PadTruncateOutcome::started:
                                return McpJobStart::running();
                            // A sample with nothing to cut counts as a success, so a client
                            // polling the job does not take it for a failure.
                            case runtime::PadTruncateOutcome::nothingToDo:
                                return McpJobStart::finishedAtOnce (McpJobStatus::succeeded, "Nothing to truncate");
                            case runtime::PadTruncateOutcome::padBusy:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected, busyMessage);
                            // Takes in all the remaining statuses. A status added to the enum
                            // later would also be reported as not eligible unless it is given a
                            // case of its own.
                            default:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected,
                                                                    "Pad is not eligible for truncate");
                            }
                        });
                }};
    }

    // Same course as the truncate tool, with a request that changes the sample's level instead of
    // its length.
    mcp::ToolDefinition makeNormalizeTool (McpToolContext& service)
    {
        return {.name = "qo_normalize_pad",
                .title = "Normalize Pad Sample",
                .description = "Start an asynchronous destructive NORMALIZE of a sampled pad and return a jobId to "
                               "poll with qo_get_job_status. On success undoable as \"NORMALIZE SAMPLE\".",
                .inputSchema = jobSchema(),
                .handler = [&service] (const juce::var& arguments)
                {
                    const auto address = readJobPad (service, arguments);
                    auto& session = service.getSession();

                    return startJobInProjectEditStep (
                        service.getHooks(), service.getJobTable(), "NORMALIZE SAMPLE for " + address.label(),
                        "normalize_pad", address.label(),
                        [&] (const juce::String& jobId)
                        {
                            // The word passed to completionFor goes on to finishJobStep with the
                            // result, so it has to name this operation and not the one the code
                            // was copied from.
                            const auto outcome = session.requestPadSampleNormalize (
                                address.id(), &service.getEngine(),
                                completionFor<runtime::PadNormalizeCompletion> (service, jobId, "NORMALIZE"));

                            switch (outcome.status)
                            {
                            case runtime::PadNormalizeOutcome::started:
                                return McpJobStart::running();
                            // Finished as succeeded, because a sample that needs no change is
                            // already in the state asked for.
                            case runtime::PadNormalizeOutcome::nothingToDo:
                                return McpJobStart::finishedAtOnce (McpJobStatus::succeeded, "Nothing to normalize");
                            case runtime::PadNormalizeOutcome::padBusy:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected, busyMessage);
                            default:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected,
                                                                    "Pad is not eligible for normalize");
                            }
                        });
                }};
    }

    // Leaves the audio alone but still runs in a project edit step, since the estimated BPM and
    // key are stored on the pad's sample and that change can be undone.
    mcp::ToolDefinition makeAnalyzeTool (McpToolContext& service)
    {
        return {.name = "qo_analyze_pad_sample",
                .title = "Analyze Pad Sample",
                .description =
                    "Start an asynchronous non-destructive ANALYZE of a sampled pad: it estimates BPM and key "
                    "and stores the result on the pad's sample; the change is undoable. Poll the returned "
                    "jobId with qo_get_job_status and read the result with qo_get_pad.",
                .inputSchema = jobSchema(),
                .handler = [&service] (const juce::var& arguments)
                {
                    const auto address = readJobPad (service, arguments);
                    auto& session = service.getSession();

                    return startJobInProjectEditStep (
                        service.getHooks(), service.getJobTable(), "Analyze sample for " + address.label(),
                        "analyze_pad_sample", address.label(),
                        [&] (const juce::String& jobId)
                        {
                            // Unlike the destructive requests, this one is given no engine.
                            const auto outcome = session.requestPadSampleAnalyze (
                                address.id(), completionFor<runtime::PadAnalyzeCompletion> (service, jobId, "ANALYZE"));

                            // There is no outcome for nothing to do: a pad that has been analysed
                            // before gets no special answer here.
                            switch (outcome.status)
                            {
                            case runtime::PadAnalyzeOutcome::started:
                                return McpJobStart::running();
                            case runtime::PadAnalyzeOutcome::padBusy:
                                // Says "sample edit" and not "destructive edit", the wording of
                                // busyMessage.
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected,
                                                                    "A sample edit is already running for this pad");
                            default:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected,
                                                                    "Pad is not eligible for analyze");
                            }
                        });
                }};
    }

    /** The BPM as a step name shows it: whole when within 0.05 of a whole number, else to a tenth. */
    juce::String bpmText (double bpm)
    {
        // The distance to the nearest whole number picks the form. 120.04 is 0.04 away from 120
        // and shows as "120", where one decimal would give "120.0"; 92.46 is 0.46 away from 92 and
        // shows as "92.5".
        const auto whole = std::round (bpm);
        return std::abs (bpm - whole) < 0.05 ? juce::String (static_cast<juce::int64> (whole)) : juce::String (bpm, 1);
    }

    /** True when the pad's sample holds `bpm` as the session stores it (to a tenth). */
    bool holdsBpm (const McpToolContext& service, const PadAddress& address, double bpm)
    {
        // Reads the pad afresh from the service, so when called after the setter it sees the state
        // the setter left behind.
        const auto sample = service.requirePad (address.group, address.pad).audioSampleSource();
        // Both optionals are tested before the value is touched, so a pad without a sample or
        // without an analysis gives false. The exact comparison of doubles works only as long as
        // the session rounds in the same way: 92.46 becomes 925 / 10, which is 92.5.
        return sample.has_value() && sample->analysis.has_value() &&
               sample->analysis->bpm == std::round (10.0 * bpm) / 10.0;
    }

    // Uses jobSchema for its arguments but starts no job: the value is set inside runProjectEdit
    // and the answer is the pad itself, with nothing to poll.
    mcp::ToolDefinition makeSampleBpmTool (McpToolContext& service)
    {
        return {.name = "qo_set_pad_sample_bpm",
                .title = "Set Pad Sample BPM",
                .description = "Set the stored BPM analysis value of a sampled pad by hand, 20 to 320, as double-click "
                               "editing of the BPM value in the pad details does; undoable.",
                .inputSchema =
                    jobSchema ({{"bpm", mcp::makeNumberProperty (20.0, 320.0, "Manual BPM value")}}, {"bpm"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // The checks are written out instead of calling readJobPad, and the BPM is
                    // read before the sample is looked for. When both are wrong, the refusal is
                    // about the BPM.
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    const auto bpm = requireNumberInRange (arguments, "bpm", 20.0, 320.0);
                    requirePadSample (service, address);

                    // The name shows the rounded text while the session receives the number as
                    // sent, so 120.04 gives a step called "Change BPM to 120" for the pad.
                    return service.runProjectEdit ("Change BPM to " + bpmText (bpm) + " for " + address.label(),
                                                   [&]
                                                   {
                                                       // The session answers false for a BPM it already holds:
                                                       // that is no refusal.
                                                       const auto applied =
                                                           service.getSession().setPadSampleBpm (address.id(), bpm) ||
                                                           holdsBpm (service, address, bpm);
                                                       // The setter has to stand first in the condition
                                                       // above, as holdsBpm is asked only after a false. If
                                                       // the pad then holds another value, the false was a
                                                       // real refusal and is reported as one.
                                                       requireApplied (applied, "Pad sample BPM change was rejected");
                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Prints the pad through its playback settings and insert effects, so the result depends on
    // more than the sample itself.
    mcp::ToolDefinition makeResampleTool (McpToolContext& service)
    {
        return {.name = "qo_resample_pad",
                .title = "Resample Pad Sample",
                .description = "Start an asynchronous destructive RESAMPLE of a sampled pad (printed through its "
                               "playback settings and insert effects) and return a jobId to poll with "
                               "qo_get_job_status. On success undoable as \"RESAMPLE SAMPLE\".",
                .inputSchema = jobSchema(),
                .handler = [&service] (const juce::var& arguments)
                {
                    const auto address = readJobPad (service, arguments);
                    auto& session = service.getSession();

                    return startJobInProjectEditStep (
                        service.getHooks(), service.getJobTable(), "RESAMPLE SAMPLE for " + address.label(),
                        "resample_pad", address.label(),
                        [&] (const juce::String& jobId)
                        {
                            // The request carries only the pad and the engine; the settings to
                            // print through are not passed from here.
                            const auto outcome = session.requestPadSampleResample (
                                address.id(), &service.getEngine(),
                                completionFor<runtime::PadResampleCompletion> (service, jobId, "RESAMPLE"));

                            // Has no outcome for nothing to do, so a request that does not start
                            // ends as rejected, either because the pad is busy or because it is
                            // not eligible.
                            switch (outcome.status)
                            {
                            case runtime::PadResampleOutcome::started:
                                return McpJobStart::running();
                            case runtime::PadResampleOutcome::padBusy:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected, busyMessage);
                            default:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected,
                                                                    "Pad is not eligible for resample");
                            }
                        });
                }};
    }

    // Renders the region to a length given in beats, so the resulting time depends on the project
    // tempo: 4 beats at 120 BPM last 4 * 60 / 120 = 2 seconds.
    mcp::ToolDefinition makeStretchTool (McpToolContext& service)
    {
        return {.name = "qo_stretch_pad",
                .title = "Stretch Pad Sample",
                .description =
                    "Start an asynchronous destructive STRETCH of the pad sample's current START/END region, "
                    "rendering it to targetBeats quarter-note beats at the project tempo, and return a "
                    "jobId to poll with qo_get_job_status. On success undoable as \"STRETCH SAMPLE\".",
                .inputSchema = jobSchema (
                    {{"targetBeats", mcp::makeNumberProperty (0.25, 256.0, "Target length in quarter-note beats")}},
                    {"targetBeats"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // The pad is checked before the beats are read, so a missing sample is refused
                    // ahead of a wrong targetBeats, the reverse of the BPM tool's order.
                    const auto address = readJobPad (service, arguments);
                    const auto beats = requireNumberInRange (arguments, "targetBeats", 0.25, 256.0);
                    auto& session = service.getSession();

                    // The step name rounds the beats to two decimals, so 4 reads "4.00 beats". The
                    // request below uses the unrounded number.
                    return startJobInProjectEditStep (
                        service.getHooks(), service.getJobTable(),
                        "STRETCH SAMPLE for " + address.label() + " to " + juce::String (beats, 2) + " beats",
                        "stretch_pad", address.label(),
                        [&] (const juce::String& jobId)
                        {
                            // Only the target length is filled in. The tempo is not among the
                            // arguments, so it has to come from the session's side.
                            runtime::PadStretchRequest request;
                            request.targetBeats = beats;
                            const auto outcome = session.requestPadSampleStretch (
                                address.id(), &service.getEngine(), request,
                                completionFor<runtime::PadStretchCompletion> (service, jobId, "STRETCH"));

                            switch (outcome.status)
                            {
                            case runtime::PadStretchOutcome::started:
                                return McpJobStart::running();
                            // A region that already has the requested length is a success that
                            // finishes at once, with no completion needed to close the job.
                            case runtime::PadStretchOutcome::noChange:
                                return McpJobStart::finishedAtOnce (McpJobStatus::succeeded, "No change");
                            case runtime::PadStretchOutcome::padBusy:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected, busyMessage);
                            default:
                                return McpJobStart::finishedAtOnce (McpJobStatus::rejected,
                                                                    "Pad is not eligible for stretch");
                            }
                        });
                }};
    }
} // namespace

// As with the other pad tools, the returned handlers refer to the service and must not be called
// after it is gone.
std::vector<CataloguedTool> makePadSampleJobTools (McpToolContext& service)
{
    // Positions 129 to 134 form one run, directly after the mixer channel tool at 128. The BPM
    // tool sits among the job tools here although it runs no job.
    return {{129, makeTruncateTool (service)},  {130, makeNormalizeTool (service)}, {131, makeAnalyzeTool (service)},
            {132, makeSampleBpmTool (service)}, {133, makeResampleTool (service)},  {134, makeStretchTool (service)}};
}

} // namespace qo::desktop::pad_tools
