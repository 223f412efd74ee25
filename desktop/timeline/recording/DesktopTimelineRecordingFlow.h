#pragma once

#include "desktop/timeline/recording/TimelineRecordingRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace juce
{
class AudioDeviceManager;
}

namespace qo::audio
{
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
class DesktopDiagnosticsFlows;
class DesktopSettingChanges;
class DesktopTimelineInputRecorder;
class DesktopTransportRecording;

/**
    The song's input recording on the controller's side: the transport starts the recorder when
    it records on the song with armed audio tracks and stops it when it leaves the recording
    state; the takes become audio clips where they were played, as one "Record audio" step (or
    go to a live bounce that waits for them), and a start that fails says why.

    Message thread only; everything in the context outlives it.
*/
class DesktopTimelineRecordingFlow
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        juce::AudioDeviceManager& deviceManager;
        DesktopTimelineInputRecorder& recorder;
        DesktopAudioDevices& audioDevices;
        DesktopSettingChanges& settingChanges;
        DesktopDiagnosticsFlows& diagnosticsFlows;
        DesktopTransportRecording& transportRecording;
        /** The capture of what the computer plays; null where there is none. */
        audio::SystemAudioCapture* systemAudioCapture;
        /** True when a running live bounce took the result over. */
        std::function<bool (TimelineRecordingResult&)> handOverToLiveBounce;
        std::function<void (const juce::String&)> beginProjectEdit;
        std::function<void()> commitProjectEdit;
        std::function<void()> cancelProjectEdit;
        /** A take that could not be imported. */
        std::function<void (const juce::String&)> showImportFailed;
        /** The problem overlay: title, heading, message. */
        std::function<void (const juce::String&, const juce::String&, const juce::String&)> showProblem;
    };

    explicit DesktopTimelineRecordingFlow (Context context);

    /** Every transport change: starts or finishes the song's recording as the state asks. */
    void syncTimelineInputRecording();
    /** The recorder stopped, its takes imported, the device inputs back, diagnostics published. */
    void finishTimelineRecording();
    /** The recorder's takes as clips over the ranges they recorded (or handed to a live bounce). */
    void importRecordedTakes();
    /** The problem overlay "QO STUDIO" / "Recording failed" with the message, or the capture's,
        or "Timeline recording could not start.". */
    void showRecordingStartFailure (const juce::String& message);
    /** The engine arrangement's audio lane of the track; 0 when it has none. */
    std::uint64_t findTimelineTrack (std::uint64_t trackId) const;
    /** One target per armed audio track the session still has, in ascending id order. */
    std::vector<TimelineRecordingTarget> makeTimelineRecordingTargets();

private:
    Context context;
};

} // namespace qo::desktop
