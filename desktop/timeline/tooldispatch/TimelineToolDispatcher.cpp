/*
 * Answers named timeline commands with a JSON result: choosing the edit tool, switching waveform
 * LOD options, clearing mutes or solos, arming tracks, choosing a track's input, reporting the
 * recording state and starting a live MIDI bounce. `handleTimelineTool` picks the handler by name,
 * and a handler returns an error result at the first check that fails. State is read through the
 * context on each call, from the session, engine, settings, devices and song page. The page can be
 * absent, so it is looked up per call and tested before use.
 */
#include "desktop/timeline/tooldispatch/TimelineToolDispatcher.h"

#include "audio/devices/AudioDeviceSettingsStore.h"
#include "audio/devices/InputSourceIds.h"
#include "audio/devices/RecordingInputSources.h"
#include "audio/devices/SystemAudioCapture.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <optional>

namespace qo::desktop
{

// The arguments are read as the song page's tools always read them: a missing or mistyped
// value is an answer, never a throw, and a non-object argument value has no properties.

namespace
{
    constexpr const char* noWorkspaceText = "Timeline workspace is not available";
    constexpr int muteKind = 1;
    constexpr int soloKind = 2;

    /** Why an argument could not be read: the text of the answer. */
    struct Refusal
    {
        juce::String message;
    };

    juce::var refuse (const juce::String& message)
    {
        return makeToolErrorResult (message);
    }

    bool hasArgument (const juce::var& arguments, const char* name)
    {
        return arguments.isObject() && arguments.hasProperty (name);
    }

    /** The property as a 64-bit integer, unchecked (as the page's menus read ids), else
        `fallback`. */
    juce::int64 readOptionalIntArgument (const juce::var& arguments, const char* name, juce::int64 fallback)
    {
        // The conversion is the one of `juce::var`: the text "12" gives 12, and text without a
        // leading number gives 0, which the track commands treat as no track.
        return hasArgument (arguments, name) ? static_cast<juce::int64> (arguments[name]) : fallback;
    }

    // Strict about the type: 1 or "true" gives no value, just as a missing property does. A caller
    // that must tell the two apart asks `hasArgument` first, as the waveform LOD command does.
    std::optional<bool> readBoolArgument (const juce::var& arguments, const char* name)
    {
        if (hasArgument (arguments, name) && arguments[name].isBool())
            return static_cast<bool> (arguments[name]);

        return std::nullopt;
    }

    /** Adds the ids of an optional id array to `ids`; the first bad element is the refusal. */
    std::optional<Refusal> readPositiveIdArrayArgument (const juce::var& arguments, const char* name,
                                                        std::set<std::uint64_t>& ids)
    {
        // An absent array is no refusal, because the caller accepts any mix of the id arrays and
        // checks afterwards that at least one id came in.
        if (! hasArgument (arguments, name))
            return std::nullopt;

        const auto& value = arguments[name];

        if (! value.isArray())
            return Refusal{juce::String (name) + " must be an array of ids"};

        for (const auto& element : *value.getArray())
        {
            if (! element.isInt() && ! element.isInt64() && ! element.isDouble())
                return Refusal{juce::String (name) + " must contain integer ids"};

            // A double is cut to its integer part, so 12.0 becomes 12, while 0.4 becomes 0 and is
            // refused by the next check.
            const auto id = static_cast<juce::int64> (element);

            if (id <= 0)
                return Refusal{juce::String (name) + " ids must be positive"};

            // Repeated ids collapse in the set. After a refusal the set may already hold the ids
            // read before the bad one, so the caller must give up the whole selection.
            ids.insert (static_cast<std::uint64_t> (id));
        }

        return std::nullopt;
    }

    /** The six cursor tools in the toolbar's order. */
    std::optional<int> editToolIndex (const juce::String& name)
    {
        static const juce::StringArray names{"select", "cut", "erase", "listen", "bend", "draw"};
        // The search is case-sensitive and gives -1 for no match, so the caller passes a
        // lower-cased name; "cut" gives 1. The order must match the tool numbers that the page's
        // `changeEditTool` takes.
        const auto index = names.indexOf (name);
        return index >= 0 ? std::optional<int> (index) : std::nullopt;
    }

    int sourceChannelCount (const juce::String& sourceId)
    {
        // Judged by the id's prefix alone: whatever lacks the mono prefix is reported with two
        // channels, without asking the device.
        return sourceId.startsWith (audio::deviceMonoSourcePrefix) ? 1 : 2;
    }

    // Builds a device source id from channel numbers: a count below 2 selects the mono prefix, and
    // a negative first channel is raised to 0. First channel 2 with count 2 gives the stereo
    // prefix followed by "2".
    juce::String deviceSourceIdOf (int firstChannel, int channelCount)
    {
        return juce::String (channelCount < 2 ? audio::deviceMonoSourcePrefix : audio::deviceSourcePrefix) +
               juce::String (std::max (0, firstChannel));
    }

    /** Widens `range` by an arrangement item's span; false when the arrangement has no such item. */
    template <typename Item>
    bool spanItem (const Item* item, std::optional<std::pair<sequencer::Tick, sequencer::Tick>>& range)
    {
        if (item == nullptr)
            return false;

        const auto start = item->timelineStartTick;
        const auto end = item->timelineStartTick + item->timelineLengthTicks;
        // The result is one span over all items with the gaps between them included: items at 0
        // and 1920, each 960 ticks long, give 0 to 2880.
        range = range.has_value() ? std::make_pair (std::min (range->first, start), std::max (range->second, end))
                                  : std::make_pair (start, end);
        return true;
    }
} // namespace

TimelineToolDispatcher::TimelineToolDispatcher (Context contextToUse)
    : context (std::move (contextToUse))
{
}

// Compares the command exactly, case included. The two clear commands share one handler and the
// two arm commands another, told apart by the extra argument.
juce::var TimelineToolDispatcher::handleTimelineTool (const juce::String& command, const juce::var& arguments)
{
    if (command == "set_timeline_tool")
        return setTimelineTool (arguments);
    if (command == "set_timeline_waveform_lod")
        return setTimelineWaveformLod (arguments);
    if (command == "clear_timeline_mutes")
        return clearTimelineMutesOrSolos (muteKind);
    if (command == "clear_timeline_solos")
        return clearTimelineMutesOrSolos (soloKind);
    if (command == "get_recording_state")
        return getRecordingState();
    if (command == "set_audio_track_record_arm")
        return setTrackRecordArm (arguments, false);
    if (command == "set_audio_track_input")
        return setAudioTrackInput (arguments);
    if (command == "set_instrument_track_record_arm")
        return setTrackRecordArm (arguments, true);
    if (command == "start_live_midi_bounce_to_new_track")
        return startLiveMidiBounceToNewTrack (arguments);

    return refuse ("Unknown timeline tool: " + command);
}

juce::var TimelineToolDispatcher::cancelAudioMidiExtraction()
{
    auto* page = context.findTimelineWorkspace();

    // Without a page no extraction can be reached, which is answered as a success with nothing
    // requested rather than as an error.
    if (page == nullptr)
        return makeJsonObject ({{"ok", true}, {"cancelRequested", false}, {"running", false}});

    auto& area = page->getTrackArea();
    auto& overlay = area.getMidiExtractionOverlay();
    const auto running = area.isMidiExtractionRunActive();
    // As a press on the overlay's CANCEL: once asked, the button is disabled and a second
    // request asks nothing more.
    const auto requested = running && overlay.isBusy() && ! overlay.isCancelRequested();

    // Runs the button's own click handler, so a cancel by command takes the same path as a press
    // by the user.
    if (requested && overlay.getButton().onClick != nullptr)
        overlay.getButton().onClick();

    // Whether the run is active is asked again here, since the click handler may have changed it
    // since the first look.
    return makeJsonObject (
        {{"ok", true}, {"cancelRequested", requested}, {"running", area.isMidiExtractionRunActive()}});
}

juce::var TimelineToolDispatcher::setTimelineTool (const juce::var& arguments)
{
    // " Cut " is read as "cut", and the answer returns this cleaned name. A missing argument gives
    // an empty name, which is not in the tool list and is refused.
    const auto name =
        (hasArgument (arguments, "tool") ? arguments["tool"].toString() : juce::String()).trim().toLowerCase();
    const auto tool = editToolIndex (name);

    if (! tool.has_value())
        return refuse ("Unknown timeline tool: " + name);

    auto* page = context.findTimelineWorkspace();

    if (page == nullptr)
        return refuse (noWorkspaceText);

    page->changeEditTool (*tool);
    return makeJsonObject ({{"ok", true}, {"tool", name}});
}

juce::var TimelineToolDispatcher::setTimelineWaveformLod (const juce::var& arguments)
{
    using Setter = void (DesktopSettingChanges::*) (bool);
    // Pairs each argument name with the setter it drives, so the check for at least one option and
    // the loop that applies them walk the same table.
    const std::pair<const char*, Setter> switches[] = {
        {"lodOnMovement", &DesktopSettingChanges::recordTimelineWaveformLodOnMovementChange},
        {"lodOnAudioClipEdit", &DesktopSettingChanges::recordTimelineWaveformLodOnAudioClipEditChange},
        {"lodOnPlay", &DesktopSettingChanges::recordTimelineWaveformLodOnPlayChange},
    };

    // Tests presence alone: an option with a value of the wrong type gets past this point and is
    // refused in the loop below.
    if (std::none_of (std::begin (switches), std::end (switches),
                      [&] (const auto& entry) { return hasArgument (arguments, entry.first); }))
        return refuse ("At least one timeline waveform LOD option must be provided");

    auto& settings = context.settingChanges;

    // The keys before a mistyped one stay applied, as each is its own setting step.
    for (const auto& [name, setter] : switches)
    {
        if (! hasArgument (arguments, name))
            continue;

        const auto value = readBoolArgument (arguments, name);

        if (! value.has_value())
            return refuse (juce::String (name) + " must be a boolean");

        (settings.*setter) (*value);
    }

    // Read back from the settings, so the answer also gives the current value of the options that
    // were not passed.
    return makeJsonObject ({{"ok", true},
                            {"lodOnMovement", settings.isTimelineWaveformLodOnMovement()},
                            {"lodOnAudioClipEdit", settings.isTimelineWaveformLodOnAudioClipEdit()},
                            {"lodOnPlay", settings.isTimelineWaveformLodOnPlay()}});
}

juce::var TimelineToolDispatcher::clearTimelineMutesOrSolos (int kind)
{
    auto* page = context.findTimelineWorkspace();

    if (page == nullptr)
        return refuse (noWorkspaceText);

    // The count decides everything after it: zero means no repaint and `changed` false, yet still
    // a successful answer.
    const auto count = page->getTrackArea().clearAllMutesOrSolos (kind);

    if (count > 0)
        page->repaint();

    return makeJsonObject ({{"ok", true},
                            {"changed", count > 0},
                            {"changedCount", count},
                            {"modelGeneration", context.session.getModelGeneration()}});
}

juce::var TimelineToolDispatcher::setTrackRecordArm (const juce::var& arguments, bool instrument)
{
    const auto trackId = static_cast<std::uint64_t> (readOptionalIntArgument (arguments, "audioTrackId", 0));
    // Id 0 stands for a missing argument and skips the lookup; for other ids the session decides
    // whether the track exists.
    const auto* track = trackId > 0 ? context.session.findAudioTrack (trackId) : nullptr;

    if (track == nullptr)
        return refuse ("Unknown audioTrackId");

    // Each arm command accepts just its own kind of track, because the track area has separate
    // arming calls for instrument and audio tracks and the flag alone selects between them below.
    if (instrument && ! track->isInstrument())
        return refuse ("audioTrackId is not an instrument track");

    if (! instrument && track->isInstrument())
        return refuse ("audioTrackId is an instrument track");

    // Required, with no default: a missing value is refused like a mistyped one, so a call cannot
    // arm or disarm by omission.
    const auto armed = readBoolArgument (arguments, "armed");

    if (! armed.has_value())
        return refuse ("armed must be a boolean");

    auto* page = context.findTimelineWorkspace();

    if (page == nullptr)
        return refuse (noWorkspaceText);

    // The area may leave the track unarmed (the song could not become the playback target);
    // the answer names what was asked, as the arm dot's click does not report either.
    if (instrument)
        page->getTrackArea().setInstrumentTrackArmed (trackId, *armed);
    else
        page->getTrackArea().setAudioTrackArmed (trackId, *armed);

    return makeJsonObject ({{"ok", true}, {"audioTrackId", jsonId (trackId)}, {"armed", *armed}});
}

juce::var TimelineToolDispatcher::setAudioTrackInput (const juce::var& arguments)
{
    const auto trackId = static_cast<std::uint64_t> (readOptionalIntArgument (arguments, "audioTrackId", 0));
    const auto* track = trackId > 0 ? context.session.findAudioTrack (trackId) : nullptr;

    if (track == nullptr)
        return refuse ("Unknown audioTrackId");

    if (track->isInstrument())
        return refuse ("audioTrackId is an instrument track");

    juce::String sourceId;

    // An explicit `sourceId` wins, and the channel arguments are then not read at all.
    if (hasArgument (arguments, "sourceId"))
    {
        sourceId = arguments["sourceId"].toString();
    }
    else
    {
        // The default of -1 lies outside 0 to 15, so a missing channel and one out of range meet
        // the same refusal. The check is made on the 64-bit value, before the cast to `int` could
        // cut it.
        const auto firstChannel = readOptionalIntArgument (arguments, "firstChannel", -1);

        if (firstChannel < 0 || firstChannel > 15)
            return refuse ("sourceId or firstChannel is required");

        // The channel count is 2 unless given and is not checked here; the id built from it has to
        // pass the validity test below.
        sourceId = audio::makeInputSourceId (static_cast<int> (firstChannel),
                                             static_cast<int> (readOptionalIntArgument (arguments, "channelCount", 2)));
    }

    auto& settings = context.settingChanges;

    if (! settings.isValidAudioTrackInputSource (sourceId))
        return refuse ("Unknown input sourceId");

    // Validity is tested before this call, so an unknown id and a change the settings turn down
    // get different answers. The change goes through undo, unlike a plain setting.
    if (! settings.setAudioTrackInputSourceWithUndo (trackId, sourceId))
        return refuse ("Input source was rejected");

    // Used to describe the source in the answer, after the change has been made. If the id does
    // not resolve among the current choices, the call still succeeds and reports first channel 0.
    const auto choices = context.audioDevices.recordingInputSourceChoices();
    const auto resolved = audio::resolveTrackInputSource (choices, sourceId);

    return makeJsonObject ({{"ok", true},
                            {"audioTrackId", jsonId (trackId)},
                            {"sourceId", sourceId},
                            {"inputSourceLabel", audio::recordingInputSourceLabel (choices, sourceId)},
                            {"firstChannel", resolved.has_value() ? std::max (0, resolved->firstChannel) : 0},
                            {"channelCount", sourceChannelCount (sourceId)}});
}

bool TimelineToolDispatcher::isRecording() const
{
    // A live bounce counts from its start: a client told to poll until recording is false must
    // not read false before its count-in has let the recorder start.
    return context.inputRecorder.isRecording() || context.liveMidiBounce.isLiveMidiBounceActive();
}

// Lists every audio track of the project, instrument tracks included. Without a page the list is
// still complete, but each track is reported as unarmed, since the armed state is kept by the
// page's track area.
juce::var TimelineToolDispatcher::recordingTracksToJson()
{
    auto* page = context.findTimelineWorkspace();
    const auto choices = context.audioDevices.recordingInputSourceChoices();
    juce::Array<juce::var> tracks;

    for (const auto& track : context.session.getProject().audioTracks())
    {
        auto* entry = new juce::DynamicObject();
        // The var takes shared ownership of the new object at once, so the raw `entry` pointer
        // stays valid for the rest of the pass and nothing has to be deleted by hand.
        juce::var holder (entry);
        const auto instrument = track.isInstrument();
        // At most one instrument track is armed, held as a single id, whereas armed audio tracks
        // form a set; hence the two different tests.
        const auto armed =
            page != nullptr && (instrument ? page->getTrackArea().getArmedInstrumentTrack() == track.id()
                                           : page->getTrackArea().getArmedAudioTracks().count (track.id()) > 0);
        entry->setProperty ("audioTrackId", jsonId (track.id()));
        // The name is UTF-8 held in a standard string, and the plain `juce::String` constructor
        // expects ASCII, so it is converted explicitly.
        entry->setProperty ("name", juce::String::fromUTF8 (track.name().c_str()));
        entry->setProperty ("kind", instrument ? "instrument" : "audio");
        entry->setProperty ("armed", armed);

        // Asked of each track whatever its kind; the properties are left out when there is no
        // valid plugin, so a client must expect them to be missing.
        if (const auto plugin = track.instrumentPlugin(); plugin.has_value() && plugin->isValid())
        {
            // An empty display name falls back to the plugin's identifier, so the entry still has
            // something to show.
            const auto& display = ! plugin->displayName().empty() ? plugin->displayName() : plugin->identifier;
            entry->setProperty ("instrumentDisplayName", juce::String::fromUTF8 (display.c_str()));
            entry->setProperty ("instrumentSharedInstanceId",
                                juce::String::fromUTF8 (plugin->sharedInstanceId.c_str()));
        }

        // The input properties belong to audio tracks alone; instrument tracks omit them instead
        // of carrying empty values.
        if (! instrument)
        {
            const auto sourceId = context.settingChanges.getAudioTrackInputSource (track.id());
            const auto resolved = audio::resolveTrackInputSource (choices, sourceId);
            entry->setProperty ("inputSourceId", sourceId);
            entry->setProperty ("inputSourceLabel", audio::recordingInputSourceLabel (choices, sourceId));
            entry->setProperty ("inputChannelStart", resolved.has_value() ? std::max (0, resolved->firstChannel) : 0);
            entry->setProperty ("inputChannelCount", sourceChannelCount (sourceId));
        }

        tracks.add (holder);
    }

    return tracks;
}

juce::var TimelineToolDispatcher::inputSourcesToJson()
{
    // Without a capture object the default status is used, so the list needs no special case. It
    // is read once, before the loop over the choices.
    const auto status = context.systemAudioCapture != nullptr ? context.systemAudioCapture->getStatus()
                                                              : audio::LoopbackCaptureStatus{};
    juce::Array<juce::var> sources;

    for (const auto& choice : context.audioDevices.recordingInputSourceChoices())
    {
        auto* entry = new juce::DynamicObject();
        juce::var holder (entry);
        entry->setProperty ("sourceId", choice.sourceId);
        entry->setProperty ("kind", choice.kind);
        entry->setProperty ("label", choice.label);
        entry->setProperty ("shortLabel", choice.shortLabel);
        entry->setProperty ("implemented", choice.implemented);
        entry->setProperty ("channelCount", choice.channelCount);

        // A negative first channel means the choice has none to report, so the property is left
        // out. The track entries differ here: they raise such a value to 0.
        if (choice.firstChannel >= 0)
            entry->setProperty ("firstChannel", choice.firstChannel);

        // Just the system audio source gets the live capture state, under its own property names:
        // `state` of the status appears here as `status`.
        if (choice.sourceId == audio::systemAudioSourceId)
        {
            entry->setProperty ("available", status.available);
            entry->setProperty ("running", status.running);
            entry->setProperty ("permissionDenied", status.permissionDenied);
            entry->setProperty ("status", status.state);
            entry->setProperty ("detail", status.detail);
        }

        sources.add (holder);
    }

    return sources;
}

// The ids come from the same helper as `defaultInputSourceId` in the recording state, so a client
// can look the default up in this list by its id.
juce::var TimelineToolDispatcher::inputChannelPairsToJson()
{
    juce::Array<juce::var> pairs;

    for (const auto& choice : context.deviceSettings.getInputChannelChoices())
        pairs.add (makeJsonObject ({{"sourceId", deviceSourceIdOf (choice.firstChannel, choice.channelCount)},
                                    {"firstChannel", choice.firstChannel},
                                    {"channelCount", choice.channelCount},
                                    {"label", choice.label}}));

    return pairs;
}

// Gives the full capture status, including the sample rate and the queued and dropped sample
// counts that the entry in the source list leaves out.
juce::var TimelineToolDispatcher::systemAudioCaptureToJson() const
{
    const auto status = context.systemAudioCapture != nullptr ? context.systemAudioCapture->getStatus()
                                                              : audio::LoopbackCaptureStatus{};
    return makeJsonObject ({{"supported", status.supported},
                            {"available", status.available},
                            {"running", status.running},
                            {"permissionDenied", status.permissionDenied},
                            {"state", status.state},
                            {"detail", status.detail},
                            {"sampleRate", status.sampleRate},
                            {"channelCount", status.channelCount},
                            {"queuedSamples", status.queuedSamples},
                            {"droppedSamples", status.droppedSamples}});
}

// Gathers one snapshot for a polling client. It refuses nothing: with no page or no capture object
// the parts that depend on them fall back to unarmed tracks and a default status.
juce::var TimelineToolDispatcher::getRecordingState()
{
    const auto& store = context.deviceSettings;
    const auto defaultStart = store.getStoredInputChannelStart();
    const auto defaultCount = store.getStoredInputChannelCount();
    // Read once so that `recording` and `captureActive` below rest on the same value. During a
    // live bounce's count-in the first can be true while the second is still false.
    const auto recording = isRecording();
    const auto& recorder = context.inputRecorder;

    return makeJsonObject ({{"ok", true},
                            {"tracks", recordingTracksToJson()},
                            {"inputSources", inputSourcesToJson()},
                            {"inputChannelPairs", inputChannelPairsToJson()},
                            {"defaultInputChannelStart", defaultStart},
                            {"defaultInputChannelCount", defaultCount},
                            {"defaultInputSourceId", deviceSourceIdOf (defaultStart, defaultCount)},
                            {"recording", recording},
                            {"captureActive", recording && context.engine.hasInputCaptureStarted()},
                            {"captureStartTick", static_cast<juce::int64> (context.engine.getInputCaptureStartTick())},
                            {"capturedSamples", static_cast<juce::int64> (recorder.getRecordedFrames())},
                            {"sampleRate", recorder.getRecordingSampleRate()},
                            {"hardwareInputRequired", context.audioDevices.requiredTimelineInputChannelCount() > 0},
                            {"hardwareInputActive", store.hasActiveInputChannels()},
                            {"systemAudioCapture", systemAudioCaptureToJson()}});
}

// Starts a live bounce of the given items in stages: read the ids, find the span they cover, plan,
// then start. Each stage needs the result of the one before, and a refusal at any of them returns
// before the start call.
juce::var TimelineToolDispatcher::startLiveMidiBounceToNewTrack (const juce::var& arguments)
{
    TimelineBounceSelection selection;

    // Pairs each argument name with the set it fills, so one loop reads all four. The first
    // refusal ends the command, and the half-filled selection is dropped with it.
    for (const auto& [name, ids] :
         {std::pair<const char*, std::set<std::uint64_t>*>{"sequenceBlockIds", &selection.sequenceBlockIds},
          {"padClipIds", &selection.padClipIds},
          {"audioClipIds", &selection.audioClipIds},
          {"midiClipIds", &selection.midiClipIds}})
        if (const auto refusal = readPositiveIdArrayArgument (arguments, name, *ids))
            return refuse (refusal->message);

    // Absent arrays and empty ones look alike by now, and both end here if no id was given at all.
    if (selection.sequenceBlockIds.empty() && selection.padClipIds.empty() && selection.audioClipIds.empty() &&
        selection.midiClipIds.empty())
        return refuse ("Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds");

    const auto& arrangement = context.engine.getArrangement();
    std::optional<std::pair<sequencer::Tick, sequencer::Tick>> range;

    // The set iterates in ascending order, so with several unknown ids the lowest is named. Blocks
    // are checked before pad, audio and MIDI clips, and all of them widen the same range.
    for (const auto id : selection.sequenceBlockIds)
        if (! spanItem (arrangement.findSequenceBlock (id), range))
            return refuse ("Unknown sequenceBlockId " + juce::String (static_cast<juce::int64> (id)));

    for (const auto id : selection.padClipIds)
        if (! spanItem (arrangement.findPadClip (id), range))
            return refuse ("Unknown padClipId " + juce::String (static_cast<juce::int64> (id)));

    for (const auto id : selection.audioClipIds)
        if (! spanItem (arrangement.findAudioClip (id), range))
            return refuse ("Unknown audioClipId " + juce::String (static_cast<juce::int64> (id)));

    for (const auto id : selection.midiClipIds)
        if (! spanItem (arrangement.findMidiClip (id), range))
            return refuse ("Unknown midiClipId " + juce::String (static_cast<juce::int64> (id)));

    // Items without length leave nothing to render: a single clip at tick 960 with length 0 gives
    // 960 to 960 and is refused.
    if (! range.has_value() || range->second <= range->first)
        return refuse ("Selected clips have no renderable range");

    // The range has to be in the selection before planning, because the planner and the start call
    // both receive the selection as their input.
    selection.startTick = range->first;
    selection.endTick = range->second;

    auto& bounce = context.liveMidiBounce;
    const auto plan = bounce.planLiveMidiBounce (selection);

    // Tested before the plan's error, so a selection that needs no live bounce gets this answer
    // even if the plan also carries an error text.
    if (! plan.liveBounce)
        return refuse ("Selection does not contain a MIDI instrument pad that needs live bounce");

    if (plan.error.isNotEmpty())
        return refuse (plan.error);

    juce::String error;

    // A successful return is not enough: the bounce must also be active, since its running state
    // is dereferenced right below. The general text is used when the start call left no reason.
    if (! bounce.startLiveMidiBounceToNewTrack (selection, plan, &error) || ! bounce.isLiveMidiBounceActive())
        return refuse (error.isNotEmpty() ? error : juce::String ("Live MIDI bounce could not start"));

    // Holds what the bounce settled on when it started, such as the new track and lane and the
    // ticks the transport records between, which are reported apart from the selection's own
    // range.
    const auto& running = *bounce.getLiveMidiBounce();
    // Answers as soon as the bounce has started, not when it is done. `isRecording` counts an
    // active bounce from its start, so the polling the message asks for does not end during the
    // count-in.
    return makeJsonObject (
        {{"ok", true},
         {"started", true},
         {"modelGeneration", context.session.getModelGeneration()},
         {"audioTrackId", jsonId (running.trackId)},
         {"audioLaneId", jsonId (running.laneId)},
         {"startTick", static_cast<juce::int64> (selection.startTick)},
         {"endTick", static_cast<juce::int64> (selection.endTick)},
         {"inputFirstChannel", running.audioInputChannel},
         {"latencyCompensationMs", running.latencyCompensationMs},
         {"transportStartTick", static_cast<juce::int64> (running.recordStartTick)},
         {"transportEndTick", static_cast<juce::int64> (running.recordEndTick)},
         {"message", "Live MIDI bounce started; poll qo_get_recording_state until recording is false."}});
}

} // namespace qo::desktop
