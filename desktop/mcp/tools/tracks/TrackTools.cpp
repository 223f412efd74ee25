#include "desktop/mcp/tools/tracks/TrackTools.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/AudioLaneOfTrack.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/MixerJson.h"
#include "desktop/mcp/TrackColourJson.h"
#include "desktop/mcp/TrackColourText.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"

#include <limits>

namespace qo::desktop
{
namespace
{
    using Kind = runtime::MixerInsertTarget::Kind;

    constexpr juce::int64 largestTrackId = std::numeric_limits<juce::int64>::max();

    juce::var trackIdProperty (const juce::String& description)
    {
        return mcp::makeIntegerProperty (1, 2147483647, description);
    }

    domain::TrackColour currentColour (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
    {
        switch (target.kind)
        {
        case Kind::pad:
            if (const auto* pad = session.findPadTrack (target.padTrackId))
                return pad->trackColour();
            break;
        case Kind::group:
            if (const auto* group = session.findGroup (target.groupId))
                return group->trackColour();
            break;
        case Kind::audioTrack:
            if (const auto* track = session.findAudioTrack (target.audioTrackId))
                return track->trackColour();
            break;
        default:
            break;
        }

        return {};
    }

    bool setColour (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                    const domain::TrackColour& colour)
    {
        switch (target.kind)
        {
        case Kind::pad:
            return session.setPadTrackColour (target.padTrackId, colour);
        case Kind::group:
            return session.setGroupColour (target.groupId, colour);
        case Kind::audioTrack:
            return session.setAudioTrackColour (target.audioTrackId, colour);
        default:
            return false;
        }
    }

    juce::var colourResult (DesktopMcpService& service, const runtime::MixerInsertTarget& target,
                            const domain::TrackColour& colour)
    {
        return makeJsonObject ({{"ok", true},
                                {"modelGeneration", service.getSession().getModelGeneration()},
                                {"target", mixerTargetToJson (target)},
                                {"trackColour", trackColourToJson (colour)}});
    }

    juce::var setTrackColour (DesktopMcpService& service, const juce::var& arguments)
    {
        service.checkExpectedGeneration (arguments);
        const auto target = service.parseAutomationTarget (arguments);
        const auto colour = parseTrackColourText (requireString (arguments, "colorHex"));

        // An unchanged colour opens no step at all.
        if (currentColour (service.getSession(), target) == colour)
            return colourResult (service, target, colour);

        return service.runProjectEdit ("Change COLOR for " + mixerTargetLabel (target),
                                       [&]
                                       {
                                           if (! setColour (service.getSession(), target, colour))
                                               throw mcp::ToolError ("Track color change was rejected");

                                           return colourResult (service, target, colour);
                                       });
    }

    juce::var addAudioTrack (DesktopMcpService& service, const juce::var& arguments)
    {
        service.checkExpectedGeneration (arguments);
        const auto name = hasJsonProperty (arguments, "name") ? requireString (arguments, "name") : juce::String();
        auto mode = domain::AudioTrackChannelMode::stereo;

        if (hasJsonProperty (arguments, "channelMode"))
        {
            const auto text = requireString (arguments, "channelMode").trim().toLowerCase();

            if (text != "mono" && text != "stereo")
                throw mcp::ToolError ("channelMode must be mono or stereo");

            mode = text == "mono" ? domain::AudioTrackChannelMode::mono : domain::AudioTrackChannelMode::stereo;
        }

        const juce::String modeText = mode == domain::AudioTrackChannelMode::mono ? "mono" : "stereo";

        return service.runProjectEdit ("Add " + modeText + " audio track",
                                       [&]
                                       {
                                           auto& session = service.getSession();
                                           std::uint64_t trackId = 0;

                                           if (! session.appendAudioTrack (service.getEngine(), trackId, mode))
                                               throw mcp::ToolError ("Could not create an audio track");

                                           if (name.isNotEmpty())
                                               session.renameAudioTrack (trackId, name);

                                           return makeJsonObject (
                                               {{"ok", true},
                                                {"modelGeneration", session.getModelGeneration()},
                                                {"audioTrackId", static_cast<juce::int64> (trackId)},
                                                {"audioLaneId", static_cast<juce::int64> (findAudioLaneForTrack (
                                                                    service.getEngine().getArrangement(), trackId))},
                                                {"channelMode", modeText}});
                                       });
    }

    juce::var addInstrumentTrack (DesktopMcpService& service, const juce::var& arguments)
    {
        service.checkExpectedGeneration (arguments);

        return service.runProjectEdit ("Add instrument track",
                                       [&]
                                       {
                                           auto& session = service.getSession();
                                           std::uint64_t trackId = 0;

                                           if (! session.addInstrumentTrack (service.getEngine(), trackId))
                                               throw mcp::ToolError ("Could not create an instrument track");

                                           return makeJsonObject ({{"ok", true},
                                                                   {"modelGeneration", session.getModelGeneration()},
                                                                   {"audioTrackId", static_cast<juce::int64> (trackId)},
                                                                   {"kind", "instrument"}});
                                       });
    }

    juce::var renameAudioTrack (DesktopMcpService& service, const juce::var& arguments)
    {
        service.checkExpectedGeneration (arguments);
        const auto trackId =
            static_cast<std::uint64_t> (requireIntegerInRange (arguments, "audioTrackId", 1, largestTrackId));
        const auto name = requireString (arguments, "name").trim();

        // The track is looked up before the name is judged.
        if (service.getSession().findAudioTrack (trackId) == nullptr)
            throw mcp::ToolError ("Unknown audioTrackId");

        if (name.isEmpty())
            throw mcp::ToolError ("name must not be empty");

        return service.runProjectEdit ("Rename AUDIO TRACK",
                                       [&]
                                       {
                                           auto& session = service.getSession();

                                           if (! session.renameAudioTrack (trackId, name))
                                               throw mcp::ToolError ("Rename was rejected (name unchanged?)");

                                           return makeJsonObject ({{"ok", true},
                                                                   {"modelGeneration", session.getModelGeneration()},
                                                                   {"audioTrackId", static_cast<juce::int64> (trackId)},
                                                                   {"name", name}});
                                       });
    }
} // namespace

std::vector<CataloguedTool> makeTrackTools (DesktopMcpService& service)
{
    const auto colourProperties =
        makeJsonObject ({{"target", mcp::makeAutomationTargetSchema()},
                         {"colorHex", mcp::makeStringProperty ("The custom track colour as \"#RRGGBB\" or \"RRGGBB\"")},
                         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    const auto addAudioProperties = makeJsonObject (
        {{"name", mcp::makeStringProperty ("The optional track name")},
         {"channelMode", mcp::makeStringEnumProperty ({"stereo", "mono"}, "The track channel mode; default stereo")},
         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    const auto addInstrumentProperties =
        makeJsonObject ({{"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    const auto renameProperties = makeJsonObject (
        {{"audioTrackId", trackIdProperty ("An audio track id from the audioTracks list of qo_get_project_state")},
         {"name", mcp::makeStringProperty()},
         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

    return {
        {127,
         {.name = "qo_set_timeline_track_color",
          .title = "Set Timeline Track Color",
          .description = "Set the custom clip colour of a pad, group or audio_track sidebar track of the SONG "
                         "timeline, given as #RRGGBB. The colour the track already has changes nothing. Undoable as "
                         "\"Change COLOR\".",
          .inputSchema = mcp::makeObjectSchema (colourProperties, {"target", "colorHex"}),
          .handler = [&service] (const juce::var& arguments) { return setTrackColour (service, arguments); }}},
        {161,
         {.name = "qo_add_audio_track",
          .title = "Add Audio Track",
          .description = "Create a new, empty audio track with one audio lane on the SONG timeline; stereo unless "
                         "channelMode is mono. Undoable as a project edit.",
          .inputSchema = mcp::makeObjectSchema (addAudioProperties),
          .handler = [&service] (const juce::var& arguments) { return addAudioTrack (service, arguments); }}},
        {162,
         {.name = "qo_add_instrument_track",
          .title = "Add Instrument Track",
          .description = "Create a new SONG timeline instrument track with its own mixer channel; it can share VST "
                         "instruments with pad instrument sources through sharedInstanceId. Undoable as a project "
                         "edit.",
          .inputSchema = mcp::makeObjectSchema (addInstrumentProperties),
          .handler = [&service] (const juce::var& arguments) { return addInstrumentTrack (service, arguments); }}},
        {172,
         {.name = "qo_rename_audio_track",
          .title = "Rename Audio Track",
          .description = "Rename an existing audio track (instrument tracks too); the name is trimmed and must not "
                         "be empty. Undoable as a project edit (\"Rename AUDIO TRACK\").",
          .inputSchema = mcp::makeObjectSchema (renameProperties, {"audioTrackId", "name"}),
          .handler = [&service] (const juce::var& arguments) { return renameAudioTrack (service, arguments); }}},
    };
}

} // namespace qo::desktop
