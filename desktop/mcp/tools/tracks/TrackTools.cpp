/*
 * Builds the catalogue records of the tools that colour, add, rename, duplicate and delete SONG
 * timeline tracks, choose an instrument track's instrument and MIDI input, and open its plug-in
 * editor. makeTrackTools pairs each record's schema with a lambda that passes the call's arguments
 * to one handler. A handler checks the expected generation first, then reads its arguments and
 * makes its change in a function given to runProjectEdit. The answer is built in that function
 * after the change, so its modelGeneration is read after the edit. Refusals are thrown as
 * mcp::ToolError. Opening the editor is the exception: it runs no project edit.
 */
#include "desktop/mcp/tools/tracks/TrackTools.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/AudioLaneOfTrack.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/MixerJson.h"
#include "desktop/mcp/PluginDescriptionJson.h"
#include "desktop/mcp/ProjectStateMidiInputs.h"
#include "desktop/mcp/TrackColourJson.h"
#include "desktop/mcp/TrackColourText.h"
#include "mcp/ToolSchema.h"
#include "project/Utf8Text.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <limits>

namespace qo::desktop
{
namespace
{
    using Kind = runtime::MixerInsertTarget::Kind;

    // The ceiling is the signed 64-bit maximum because JSON integers travel as juce::int64 while
    // the session's ids are std::uint64_t. An id accepted within it converts to unsigned and back
    // without changing its value.
    constexpr juce::int64 largestTrackId = std::numeric_limits<juce::int64>::max();

    // The schema publishes a narrower range than the handlers accept: an id of 3000000000 lies
    // outside the published maximum of 2147483647 but still passes a range check against
    // largestTrackId. The lower bound of 1 is the same in both.
    juce::var trackIdProperty (const juce::String& description)
    {
        return mcp::makeIntegerProperty (1, 2147483647, description);
    }

    // Reads the colour through the finder that matches the target's kind and returns it by value,
    // so no pointer into the session leaves this function. setTrackColour uses it to tell whether
    // there is anything to change.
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

        // Reached when the track is not found or its kind is not handled above. The default colour
        // goes into the comparison in setTrackColour; if it differs from the requested one, the
        // call goes on to setColour, which can still refuse the target.
        return {};
    }

    // The writing counterpart of currentColour. The two switches must cover the same kinds: a kind
    // handled here alone would have its present colour read as the default one, and the unchanged
    // test would then compare against the wrong value.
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
        // Other kinds of mixer target have no colour to set here. The false becomes the "Track
        // color change was rejected" error in setTrackColour.
        default:
            return false;
        }
    }

    // Shared by both exits of setTrackColour, so a call that changed nothing answers in the same
    // shape as one that did. The generation is read when this runs, which is why the edit path
    // calls it after setColour.
    juce::var colourResult (McpToolContext& context, const runtime::MixerInsertTarget& target,
                            const domain::TrackColour& colour)
    {
        return makeJsonObject ({{"ok", true},
                                {"modelGeneration", context.getSession().getModelGeneration()},
                                {"target", mixerTargetToJson (target)},
                                {"trackColour", trackColourToJson (colour)}});
    }

    // Target and colour are both parsed before the comparison, so a bad argument is reported even
    // when no change would follow. Asking for 1A2B3C on a track that already has that custom
    // colour returns ok from the early exit, and runProjectEdit is not called.
    juce::var setTrackColour (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto target = context.parseAutomationTarget (arguments);
        const auto colour = parseTrackColourText (requireString (arguments, "colorHex"));

        // An unchanged colour opens no step at all.
        if (currentColour (context.getSession(), target) == colour)
            return colourResult (context, target, colour);

        // The function captures target and colour by reference, here and in the other handlers
        // that use [&]. It must therefore run before the handler returns and must not be stored
        // for later.
        return context.runProjectEdit ("Change COLOR for " + mixerTargetLabel (target),
                                       [&]
                                       {
                                           if (! setColour (context.getSession(), target, colour))
                                               throw mcp::ToolError ("Track color change was rejected");

                                           return colourResult (context, target, colour);
                                       });
    }

    // Both arguments are optional. They are read and checked before runProjectEdit is called, so
    // an invalid channelMode is refused without a track having been appended.
    juce::var addAudioTrack (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        // A missing name and an empty one both end up as the empty string, which later means that
        // the rename is skipped and the new track keeps the name the session gave it.
        const auto name = hasJsonProperty (arguments, "name") ? requireString (arguments, "name") : juce::String();
        auto mode = domain::AudioTrackChannelMode::stereo;

        if (hasJsonProperty (arguments, "channelMode"))
        {
            // Surrounding spaces and case are ignored, so " Mono " is read as mono. Other words
            // are refused instead of falling back to stereo; the stereo default applies when the
            // key is absent.
            const auto text = requireString (arguments, "channelMode").trim().toLowerCase();

            if (text != "mono" && text != "stereo")
                throw mcp::ToolError ("channelMode must be mono or stereo");

            mode = text == "mono" ? domain::AudioTrackChannelMode::mono : domain::AudioTrackChannelMode::stereo;
        }

        // Derived from the parsed mode and not from the caller's text, so the step name and the
        // answer carry the same normal spelling, for example "Add mono audio track" for an
        // argument of "MONO".
        const juce::String modeText = mode == domain::AudioTrackChannelMode::mono ? "mono" : "stereo";

        return context.runProjectEdit ("Add " + modeText + " audio track",
                                       [&]
                                       {
                                           auto& session = context.getSession();
                                           // An output argument: appendAudioTrack fills in the new
                                           // track's id. The rename and the lane lookup below
                                           // depend on it, so neither can be moved ahead of the
                                           // append.
                                           std::uint64_t trackId = 0;

                                           if (! session.appendAudioTrack (context.getEngine(), trackId, mode))
                                               throw mcp::ToolError ("Could not create an audio track");

                                           // The name is applied inside the same edit function as
                                           // the creation, so adding and naming a track belong to
                                           // one project edit.
                                           if (name.isNotEmpty())
                                               session.renameAudioTrack (trackId, name);

                                           // The lane is looked up in the engine's arrangement by
                                           // the new track's id, which makes sense only after the
                                           // append has succeeded. A client gets the track id and
                                           // the lane id from one call.
                                           return makeJsonObject (
                                               {{"ok", true},
                                                {"modelGeneration", session.getModelGeneration()},
                                                {"audioTrackId", static_cast<juce::int64> (trackId)},
                                                {"audioLaneId", static_cast<juce::int64> (findAudioLaneForTrack (
                                                                    context.getEngine().getArrangement(), trackId))},
                                                {"channelMode", modeText}});
                                       });
    }

    // The new id is answered under "audioTrackId" because instrument tracks are found through
    // findAudioTrack like audio tracks and told apart by isInstrument. The same id can be given to
    // the other track tools here; "kind" tells the client which sort it is.
    juce::var addInstrumentTrack (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);

        return context.runProjectEdit ("Add instrument track",
                                       [&]
                                       {
                                           auto& session = context.getSession();
                                           std::uint64_t trackId = 0;

                                           if (! session.addInstrumentTrack (context.getEngine(), trackId))
                                               throw mcp::ToolError ("Could not create an instrument track");

                                           return makeJsonObject ({{"ok", true},
                                                                   {"modelGeneration", session.getModelGeneration()},
                                                                   {"audioTrackId", static_cast<juce::int64> (trackId)},
                                                                   {"kind", "instrument"}});
                                       });
    }

    // Works for audio and instrument tracks alike, since isInstrument is not tested. Both
    // arguments are read before the lookup, so a missing name is reported ahead of an unknown id.
    juce::var renameAudioTrack (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto trackId =
            static_cast<std::uint64_t> (requireIntegerInRange (arguments, "audioTrackId", 1, largestTrackId));
        // Trimmed before the emptiness test, so a name of nothing but spaces counts as empty. The
        // trimmed text is what the session stores and what the answer repeats.
        const auto name = requireString (arguments, "name").trim();

        // The track is looked up before the name is judged.
        if (context.getSession().findAudioTrack (trackId) == nullptr)
            throw mcp::ToolError ("Unknown audioTrackId");

        if (name.isEmpty())
            throw mcp::ToolError ("name must not be empty");

        return context.runProjectEdit ("Rename AUDIO TRACK",
                                       [&]
                                       {
                                           auto& session = context.getSession();

                                           // A false from the session is treated as an error,
                                           // unlike in setTrackColour and setMidiInputSource,
                                           // where asking for the present value is answered with
                                           // ok.
                                           if (! session.renameAudioTrack (trackId, name))
                                               throw mcp::ToolError ("Rename was rejected (name unchanged?)");

                                           return makeJsonObject ({{"ok", true},
                                                                   {"modelGeneration", session.getModelGeneration()},
                                                                   {"audioTrackId", static_cast<juce::int64> (trackId)},
                                                                   {"name", name}});
                                       });
    }
    /** The instrument track of "audioTrackId", or "Unknown instrument track audioTrackId". */
    const domain::AudioTrack& requireInstrumentTrack (McpToolContext& context, const juce::var& arguments)
    {
        const auto trackId =
            static_cast<std::uint64_t> (requireIntegerInRange (arguments, "audioTrackId", 1, largestTrackId));
        const auto* track = context.getSession().findAudioTrack (trackId);

        // One message covers an unknown id and the id of an ordinary audio track. The null test
        // has to come first, because isInstrument is called through the pointer. The reference
        // returned belongs to the session, so callers that change tracks copy what they need from
        // it beforehand.
        if (track == nullptr || ! track->isInstrument())
            throw mcp::ToolError ("Unknown instrument track audioTrackId");

        return *track;
    }

    // Goes through requireInstrumentTrack, so an ordinary audio track's id is refused here even
    // though the removal itself is done by removeAudioTrack.
    juce::var deleteInstrumentTrack (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto& track = requireInstrumentTrack (context, arguments);
        // Copied out while the track still exists. After removeAudioTrack the reference must not
        // be used, and the answer still needs the id.
        const auto trackId = track.id();

        // The step name is put together before the edit function runs, while the track can still
        // be read. A track called "Bass" gives "Delete MIDI TRACK BASS".
        return context.runProjectEdit (
            "Delete MIDI TRACK " + juce::String::fromUTF8 (track.name().c_str()).toUpperCase(),
            [&]
            {
                auto& session = context.getSession();

                if (! session.removeAudioTrack (context.getEngine(), trackId))
                    throw mcp::ToolError ("Could not delete instrument track");

                return makeJsonObject ({{"ok", true},
                                        {"modelGeneration", session.getModelGeneration()},
                                        {"audioTrackId", static_cast<juce::int64> (trackId)}});
            });
    }

    // Three conditions are checked in turn: the id belongs to an instrument track, that track has
    // a plug-in, and the host's hook manages to open the window. The answer carries no
    // modelGeneration because nothing in the project is edited.
    juce::var openInstrumentTrackEditor (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto& track = requireInstrumentTrack (context, arguments);
        const auto plugin = track.instrumentPlugin();

        if (! plugin.has_value())
            throw mcp::ToolError ("Instrument track has no assigned instrument plugin");

        // The hook is supplied by the host through the context and may be unset. The null test
        // comes before the call, and an unset hook gives the same error as one that returns false.
        const auto& open = context.getHooks().openInstrumentTrackEditor;

        if (open == nullptr || ! open (track.id()))
            throw mcp::ToolError ("Instrument track editor could not be opened");

        return makeJsonObject ({{"ok", true},
                                {"audioTrackId", static_cast<juce::int64> (track.id())},
                                {"editorOpened", true},
                                {"instrumentPlugin", pluginDescriptionToJson (*plugin)}});
    }

    // Both arguments are read before the track is looked up, so a missing midiInputSourceId is
    // reported ahead of an unknown track. The source is then checked against the connected devices
    // before any edit begins.
    juce::var setMidiInputSource (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto trackId =
            static_cast<std::uint64_t> (requireIntegerInRange (arguments, "audioTrackId", 1, largestTrackId));
        // The key must be present, but its text may be empty: the empty string is a real choice,
        // meaning all MIDI devices plus the internal keyboard. Text of only spaces becomes that
        // same choice after trimming.
        const auto sourceId = requireString (arguments, "midiInputSourceId").trim();
        const auto* track = context.getSession().findAudioTrack (trackId);

        if (track == nullptr || ! track->isInstrument())
            throw mcp::ToolError ("Unknown instrument track audioTrackId");

        // The devices as they are at this call: one that left since the last state read is refused.
        const auto devices = context.listMidiInputDevices();

        // The empty string and "__internal_keyboard" are accepted without a device behind them.
        // Any other text must equal the identifier of a listed device; a device's display name
        // does not pass unless it happens to be the identifier too.
        if (sourceId.isNotEmpty() && sourceId != "__internal_keyboard" &&
            std::none_of (devices.begin(), devices.end(),
                          [&sourceId] (const audio::MidiPortChoice& device) { return device.identifier == sourceId; }))
            throw mcp::ToolError ("Unknown midiInputSourceId; use qo_get_project_state.midiInputSources");

        // Taken from the same device list that the check used, so the name in the step and the
        // displayName in the answer agree with the device that was accepted.
        const auto label = midiInputSourceLabel (sourceId, devices);

        return context.runProjectEdit ("Change MIDI input to " + label.toUpperCase() + " for " +
                                           juce::String::fromUTF8 (track->name().c_str()).toUpperCase(),
                                       [&]
                                       {
                                           auto& session = context.getSession();
                                           // A false here is not an error. It is passed on as
                                           // "changed", so the client can tell a call that altered
                                           // the source from one that did not, while "ok" stays
                                           // true in both cases.
                                           const auto changed = session.setInstrumentTrackMidiInputSource (
                                               trackId, sourceId.toStdString());

                                           return makeJsonObject ({{"ok", true},
                                                                   {"modelGeneration", session.getModelGeneration()},
                                                                   {"changed", changed},
                                                                   {"audioTrackId", static_cast<juce::int64> (trackId)},
                                                                   {"midiInputSourceId", sourceId},
                                                                   {"displayName", label}});
                                       });
    }

    // Gives the lane, audio clip and MIDI clip ids of a duplicated track the same JSON form,
    // through jsonId, as the single ids beside them. An empty vector is passed through as well, so
    // the keys are present for both kinds of track.
    juce::var idList (const std::vector<std::uint64_t>& ids)
    {
        return jsonArrayOf (ids, [] (std::uint64_t id) { return juce::var (jsonId (id)); });
    }

    // Takes audio and instrument tracks alike; the kind affects only the wording of the step and
    // the "kind" in the answer. The copying is left to the session, which reports the new ids in
    // one result record.
    juce::var duplicateTimelineTrack (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto trackId =
            static_cast<std::uint64_t> (requireIntegerInRange (arguments, "audioTrackId", 1, largestTrackId));
        const auto* track = context.getSession().findAudioTrack (trackId);

        if (track == nullptr)
            throw mcp::ToolError ("Unknown audioTrackId");

        // The wording follows the kind of the source: an audio track called "Drums" gives
        // "Duplicate AUDIO TRACK DRUMS", an instrument track of that name "Duplicate MIDI TRACK
        // DRUMS".
        return context.runProjectEdit (
            juce::String (track->isInstrument() ? "Duplicate MIDI TRACK " : "Duplicate AUDIO TRACK ") +
                project::toJuceString (track->name()).toUpperCase(),
            [&]
            {
                auto& session = context.getSession();
                const auto copy = session.duplicateAudioTrack (context.getEngine(), trackId);

                // The session's own reason is preferred, with a general sentence when it gave
                // none. Throwing here also skips the change of playback target and the rebuild
                // below.
                if (! copy.success)
                    throw mcp::ToolError (copy.message.empty() ? "Could not duplicate the timeline track."
                                                               : copy.message);

                // The copy is heard at once: the song plays, with a schedule that holds the copy.
                session.setActivePlaybackTarget (domain::PlaybackTarget::song());
                // Must follow both the duplication and the change of target. finishTimelineEdit
                // keeps the same order for the timeline tools.
                context.getEngine().rebuildTimelineSchedule();

                // Ids and kind come from the session's result record and not from the source
                // track, so no pointer obtained before the duplication is used after it.
                return makeJsonObject (
                    {{"ok", true},
                     {"modelGeneration", session.getModelGeneration()},
                     {"sourceAudioTrackId", jsonId (copy.sourceAudioTrackId)},
                     {"audioTrackId", jsonId (copy.audioTrackId)},
                     {"kind", copy.isInstrument ? "instrument" : "audio"},
                     {"audioLaneIds", idList (copy.audioLaneIds)},
                     {"audioClipIds", idList (copy.audioClipIds)},
                     {"midiClipIds", idList (copy.midiClipIds)},
                     {"instrumentSharedInstanceId", juce::String (copy.instrumentSharedInstanceId)}});
            });
    }

    /** What the step calls a shared instance: the display name of the last one listed under the
        key, upper-cased; "INSTRUMENT" when none is. */
    juce::String sharedInstanceLabel (const runtime::ProjectSession& session, const std::string& key)
    {
        // The fallback lets a step name be built even for a key that matches nothing. Finding no
        // match is not refused here; setAudioTrackSharedInstrument decides whether the key is
        // accepted.
        juce::String label ("INSTRUMENT");

        for (const auto& instance : session.getSharedInstrumentInstances())
            if (pluginEffectiveInstanceId (instance) == key)
                label = project::toJuceString (instance.displayName()).toUpperCase();

        return label;
    }

    // Gives an instrument track its instrument in one of two ways: a plug-in description to load,
    // or the key of an instance that is already shared. Each way has its own step name and setter,
    // and both answer through the same local function.
    juce::var setInstrumentTrackInput (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto& track = requireInstrumentTrack (context, arguments);
        // Id and name are copied from the track here, so the step names and edit functions below
        // do not need the reference while the session is being changed.
        const auto trackId = track.id();
        const auto trackName = project::toJuceString (track.name()).toUpperCase();

        // Called at the end of both edit functions, so it reports the state after the assignment.
        // It holds the id and looks the track up again instead of relying on the earlier
        // reference.
        const auto result = [&context, trackId]
        {
            auto& session = context.getSession();
            const auto* edited = session.findAudioTrack (trackId);
            // If the track cannot be found or has no plug-in, the optional is empty and
            // "instrumentPlugin" is answered as a void value instead of a description.
            const auto plugin = edited != nullptr ? edited->instrumentPlugin() : std::nullopt;

            return makeJsonObject (
                {{"ok", true},
                 {"modelGeneration", session.getModelGeneration()},
                 {"audioTrackId", jsonId (trackId)},
                 {"instrumentPlugin", plugin.has_value() ? pluginDescriptionToJson (*plugin) : juce::var()}});
        };

        // A plug-in given wins over a shared instance given beside it.
        if (hasJsonProperty (arguments, "plugin"))
        {
            // Parsed before runProjectEdit is called, since the step name needs the plug-in's
            // display name: "Piano" for a track called "Keys" gives "Load instrument PIANO to MIDI
            // TRACK KEYS".
            const auto plugin = parsePluginDescriptionArgument (arguments, "plugin");

            return context.runProjectEdit (
                "Load instrument " + project::toJuceString (plugin.displayName()).toUpperCase() + " to MIDI TRACK " +
                    trackName,
                [&]
                {
                    if (! context.getSession().setAudioTrackInstrumentPlugin (trackId, plugin))
                        throw mcp::ToolError ("Instrument assignment failed");

                    return result();
                });
        }

        // Reached when no "plugin" key was given. The schema requires audioTrackId alone, so the
        // rule that one of the two sources must be present is kept here.
        if (! hasJsonProperty (arguments, "sharedInstanceId"))
            throw mcp::ToolError ("Provide sharedInstanceId or plugin");

        // Trimmed and converted once, so the emptiness test, the label lookup and the assignment
        // all work with the same key.
        const auto key = requireString (arguments, "sharedInstanceId").trim().toStdString();

        if (key.empty())
            throw mcp::ToolError ("sharedInstanceId must not be empty");

        // The label is looked up before the edit function runs, so the step is named after the
        // instance as it was listed before the assignment.
        return context.runProjectEdit ("Change INPUT INSTRUMENT to " + sharedInstanceLabel (context.getSession(), key) +
                                           " for MIDI TRACK " + trackName,
                                       [&]
                                       {
                                           // This is where an unknown key is refused. The label
                                           // lookup above accepts any key, so the check cannot be
                                           // dropped on the strength of a name having been found.
                                           if (! context.getSession().setAudioTrackSharedInstrument (trackId, key))
                                               throw mcp::ToolError ("Unknown sharedInstanceId");

                                           return result();
                                       });
    }
} // namespace

// Each record pairs a catalogue position with a tool. The positions rise but have gaps, such as
// 166, so a tool's index in the vector says nothing about its position. The handlers capture the
// context by reference, so it must outlive the returned records.
std::vector<CataloguedTool> makeTrackTools (McpToolContext& context)
{
    const auto colourProperties =
        makeJsonObject ({{"target", mcp::makeAutomationTargetSchema()},
                         {"colorHex", mcp::makeStringProperty ("The custom track colour as \"#RRGGBB\" or \"RRGGBB\"")},
                         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    // Both settings are optional, so the record below passes no list of required keys. That
    // matches the hasJsonProperty tests in addAudioTrack; making either key required means
    // changing both places.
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

    // Used in three property sets below. Copying a juce::var that holds an object shares the
    // object, so this one should be left unchanged once it is built: an edit in place could show
    // up in several schemas.
    const auto instrumentTrackProperty =
        trackIdProperty ("An instrument track id from the audioTracks list of qo_get_project_state");
    // Serves both the open-editor and the delete tool, which take the same arguments. A key meant
    // for one of them needs a property set of its own.
    const auto instrumentTrackProperties = makeJsonObject (
        {{"audioTrackId", instrumentTrackProperty}, {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    // midiInputSourceId is listed as required below although its text may be empty. Leaving the
    // key out is an error, while sending "" selects all MIDI devices and the keyboard.
    const auto midiInputProperties = makeJsonObject (
        {{"audioTrackId", instrumentTrackProperty},
         {"midiInputSourceId",
          mcp::makeStringProperty ("A midiInputSourceId from the midiInputSources list of qo_get_project_state; empty "
                                   "for all MIDI devices and the keyboard")},
         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

    // Kept apart from the instrument track properties because this tool also accepts ordinary
    // audio tracks, and its id description says so.
    const auto duplicateProperties = makeJsonObject (
        {{"audioTrackId", trackIdProperty ("The timeline track id from the audioTracks list of qo_get_project_state")},
         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    // The two ways to name an instrument are both optional here, and setInstrumentTrackInput
    // insists on one of them. The plugin object allows additional properties, so an entry from
    // qo_browser_list_instruments can be passed back whole.
    const auto inputProperties = makeJsonObject (
        {{"audioTrackId", instrumentTrackProperty},
         {"sharedInstanceId",
          mcp::makeStringProperty ("An effectiveInstanceId or sharedInstanceId from the loadedInstruments list of "
                                   "qo_get_project_state")},
         {"plugin", makeJsonObject ({{"type", "object"},
                                     {"description", "An external instrument plugin object from "
                                                     "qo_browser_list_instruments"},
                                     {"additionalProperties", true}})},
         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

    // The required keys given to makeObjectSchema must match what the handlers read without a
    // hasJsonProperty test. A key that a handler comes to need has to be added to its list here
    // too. expectedGeneration is offered by every tool and required by none.
    return {
        {127,
         {.name = "qo_set_timeline_track_color",
          .title = "Set Timeline Track Color",
          .description = "Set the custom clip colour of a pad, group or audio_track sidebar track of the SONG "
                         "timeline, given as #RRGGBB. The colour the track already has changes nothing. Undoable as "
                         "\"Change COLOR\".",
          .inputSchema = mcp::makeObjectSchema (colourProperties, {"target", "colorHex"}),
          .handler = [&context] (const juce::var& arguments) { return setTrackColour (context, arguments); }}},
        {161,
         {.name = "qo_add_audio_track",
          .title = "Add Audio Track",
          .description = "Create a new, empty audio track with one audio lane on the SONG timeline; stereo unless "
                         "channelMode is mono. Undoable as a project edit.",
          .inputSchema = mcp::makeObjectSchema (addAudioProperties),
          .handler = [&context] (const juce::var& arguments) { return addAudioTrack (context, arguments); }}},
        {162,
         {.name = "qo_add_instrument_track",
          .title = "Add Instrument Track",
          .description = "Create a new SONG timeline instrument track with its own mixer channel; it can share VST "
                         "instruments with pad instrument sources through sharedInstanceId. Undoable as a project "
                         "edit.",
          .inputSchema = mcp::makeObjectSchema (addInstrumentProperties),
          .handler = [&context] (const juce::var& arguments) { return addInstrumentTrack (context, arguments); }}},
        {163,
         {.name = "qo_duplicate_timeline_track",
          .title = "Duplicate Timeline Track",
          .description = "Duplicate an audio track or a MIDI/instrument track directly below the source track. An "
                         "audio track's copy takes the mixer state, colour, inserts, automation, audio lanes, audio "
                         "clips and clip parameters; a MIDI/instrument track's copy takes the mixer state, inserts, "
                         "automation, MIDI clips and notes, and its assigned instrument stays the same shared "
                         "instance (by sharedInstanceId). Undoable as a project edit.",
          .inputSchema = mcp::makeObjectSchema (duplicateProperties, {"audioTrackId"}),
          .handler = [&context] (const juce::var& arguments) { return duplicateTimelineTrack (context, arguments); }}},
        {164,
         {.name = "qo_set_instrument_track_input",
          .title = "Set Instrument Track Input",
          .description = "Assign an already loaded shared instrument to an instrument track by sharedInstanceId, or "
                         "load a new VST instrument given as a plugin object from qo_browser_list_instruments. The "
                         "shared instrument pool is also reported as the loadedInstruments list of "
                         "qo_get_project_state. Undoable as a project edit.",
          .inputSchema = mcp::makeObjectSchema (inputProperties, {"audioTrackId"}),
          .handler = [&context] (const juce::var& arguments) { return setInstrumentTrackInput (context, arguments); }}},
        {165,
         {.name = "qo_open_instrument_track_editor",
          .title = "Open Instrument Track Editor",
          .description = "Open the VST instrument editor window of a SONG timeline instrument track that has an "
                         "assigned instrument.",
          .inputSchema = mcp::makeObjectSchema (instrumentTrackProperties, {"audioTrackId"}),
          .handler = [&context] (const juce::var& arguments)
          { return openInstrumentTrackEditor (context, arguments); }}},
        {167,
         {.name = "qo_set_instrument_track_midi_input_source",
          .title = "Set Instrument Track MIDI Input Source",
          .description = "Choose where the recorded MIDI of an instrument track comes from, by a midiInputSourceId "
                         "from the midiInputSources list of qo_get_project_state; the empty string means all MIDI "
                         "devices plus the internal keyboard. Undoable as a project edit.",
          .inputSchema = mcp::makeObjectSchema (midiInputProperties, {"audioTrackId", "midiInputSourceId"}),
          .handler = [&context] (const juce::var& arguments) { return setMidiInputSource (context, arguments); }}},
        {168,
         {.name = "qo_delete_instrument_track",
          .title = "Delete Instrument Track",
          .description = "Delete an instrument track from the SONG timeline and the mixer, with its MIDI clips. "
                         "Undoable as a project edit (\"Delete MIDI TRACK <name>\").",
          .inputSchema = mcp::makeObjectSchema (instrumentTrackProperties, {"audioTrackId"}),
          .handler = [&context] (const juce::var& arguments) { return deleteInstrumentTrack (context, arguments); }}},
        {172,
         {.name = "qo_rename_audio_track",
          .title = "Rename Audio Track",
          .description = "Rename an existing audio track (instrument tracks too); the name is trimmed and must not "
                         "be empty. Undoable as a project edit (\"Rename AUDIO TRACK\").",
          .inputSchema = mcp::makeObjectSchema (renameProperties, {"audioTrackId", "name"}),
          .handler = [&context] (const juce::var& arguments) { return renameAudioTrack (context, arguments); }}},
    };
}

} // namespace qo::desktop
