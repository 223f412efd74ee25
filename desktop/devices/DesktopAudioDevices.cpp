#include "desktop/devices/DesktopAudioDevices.h"

#include "audio/devices/InputSourceIds.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/devices/SystemAudioCapture.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "runtime/ProjectSession.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>

namespace qo::desktop
{

// The controller's side of the audio device: opening it at start-up through the coordinator,
// the device manager's change messages, the watchdog of the 30 Hz timer and the log lines.
// Message thread only; the device manager's change messages arrive asynchronously, and those
// a recovery causes are taken and dropped as it ends.

namespace
{
    juce::String listText (const juce::StringArray& values)
    {
        return "[" + values.joinIntoString (",") + "]";
    }

    template <typename Number> juce::String listText (const juce::Array<Number>& numbers)
    {
        juce::StringArray values;

        for (const auto number : numbers)
            values.add (juce::String (number));

        return listText (values);
    }
    constexpr int maximumTimelineInputs = 16;
} // namespace

DesktopAudioDevices::DesktopAudioDevices (Context contextToUse)
    : context (std::move (contextToUse))
    , deviceViewLists (
          [this]
          {
              return audio::withSystemAudioSupport (
                  context.deviceCoordinator.getStore().getRecordingInputSourceChoices(),
                  context.systemAudioCapture != nullptr && context.systemAudioCapture->getStatus().supported);
          })
    , watchdogChecks ("QO Studio desktop audio: slow watchdog check", slowCheckMilliseconds, context.nowMilliseconds)
    , deviceChanges ("QO Studio desktop audio: slow device change", slowCheckMilliseconds, context.nowMilliseconds)
{
}

void DesktopAudioDevices::checkWatchdogWhenDue()
{
    // The first tick checks the device at once, later ones every 2 s.
    const auto now = context.nowMilliseconds();

    if (lastWatchdogCheckMs == 0.0 || now - lastWatchdogCheckMs >= watchdogIntervalMilliseconds)
    {
        lastWatchdogCheckMs = now;
        watchdogChecks.begin();
        checkAudioDeviceWatchdog();
        watchdogChecks.end();
    }
}

void DesktopAudioDevices::initialiseAudio()
{
    // A device that fails to open leaves the window to open anyway: one log line, and the
    // coordinator's status tells the rest.
    startupOpenStartedMs = juce::Time::getMillisecondCounterHiRes();
    const auto result = context.deviceCoordinator.initialise (0, 2, true);
    deviceViewLists.refresh();

    if (const auto line = audio::desktopAudioInitialiseLogLine (result, context.deviceCoordinator.getStatus());
        line.isNotEmpty())
        juce::Logger::writeToLog (line);

    logStartupDeviceRunningOnce();

    if (! startupDeviceRunningLogged)
        juce::Logger::writeToLog (
            "QO Studio start-up: no audio device running " +
            juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - startupOpenStartedMs)) +
            " ms after its open began; the window opens without one");
}

void DesktopAudioDevices::logStartupDeviceRunningOnce()
{
    // The moments are on the system's monotonic clock, which a test watching the program's
    // ports and window reads too.
    if (startupDeviceRunningLogged || startupOpenStartedMs <= 0.0 || ! context.deviceCoordinator.hasActiveOutput())
        return;

    startupDeviceRunningLogged = true;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    juce::Logger::writeToLog ("QO Studio start-up: the audio device runs " +
                              juce::String (juce::roundToInt (now - startupOpenStartedMs)) +
                              " ms after its open began (monotonic " + juce::String (juce::roundToInt (now)) + " ms)");
}

void DesktopAudioDevices::resyncEngineImmediately()
{
    context.engineSync.clearPlayheadPosition (false);
    context.syncEngineNow (true, true);
}

void DesktopAudioDevices::resetWatchdogCounters()
{
    watchdogLastCallbackBlocks = context.engine.getCallbackBlocks();
    watchdogStalledChecks = 0;
}

void DesktopAudioDevices::onAudioDeviceChanged()
{
    // The inputs opened here land as a change of their own, whose callback comes back here
    // from inside: the rest below runs once, for both.
    if (updatingInputsForDeviceChange)
        return;

    // The lists the track headers paint follow every device change and recovery.
    deviceViewLists.refresh();

    {
        // Input-side changes and recoveries leave the inputs closed: armed tracks need them back.
        const juce::ScopedValueSetter<bool> opening (updatingInputsForDeviceChange, true);
        updateTimelineHardwareInputs();
    }

    context.engine.setRenderAheadBlockSize (context.deviceCoordinator.getEffectiveProcessBlockSize());
    context.engine.restartRenderAhead();
    resyncEngineImmediately();
    context.updateMetronomeForTransport();
    resetWatchdogCounters();
    logStartupDeviceRunningOnce();
    context.diagnosticsFlows.publishDiagnosticsSnapshot();
}

juce::String DesktopAudioDevices::recoverAudioDevice (const juce::String& reason)
{
    const juce::ScopedValueSetter<bool> inProgress (audioDeviceChangeInProgress, true);
    const auto error = context.deviceCoordinator.recover (reason, true);

    // Every setup the recovery tried posted a change message of the device manager. Delivered
    // now, while the guard is up, they end here instead of each starting another recovery: a
    // failing one (no device left) would otherwise repeat for ever and keep the message thread
    // from the user. The recovery has just looked at every device, so nothing is missed.
    context.deviceManager.dispatchPendingMessages();
    return error;
}

void DesktopAudioDevices::handleAudioDeviceChange()
{
    // Nested message handling during a recovery must not start another one.
    if (audioDeviceChangeInProgress)
        return;

    const juce::ScopedValueSetter<bool> inProgress (audioDeviceChangeInProgress, true);
    deviceChanges.begin();
    applyAudioDeviceChange();
    deviceChanges.end();
}

void DesktopAudioDevices::applyAudioDeviceChange()
{
    if (context.deviceCoordinator.hasActiveOutput())
    {
        // The device changed but still runs (a new rate, a device plugged in): the render-ahead
        // worker keeps its block size.
        deviceViewLists.refresh();
        deviceChanges.partDone ("device-lists");
        updateTimelineHardwareInputs();
        resyncEngineImmediately();
        context.updateMetronomeForTransport();
        resetWatchdogCounters();
        deviceChanges.partDone ("engine");
        context.settingChanges.refreshSettingsDeviceSection (true);
        deviceChanges.partDone ("settings-page");
        logAudioDeviceStatus ("device-change");
        logStartupDeviceRunningOnce();
        context.diagnosticsFlows.publishDiagnosticsSnapshot();
        deviceChanges.partDone ("snapshot");
        return;
    }

    const auto error = recoverAudioDevice ("desktop-device-change");
    deviceChanges.partDone ("recovery");
    context.settingChanges.refreshSettingsDeviceSection (true);
    deviceChanges.partDone ("settings-page");

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("QO Studio desktop audio: recovery " + context.deviceCoordinator.getStatus().state +
                                  " reason=desktop-device-change error=" + error);
        context.diagnosticsFlows.publishDiagnosticsSnapshot();
        deviceChanges.partDone ("snapshot");
        return;
    }

    updateTimelineHardwareInputs();
    logAudioDeviceStatus ("device-change-recovered");
    logStartupDeviceRunningOnce();
    context.diagnosticsFlows.publishDiagnosticsSnapshot();
    deviceChanges.partDone ("snapshot");
}

void DesktopAudioDevices::logRenderAheadRewindsWhenChanged()
{
    // Live hits that dropped audio rendered ahead: a skip moved the song on by what was dropped,
    // so a hit recorded after it may land late; its reason tells which state could not be put back.
    const auto stats = context.engine.getPerformanceStats();

    if (stats.renderAheadRewinds == loggedRenderAheadRewinds && stats.renderAheadSkips == loggedRenderAheadSkips)
        return;

    loggedRenderAheadRewinds = stats.renderAheadRewinds;
    loggedRenderAheadSkips = stats.renderAheadSkips;
    juce::String line ("QO Studio engine: render-ahead rewinds=");
    line << juce::String (static_cast<juce::int64> (stats.renderAheadRewinds))
         << " skips=" << juce::String (static_cast<juce::int64> (stats.renderAheadSkips));

    for (int reason = 0; reason < audio::renderAheadSkipReasonCount; ++reason)
        if (const auto count = stats.renderAheadSkipsByReason[static_cast<std::size_t> (reason)]; count > 0)
            line << " " << audio::renderAheadSkipReasonName (static_cast<audio::RenderAheadSkipReason> (reason)) << "="
                 << juce::String (static_cast<juce::int64> (count));

    juce::Logger::writeToLog (line);
}

void DesktopAudioDevices::checkAudioDeviceWatchdog()
{
    if (++watchdogChecksSinceMidiListing >= watchdogChecksPerMidiListing)
    {
        watchdogChecksSinceMidiListing = 0;
        context.diagnosticsFlows.refreshDiagnosticsMidiPorts();
        watchdogChecks.partDone ("midi-ports");
        // A stored MIDI input whose source came after start-up is enabled now (enabling an
        // enabled input changes nothing).
        context.deviceCoordinator.getStore().applyStoredMidiInput();
        watchdogChecks.partDone ("stored-midi-input");
    }

    // The session marker's audio figures are refreshed with every check.
    context.diagnosticsFlows.publishDiagnosticsSnapshot();
    watchdogChecks.partDone ("snapshot");
    logRenderAheadRewindsWhenChanged();
    watchdogChecks.partDone ("rewinds");

    if (audioDeviceChangeInProgress || context.deviceCoordinator.getStatus().recovering)
        return;

    // Audio should run while the transport plays or records, and while the song timeline
    // needs device inputs, records or bounces live.
    const auto transport = context.session.getTransportState();
    const auto audioShouldRun = transport == runtime::ProjectSession::TransportState::playing ||
                                transport == runtime::ProjectSession::TransportState::recording ||
                                context.engine.isPlaying() || context.engine.isCountInActive() ||
                                requiredTimelineInputChannelCount() > 0 || timelineInputRecording().recording ||
                                (context.settingChanges.getTimelineSettingsLink().liveMidiBounceInProgress != nullptr &&
                                 context.settingChanges.getTimelineSettingsLink().liveMidiBounceInProgress());

    // Stopped with nothing to record, a stalled or closed device is left alone.
    if (! audioShouldRun)
    {
        resetWatchdogCounters();
        return;
    }

    if (context.deviceCoordinator.hasActiveOutput())
    {
        const auto blocks = context.engine.getCallbackBlocks();

        if (blocks != watchdogLastCallbackBlocks)
        {
            watchdogLastCallbackBlocks = blocks;
            watchdogStalledChecks = 0;
            watchdogLastRecoveryMs = 0.0;
            return;
        }

        // One stalled check is tolerated.
        if (++watchdogStalledChecks < 2)
            return;
    }
    else
    {
        watchdogStalledChecks = 0;
    }

    const auto now = context.nowMilliseconds();

    if (watchdogLastRecoveryMs > 0.0 && now - watchdogLastRecoveryMs < watchdogRecoveryPauseMilliseconds)
        return;

    watchdogLastRecoveryMs = now;
    const auto error = recoverAudioDevice ("desktop-watchdog");
    watchdogChecks.partDone ("recovery");
    context.settingChanges.refreshSettingsDeviceSection (true);
    watchdogChecks.partDone ("settings-page");

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("QO Studio desktop audio: watchdog recovery " +
                                  context.deviceCoordinator.getStatus().state + " error=" + error);
        context.diagnosticsFlows.publishDiagnosticsSnapshot();
        return;
    }

    updateTimelineHardwareInputs();
    logAudioDeviceStatus ("watchdog-recovered");
    logStartupDeviceRunningOnce();
    context.diagnosticsFlows.publishDiagnosticsSnapshot();
}

void DesktopAudioDevices::logAudioDeviceStatus (const juce::String& reason)
{
    auto* device = context.deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
    {
        juce::Logger::writeToLog ("QO Studio desktop audio: no active device reason=" + reason);
        return;
    }

    juce::Logger::writeToLog ("QO Studio desktop audio: active reason=" + reason + " name=" + device->getName() +
                              " sampleRate=" + juce::String (device->getCurrentSampleRate()) +
                              " blockSize=" + juce::String (device->getCurrentBufferSizeSamples()) +
                              " inputs=" + juce::String (device->getActiveInputChannels().countNumberOfSetBits()) +
                              " outputs=" + juce::String (device->getActiveOutputChannels().countNumberOfSetBits()) +
                              " availableSampleRates=" + listText (device->getAvailableSampleRates()) +
                              " availableBufferSizes=" + listText (device->getAvailableBufferSizes()));
}

//==============================================================================

std::set<std::uint64_t> DesktopAudioDevices::armedTimelineTracks() const
{
    return context.settingChanges.getTimelineSettingsLink().armedTrackIds != nullptr
               ? context.settingChanges.getTimelineSettingsLink().armedTrackIds()
               : std::set<std::uint64_t>{};
}

TimelineInputRecordingState DesktopAudioDevices::timelineInputRecording() const
{
    if (const auto* recorder = context.inputRecorder(); recorder != nullptr && recorder->isRecording())
        return {true, recorder->recordsDeviceInput()};

    return context.settingChanges.getTimelineSettingsLink().inputRecording != nullptr
               ? context.settingChanges.getTimelineSettingsLink().inputRecording()
               : TimelineInputRecordingState{};
}

int DesktopAudioDevices::requiredTimelineInputChannelCount()
{
    auto need = 0;

    for (const auto trackId : armedTimelineTracks())
    {
        if (context.session.findAudioTrack (trackId) == nullptr)
            continue;

        const auto source = context.settingChanges.getAudioTrackInputSource (trackId);

        if (const auto channel = audio::parseInputSourceChannel (source); channel >= 0)
            need = std::max (need, channel + 1 + (audio::inputSourceChannelCount (source) > 1 ? 1 : 0));
    }

    if (need > 0)
        return std::min (need, maximumTimelineInputs);

    // A recording from a device input whose track was disarmed meanwhile keeps its channels.
    return timelineInputRecording().recordsDeviceInput ? maximumTimelineInputs : 0;
}

juce::String DesktopAudioDevices::updateTimelineHardwareInputs()
{
    const auto required = requiredTimelineInputChannelCount();
    auto& store = context.deviceCoordinator.getStore();
    juce::String error;

    if (required == 0)
    {
        if (! store.hasActiveInputChannels())
            return {};

        error = context.deviceCoordinator.disableInputMonitoring();
    }
    else
    {
        if (store.hasExactlyFirstInputChannels (required))
            return {};

        error = context.deviceCoordinator.enableInputMonitoringChannels (required);
    }

    context.settingChanges.refreshSettingsDeviceSection (true);

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog (juce::String ("QO Studio desktop audio: ") + (required > 0 ? "enable" : "disable") +
                                  " timeline hardware input failed requiredInputs=" + juce::String (required) +
                                  " error=" + error);
        return error;
    }

    context.diagnosticsFlows.publishDiagnosticsSnapshot();
    return {};
}

void DesktopAudioDevices::fillTrackInputRouting (audio::EngineMixState& mixState)
{
    const auto armed = armedTimelineTracks();

    if (armed.empty())
        return;

    const auto count = std::clamp (mixState.audioTrackCount, 0, audio::engineAudioTrackCapacity);

    for (int index = 0; index < count; ++index)
    {
        auto& entry = mixState.audioTracks[static_cast<std::size_t> (index)];

        if (entry.trackId == 0 || armed.count (entry.trackId) == 0)
            continue;

        // System audio is no device channel: such an entry keeps what the builder gave it.
        const auto source = context.settingChanges.getAudioTrackInputSource (entry.trackId);
        const auto channel = audio::parseInputSourceChannel (source);

        if (channel < 0)
            continue;

        entry.inputFirstChannel = channel;
        entry.inputChannelCount = source.startsWith (audio::deviceSourcePrefix) ? 2 : 1;
        entry.inputEnabled = 1;
    }
}

void DesktopAudioDevices::timelineArmingChanged()
{
    updateTimelineHardwareInputs();
    context.syncEngineNow (false, false);
}

void DesktopAudioDevices::refreshTimelineHardwareInputs()
{
    updateTimelineHardwareInputs();
    context.engineSync.clearPlayheadPosition (false);
    context.syncEngineNow (false, false);
}

std::vector<audio::RecordingInputSourceChoice> DesktopAudioDevices::recordingInputSourceChoices()
{
    return deviceViewLists.recordingInputChoices();
}

} // namespace qo::desktop
