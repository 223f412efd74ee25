/*
 * Defines the AI tools that edit audio clips on the SONG timeline: stretch, bend, reverse,
 * left/right split, MIDI extraction, its cancellation and mute. Handlers that edit read and check
 * their arguments first and open an undo step only afterwards. Stretch and bend start a job and
 * answer with it, and a completion callback finishes the job and its step later. Reverse, split,
 * extraction and mute do their work inside the step and answer with the result. Handlers hold the
 * context by reference, so it has to outlive the tool definitions.
 */
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpJobSteps.h"
#include "desktop/mcp/TimelineItemJson.h"
#include "desktop/mcp/tools/audioclips/AudioClipToolParts.h"

#include <algorithm>
#include <set>

namespace qo::desktop::audio_clip_tools
{
namespace
{
    // Bend answers with this text too, because both requests go through jobStartOf.
    constexpr const char* clipBusyMessage = "A timestretch is already running for this clip";

    /** The completion of a started stretch or bend, on the message thread: nothing once the
        tool service is gone; otherwise the step is committed (applied) or cancelled and the
        job finished. */
    std::function<void (runtime::TimelineAudioStretchCompletion)>
    completionFor (McpToolContext& context, const juce::String& jobId, const juce::String& word)
    {
        // The completion may arrive after the context has been destroyed, so it holds a weak
        // reference, and copies of the job id and word, instead of the plain reference passed in.
        juce::WeakReference<McpToolContext> weak (&context);

        return [weak, jobId, word] (runtime::TimelineAudioStretchCompletion completion)
        {
            // The hooks and job table are fetched from the living context at this moment and not
            // captured earlier, since they would be gone together with it.
            if (auto* alive = weak.get())
                finishJobStep (alive->getHooks(), alive->getJobTable(), jobId, completion.status, completion.message,
                               word);
        };
    }

    /** What a stretch or bend request answered at once, as the job's start. */
    McpJobStart jobStartOf (runtime::TimelineAudioStretchOutcome outcome, const char* notEligible)
    {
        // Only `started` leaves the job running, to be ended by the completion callback. The other
        // outcomes end the job here: a request that changes nothing counts as a success, a busy
        // clip is rejected with the shared message, and whatever else the session answers is
        // rejected with the caller's `notEligible` text.
        switch (outcome.status)
        {
        case runtime::TimelineAudioStretchOutcome::started:
            return McpJobStart::running();
        case runtime::TimelineAudioStretchOutcome::noChange:
            return McpJobStart::finishedAtOnce (McpJobStatus::succeeded, "No change");
        case runtime::TimelineAudioStretchOutcome::clipBusy:
            return McpJobStart::finishedAtOnce (McpJobStatus::rejected, clipBusyMessage);
        default:
            return McpJobStart::finishedAtOnce (McpJobStatus::rejected, notEligible);
        }
    }

    // The handler does not look the clip up itself. Whether the clip exists and can be stretched
    // is left to the session's request, and jobStartOf turns that answer into the state of the
    // job.
    mcp::ToolDefinition makeStretchTool (McpToolContext& context)
    {
        return {
            .name = "qo_stretch_audio_clip",
            .title = "Stretch Audio Clip",
            .description = "Start an asynchronous time-stretch of one SONG timeline audio clip to a target start tick "
                           "and length in ticks and return a jobId to poll with qo_get_job_status. On success "
                           "undoable as \"TIMESTRETCH AUDIO CLIP\".",
            .inputSchema = mcp::makeObjectSchema (
                propertiesOf ({{"audioClipId", audioClipIdProperty()},
                               {"timelineStartTick",
                                mcp::makeIntegerProperty (0, largestPublished, "The target timeline start tick")},
                               {"timelineLengthTicks",
                                mcp::makeIntegerProperty (1, largestPublished, "The target clip length in ticks")}}),
                {"audioClipId", "timelineStartTick", "timelineLengthTicks"}),
            .handler = [&context] (const juce::var& arguments)
            {
                context.checkExpectedGeneration (arguments);
                const auto clipId = requireClipId (arguments);
                // A start of 0 is the beginning of the song and is allowed, while a length must be
                // at least 1 tick. For example, start 0 with length 960 passes these checks and
                // start 0 with length 0 does not.
                const auto start = requireIntegerInRange (arguments, "timelineStartTick", 0, largestTick);
                const auto length = requireIntegerInRange (arguments, "timelineLengthTicks", 1, largestTick);
                const auto label = clipLabel (clipId);

                // The inner function gets the new job's id so that the completion can be tied to
                // that job. It captures the handler's locals by reference, so it may only run
                // before this call returns. What has to live until the stretch ends is copied into
                // the function made by completionFor.
                return startJobInProjectEditStep (
                    context.getHooks(), context.getJobTable(), "TIMESTRETCH " + label, "stretch_audio_clip", label,
                    [&] (const juce::String& jobId)
                    {
                        return jobStartOf (context.getSession().requestTimelineAudioClipStretch (
                                               context.getEngine(), clipId, start, length,
                                               completionFor (context, jobId, "TIMESTRETCH"), false),
                                           "Audio clip is not eligible for timestretch");
                    });
            }};
    }

    // Follows the same path as the stretch tool, with two tick positions in place of a start and a
    // length. Keep the two alike when the way jobs are started or finished changes.
    mcp::ToolDefinition makeBendTool (McpToolContext& context)
    {
        return {.name = "qo_bend_audio_clip",
                .title = "Bend Audio Clip",
                .description =
                    "Start an asynchronous offline BEND of one SONG timeline audio clip and return a jobId to "
                    "poll with qo_get_job_status. sourceTimelineTick selects a point inside the clip and "
                    "targetTimelineTick moves that point: the audio before it is time-stretched or cut to "
                    "reach the target, and the rest of the audio shifts after it. On success undoable as "
                    "\"BEND AUDIO CLIP\".",
                .inputSchema = mcp::makeObjectSchema (
                    propertiesOf (
                        {{"audioClipId", audioClipIdProperty()},
                         {"sourceTimelineTick",
                          mcp::makeIntegerProperty (0, largestPublished, "The source point inside the current clip")},
                         {"targetTimelineTick",
                          mcp::makeIntegerProperty (0, largestPublished,
                                                    "The target timeline position for that source point")}}),
                    {"audioClipId", "sourceTimelineTick", "targetTimelineTick"}),
                .handler = [&context] (const juce::var& arguments)
                {
                    context.checkExpectedGeneration (arguments);
                    const auto clipId = requireClipId (arguments);
                    // Both ticks are checked only against the general tick range. That the source
                    // lies inside the clip is not tested here, and neither is a target equal to
                    // the source: the session's request decides, and its answer comes back as a
                    // job that ends at once.
                    const auto source = requireIntegerInRange (arguments, "sourceTimelineTick", 0, largestTick);
                    const auto target = requireIntegerInRange (arguments, "targetTimelineTick", 0, largestTick);
                    const auto label = clipLabel (clipId);

                    // The step text names both ticks, so moving tick 960 to 1200 ends in "from
                    // tick 960 to 1200", while the job itself carries only the clip label.
                    return startJobInProjectEditStep (
                        context.getHooks(), context.getJobTable(),
                        "BEND " + label + " from tick " + juce::String (source) + " to " + juce::String (target),
                        "bend_audio_clip", label,
                        [&] (const juce::String& jobId)
                        {
                            return jobStartOf (context.getSession().requestTimelineAudioClipBend (
                                                   context.getEngine(), clipId, source, target,
                                                   completionFor (context, jobId, "BEND")),
                                               "Audio clip is not eligible for bend");
                        });
                }};
    }

    // Reads the model generation and the timeline items at the moment of the call, so after an
    // edit it has to be called once the commit is done; otherwise the answer would show the
    // generation from before it.
    juce::var reverseResult (McpToolContext& context, std::uint64_t clipId, bool reverse, bool changed)
    {
        return makeJsonObject ({{"ok", true},
                                {"modelGeneration", context.getSession().getModelGeneration()},
                                {"audioClipId", jsonId (clipId)},
                                {"reverse", reverse},
                                {"changed", changed},
                                {"timelineItems", timelineItemsToJson (context.getEngine().getArrangement())}});
    }

    mcp::ToolDefinition makeReverseTool (McpToolContext& context)
    {
        return {.name = "qo_set_audio_clip_reverse",
                .title = "Set Audio Clip Reverse",
                .description =
                    "Set or toggle REVERSE of one SONG timeline audio clip, whose id comes from the audioClips "
                    "list of qo_get_project_state or from its timelineItems of kind \"audio_clip\". Without "
                    "reverse the current value is toggled. Undoable as one project edit.",
                .inputSchema = mcp::makeObjectSchema (
                    propertiesOf (
                        {{"audioClipId", audioClipIdProperty()},
                         {"reverse", mcp::makeBooleanProperty ("The desired reverse state; leave out to toggle")}}),
                    {"audioClipId"}),
                .handler = [&context] (const juce::var& arguments)
                {
                    context.checkExpectedGeneration (arguments);
                    const auto clipId = requireClipId (arguments);
                    // The flag is copied before anything changes. It serves both as the value to
                    // toggle from and as the test for a request that changes nothing.
                    const auto current = requireAudioClip (context, clipId).reverse;
                    // With `reverse` left out, a clip that is reversed now gets false and one that
                    // is not gets true. A value that is given is taken as it is, so sending true
                    // twice leaves the clip reversed.
                    const auto reverse =
                        hasJsonProperty (arguments, "reverse") ? requireBool (arguments, "reverse") : ! current;

                    // Reached only with an explicit value, since a toggle always differs from the
                    // current one. Returning before runProjectEdit keeps a request without effect
                    // from opening an undo step.
                    if (reverse == current)
                        return reverseResult (context, clipId, reverse, false);

                    return context.runProjectEdit (
                        "Change REVERSE to " + juce::String (reverse ? "ON" : "OFF") + " for " + clipLabel (clipId),
                        [&]
                        {
                            // The arrangement is changed directly, so nothing is committed until
                            // it has accepted the change. The lines below rely on `refuse` not
                            // returning.
                            if (! context.getEngine().getArrangement().setAudioClipReverse (clipId, reverse))
                                refuse ("Audio clip reverse change was rejected");

                            // The order matters: the edit is committed first, then the song
                            // schedule is rebuilt from the changed arrangement, and only then is
                            // the answer built, so that it carries the state after the edit.
                            context.getSession().commitSequencerEdit (context.getEngine(), false);
                            rebuildSongSchedule (context);
                            return reverseResult (context, clipId, reverse, true);
                        });
                }};
    }

    // The handler checks that the clip exists, but whether it is stereo and can be split is
    // decided by the session, whose result carries both the success flag and the ids of the new
    // tracks, lanes and clips.
    mcp::ToolDefinition makeSeparateTool (McpToolContext& context)
    {
        return {.name = "qo_separate_audio_clip_lr",
                .title = "Separate Audio Clip L/R",
                .description = "Split a stereo SONG timeline audio clip into two new mono audio tracks: the left and "
                               "right channel clips start at the source clip's position, the new tracks are panned "
                               "hard left and hard right, and the source clip is muted. Undoable as a project edit.",
                .inputSchema = mcp::makeObjectSchema (
                    propertiesOf (
                        {{"audioClipId", mcp::makeIntegerProperty (1, largestPublished, "The stereo audio clip id")}}),
                    {"audioClipId"}),
                .handler = [&context] (const juce::var& arguments)
                {
                    context.checkExpectedGeneration (arguments);
                    const auto clipId = requireClipId (arguments);
                    // The returned clip is not used; the call is made for its check, so that an
                    // unknown id is turned down before an undo step is opened.
                    requireAudioClip (context, clipId);

                    return context.runProjectEdit (
                        "Separate L/R for timeline audio clip",
                        [&]
                        {
                            auto& session = context.getSession();
                            const auto split = session.splitStereoAudioClip (context.getEngine(), clipId);

                            // The session's own message is passed on when it has one, as it can
                            // name the cause; the fixed sentence only stands in for an empty
                            // message.
                            if (! split.ok)
                                refuse (split.message.isNotEmpty()
                                            ? split.message
                                            : juce::String ("Could not separate the audio clip."));

                            // Playback is pointed at the song before the schedule is rebuilt, so
                            // the rebuild already runs with the song as the target. The new tracks
                            // are part of the timeline and not of a single pattern.
                            session.setActivePlaybackTarget (domain::PlaybackTarget::song());
                            context.getEngine().rebuildTimelineSchedule();
                            return makeJsonObject ({{"ok", true},
                                                    {"modelGeneration", session.getModelGeneration()},
                                                    {"leftAudioTrackId", jsonId (split.leftAudioTrackId)},
                                                    {"leftAudioLaneId", jsonId (split.leftAudioLaneId)},
                                                    {"leftAudioClipId", jsonId (split.leftAudioClipId)},
                                                    {"rightAudioTrackId", jsonId (split.rightAudioTrackId)},
                                                    {"rightAudioLaneId", jsonId (split.rightAudioLaneId)},
                                                    {"rightAudioClipId", jsonId (split.rightAudioClipId)},
                                                    {"sourceAudioClipMuted", true}});
                        });
                }};
    }

    // Analysis and writing of the notes happen in one session call inside the undo step, so the
    // answer already holds the finished clip and its note count, and there is no job to poll.
    mcp::ToolDefinition makeExtractTool (McpToolContext& context)
    {
        return {.name = "qo_extract_audio_clip_to_midi",
                .title = "Extract Audio Clip To MIDI",
                .description =
                    "Analyse one SONG timeline audio clip and write the detected notes into a new instrument "
                    "track, as a new MIDI clip at the same timeline position. Mode \"drums\" detects "
                    "transients and maps them to C3 kick, C#3 snare, D3 hihat and D#3 percussion; \"chords\" "
                    "writes stacks of chord notes; \"melody\" writes monophonic melody notes. Undoable as a "
                    "project edit.",
                .inputSchema = mcp::makeObjectSchema (
                    propertiesOf ({{"audioClipId", mcp::makeIntegerProperty (1, largestPublished, "The audio clip id")},
                                   {"mode", mcp::makeStringEnumProperty ({"drums", "chords", "melody"})}}),
                    {"audioClipId", "mode"}),
                .handler = [&context] (const juce::var& arguments)
                {
                    context.checkExpectedGeneration (arguments);
                    const auto clipId = requireClipId (arguments);
                    requireAudioClip (context, clipId);
                    // The mode is parsed before the step is opened, so a wrong word leaves no
                    // trace in the undo history. The parser gives an empty optional for a word it
                    // does not know, and it is dereferenced below only after that test.
                    const auto mode = runtime::parseTimelineAudioMidiExtractionMode (requireString (arguments, "mode"));

                    if (! mode.has_value())
                        refuse ("mode must be drums, chords, or melody");

                    // One name serves two places: as it stands in the text of the undo step, and
                    // in lower case in the answer.
                    const auto modeName = runtime::timelineAudioMidiExtractionModeName (*mode);

                    return context.runProjectEdit (
                        "Extract " + modeName + " from AUDIO CLIP " + juce::String (clipId),
                        [&]
                        {
                            auto& session = context.getSession();
                            const auto outcome =
                                session.extractMidiFromTimelineAudioClip (context.getEngine(), clipId, *mode);

                            // A failed extraction is refused inside the step and never reaches the
                            // playback change or the answer below, so the ids and the note count
                            // are reported only for a success.
                            if (! outcome.success)
                                refuse (outcome.message.isNotEmpty()
                                            ? outcome.message
                                            : juce::String ("Could not extract MIDI from the audio clip."));

                            session.setActivePlaybackTarget (domain::PlaybackTarget::song());
                            context.getEngine().rebuildTimelineSchedule();
                            return makeJsonObject ({{"ok", true},
                                                    {"modelGeneration", session.getModelGeneration()},
                                                    {"audioClipId", jsonId (clipId)},
                                                    {"mode", modeName.toLowerCase()},
                                                    {"audioTrackId", jsonId (outcome.audioTrackId)},
                                                    {"midiClipId", jsonId (outcome.midiClipId)},
                                                    {"noteCount", outcome.noteCount}});
                        });
                }};
    }

    // Ignores its arguments, checks no generation and opens no undo step: it only passes the
    // request on to the host.
    mcp::ToolDefinition makeCancelExtractionTool (McpToolContext& context)
    {
        return {.name = "qo_cancel_audio_midi_extraction",
                .title = "Cancel Audio MIDI Extraction",
                .description = "Cancel the running timeline EXTRACT (audio-to-MIDI) job of the SONG page, as the "
                               "CANCEL button shown during an extraction does.",
                .inputSchema = mcp::makeObjectSchema (propertiesOf ({}, false), {}, mcp::SchemaProperties::alwaysWrite),
                .handler = [&context] (const juce::var&)
                {
                    // The hook is a function the host may leave unset. Calling an empty
                    // std::function would throw std::bad_function_call, so that case gets a
                    // readable refusal first. Whatever the hook returns becomes the tool's answer
                    // unchanged.
                    const auto& cancel = context.getHooks().cancelAudioMidiExtraction;

                    if (! cancel)
                        refuse ("Audio MIDI extraction cancellation is not available in this host");

                    return cancel();
                }};
    }

    // Takes a single id, a list or both, and treats them as one set of clips that change together
    // in one undo step.
    mcp::ToolDefinition makeMuteTool (McpToolContext& context)
    {
        return {.name = "qo_set_audio_clip_mute",
                .title = "Set Audio Clip Mute",
                .description =
                    "Mute or unmute one or more SONG timeline audio clips, given by audioClipId, audioClipIds "
                    "or both; only the clips change, not the mute state of their audio track. Undoable as a "
                    "timeline edit (\"Change MUTE to ON for 2 timeline audio clips\").",
                .inputSchema = mcp::makeObjectSchema (
                    propertiesOf (
                        {{"audioClipId", mcp::makeIntegerProperty (1, largestPublished, "A single audio clip id")},
                         {"audioClipIds", makePositiveIntegerArraySchema ("An audio clip id")},
                         {"muted", mcp::makeBooleanProperty ("True to mute the clips, false to unmute them")}}),
                    {"muted"}),
                .handler = [&context] (const juce::var& arguments)
                {
                    context.checkExpectedGeneration (arguments);
                    auto ids = requireIdArray (arguments, "audioClipIds");

                    // Merged into the ids from the array, so the two arguments add up and neither
                    // replaces the other. With audioClipId 7 and audioClipIds 7 and 9, the clips
                    // to change are 7 and 9, and the step text speaks of 2 clips.
                    if (hasJsonProperty (arguments, "audioClipId"))
                        ids.insert (requireIntegerInRange (arguments, "audioClipId", 1, largestId));

                    // An empty set must not get further: the all_of test below is true for an
                    // empty range, so the call would answer "ok" with no change instead of telling
                    // the client that no clip was named.
                    if (ids.empty())
                        refuse ("Provide audioClipId or audioClipIds");

                    const auto& arrangement = context.getEngine().getArrangement();
                    std::set<std::uint64_t> clipIds;

                    // Every id is looked up before anything is changed, so one unknown id refuses
                    // the whole request and no clip is left half done. The all_of test below also
                    // relies on this, as it uses the found clip without a null test.
                    for (const auto id : ids)
                    {
                        if (arrangement.findAudioClip (static_cast<std::uint64_t> (id)) == nullptr)
                            refuse ("Unknown audioClipId " + juce::String (id));

                        clipIds.insert (static_cast<std::uint64_t> (id));
                    }

                    const bool muted = requireBool (arguments, "muted");
                    // Counts the distinct clips asked for, not those whose flag will change: with
                    // three clips of which one is muted already, muting them still reads "3
                    // timeline audio clips".
                    const auto clipText = clipIds.size() == 1 ? juce::String ("timeline audio clip")
                                                              : juce::String (static_cast<int> (clipIds.size())) +
                                                                    " timeline audio clips";

                    // Shared by the path without a change and the one with an edit. The generation
                    // is read when the function is called, so the edit path has to call it after
                    // the clips are changed. The ids come out in ascending order without
                    // duplicates, as the set holds them, whatever order the client sent.
                    const auto answer = [&] (bool changed)
                    {
                        return makeJsonObject ({{"ok", true},
                                                {"modelGeneration", context.getSession().getModelGeneration()},
                                                {"changed", changed},
                                                {"muted", muted},
                                                {"audioClipIds", jsonArrayOf (clipIds, [] (std::uint64_t id)
                                                                              { return juce::var (jsonId (id)); })}});
                    };

                    // Clips that all have the flag already: no step, as a step that changes nothing
                    // would leave an undo entry that does nothing.
                    if (std::all_of (clipIds.begin(), clipIds.end(),
                                     [&] (std::uint64_t id) { return arrangement.findAudioClip (id)->muted == muted; }))
                        return answer (false);

                    // Reached only when at least one clip has the other state, so the step has
                    // something to undo.
                    return context.runProjectEdit (
                        "Change MUTE to " + juce::String (muted ? "ON" : "OFF") + " for " + clipText,
                        [&]
                        {
                            // The session takes the whole set in one call and tells whether
                            // anything changed. That flag decides whether the schedule is rebuilt,
                            // and it is also what the client is told.
                            const auto changed =
                                context.getSession().setAudioClipsMuted (context.getEngine(), clipIds, muted);

                            if (changed)
                                rebuildSongSchedule (context);

                            return answer (changed);
                        });
                }};
    }
} // namespace

// Pairs each tool with its fixed place in the catalogue. The numbers must lie within the
// catalogue's range and be unique across all tool domains, or ToolCatalogue::add throws. They need
// not be consecutive: this list jumps from 137 to 169 and leaves out 172.
std::vector<CataloguedTool> makeAudioClipEditTools (McpToolContext& context)
{
    return {{135, makeStretchTool (context)}, {136, makeBendTool (context)},
            {137, makeReverseTool (context)}, {169, makeSeparateTool (context)},
            {170, makeExtractTool (context)}, {171, makeCancelExtractionTool (context)},
            {173, makeMuteTool (context)}};
}

} // namespace qo::desktop::audio_clip_tools
