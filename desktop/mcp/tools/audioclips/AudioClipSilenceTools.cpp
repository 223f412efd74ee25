/*
 * Builds three tools around silence in timeline audio clips: one analyses a clip and answers
 * directly, two remove silence through a background job. A removal handler checks its arguments,
 * creates the job record, copies the clip sources and notes the model generation, then hands them
 * to a SilenceRemovalJob on the pool. The findings come back to SilenceRemovalStep::apply, which
 * either cuts the ranges inside one project edit or ends the job as failed or rejected. The
 * handlers hold the context and the pool by reference, so both must outlive the tool definitions.
 */
#include "desktop/mcp/AudioClipsOfTrack.h"
#include "desktop/mcp/McpJobSteps.h"
#include "desktop/mcp/analysis/SilenceRemoval.h"
#include "desktop/mcp/tools/audioclips/AudioClipToolParts.h"
#include "desktop/mcp/tools/audioclips/SilenceRemovalJob.h"

namespace qo::desktop::audio_clip_tools
{
namespace
{
    // Reported when the generation at apply time differs from the one noted at queue time: the
    // ranges were measured on the older copies and may no longer fit the clips.
    constexpr const char* projectChangedMessage =
        "Project changed while silence analysis was running; re-read state and retry";

    /** The three settings, each read only when given. */
    SilenceSettings readSilenceSettings (const juce::var& arguments)
    {
        // A setting that is not given keeps the default of SilenceSettings. The bounds below
        // repeat those in silenceProperties, so both places must change together, or the schema
        // would promise values that the handler refuses.
        SilenceSettings settings;

        if (hasJsonProperty (arguments, "thresholdDb"))
            settings.thresholdDb = requireNumberInRange (arguments, "thresholdDb", -96.0, 0.0);
        if (hasJsonProperty (arguments, "minSilenceMs"))
            settings.minSilenceMs = requireNumberInRange (arguments, "minSilenceMs", 20.0, 60000.0);
        if (hasJsonProperty (arguments, "paddingMs"))
            settings.paddingMs = requireNumberInRange (arguments, "paddingMs", 0.0, 5000.0);

        return settings;
    }

    /** The properties of a silence tool: `first`, the three settings, then `more`. */
    juce::var silenceProperties (std::pair<juce::Identifier, juce::var> first,
                                 std::initializer_list<std::pair<juce::Identifier, juce::var>> more,
                                 bool withExpectedGeneration)
    {
        // Built without expectedGeneration so that the entries of `more` can go in before it; the
        // flag is handled at the end instead.
        auto properties = propertiesOf (
            {first,
             {"thresholdDb", mcp::makeNumberProperty (-96.0, 0.0,
                                                      "Frames whose peak level is below this level count as silent; "
                                                      "default -45")},
             {"minSilenceMs", mcp::makeNumberProperty (
                                  20.0, 60000.0, "The minimum duration of a silence in milliseconds; default 250")},
             {"paddingMs", mcp::makeNumberProperty (0.0, 5000.0,
                                                    "The audio kept at both sides of each removed silence in "
                                                    "milliseconds; default 80")}},
            false);

        // getDynamicObject gives the object that `properties` refers to, not a copy, so these
        // entries land in the value returned below.
        for (const auto& [name, schema] : more)
            properties.getDynamicObject()->setProperty (name, schema);

        if (withExpectedGeneration)
            properties.getDynamicObject()->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());

        return properties;
    }

    /** The copy of a clip for the worker, or the analysis's refusal as the job's failure. */
    SilenceRemovalClip captureClip (McpToolContext& context, std::uint64_t clipId)
    {
        // The handler has already created the job record by now. Letting the error out would
        // refuse the call and leave that record without an outcome, so the text is kept and the
        // job later fails with it.
        try
        {
            return {clipId, captureAudioClipSilenceSource (context.getSession(), context.getEngine(), clipId), {}};
        }
        catch (const mcp::ToolError& error)
        {
            // The missing source, not the text, tells the worker that this clip cannot be
            // analysed. For a track, one such clip fails the whole job and nothing is cut from the
            // others.
            return {clipId, std::nullopt, juce::String::fromUTF8 (error.what())};
        }
    }

    /** What the removal does with the findings, on the message thread. */
    struct SilenceRemovalStep
    {
        juce::String jobId;
        juce::String stepName;
        // The model generation when the job was queued. It is compared for equality, so an edit
        // that changes the number counts even if it touched some other clip.
        int startGeneration = 0;
        /** Set for a track: the count of its clips, which its messages name. */
        std::optional<int> trackClipCount;

        // With a trackClipCount of 3 and 5 removed ranges the text is "Processed 3 clips and
        // removed 5 silence ranges". The 3 includes clips in which no silence was found.
        juce::String removedMessage (int removed) const
        {
            if (trackClipCount.has_value())
                return "Processed " + juce::String (*trackClipCount) + " clips and removed " + juce::String (removed) +
                       " silence ranges";

            return "Removed " + juce::String (removed) + " silence ranges";
        }

        // Reports each outcome through updateJob, because the client that polls the job has no
        // other way to learn it. The order of the checks matters: no edit begins until the
        // analysis has succeeded, the generation matches and there is at least one range to cut.
        void apply (McpToolContext& context, const SilenceRemovalFindings& findings) const
        {
            auto& session = context.getSession();
            const auto& hooks = context.getHooks();

            // The findings can hold the ranges of earlier clips next to an error. Testing the
            // error first drops them, so a track is not cut in part because a later clip failed.
            if (findings.error.isNotEmpty())
                return context.updateJob (jobId, McpJobStatus::failed, findings.error);

            // If the generation was 12 when the job was queued and reads 13 now, the job is
            // rejected and the client has to start again from the new state.
            if (session.getModelGeneration() != startGeneration)
                return context.updateJob (jobId, McpJobStatus::rejected, projectChangedMessage);

            std::size_t rangeCount = 0;

            for (const auto& clip : findings.clips)
                rangeCount += clip.ranges.size();

            // Leaves before beginProjectEdit, so a clip without removable silence opens no project
            // edit and still counts as a success.
            if (rangeCount == 0)
                return context.updateJob (jobId, McpJobStatus::succeeded, removedMessage (0));

            // A missing begin hook is treated like one that returns false. Once this passes, an
            // edit is open and has to be ended by the commit or the cancel below.
            if (! hooks.beginProjectEdit || ! hooks.beginProjectEdit (stepName))
                return context.updateJob (jobId, McpJobStatus::rejected, couldNotStartUndoGestureMessage);

            try
            {
                auto removed = 0;

                // Sums what applySilenceRemoval returns instead of reusing rangeCount, so the
                // message gives the count reported by the removal itself. All clips share the one
                // open edit: if the second of three throws, the cancel below is for the whole
                // edit, including the first clip's cuts.
                for (const auto& clip : findings.clips)
                    removed += applySilenceRemoval (session, context.getEngine(), clip.audioClipId, clip.ranges);

                // Done once after all the clips rather than per clip, and before the commit, so
                // that an exception from here still reaches the cancel path.
                rebuildSongSchedule (context);

                if (hooks.commitProjectEdit)
                    hooks.commitProjectEdit();

                context.updateJob (jobId, McpJobStatus::succeeded, removedMessage (removed));
            }
            catch (const std::exception& error)
            {
                if (hooks.cancelProjectEdit)
                    hooks.cancelProjectEdit();

                context.updateJob (jobId, McpJobStatus::failed, juce::String::fromUTF8 (error.what()));
            }
        }
    };

    /** Queues the job; the findings come back to `step` while the service lives. */
    juce::var queueRemoval (McpToolContext& context, juce::ThreadPool& pool,
                            const std::shared_ptr<const std::atomic<bool>>& alive, const juce::String& jobName,
                            std::vector<SilenceRemovalClip> clips, const SilenceSettings& settings,
                            SilenceRemovalStep step)
    {
        // The callback runs after the handler has returned, so it keeps a plain pointer to the
        // context and its own copy of `step`. The job follows that pointer only after seeing the
        // alive flag true, which is why the flag must turn false before the context is destroyed.
        auto* target = &context;
        // The `true` makes the pool delete the job when it is done. The job takes the flag as a
        // weak pointer, so a waiting job does not prolong its life.
        pool.addJob (new SilenceRemovalJob (jobName, std::move (clips), settings, alive,
                                            [target, step] (const SilenceRemovalFindings& findings)
                                            { step.apply (*target, findings); }),
                     true);
        return context.jobStartedResult (step.jobId);
    }

    // Unlike the removals, this tool captures and analyses inside its handler. The call returns
    // when the result is ready, and a refusal leaves the handler as an exception instead of ending
    // up in a job.
    mcp::ToolDefinition makeAnalyzeTool (McpToolContext& context)
    {
        return {
            .name = "qo_analyze_audio_clip_silence",
            .title = "Analyze Audio Clip Silence",
            .description = "Render one SONG timeline audio clip (an id from the audioClips list of "
                           "qo_get_project_state) to a temporary file and detect its silent ranges. The "
                           "removableSilences of the result are already padded and can be removed with "
                           "qo_remove_silence_from_audio_clip.",
            .inputSchema = mcp::makeObjectSchema (
                silenceProperties ({"audioClipId", audioClipIdProperty()},
                                   {{"includeAudioSegments",
                                     mcp::makeBooleanProperty ("Whether the non-silent segments are included in the "
                                                               "segments output; default true")}},
                                   false),
                {"audioClipId"}),
            .readOnly = true,
            .handler = [&context] (const juce::var& arguments)
            {
                const auto clipId = requireClipId (arguments);
                const auto settings = readSilenceSettings (arguments);
                const auto listAudio = hasJsonProperty (arguments, "includeAudioSegments")
                                           ? requireBool (arguments, "includeAudioSegments")
                                           : true;
                // Captured only after every argument has been checked, so a bad setting is refused
                // before this work starts.
                const auto source = captureAudioClipSilenceSource (context.getSession(), context.getEngine(), clipId);
                return analyzeAudioClipSilence (source, settings, listAudio);
            }};
    }

    mcp::ToolDefinition makeRemoveFromClipTool (McpToolContext& context, juce::ThreadPool& pool,
                                                std::shared_ptr<const std::atomic<bool>> alive)
    {
        return {
            .name = "qo_remove_silence_from_audio_clip",
            .title = "Remove Silence From Audio Clip",
            .description = "Detect and remove the silent ranges of one SONG timeline audio clip in the background; "
                           "returns a jobId to poll with qo_get_job_status. Undoable as \"Remove silence from AUDIO "
                           "CLIP N\". An edit made before the job ends makes it rejected: re-read and retry.",
            .inputSchema = mcp::makeObjectSchema (silenceProperties ({"audioClipId", audioClipIdProperty()}, {}, true),
                                                  {"audioClipId"}),
            .handler = [&context, &pool, alive] (const juce::var& arguments)
            {
                // The generation and the arguments are checked before createJob, so a call refused
                // for either leaves no job record behind.
                context.checkExpectedGeneration (arguments);
                const auto clipId = requireClipId (arguments);
                const auto settings = readSilenceSettings (arguments);
                const auto label = clipLabel (clipId);
                const auto jobId = context.createJob ("remove_silence_from_audio_clip", label);
                std::vector<SilenceRemovalClip> clips;
                clips.push_back (captureClip (context, clipId));
                // The generation is read in the same handler call that copied the clip, so it
                // belongs to the state the copy was taken from. The nullopt selects the message
                // without a clip count.
                return queueRemoval (
                    context, pool, alive, "MCP remove silence from audio clip", std::move (clips), settings,
                    {jobId, "Remove silence from " + label, context.getSession().getModelGeneration(), std::nullopt});
            }};
    }

    mcp::ToolDefinition makeRemoveFromTrackTool (McpToolContext& context, juce::ThreadPool& pool,
                                                 std::shared_ptr<const std::atomic<bool>> alive)
    {
        return {
            .name = "qo_remove_silence_from_audio_track",
            .title = "Remove Silence From Audio Track",
            .description = "Detect and remove the silent ranges of every current clip routed to one audio track (an "
                           "id from the audioTracks list of qo_get_project_state) in the background; returns a jobId "
                           "to poll with qo_get_job_status. Undoable as one project gesture.",
            .inputSchema = mcp::makeObjectSchema (
                silenceProperties (
                    {"audioTrackId", mcp::makeIntegerProperty (1, largestPublished, "The audio track id")}, {}, true),
                {"audioTrackId"}),
            .handler = [&context, &pool, alive] (const juce::var& arguments)
            {
                context.checkExpectedGeneration (arguments);
                // The schema publishes ids up to 2147483647 while the handler accepts them up to
                // largestId. The lower bound of 1 keeps zero and negative numbers away from the
                // unsigned cast.
                const auto trackId =
                    static_cast<std::uint64_t> (requireIntegerInRange (arguments, "audioTrackId", 1, largestId));
                const auto settings = readSilenceSettings (arguments);
                // The set of clips is fixed here. If it is empty, a job is still queued, and with
                // an unchanged generation it succeeds with "Processed 0 clips and removed 0
                // silence ranges".
                const auto clipIds = audioClipIdsForTrack (context.getSession().getProject(),
                                                           context.getEngine().getArrangement(), trackId);
                const auto label = "AUDIO TRACK " + juce::String (trackId);
                const auto jobId = context.createJob ("remove_silence_from_audio_track", label);
                std::vector<SilenceRemovalClip> clips;

                for (const auto clipId : clipIds)
                    clips.push_back (captureClip (context, clipId));

                // The clip count is taken from clipIds because `clips` is moved away in this same
                // call.
                return queueRemoval (context, pool, alive, "MCP remove silence from audio track", std::move (clips),
                                     settings,
                                     {jobId, "Remove silence from " + label, context.getSession().getModelGeneration(),
                                      static_cast<int> (clipIds.size())});
            }};
    }
} // namespace

std::vector<CataloguedTool> makeAudioClipSilenceTools (McpToolContext& context, juce::ThreadPool& pool,
                                                       std::shared_ptr<const std::atomic<bool>> alive)
{
    // The numbers are catalogue positions. The flag is copied into both removal tools, since each
    // handler keeps its own share of it for the jobs it will queue.
    return {{138, makeAnalyzeTool (context)},
            {139, makeRemoveFromClipTool (context, pool, alive)},
            {140, makeRemoveFromTrackTool (context, pool, alive)}};
}

} // namespace qo::desktop::audio_clip_tools
