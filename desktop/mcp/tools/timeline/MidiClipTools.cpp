/*
 * Builds the tools that let an AI client resize, split, duplicate, draw and mute MIDI clips on the
 * song timeline. Each tool pairs a JSON schema with a handler that runs the generation check
 * first, then reads its arguments, then passes a named edit to runProjectEdit. Inside that edit
 * the handler changes the arrangement, turns a failed result into a refusal, calls
 * finishTimelineEdit and builds the reply, in that order. The mute tool differs: it takes a set of
 * clips and accepts a call that changes nothing. The handlers share no state except the service
 * they refer to.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/tools/timeline/TimelineToolParts.h"

namespace qo::desktop::timeline_tools
{
namespace
{
    // Goes through the same signed 64-bit type as the ids in the JSON replies, so the number in an
    // undo name and the number a client receives read alike.
    juce::String idText (std::uint64_t id)
    {
        return juce::String (static_cast<juce::int64> (id));
    }

    // Shared by the resize, split and duplicate schemas; the mute schema has its own texts because
    // it takes a single id, a list or both.
    juce::var clipIdProperty()
    {
        return idProperty ("A MIDI clip id from the timelineItems or midiClips list of qo_get_project_state");
    }

    // Sets both edges of a clip in one call. The handler works out where the clip's whole source
    // content lies on the timeline and passes that along with the new window, so the content keeps
    // its place while the edges move over it.
    mcp::ToolDefinition makeResizeTool (McpToolContext& service)
    {
        // The schema tells the client the ranges, but the handler checks them again, against its
        // own upper limit, and does not rely on the client having followed the schema.
        const auto properties = withExpectedGeneration (
            makeJsonObject ({{"midiClipId", clipIdProperty()},
                             {"timelineStartTick", startTickProperty ("The new visible timeline start")},
                             {"timelineEndTickExclusive",
                              mcp::makeIntegerProperty (1, largestPublished, "The new visible timeline end tick")}}));

        return {.name = "qo_timeline_resize_midi_clip",
                .title = "Timeline Resize MIDI Clip",
                .description =
                    "Resize or trim one MIDI clip to a new visible window. Notes outside the window stay in the "
                    "clip as hidden notes, so a later untrim to the left or right brings them back at their "
                    "former ticks. Undoable as \"Resize MIDI CLIP <id> to ticks <start>-<end>\".",
                .inputSchema =
                    mcp::makeObjectSchema (properties, {"midiClipId", "timelineStartTick", "timelineEndTickExclusive"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto clipId = requireId (arguments, "midiClipId");
                    const auto start = requireIntegerInRange (arguments, "timelineStartTick", 0, largestTick);
                    const auto end = requireIntegerInRange (arguments, "timelineEndTickExclusive", 1, largestTick);

                    // The end is exclusive, so equal ticks would make an empty window: 960 to 960
                    // is refused, while 960 to 961 passes as a clip of one tick.
                    if (start >= end)
                        refuse ("timelineEndTickExclusive must be greater than timelineStartTick");

                    // The edit captures the handler's locals by reference, so it has to run before
                    // the handler returns. The name is built from the checked arguments and
                    // becomes the text of the undo step.
                    return service.runProjectEdit (
                        "Resize MIDI CLIP " + idText (clipId) + " to ticks " + juce::String (start) + "-" +
                            juce::String (end),
                        [&]
                        {
                            // One text serves both the overflow check and the engine's answer, so
                            // the client gets the same refusal whichever of the two stops the
                            // resize.
                            constexpr auto refusal = "MIDI clip resize was rejected or unchanged";
                            const auto& clip = requireMidiClip (service, clipId);
                            // Where the clip's source tick 0 and its content end lie on the timeline.
                            const auto contentStart = clip.timelineStartTick - clip.sourceStartTick;
                            // With a clip at timeline tick 960, a source start of 240 and a source
                            // length of 1920, the content runs from 720 to 2640. Trimming the clip
                            // to 1200-1680 still passes 720 and 2640, which is what keeps the
                            // notes outside the window at their former ticks.
                            const auto contentEnd = checkedSum (contentStart, clip.sourceLengthTicks, refusal);
                            // A window equal to the present one is refused as well, as the text
                            // says, so a client should not read this refusal as proof of a bad
                            // range.
                            requireApplied (service.getEngine().getArrangement().setMidiClipBounds (
                                                clipId, start, end, contentStart, contentEnd),
                                            refusal);
                            finishTimelineEdit (service, false);
                            return service.songTimelineToJson (0, 0);
                        });
                }};
    }

    // Cuts one clip in two. The handler checks just the general tick range; whether the tick falls
    // inside this clip is left to splitMidiClip, whose failure becomes the refusal.
    mcp::ToolDefinition makeSplitTool (McpToolContext& service)
    {
        const auto properties = withExpectedGeneration (
            makeJsonObject ({{"midiClipId", clipIdProperty()},
                             {"splitTick", mcp::makeIntegerProperty (1, largestPublished,
                                                                     "The timeline tick where the clip is split")}}));

        return {.name = "qo_timeline_split_midi_clip",
                .title = "Timeline Split MIDI Clip",
                .description = "Split one MIDI clip at a timeline tick strictly inside it; each side keeps its own "
                               "hidden source notes, and the right side is a new clip (\"rightMidiClipId\"). Undoable "
                               "as \"Split MIDI CLIP <id> at tick <tick>\".",
                .inputSchema = mcp::makeObjectSchema (properties, {"midiClipId", "splitTick"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto clipId = requireId (arguments, "midiClipId");
                    // The range begins at 1 because a clip starts at tick 0 at the earliest and
                    // the cut has to lie after its start.
                    const auto splitTick = requireIntegerInRange (arguments, "splitTick", 1, largestTick);

                    return service.runProjectEdit (
                        "Split MIDI CLIP " + idText (clipId) + " at tick " + juce::String (splitTick),
                        [&]
                        {
                            // Called for its refusal alone: an unknown id is reported as such and
                            // not as a rejected split. The clip it returns is not needed.
                            requireMidiClip (service, clipId);
                            // Filled in by splitMidiClip, and read only after requireApplied has
                            // let the split through.
                            std::uint64_t rightClipId = 0;
                            requireApplied (
                                service.getEngine().getArrangement().splitMidiClip (clipId, splitTick, rightClipId),
                                "MIDI clip split was rejected");
                            finishTimelineEdit (service, false);
                            // The right side is the new clip, so its id is the one the client
                            // could not know. The cast is needed because juce::var has no
                            // constructor for unsigned 64-bit integers.
                            return withKey (service.songTimelineToJson (0, 0), "rightMidiClipId",
                                            static_cast<juce::int64> (rightClipId));
                        });
                }};
    }

    // Copies a clip to another start tick. No target track is asked for, since the copy stays on
    // the track of its source.
    mcp::ToolDefinition makeDuplicateTool (McpToolContext& service)
    {
        const auto properties = withExpectedGeneration (
            makeJsonObject ({{"midiClipId", clipIdProperty()},
                             {"timelineStartTick", startTickProperty ("The timeline start tick of the duplicate")}}));

        return {.name = "qo_timeline_duplicate_midi_clip",
                .title = "Timeline Duplicate MIDI Clip",
                .description =
                    "Duplicate one MIDI clip, notes and hidden notes included, to a new timeline start tick on "
                    "its track; the copy is \"newMidiClipId\". Undoable as \"Duplicate MIDI CLIP <id> to tick "
                    "<tick>\".",
                .inputSchema = mcp::makeObjectSchema (properties, {"midiClipId", "timelineStartTick"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto clipId = requireId (arguments, "midiClipId");
                    const auto start = requireIntegerInRange (arguments, "timelineStartTick", 0, largestTick);

                    return service.runProjectEdit (
                        "Duplicate MIDI CLIP " + idText (clipId) + " to tick " + juce::String (start),
                        [&]
                        {
                            constexpr auto refusal = "MIDI clip duplicate was rejected";
                            const auto& clip = requireMidiClip (service, clipId);
                            // The sum is thrown away; the call is there for its check. The start
                            // passed its own range check, but start plus clip length, the end of
                            // the copy, can still be too large, and that has to be refused before
                            // the arrangement is touched.
                            checkedSum (start, clip.timelineLengthTicks, refusal);
                            const auto copyId = service.getEngine().getArrangement().duplicateMidiClip (clipId, start);
                            // Id 0 stands for failure here, so it must be ruled out before the id
                            // goes into the reply.
                            requireApplied (copyId != 0, refusal);
                            finishTimelineEdit (service, false);
                            return withKey (service.songTimelineToJson (0, 0), "newMidiClipId",
                                            static_cast<juce::int64> (copyId));
                        });
                }};
    }

    // Creates a clip without notes; the note tools can then fill it, using the returned
    // midiClipId.
    mcp::ToolDefinition makeDrawTool (McpToolContext& service)
    {
        const auto properties = withExpectedGeneration (makeJsonObject (
            {{"audioTrackId", idProperty ("An instrument track id from the audioTracks list of qo_get_project_state")},
             {"timelineStartTick", startTickProperty ("The timeline start tick of the clip")},
             {"timelineLengthTicks", mcp::makeIntegerProperty (1, largestPublished, "The clip length in ticks")}}));

        return {
            .name = "qo_timeline_draw_midi_clip",
            .title = "Timeline Draw MIDI Clip",
            .description = "Create an empty MIDI clip on the SONG timeline on an instrument track, as the DRAW tool of "
                           "the timeline does; audioTrackId must belong to an instrument track, the start and the "
                           "length are exact timeline ticks. The new clip is \"midiClipId\". Undoable as \"Draw MIDI "
                           "CLIP on MIDI TRACK <id> at tick <tick>\".",
            .inputSchema =
                mcp::makeObjectSchema (properties, {"audioTrackId", "timelineStartTick", "timelineLengthTicks"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                const auto trackId = requireId (arguments, "audioTrackId");
                const auto start = requireIntegerInRange (arguments, "timelineStartTick", 0, largestTick);
                const auto length = requireIntegerInRange (arguments, "timelineLengthTicks", 1, largestTick);
                // The track is looked up before the edit begins, so a wrong id or a track of
                // another kind is refused without starting a project edit.
                const auto* track = service.getSession().findAudioTrack (trackId);

                // The null test has to come first, as isInstrument is called through the pointer.
                // Both cases give the same refusal.
                if (track == nullptr || ! track->isInstrument())
                    refuse ("Unknown instrument track audioTrackId");

                return service.runProjectEdit (
                    "Draw MIDI CLIP on MIDI TRACK " + idText (trackId) + " at tick " + juce::String (start),
                    [&]
                    {
                        constexpr auto refusal = "MIDI clip draw was rejected";
                        // Start and length are each in range by now, but their sum, the end of the
                        // clip, needs a check of its own.
                        checkedSum (start, length, refusal);
                        const auto clipId = service.getEngine().getArrangement().addMidiClip (trackId, start, length);
                        requireApplied (clipId != 0, refusal);
                        finishTimelineEdit (service, false);
                        const auto id = static_cast<juce::int64> (clipId);
                        // The same id goes out under two keys, so a client that reads either name
                        // finds the new clip; keep both in step.
                        return withKey (withKey (service.songTimelineToJson (0, 0), "midiClipId", id),
                                        "firstCreatedMidiClipId", id);
                    });
            }};
    }

    // Mutes or unmutes a set of clips as one edit. It answers with a short result of its own
    // instead of the whole timeline.
    mcp::ToolDefinition makeMuteTool (McpToolContext& service)
    {
        const auto properties = withExpectedGeneration (makeJsonObject (
            {{"midiClipId", idProperty ("A single MIDI clip id from the timelineItems list of qo_get_project_state")},
             {"midiClipIds",
              makePositiveIntegerArraySchema ("A MIDI clip id from the timelineItems list of qo_get_project_state")},
             {"muted", mcp::makeBooleanProperty ("True to mute the clips, false to unmute them")}}));

        return {
            .name = "qo_set_midi_clip_mute",
            .title = "Set MIDI Clip Mute",
            .description = "Mute or unmute one or more SONG timeline MIDI clips, given by midiClipId, midiClipIds or "
                           "both; only the clips change, not the mute state of their instrument track. Undoable as a "
                           "timeline edit (\"Change MUTE to ON for 2 timeline MIDI clips\").",
            .inputSchema = mcp::makeObjectSchema (properties, {"muted"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                auto clipIds = requireIdArray (arguments, "midiClipIds");

                // Inserting into the set merges both ways of naming clips: midiClipId 5 with
                // midiClipIds 5 and 8 gives two clips, not three.
                if (hasJsonProperty (arguments, "midiClipId"))
                    clipIds.insert (requireIntegerInRange (arguments, "midiClipId", 1, largestId));

                if (clipIds.empty())
                    refuse ("Provide midiClipId or midiClipIds");

                auto& arrangement = service.getEngine().getArrangement();

                // All ids are checked before the edit starts, so one unknown id refuses the call
                // before any clip has been changed.
                for (const auto id : clipIds)
                    if (arrangement.findMidiClip (static_cast<std::uint64_t> (id)) == nullptr)
                        refuse ("Unknown midiClipId " + juce::String (id));

                const bool muted = requireBool (arguments, "muted");
                // The count appears only for several clips: "for timeline MIDI clip" with one,
                // "for 2 timeline MIDI clips" with two. Duplicates are already merged, so the
                // count is of distinct clips.
                const auto clipText = clipIds.size() == 1
                                          ? juce::String ("timeline MIDI clip")
                                          : juce::String (static_cast<int> (clipIds.size())) + " timeline MIDI clips";

                return service.runProjectEdit (
                    "Change MUTE to " + juce::String (muted ? "ON" : "OFF") + " for " + clipText,
                    [&]
                    {
                        bool changed = false;

                        // The call stands to the left of ||, so it runs for each clip. With the
                        // operands swapped, the first changed clip would short-circuit the rest
                        // and leave them as they were.
                        for (const auto id : clipIds)
                            changed = arrangement.setMidiClipMuted (static_cast<std::uint64_t> (id), muted) || changed;

                        // If no clip changed there is nothing to finish, and the reply says
                        // "changed": false instead of refusing, unlike the other tools here.
                        if (changed)
                            finishTimelineEdit (service, false);

                        // The generation is read after the edit, so the client gets the value that
                        // holds once the mute is done.
                        return makeJsonObject (
                            {{"ok", true},
                             {"modelGeneration", service.getSession().getModelGeneration()},
                             {"changed", changed},
                             {"muted", muted},
                             {"midiClipIds", jsonArrayOf (clipIds, [] (juce::int64 id) { return juce::var (id); })}});
                    });
            }};
    }
} // namespace

// Pairs each tool with its catalogue position; the mute tool sits at 174, apart from the others.
// The handlers keep a reference to service, so service must outlive the returned tools.
std::vector<CataloguedTool> makeMidiClipTools (McpToolContext& service)
{
    return {{94, makeResizeTool (service)},
            {95, makeSplitTool (service)},
            {96, makeDuplicateTool (service)},
            {97, makeDrawTool (service)},
            {174, makeMuteTool (service)}};
}

} // namespace qo::desktop::timeline_tools
