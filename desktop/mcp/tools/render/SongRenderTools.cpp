/*
 * Builds the two song render tools and runs their calls. A handler reads the name and options,
 * captures a request for the range, adds the items to play, renders that request to a temporary
 * file and writes the wanted format from it, then answers with JSON about the range and files. The
 * order matters: item selection needs the range that makeRequest captures, and errors in the
 * options surface before the costly render. Refusals made here are thrown as mcp::ToolError, so a
 * returned value means that at least one file was written.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/render/RenderOptions.h"
#include "desktop/mcp/tools/render/RenderOutputWriter.h"
#include "desktop/mcp/tools/render/RenderSelection.h"
#include "desktop/mcp/tools/render/RenderToolParts.h"
#include "desktop/render/StemRenderPlanning.h"
#include "mcp/ToolSchema.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNaming.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop::render_tools
{
namespace
{
    [[noreturn]] void refuseRender (const juce::String& message)
    {
        throw mcp::ToolError (message.toStdString());
    }

    // Keeps the specific error when there is one, so that a failure with an empty message still
    // tells the client something.
    juce::String orElse (const juce::String& message, const char* fallback)
    {
        return message.isNotEmpty() ? message : juce::String (fallback);
    }

    /** The "name" argument or the project's name, safe as a file name; "render" when empty. */
    juce::String readRenderName (const juce::var& arguments, const runtime::ProjectSession& session)
    {
        // Trimming comes before the empty check, so a name argument of blanks alone falls back to
        // "render" and not to the project's name.
        const auto name = (hasJsonProperty (arguments, "name") ? requireString (arguments, "name")
                                                               : juce::String (session.getProjectName()))
                              .trim();
        return project::sanitizeProjectName (name.isNotEmpty() ? name : "render");
    }

    juce::File rendersFolder()
    {
        return project::projectLibraryDirectory().getChildFile ("Renders");
    }

    /** The range and everything the render reads, captured now; no items yet. */
    runtime::TimelineExportRenderRequest makeRequest (McpToolContext& service, const RenderOptions& options)
    {
        // Range and rate are passed on as numbers: "loop" gives 0 and other ranges 1, 48000 gives
        // 1 and other rates 0. The exact rate in the options is applied later, by
        // writeRenderOutputFile.
        auto request =
            makeTimelineExportRequest (service.getSession(), service.getEngine(), options.range == "loop" ? 0 : 1,
                                       options.sampleRate == 48000.0 ? 1 : 0);

        // An empty or reversed range is stopped here, so selection and rendering can rely on
        // startTick < endTick.
        if (request.startTick >= request.endTick)
            refuseRender ("There is no song timeline range to render");

        return request;
    }

    juce::String extensionOf (const RenderOptions& options)
    {
        return options.fileType == "mp3" ? ".mp3" : ".wav";
    }

    /** Renders the request into `target` (a free name made from `baseName`); its full path. */
    juce::File renderToFile (McpToolContext& service, const runtime::TimelineExportRenderRequest& request,
                             const RenderOptions& options, const juce::String& baseName, const char* renderFailed,
                             const char* writeFailed)
    {
        const auto rendered = service.getSession().renderTimelineExportToTemporaryFile (request);
        // Takes over the file before the success check, so it is deleted after a failed render, a
        // failed write and a normal return alike.
        const TemporaryRender temporary (rendered.file);

        if (! rendered.success)
            refuseRender (orElse (rendered.error, renderFailed));

        // An existing file is not overwritten: with "Song.wav" present, JUCE picks a name with a
        // number in brackets, such as "Song (2).wav".
        const auto target =
            options.destinationDirectory.getNonexistentChildFile (baseName, extensionOf (options), true);
        juce::String failure;

        if (! writeRenderOutputFile (rendered.file, target, options.fileType, options.sampleRate, options.bitDepth,
                                     options.mp3BitRateKbps, failure))
            refuseRender (orElse (failure, writeFailed));

        return target;
    }

    // A null stemName marks a master render and leaves that key out; a stem passes its label.
    juce::var fileToJson (const juce::File& file, const RenderOptions& options, const juce::String* stemName)
    {
        const auto mp3 = options.fileType == "mp3";
        auto object = makeJsonObject ({{"path", file.getFullPathName()}, {"name", file.getFileName()}});

        if (stemName != nullptr)
            object.getDynamicObject()->setProperty ("stemName", *stemName);

        // The values depend on the format: an MP3 reports 16 bits, the depth its encoder is fed,
        // whatever bitDepth was asked for, and a WAV reports a bit rate of 0 because none applies.
        for (const auto& [key, value] : {std::pair<const char*, juce::var>{"fileType", options.fileType},
                                         {"sampleRate", static_cast<int> (options.sampleRate)},
                                         {"bitDepth", mp3 ? 16 : options.bitDepth},
                                         {"mp3BitRateKbps", mp3 ? options.mp3BitRateKbps : 0}})
            object.getDynamicObject()->setProperty (key, value);

        return object;
    }

    // Ticks and tail flag come from the request, so the client sees what was captured for the
    // render and not just the name of the range it asked for.
    juce::var renderResult (McpToolContext& service, const char* type, const RenderOptions& options,
                            const runtime::TimelineExportRenderRequest& request, juce::Array<juce::var> files)
    {
        return makeJsonObject ({{"ok", true},
                                {"modelGeneration", service.getSession().getModelGeneration()},
                                {"type", type},
                                {"range", options.range},
                                {"detectEffectTail", request.includeTail},
                                {"startTick", static_cast<juce::int64> (request.startTick)},
                                {"endTick", static_cast<juce::int64> (request.endTick)},
                                {"directory", options.destinationDirectory.getFullPathName()},
                                {"files", files}});
    }

    juce::var renderMaster (McpToolContext& service, const juce::var& arguments)
    {
        const auto name = readRenderName (arguments, service.getSession());
        const auto options = parseRenderOptions (arguments, service.getEngine(), rendersFolder());
        auto request = makeRequest (service, options);
        selectTimelineItemsInRange (request, service.getEngine().getArrangement());

        // All four item kinds count here, unlike for stems: a range holding MIDI clips alone is
        // still rendered.
        if (request.sequenceBlockIds.empty() && request.padClipIds.empty() && request.audioClipIds.empty() &&
            request.midiClipIds.empty())
            refuseRender ("There is no song timeline audio to render");

        const auto file =
            renderToFile (service, request, options, name, "Render failed", "Could not write the render file");
        return renderResult (service, "master", options, request, {fileToJson (file, options, nullptr)});
    }

    /** The "stems" array after the render options: one stem object, as the schema publishes. */
    const juce::Array<juce::var>& readStems (const juce::var& arguments)
    {
        // The returned reference points into the array held by arguments, so it may be used only
        // while the caller keeps that value alive.
        const auto* stems = requireProperty (arguments, "stems").getArray();

        if (stems == nullptr || stems->isEmpty())
            refuseRender ("stems must be a non-empty array");

        // Each stem is a whole offline render on the message thread; more than one would run
        // past the time the tool server waits for an answer.
        if (stems->size() > 1)
            refuseRender ("Render one stem per qo_render_song_stems call; multi-stem renders can exceed the MCP "
                          "message-thread timeout");

        return *stems;
    }

    // Works stem by stem from one captured request: an entry is checked, gets its own item
    // selection and is written to its own file. The loop would take several stems, although
    // readStems lets just one through.
    juce::var renderStems (McpToolContext& service, const juce::var& arguments)
    {
        const auto name = readRenderName (arguments, service.getSession());
        // Stems pass a subfolder named after the render, where the master passes the Renders
        // folder itself.
        const auto options = parseRenderOptions (arguments, service.getEngine(), rendersFolder().getChildFile (name));
        const auto& stems = readStems (arguments);
        const auto request = makeRequest (service, options);
        juce::Array<juce::var> files;

        for (int index = 0; index < stems.size(); ++index)
        {
            const auto& stem = stems.getReference (index);
            // Counted from 1 for use in messages and fallback names.
            const auto position = juce::String (index + 1);

            if (! stem.isObject())
                refuseRender ("Each stem must be an object");

            const auto stemName = hasJsonProperty (stem, "name") ? requireString (stem, "name").trim() : juce::String();
            const auto pads = requireIntegerArray (stem, "globalPadIndices", 0, 127);
            std::set<std::uint64_t> tracks;

            for (const auto id : requireIdArray (stem, "audioTrackIds"))
                tracks.insert (static_cast<std::uint64_t> (id));

            if (pads.empty() && tracks.empty())
                refuseRender ("Stem " + position + " must include globalPadIndices or audioTrackIds");

            // A copy per stem keeps the clips of one out of the next, since selection adds to the
            // lists already in the request.
            auto stemRequest = request;
            selectStemItemsInRange (stemRequest, pads, tracks, service.getEngine().getArrangement());

            // MIDI clips are not tested because selectStemItemsInRange puts their list back as it
            // was. A stem with nothing to play is skipped, and if no file results the check after
            // the loop refuses the call.
            if (stemRequest.sequenceBlockIds.empty() && stemRequest.padClipIds.empty() &&
                stemRequest.audioClipIds.empty())
                continue;

            // With the render name "Song" and an unnamed first stem, the name handed to
            // sanitizeProjectName is "Song - stem 1".
            const auto label = stemName.isNotEmpty() ? stemName : "stem " + position;
            const auto file =
                renderToFile (service, stemRequest, options, project::sanitizeProjectName (name + " - " + label),
                              "Stem render failed", "Could not write the stem render file");
            files.add (fileToJson (file, options, &label));
        }

        if (files.isEmpty())
            refuseRender ("Selected stems do not contain clips in the selected range");

        return renderResult (service, "stems", options, request, files);
    }

    // Describes to the client what readStems and renderStems accept, including the limit of one
    // stem. The pad formula turns one-based positions into 0 to 127: group 2, pad 3 gives 16 + 2 =
    // 18, and group 8, pad 16 gives 112 + 15 = 127.
    juce::var makeStemsProperty()
    {
        const auto stemProperties = makeJsonObject (
            {{"name", mcp::makeStringProperty()},
             {"globalPadIndices",
              makeJsonObject ({{"type", "array"},
                               {"items", mcp::makeIntegerProperty (
                                             0, 127, "Global pad index: (groupIndex - 1) * 16 + (padIndex - 1)")}})},
             {"audioTrackIds",
              makePositiveIntegerArraySchema ("An audio track id from the audioTracks list of qo_get_project_state")}});

        return makeJsonObject (
            {{"type", "array"},
             {"items", mcp::makeObjectSchema (stemProperties)},
             {"minItems", 1},
             {"maxItems", 1},
             {"description", "Exactly one stem per call. A stem is a named group of globalPadIndices and/or "
                             "audioTrackIds rendered together; all pads of one mute group belong in the same stem."}});
    }
} // namespace

// Both handlers hold service by reference, so it must outlive the returned records. The stems
// schema is the render schema with a required "stems" added, while the master uses the result of a
// separate makeRenderToolInputSchema call.
std::vector<CataloguedTool> makeSongRenderTools (McpToolContext& service)
{
    auto stemProperties = makeRenderToolInputSchema();
    stemProperties.getDynamicObject()->setProperty ("stems", makeStemsProperty());

    return {
        {154,
         {.name = "qo_render_song_master",
          .title = "Render Song Master",
          .description = "Render the SONG offline as one master file with the render and export engine, separately "
                         "from bouncing. ALL renders include the detected reverb and delay tail; LOOP renders are "
                         "exact. Returns the paths of the written files.",
          .inputSchema = mcp::makeObjectSchema (makeRenderToolInputSchema()),
          .handler = [&service] (const juce::var& arguments) { return renderMaster (service, arguments); }}},
        {155,
         {.name = "qo_render_song_stems",
          .title = "Render Song Stems",
          .description =
              "Render explicit SONG stems offline with the render and export engine, separately from bouncing. Use "
              "globalPadIndex and muteGroup of the groups and pads of qo_get_project_state to put the muted pads of "
              "one mute group into one stem when needed. Render one stem per call, so that the call stays within "
              "the message-thread timeout. Returns the paths of the written files.",
          .inputSchema = mcp::makeObjectSchema (stemProperties, {"stems"}),
          .handler = [&service] (const juce::var& arguments) { return renderStems (service, arguments); }}},
    };
}

} // namespace qo::desktop::render_tools
