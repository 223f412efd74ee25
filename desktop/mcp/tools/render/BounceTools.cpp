/*
 * Renders selected timeline clips to a temporary file and puts the result back on the timeline as
 * an audio clip. Both handlers check the generation, parse the selection and render before they
 * open a project edit, so a refusal up to that point leaves the project alone. Inside the edit the
 * file is imported first and the source clips are dealt with after: one tool mutes them, the other
 * removes them. Any failure leaves as a tool error thrown through refuseBounce.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/AudioLaneOfTrack.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/TimelineClipSelectionSchema.h"
#include "desktop/mcp/tools/render/RenderSelection.h"
#include "desktop/mcp/tools/render/RenderToolParts.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"

#include <limits>

namespace qo::desktop::render_tools
{
namespace
{
    [[noreturn]] void refuseBounce (const juce::String& message)
    {
        throw mcp::ToolError (message.toStdString());
    }

    /** The selection rendered offline into a temporary file, before any step opens; a failure
        changes nothing. */
    juce::File renderSelection (McpToolContext& service, const runtime::TimelineBounceRenderRequest& request)
    {
        const auto rendered = service.getSession().renderTimelineBounceToTemporaryFile (service.getEngine(), request);

        if (! rendered.success)
        {
            // The file is deleted by hand here because the callers build their TemporaryRender
            // only from a returned file, which a throw never gives them.
            rendered.file.deleteFile();
            refuseBounce (rendered.error.isNotEmpty() ? rendered.error : juce::String ("Bounce failed"));
        }

        return rendered.file;
    }

    // Returns quietly when the import succeeded; otherwise throws with the import's own message,
    // or the general one when that is empty.
    void refuseFailedImport (const runtime::TimelineAudioClipImportResult& imported)
    {
        if (! imported.ok)
            refuseBounce (imported.message.isNotEmpty() ? imported.message : juce::String ("Bounce import failed"));
    }

    // The rebuild is needed only when the song is the active playback target; with another target
    // the call does nothing.
    void rebuildScheduleWhileSongPlays (McpToolContext& service)
    {
        if (service.getSession().getActivePlaybackTarget().isSong())
            service.getEngine().rebuildTimelineSchedule();
    }

    // Adds the track, imports the render onto it, then silences the sources. `rendered` is
    // declared outside the edit so that it still holds the file while the edit's lambda imports
    // it.
    juce::var bounceToNewTrack (McpToolContext& service, const juce::var& arguments)
    {
        service.checkExpectedGeneration (arguments);
        auto& session = service.getSession();
        auto& engine = service.getEngine();
        const auto request = parseTimelineBounceRequest (arguments, engine.getArrangement());
        const TemporaryRender rendered (renderSelection (service, request));

        return service.runProjectEdit (
            "Bounce to new track",
            [&]
            {
                std::uint64_t trackId = 0;

                // Both the result and the id are tested, since the code below treats 0 as no id.
                if (! session.appendAudioTrack (engine, trackId, domain::AudioTrackChannelMode::stereo) || trackId == 0)
                    refuseBounce ("Could not create an audio track");

                const auto name = "BOUNCE " + juce::String (jsonId (trackId));
                session.renameAudioTrack (trackId, name);
                // A lane of 0 means the track has no lane yet, and only then is the track named to
                // the import. With track 12, lane 7 passes (7, 0), while no lane passes (0, 12).
                const auto lane = findAudioLaneForTrack (engine.getArrangement(), trackId);
                const auto imported = session.addAudioClipFromFile (engine, rendered.get(), request.startTick, lane,
                                                                    lane == 0 ? trackId : 0, name);

                if (! imported.ok)
                {
                    // The track already exists at this point, so it is taken away again before the
                    // throw. refuseFailedImport always throws here, as `ok` is known to be false.
                    session.removeAudioTrack (engine, trackId);
                    refuseFailedImport (imported);
                }

                // The bounce sounds instead of its sources: audio and MIDI clips fall silent; pad
                // clips and blocks have no mute of their own and keep sounding.
                const auto mutedAudio =
                    ! request.audioClipIds.empty() && session.setAudioClipsMuted (engine, request.audioClipIds, true);
                auto mutedMidi = false;

                // The call stands left of the `||` so that it runs for each id. The other way
                // round, the first clip muted would short-circuit the rest and leave them
                // sounding.
                for (const auto id : request.midiClipIds)
                    mutedMidi = engine.getArrangement().setMidiClipMuted (id, true) || mutedMidi;

                // The MIDI mutes were set straight on the arrangement, so they need this commit;
                // the audio mutes went through the session. It runs once after the loop, and not
                // at all when no MIDI mute took effect.
                if (mutedMidi)
                    session.commitSequencerEdit (engine, false);

                if (mutedAudio || mutedMidi)
                    rebuildScheduleWhileSongPlays (service);

                // The generation is read after the changes, so the caller can pass it on as its
                // next expectedGeneration. The lane comes from the import's result because `lane`
                // may have been 0.
                return makeJsonObject ({{"ok", true},
                                        {"modelGeneration", session.getModelGeneration()},
                                        {"audioTrackId", jsonId (trackId)},
                                        {"audioLaneId", jsonId (imported.audioLaneId)},
                                        {"audioClipId", jsonId (imported.audioClipId)},
                                        {"startTick", static_cast<juce::int64> (request.startTick)},
                                        {"endTick", static_cast<juce::int64> (request.endTick)},
                                        {"mutedSourceAudioClips", mutedAudio},
                                        {"mutedSourceMidiClips", mutedMidi}});
            });
    }

    // Replaces the sources with their render on a lane the caller names. The lane is settled
    // before rendering, and the removals wait until the import has succeeded.
    juce::var bounceInPlace (McpToolContext& service, const juce::var& arguments)
    {
        service.checkExpectedGeneration (arguments);
        auto& session = service.getSession();
        auto& engine = service.getEngine();
        const auto request = parseTimelineBounceRequest (arguments, engine.getArrangement());
        // The lower bound of 1 keeps out 0, which the import call in bounceToNewTrack uses for no
        // lane, and negative values, which the cast would turn into huge ids.
        const auto laneId = static_cast<std::uint64_t> (
            requireIntegerInRange (arguments, "destinationAudioLaneId", 1, std::numeric_limits<juce::int64>::max()));

        // Looked up before the render, so a wrong id is refused without the cost of an offline
        // render.
        if (engine.getArrangement().findAudioLane (laneId) == nullptr)
            refuseBounce ("Unknown destinationAudioLaneId");

        const TemporaryRender rendered (renderSelection (service, request));

        return service.runProjectEdit (
            "Bounce in place",
            [&]
            {
                const auto imported =
                    session.addAudioClipFromFile (engine, rendered.get(), request.startTick, laneId, 0, "BOUNCE");
                // Must stay ahead of the removals: a failed import throws here, while the source
                // clips are still in place.
                refuseFailedImport (imported);

                auto& arrangement = engine.getArrangement();

                for (const auto id : request.audioClipIds)
                    arrangement.removeAudioClip (id);

                // A selected block may have taken selected pad clips with it already.
                for (const auto id : request.padClipIds)
                    if (arrangement.findPadClip (id) != nullptr)
                        arrangement.removePadClip (id);

                for (const auto id : request.midiClipIds)
                    arrangement.removeMidiClip (id);

                for (const auto id : request.sequenceBlockIds)
                    arrangement.removeSequenceBlock (id);

                // One commit covers all the removals above, and the schedule is rebuilt only after
                // it.
                session.commitSequencerEdit (engine, false);
                rebuildScheduleWhileSongPlays (service);

                return makeJsonObject ({{"ok", true},
                                        {"modelGeneration", session.getModelGeneration()},
                                        {"audioLaneId", jsonId (imported.audioLaneId)},
                                        {"audioClipId", jsonId (imported.audioClipId)},
                                        {"startTick", static_cast<juce::int64> (request.startTick)},
                                        {"endTick", static_cast<juce::int64> (request.endTick)}});
            });
    }
} // namespace

std::vector<CataloguedTool> makeBounceTools (McpToolContext& service)
{
    // The additions below go into the object this variable refers to, so they must be made before
    // makeObjectSchema takes it.
    auto inPlaceProperties = makeTimelineClipSelectionProperties();
    inPlaceProperties.getDynamicObject()->setProperty (
        "destinationAudioLaneId",
        mcp::makeIntegerProperty (1, 2147483647,
                                  "The audio lane the bounce lands on, for example the lane of a bounced audio clip"));
    inPlaceProperties.getDynamicObject()->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());

    // The handlers keep a reference to `service`, which must outlive the records.
    return {
        {183,
         {.name = "qo_bounce_to_new_track",
          .title = "Bounce Clips To New Track",
          .description =
              "Render the given SONG timeline clips (sequence blocks, pad/pattern clips, audio clips, MIDI clips) "
              "offline through the full mixer and place the result on a newly created audio track, starting where "
              "the leftmost clip starts. The source clips stay; its audio and MIDI clips are muted. Undoable as one "
              "project edit. The ids come from qo_get_project_state and qo_get_pattern.",
          .inputSchema = mcp::makeObjectSchema (makeTimelineClipSelectionPropertiesWithGeneration()),
          .handler = [&service] (const juce::var& arguments) { return bounceToNewTrack (service, arguments); }}},
        {184,
         {.name = "qo_bounce_in_place",
          .title = "Bounce Clips In Place",
          .description = "Render the given SONG timeline clips offline and replace them: the result lands on the "
                         "given audio lane at the leftmost clip's start, and the source clips are deleted. Undoable "
                         "as one project edit.",
          .inputSchema = mcp::makeObjectSchema (inPlaceProperties, {"destinationAudioLaneId"}),
          .handler = [&service] (const juce::var& arguments) { return bounceInPlace (service, arguments); }}},
    };
}

} // namespace qo::desktop::render_tools
