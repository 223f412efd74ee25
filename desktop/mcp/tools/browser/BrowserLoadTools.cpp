/*
 * Builds the tool records that bring audio files and instruments onto pads and the SONG timeline.
 * Each handler runs the generation check, reads its arguments and then does its work inside one
 * runProjectEdit callback, so bad arguments are refused before an edit begins. Inside the callback
 * a failed session call becomes a thrown mcp::ToolError, and a successful one becomes the JSON
 * answer, built from the state after the change. The handlers share the session and engine reached
 * through the one McpToolContext they capture by reference.
 */
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/ProjectStateJson.h"
#include "desktop/mcp/TimelineItemJson.h"
#include "desktop/mcp/tools/browser/BrowserTools.h"
#include "mcp/ToolSchema.h"
#include "project/Utf8Text.h"
#include "runtime/ProjectSession.h"

#include <limits>

namespace qo::desktop
{
namespace
{
    // Upper bound for ticks and ids as the handlers read them. With the lower bound of 0 an
    // accepted value is never negative, so the later casts to std::uint64_t keep it unchanged. The
    // schemas below publish a smaller maximum, 2147483647.
    constexpr juce::int64 largestId = std::numeric_limits<juce::int64>::max();

    /** The file a "path" names. Only a full path names a file: anything else (a relative path
        would be resolved against whatever folder the program runs in) names none, which every
        import refuses as a file that is not available. */
    juce::File fileAt (const juce::String& path)
    {
        // An empty juce::File is the marker for "no file": existsAsFile() is false for it, so the
        // multi-file import stops it in its first loop, while the other imports pass it on to the
        // session call.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    /** The last part of a path, as a refusal names the file. */
    juce::String fileNameOf (const juce::String& path)
    {
        // Works on the text and not on a juce::File, so it also gives a name for a path that
        // fileAt turned into an empty file. "/loops/kick.wav" gives "kick.wav"; a text without "/"
        // comes back whole.
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    // A pad address as the tools take it, with both numbers counted from 1. The zeros are only
    // defaults outside the valid ranges; readPad fills in both fields.
    struct PadArguments
    {
        int group = 0;
        int pad = 0;

        domain::PadTrackId id() const
        {
            // The numbers go in as they are, still counted from 1, so group 2 pad 5 is passed as 2
            // and 5. The narrowing to 16 bits loses nothing after readPad's limits of 8 and 16.
            return domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group),
                                                        static_cast<std::uint16_t> (pad));
        }
    };

    PadArguments readPad (const juce::var& arguments)
    {
        // Braced initialisers are evaluated from left to right, so a call with both numbers wrong
        // is refused for groupIndex. The ranges repeat those in the schemas of
        // makeBrowserLoadTools and have to change together with them.
        return {static_cast<int> (requireIntegerInRange (arguments, "groupIndex", 1, 8)),
                static_cast<int> (requireIntegerInRange (arguments, "padIndex", 1, 16))};
    }

    /** What the single-file timeline imports read, in the order they check it. */
    struct TimelineImport
    {
        juce::File file;
        // Stays 0, the start of the timeline, when the call gives no start tick.
        std::int64_t startTick = 0;
        // In both ids 0 means that no destination was named; a missing argument and an explicit 0
        // therefore lead to the same import.
        std::uint64_t laneId = 0;
        std::uint64_t trackId = 0;
        // Empty when the call names none; the session call receives the empty text as it is.
        juce::String displayName;
    };

    // Reads the arguments one statement at a time, so the first bad one decides the error. Only
    // "path" is required; the others fall back to 0 or an empty text. A call with just a path thus
    // gives tick 0, lane 0, track 0 and no display name. A relative path passes here as an empty
    // file and is refused later, by the import.
    TimelineImport readTimelineImport (const juce::var& arguments)
    {
        TimelineImport import;
        import.file = fileAt (requireString (arguments, "path"));
        import.startTick = optionalIntegerInRange (arguments, "timelineStartTick", 0, largestId).value_or (0);
        import.laneId = static_cast<std::uint64_t> (
            optionalIntegerInRange (arguments, "destinationAudioLaneId", 0, largestId).value_or (0));
        import.trackId = static_cast<std::uint64_t> (
            optionalIntegerInRange (arguments, "destinationAudioTrackId", 0, largestId).value_or (0));
        import.displayName = optionalString (arguments, "displayName").value_or (juce::String());
        return import;
    }

    /** "mono" for a mono track, else (a track that cannot be found too) "stereo". */
    const char* channelModeOf (runtime::ProjectSession& session, std::uint64_t trackId)
    {
        const auto* track = session.findAudioTrack (trackId);
        return track != nullptr && track->channelMode() == domain::AudioTrackChannelMode::mono ? "mono" : "stereo";
    }

    /** The song plays what the call brought, with a schedule that holds it. */
    void makeSongTheTarget (McpToolContext& context)
    {
        // Callers come here only after their import has succeeded, for two reasons: a refused
        // import never reaches the switch of target, and the schedule is rebuilt from an
        // arrangement that already has the new clips. Rebuilding before the import would leave
        // them out of it.
        context.getSession().setActivePlaybackTarget (domain::PlaybackTarget::song());
        context.getEngine().rebuildTimelineSchedule();
    }

    // Imports one file into a pad as a single edit step and answers with the pad's JSON.
    juce::var loadAudioToPad (McpToolContext& context, const juce::var& arguments)
    {
        // This check comes ahead of the argument reads, so a refusal here wins over a missing path
        // or a pad out of range. The other handlers in this group keep the same order.
        context.checkExpectedGeneration (arguments);
        const auto file = fileAt (requireString (arguments, "path"));
        const auto pad = readPad (arguments);
        const auto displayName = optionalString (arguments, "displayName").value_or (juce::String());

        // The callback captures the locals by reference, so it has to run before this function
        // returns. The label uses the numbers of the call, for example "Load audio to GROUP 2 PAD
        // 5".
        return context.runProjectEdit (
            "Load audio to GROUP " + juce::String (pad.group) + " PAD " + juce::String (pad.pad),
            [&]
            {
                const auto loaded = context.getSession().loadAudioFileIntoPad (pad.id(), file, &context.getEngine(),
                                                                               displayName, false);

                // Throwing, and not returning an error object, is what makes the edit fail as a
                // whole. The session's own message goes to the caller; the fixed text only stands
                // in when that message is empty.
                if (! loaded.ok)
                    throw mcp::ToolError (loaded.message.isNotEmpty() ? loaded.message.toStdString()
                                                                      : std::string ("Audio import failed"));

                // Read after the load, so the answer describes the pad with its new content.
                return context.padToJson (pad.group, pad.pad);
            });
    }

    // Assigns a plugin to a pad in one edit step. The plugin object is parsed before the pad
    // numbers, so its error comes first when both are wrong, and its display name is already known
    // when the edit label is put together.
    juce::var loadInstrumentToPad (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        auto plugin = parsePluginDescriptionArgument (arguments, "plugin");
        const auto pad = readPad (arguments);

        return context.runProjectEdit ("Load instrument " + project::toJuceString (plugin.displayName()).toUpperCase() +
                                           " to " + padLabel (pad.group, pad.pad),
                                       [&]
                                       {
                                           // The session reports only success or failure here,
                                           // with no message to pass on, hence the fixed error
                                           // text.
                                           if (! context.getSession().setPadInstrumentPlugin (pad.id(), plugin))
                                               throw mcp::ToolError ("Instrument assignment failed");

                                           return context.padToJson (pad.group, pad.pad);
                                       });
    }

    /** `qo_browser_add_audio_to_song_timeline`, and with `songTimeline` its alias
        `qo_timeline_create_audio_clip`, which makes the song the target and lists the items. */
    juce::var addAudioToSongTimeline (McpToolContext& context, const juce::var& arguments, bool songTimeline)
    {
        context.checkExpectedGeneration (arguments);
        const auto import = readTimelineImport (arguments);

        // The flag picks the edit label here and, further down, decides on the switch of target
        // and the extra list. The import itself is the same for both tools.
        return context.runProjectEdit (
            songTimeline ? "Create audio clip on timeline" : "Drop audio file on SONG timeline",
            [&]
            {
                auto& session = context.getSession();
                const auto added = session.addAudioClipFromFile (context.getEngine(), import.file, import.startTick,
                                                                 import.laneId, import.trackId, import.displayName);

                // Has to come before the ids are used: they go into the answer only for an import
                // that succeeded.
                if (! added.ok)
                    throw mcp::ToolError (added.message.isNotEmpty() ? added.message.toStdString()
                                                                     : std::string ("Timeline import failed"));

                // Done before the answer is put together, so the model generation and the timeline
                // items below are read after the switch of target and the rebuild. The browser
                // variant leaves the playback target alone.
                if (songTimeline)
                    makeSongTheTarget (context);

                // Ids go through jsonId and not in as plain numbers. The channel mode is looked up
                // from the track the import reports, which need not be the one the call named:
                // with destinationAudioTrackId 0 there was none to name.
                auto result = makeJsonObject ({{"ok", true},
                                               {"modelGeneration", session.getModelGeneration()},
                                               {"audioTrackId", jsonId (added.audioTrackId)},
                                               {"audioLaneId", jsonId (added.audioLaneId)},
                                               {"audioClipId", jsonId (added.audioClipId)},
                                               {"audioAssetId", jsonId (added.audioAssetId)},
                                               {"channelMode", channelModeOf (session, added.audioTrackId)}});

                // The object was made just above, so getDynamicObject() is not null here. The
                // property is added to the same shared object that is then returned.
                if (songTimeline)
                    result.getDynamicObject()->setProperty ("timelineItems",
                                                            timelineItemsToJson (context.getEngine().getArrangement()));

                return result;
            });
    }

    // Imports several files at one start tick as a single edit step. A first pass checks that the
    // files exist, before the edit is opened; the second imports them in the order of the list.
    // Paths are not compared with each other, so a file listed twice is imported twice.
    juce::var addAudioFilesToSongTimeline (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto paths = requireStringArray (arguments, "paths");
        const auto startTick = optionalIntegerInRange (arguments, "timelineStartTick", 0, largestId).value_or (0);

        // Every file is there before anything changes.
        for (const auto& path : paths)
            if (! fileAt (path).existsAsFile())
                throw mcp::ToolError (("Dropped file is not available: " + fileNameOf (path)).toStdString());

        return context.runProjectEdit (
            "Drop " + juce::String (paths.size()) + " audio files on SONG timeline",
            [&]
            {
                auto& session = context.getSession();
                juce::Array<juce::var> imports;

                // Existing is not enough to be importable, so each import can still fail after the
                // first pass. The two zeros name no destination lane or track, and startTick does
                // not move on between files: three paths with tick 960 give three clips that start
                // at 960.
                for (const auto& path : paths)
                {
                    const auto file = fileAt (path);
                    const auto added =
                        session.addAudioClipFromFile (context.getEngine(), file, startTick, 0, 0, juce::String());

                    // The refusal restores the project: the files imported before this one go too.
                    if (! added.ok)
                        throw mcp::ToolError ((added.message.isNotEmpty()
                                                   ? added.message + " (" + file.getFileName() + ")"
                                                   : "Selected file could not be imported: " + file.getFileName())
                                                  .toStdString());

                    imports.add (makeJsonObject ({{"path", file.getFullPathName()},
                                                  {"audioTrackId", jsonId (added.audioTrackId)},
                                                  {"audioLaneId", jsonId (added.audioLaneId)},
                                                  {"audioClipId", jsonId (added.audioClipId)},
                                                  {"audioAssetId", jsonId (added.audioAssetId)},
                                                  {"channelMode", channelModeOf (session, added.audioTrackId)}}));
                }

                // Once after the loop is enough, since one rebuild covers the clips of the whole
                // list. It precedes the answer, which reads the generation and the arrangement.
                makeSongTheTarget (context);
                return makeJsonObject ({{"ok", true},
                                        {"modelGeneration", session.getModelGeneration()},
                                        {"timelineStartTick", startTick},
                                        {"importedCount", imports.size()},
                                        {"imports", imports},
                                        {"timelineItems", timelineItemsToJson (context.getEngine().getArrangement())}});
            });
    }

    /** The arguments both single-file timeline imports publish, in their order. */
    juce::var timelineImportSchema()
    {
        // The property names must match the texts readTimelineImport looks up. Only "path" is
        // listed as required, because that function has a fallback for each of the other fields it
        // reads.
        return mcp::makeObjectSchema (
            makeJsonObject ({{"path", mcp::makeStringProperty()},
                             {"timelineStartTick", mcp::makeIntegerProperty (0, 2147483647, "The timeline start tick")},
                             {"destinationAudioLaneId",
                              mcp::makeIntegerProperty (0, 2147483647, "An existing audio lane id, or 0 for none")},
                             {"destinationAudioTrackId",
                              mcp::makeIntegerProperty (0, 2147483647, "An existing audio track id, or 0 for none")},
                             {"displayName", mcp::makeStringProperty()},
                             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}}),
            {"path"});
    }
} // namespace

// Builds the schemas first, then the records that publish them. The handlers keep a reference to
// the context, so it must outlive the returned records.
std::vector<CataloguedTool> makeBrowserLoadTools (McpToolContext& context)
{
    // These two property objects go into both pad schemas. A juce::var holding an object shares it
    // when copied, so changing one later would change both schemas.
    const auto groupIndex = mcp::makeIntegerProperty (1, 8, "Group 1-8");
    const auto padIndex = mcp::makeIntegerProperty (1, 16, "Pad 1-16 within the group");
    const auto audioToPad =
        mcp::makeObjectSchema (makeJsonObject ({{"path", mcp::makeStringProperty()},
                                                {"groupIndex", groupIndex},
                                                {"padIndex", padIndex},
                                                {"displayName", mcp::makeStringProperty()},
                                                {"expectedGeneration", mcp::makeExpectedGenerationProperty()}}),
                               {"path", "groupIndex", "padIndex"});
    // The plugin is published as an open object, so a listed instrument can be handed back with
    // all its fields. Its content is looked at by parsePluginDescriptionArgument when the call
    // arrives.
    const auto instrumentToPad = mcp::makeObjectSchema (
        makeJsonObject ({{"plugin", makeJsonObject ({{"type", "object"}, {"additionalProperties", true}})},
                         {"groupIndex", groupIndex},
                         {"padIndex", padIndex},
                         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}}),
        {"plugin", "groupIndex", "padIndex"});
    // "minItems" tells clients that an empty list is not a valid call. There are no destination
    // ids here, in line with the handler, which passes 0 for both.
    const auto audioFiles = mcp::makeObjectSchema (
        makeJsonObject (
            {{"paths",
              makeJsonObject ({{"type", "array"}, {"items", makeJsonObject ({{"type", "string"}})}, {"minItems", 1}})},
             {"timelineStartTick", mcp::makeIntegerProperty (0, 2147483647, "The timeline start tick")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}}),
        {"paths"});

    // The number in front of each record is its catalogue position, and the jump from 49 to 63 is
    // part of that numbering. The records leave readOnly at its default. Designated initialisers
    // have to stay in the order in which ToolDefinition declares its members.
    return {
        {48,
         {.name = "qo_browser_load_audio_to_pad",
          .title = "Load Browser Audio To Pad",
          .description = "Import an audio file to a pad by its full path, as a drop from the Browser does. Undoable "
                         "as a project edit.",
          .inputSchema = audioToPad,
          .handler = [&context] (const juce::var& arguments) { return loadAudioToPad (context, arguments); }}},
        {49,
         {.name = "qo_browser_load_instrument_to_pad",
          .title = "Load Browser Instrument To Pad",
          .description = "Assign to a pad a VST instrument plugin object as qo_browser_list_instruments returned it. "
                         "Undoable as a project edit.",
          .inputSchema = instrumentToPad,
          .handler = [&context] (const juce::var& arguments) { return loadInstrumentToPad (context, arguments); }}},
        {63,
         {.name = "qo_browser_add_audio_to_song_timeline",
          .title = "Add Browser Audio To Song Timeline",
          .description = "Import an audio file to the SONG timeline by its full path: onto the destination lane, "
                         "else a new lane of the destination track, else a new audio track whose mono or stereo "
                         "mode follows the file. Undoable as a project edit.",
          .inputSchema = timelineImportSchema(),
          .handler = [&context] (const juce::var& arguments)
          { return addAudioToSongTimeline (context, arguments, false); }}},
        {64,
         {.name = "qo_browser_add_audio_files_to_song_timeline",
          .title = "Add Browser Audio Files To Song Timeline",
          .description = "Import several audio files to the SONG timeline by their full paths: one new audio track "
                         "per file, all starting at the same timelineStartTick. Undoable as one project edit.",
          .inputSchema = audioFiles,
          .handler = [&context] (const juce::var& arguments)
          { return addAudioFilesToSongTimeline (context, arguments); }}},
        {65,
         {.name = "qo_timeline_create_audio_clip",
          .title = "Timeline Create Audio Clip",
          .description = "Import an audio file as an audio clip of the SONG timeline and answer the timelineItems; "
                         "an alias of qo_browser_add_audio_to_song_timeline for clients that work with "
                         "timelineItems. A new track's mono or stereo mode follows the file. Undoable as a project "
                         "edit.",
          .inputSchema = timelineImportSchema(),
          .handler = [&context] (const juce::var& arguments)
          { return addAudioToSongTimeline (context, arguments, true); }}},
    };
}

} // namespace qo::desktop
