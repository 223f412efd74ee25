/*
 * Describes the SONG page's commands to the AI and passes their calls on to the host without
 * interpreting the arguments. makeSongPageTools builds the schemas and wraps each command with
 * forwardingTool, whose handler first checks the project generation where the record asks for it
 * and then calls forwardTimelineTool. That function is the single way to the host: it looks up the
 * hook at each call, runs the command by name and turns a refusal into a tool error. The records
 * share the context by reference, so it must outlive them.
 */
#include "desktop/mcp/tools/songpage/SongPageTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/TimelineClipSelectionSchema.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{

// Does no generation check of its own; a caller outside this domain whose command changes the
// project has to check before it calls.
juce::var forwardTimelineTool (const McpToolContext& context, const juce::String& command, const juce::var& arguments)
{
    const auto& run = context.getHooks().runTimelineTool;

    if (run == nullptr)
        throw mcp::ToolError ("Timeline workspace is not available");

    // An exception thrown by the host passes straight through; only a returned refusal is
    // translated below.
    auto answer = run (command, arguments);

    // All three tests are needed. A missing "ok" would also convert to false, so without isBool a
    // plain reading such as {"recording": false} would be taken for a failure. Here silence means
    // success: only an object with a boolean "ok" of false is refused.
    if (answer.isObject() && answer["ok"].isBool() && ! static_cast<bool> (answer["ok"]))
    {
        // An absent "error" gives an empty text, which the general message replaces, so the tool
        // error is never blank.
        const auto error = answer["error"].toString();
        throw mcp::ToolError (error.isNotEmpty() ? error.toStdString() : std::string ("Timeline tool failed"));
    }

    return answer;
}

namespace
{
    // 2^31 - 1, the upper limit the schemas state for a track id. The handlers here do not test it
    // again.
    constexpr juce::int64 largestPublishedId = 2147483647;

    /** Which commands change the project and so check the caller's generation first. */
    enum class GenerationCheck
    {
        // For reading and for interface state, such as the cursor tool or an arm dot, which does
        // not depend on the caller's view of the project.
        none,
        // The check runs before the command is forwarded. Clearing mutes, clearing solos and the
        // live bounce use it.
        before
    };

    // Builds one catalogue record around a host command. The name is what the AI calls and the
    // command is what the host receives; keeping both in one call makes a mismatch easy to see.
    CataloguedTool forwardingTool (McpToolContext& context, int position, const char* name, const char* title,
                                   const char* description, const juce::var& schema, bool readOnly, const char* command,
                                   GenerationCheck check)
    {
        // The handler owns a juce::String copy of the command and a copy of the check, but only a
        // reference to the context.
        return {position,
                {.name = name,
                 .title = title,
                 .description = description,
                 .inputSchema = schema,
                 .readOnly = readOnly,
                 .handler = [&context, command = juce::String (command), check] (const juce::var& arguments)
                 {
                     // Must come before forwarding: the call returns nothing, so it can stop a
                     // stale request only by throwing, and after the command has run that would be
                     // too late.
                     if (check == GenerationCheck::before)
                         context.checkExpectedGeneration (arguments);

                     return forwardTimelineTool (context, command, arguments);
                 }}};
    }

    // A boolean without a description, for switches whose property name says enough.
    juce::var plainBoolean()
    {
        return makeJsonObject ({{"type", "boolean"}});
    }

    // Ids start at 1, so the schema rules out 0 as a track. The description is a parameter because
    // instrument and audio tracks share the property name "audioTrackId".
    juce::var trackIdProperty (const char* description)
    {
        return mcp::makeIntegerProperty (1, largestPublishedId, description);
    }
} // namespace

std::vector<CataloguedTool> makeSongPageTools (McpToolContext& context)
{
    using enum GenerationCheck;

    // Both properties are required: the caller states the wanted arm state, so a repeated call
    // does not toggle it.
    const auto instrumentArm = mcp::makeObjectSchema (
        makeJsonObject ({{"audioTrackId", trackIdProperty ("The instrument track id")}, {"armed", plainBoolean()}}),
        {"audioTrackId", "armed"});
    // The six names correspond to the toolbar buttons listed in the tool's description, so a new
    // cursor tool needs a change in both.
    const auto editTool = mcp::makeObjectSchema (
        makeJsonObject ({{"tool", mcp::makeStringEnumProperty ({"select", "cut", "erase", "listen", "bend", "draw"})}}),
        {"tool"});
    // No switch is marked required, because any one of the three is enough. An empty object
    // therefore gets past this schema and is left to the song page to answer.
    const auto waveformLod = mcp::makeObjectSchema (makeJsonObject (
        {{"lodOnMovement", plainBoolean()}, {"lodOnAudioClipEdit", plainBoolean()}, {"lodOnPlay", plainBoolean()}}));
    // Shared by the two clearing tools. The generation is offered but not required, and there is
    // nothing to select, since these commands cover the whole sidebar.
    const auto generationOnly =
        mcp::makeObjectSchema (makeJsonObject ({{"expectedGeneration", mcp::makeExpectedGenerationProperty()}}));
    // Has the same shape as the instrument schema but its own track description, so the caller
    // picks an id of the right kind.
    const auto audioArm = mcp::makeObjectSchema (
        makeJsonObject ({{"audioTrackId", trackIdProperty ("The audio track id")}, {"armed", plainBoolean()}}),
        {"audioTrackId", "armed"});
    // Only the track is required, since the input can be named by sourceId or by the older channel
    // pair. The schema does not demand either, so a call with the track alone is forwarded and the
    // host decides. firstChannel counts from zero, so 0 to 15 covers sixteen inputs.
    const auto input = mcp::makeObjectSchema (
        makeJsonObject (
            {{"audioTrackId", trackIdProperty ("The audio track id")},
             {"sourceId", mcp::makeStringProperty ("A recording input source id from the inputSources of "
                                                   "qo_get_recording_state, such as \"device:0\", "
                                                   "\"device-mono:0\" or \"system:audio\"")},
             {"firstChannel",
              mcp::makeIntegerProperty (0, 15, "The first device input channel of the pair, for compatibility")},
             {"channelCount", mcp::makeIntegerProperty (1, 2, "1 for mono and 2 for stereo, for compatibility")}}),
        {"audioTrackId"});
    // Takes the selection properties other timeline tools use, in the variant with the generation,
    // which the bounce needs because its record asks for the check.
    const auto selection = mcp::makeObjectSchema (makeTimelineClipSelectionPropertiesWithGeneration());

    // Each tool name is its command with "qo_" in front; keep to that when adding one. The boolean
    // after the schema is the read-only mark, set for the recording state alone. Position 166
    // stands apart from the run 175 to 182, so the numbers between are not this domain's to use.
    return {
        forwardingTool (context, 166, "qo_set_instrument_track_record_arm", "Set Instrument Track Record Arm",
                        "Arm or disarm an instrument track. While it is armed, external MIDI input and the focus of "
                        "the built-in keyboard go to this instrument track instead of the pads. The arm state is "
                        "interface state, not project data.",
                        instrumentArm, false, "set_instrument_track_record_arm", none),
        forwardingTool (context, 175, "qo_set_timeline_tool", "Set Timeline Tool",
                        "Select the active cursor tool of the SONG timeline, as the SELECT, CUT, ERASE, LISTEN, BEND "
                        "and DRAW toolbar buttons and their keyboard shortcuts do.",
                        editTool, false, "set_timeline_tool", none),
        forwardingTool (context, 176, "qo_set_timeline_waveform_lod", "Set Timeline Waveform LOD",
                        "Set the SONG timeline's waveform level-of-detail switches of the UI settings page: "
                        "lodOnMovement lowers waveform detail while scrolling, moving clips and zooming; "
                        "lodOnAudioClipEdit lowers it during trim, fade, gain, BEND and Shift-timestretch edits of "
                        "timeline audio clips; lodOnPlay lowers it while the SONG transport plays. At least one of "
                        "the three must be given.",
                        waveformLod, false, "set_timeline_waveform_lod", none),
        forwardingTool (context, 177, "qo_clear_timeline_mutes", "Clear Timeline Mutes",
                        "Turn MUTE off for every muted group, pad and audio track that the SONG timeline sidebar "
                        "shows, as the header M button does; one undoable project action.",
                        generationOnly, false, "clear_timeline_mutes", before),
        forwardingTool (context, 178, "qo_clear_timeline_solos", "Clear Timeline Solos",
                        "Turn SOLO off for every soloed group, pad and audio track that the SONG timeline sidebar "
                        "shows, as the header S button does; one undoable project action.",
                        generationOnly, false, "clear_timeline_solos", before),
        forwardingTool (context, 179, "qo_get_recording_state", "Get Recording State",
                        "Read the timeline recording state: the record arm and input source of each audio track, "
                        "the available recording inputSources (stereo and mono device channels plus SYSTEM AUDIO), "
                        "the systemAudioCapture status, hardwareInputRequired and hardwareInputActive, and whether "
                        "a recording is running. To record, combine it with qo_transport (record_arm and play, with "
                        "the SONG as playback target).",
                        mcp::makeObjectSchema (juce::var()), true, "get_recording_state", none),
        forwardingTool (context, 180, "qo_set_audio_track_record_arm", "Set Audio Track Record Arm",
                        "Arm or disarm an audio track for timeline input recording, as the REC dot of the sidebar "
                        "does. Arming switches the active playback target to the SONG, so that the recording goes "
                        "to the song. Arming a track with a DEVICE input turns the hardware input on; disarming the "
                        "last such track turns it off again. The arm dot is interface state, not project data.",
                        audioArm, false, "set_audio_track_record_arm", none),
        forwardingTool (context, 181, "qo_set_audio_track_input", "Set Audio Track Input",
                        "Choose the input source that records onto an audio track. Pass a sourceId from the "
                        "inputSources of qo_get_recording_state, such as \"device:0\", \"device-mono:0\" or "
                        "\"system:audio\"; firstChannel is still accepted for compatibility and maps to a device "
                        "source, with channelCount 1 for mono. The change is undoable interface state.",
                        input, false, "set_audio_track_input", none),
        forwardingTool (context, 182, "qo_start_live_midi_bounce_to_new_track", "Start Live MIDI Bounce To New Track",
                        "Start a real-time SONG timeline bounce of a selection that contains one MIDI instrument pad "
                        "with a MIDI output and an audio input. It creates a new audio track, copies the source "
                        "pad's insert chain to it, arms it, honours the count-in setting and records the dry "
                        "hardware audio input while playback runs. The call returns before the bounce ends: poll "
                        "qo_get_recording_state until recording is false, then read qo_get_project_state again to "
                        "find the new audio clip.",
                        selection, false, "start_live_midi_bounce_to_new_track", before),
    };
}

} // namespace qo::desktop
