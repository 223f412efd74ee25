#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace qo::audio
{
class AudioDeviceSettingsStore;
class PadAuditionEngine;
class SystemAudioCapture;
} // namespace qo::audio

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopAudioDevices;
class DesktopLiveMidiBounce;
class DesktopSettingChanges;
class DesktopTimelineInputRecorder;
class DesktopTimelineWorkspace;

/**
    The SONG page's side of the AI tools that work it as its user does: a tool's command and
    arguments in, a JSON answer out, {"ok": false, "error"} for every refusal (never a throw).
    It chooses the page's cursor tool, sets the waveform detail switches, clears every mute or
    solo, reads the recording state, arms audio and instrument tracks, sets an audio track's
    input and starts the live MIDI bounce of an external instrument pad, each through the
    page, the setting changes or the bounce flow exactly as their buttons and menus do.

    It also answers the request to cancel the page's running audio-to-MIDI extraction, as the
    overlay's CANCEL does.

    The controller owns it and fills the tool service's hooks with it. It keeps no state
    between calls. Message thread only; everything in the context outlives it.
*/
class TimelineToolDispatcher
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopSettingChanges& settingChanges;
        DesktopAudioDevices& audioDevices;
        audio::AudioDeviceSettingsStore& deviceSettings;
        DesktopLiveMidiBounce& liveMidiBounce;
        DesktopTimelineInputRecorder& inputRecorder;
        /** The one capture of what the computer plays; null where there is none. */
        audio::SystemAudioCapture* systemAudioCapture;
        /** The SONG page; null while a test puts something else in its slot. */
        std::function<DesktopTimelineWorkspace*()> findTimelineWorkspace;
    };

    explicit TimelineToolDispatcher (Context context);

    /** One command of the song page's tools: "set_timeline_tool", "set_timeline_waveform_lod",
        "clear_timeline_mutes", "clear_timeline_solos", "get_recording_state",
        "set_audio_track_record_arm", "set_audio_track_input", "set_instrument_track_record_arm"
        or "start_live_midi_bounce_to_new_track"; any other answers "Unknown timeline tool: "
        and the command. */
    juce::var handleTimelineTool (const juce::String& command, const juce::var& arguments);

    /** Sets the cancel flag of the page's running extraction run, as its CANCEL does:
        {"ok": true, "cancelRequested": whether one ran and was asked now, "running"}. */
    juce::var cancelAudioMidiExtraction();

private:
    juce::var setTimelineTool (const juce::var& arguments);
    juce::var setTimelineWaveformLod (const juce::var& arguments);
    juce::var clearTimelineMutesOrSolos (int kind);
    juce::var getRecordingState();
    juce::var setTrackRecordArm (const juce::var& arguments, bool instrument);
    juce::var setAudioTrackInput (const juce::var& arguments);
    juce::var startLiveMidiBounceToNewTrack (const juce::var& arguments);

    juce::var recordingTracksToJson();
    juce::var inputSourcesToJson();
    juce::var inputChannelPairsToJson();
    juce::var systemAudioCaptureToJson() const;
    bool isRecording() const;

    Context context;
};

} // namespace qo::desktop
