#pragma once

#include "audio/devices/RecordingInputSources.h"
#include "desktop/devices/DeviceViewLists.h"
#include "desktop/diagnostics/SlowTickLog.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace juce
{
class AudioDeviceManager;
}

namespace qo::audio
{
class PadAuditionEngine;
class SafeAudioDeviceCoordinator;
class SystemAudioCapture;
struct EngineMixState;
} // namespace qo::audio

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopDiagnosticsFlows;
class DesktopEngineSync;
class DesktopSettingChanges;
class DesktopTimelineInputRecorder;

/**
    The controller's side of the audio device: opening it at start-up through the coordinator,
    the device manager's change messages and the coordinator's landed changes, the watchdog the
    controller's timer runs every 2 s, their log lines, and the device inputs the song timeline's
    armed tracks need with their routing into the engine's mix state.

    The device inputs follow what the armed tracks need: exactly the first n input channels, n
    one more than the highest channel an armed track records from (16 while a recording with a
    device input runs and no armed track names one), none when nothing needs them.

    Message thread only; the device manager's change messages arrive asynchronously, and those a
    recovery causes are taken and dropped as it ends. Everything in the context outlives it.
*/
class DesktopAudioDevices
{
public:
    static constexpr double watchdogIntervalMilliseconds = 2000.0;
    static constexpr double watchdogRecoveryPauseMilliseconds = 5000.0;
    /** MIDI ports come and go without a device manager message: the diagnostics' list of them
        is renewed every this many checks (16 s). */
    static constexpr int watchdogChecksPerMidiListing = 8;
    /** A check longer than this is logged with its parts' times. */
    static constexpr double slowCheckMilliseconds = 200.0;

    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopEngineSync& engineSync;
        juce::AudioDeviceManager& deviceManager;
        audio::SafeAudioDeviceCoordinator& deviceCoordinator;
        DesktopDiagnosticsFlows& diagnosticsFlows;
        DesktopSettingChanges& settingChanges;
        /** The one capture of what the computer plays; null where there is none. */
        audio::SystemAudioCapture* systemAudioCapture;
        /** The song's input recorder once it exists (made later); null before. */
        std::function<DesktopTimelineInputRecorder*()> inputRecorder;
        std::function<void (bool refreshPlugins, bool prepareInstruments)> syncEngineNow;
        /** The transport's metronome follows a landed device change. */
        std::function<void()> updateMetronomeForTransport;
        std::function<double()> nowMilliseconds;
    };

    explicit DesktopAudioDevices (Context context);

    /** Opens the device at start-up; one that fails leaves the window to open anyway. */
    void initialiseAudio();

    /** The coordinator's `onChanged`: a change landed with an output running, or a recovery
        brought one back. */
    void onAudioDeviceChanged();
    /** The device manager's change message; one that holds the message thread longer than
        `slowCheckMilliseconds` (a recovery trying every output after the device was lost) is
        logged with its parts' times. */
    void handleAudioDeviceChange();
    /** The timer's tick: the first checks the device at once, later ones every 2 s. */
    void checkWatchdogWhenDue();
    /** The watchdog's check: audio that should run but whose callbacks stall or whose output
        is gone is recovered, at most once per 5 s. */
    void checkAudioDeviceWatchdog();
    /** The coordinator's recovery, guarded against the device manager's change messages it
        causes itself. */
    juce::String recoverAudioDevice (const juce::String& reason);
    void logAudioDeviceStatus (const juce::String& reason);

    //==============================================================================
    // The song timeline's device inputs

    /** 0..16. */
    int requiredTimelineInputChannelCount();
    /** Opens or closes the inputs through the coordinator; the error (logged), or empty when
        it worked or nothing had to change. */
    juce::String updateTimelineHardwareInputs();
    /** The armed tracks' inputs in the engine's mix state (the engine synchronisation calls it
        for every state it publishes). */
    void fillTrackInputRouting (audio::EngineMixState& mixState);
    /** The timeline's arming changed: the inputs follow, the engine resyncs. */
    void timelineArmingChanged();
    /** The timeline's hardware input refresh: the inputs, then an immediate resync. */
    void refreshTimelineHardwareInputs();
    /** The device's channels as recording inputs, then system audio (recordable when this
        platform's capture is), as the last device change left them: paint reads this. */
    std::vector<audio::RecordingInputSourceChoice> recordingInputSourceChoices();
    std::set<std::uint64_t> armedTimelineTracks() const;

private:
    TimelineInputRecordingState timelineInputRecording() const;
    void resyncEngineImmediately();
    void resetWatchdogCounters();
    /** `handleAudioDeviceChange`'s work, its parts marked on `deviceChanges`. */
    void applyAudioDeviceChange();
    /** Logs the engine's render-ahead rewinds and skips (with their reasons) when they changed. */
    void logRenderAheadRewindsWhenChanged();
    /** The first time an output runs after the start-up open began: how long after, and when. */
    void logStartupDeviceRunningOnce();

    Context context;
    bool audioDeviceChangeInProgress = false;
    std::uint64_t watchdogLastCallbackBlocks = 0;
    int watchdogStalledChecks = 0;
    int watchdogChecksSinceMidiListing = 0;
    double watchdogLastRecoveryMs = 0.0;
    double lastWatchdogCheckMs = 0.0;
    double startupOpenStartedMs = 0.0;
    bool startupDeviceRunningLogged = false;
    std::uint64_t loggedRenderAheadRewinds = 0;
    std::uint64_t loggedRenderAheadSkips = 0;
    /** The recording inputs the track headers paint, rebuilt with every device change. */
    DeviceViewLists deviceViewLists;
    SlowTickLog watchdogChecks;
    SlowTickLog deviceChanges;
    /** Set while a landed device change opens the inputs itself, so the coordinator's nested
        change callback does not repeat the rest of its work. */
    bool updatingInputsForDeviceChange = false;
};

} // namespace qo::desktop
