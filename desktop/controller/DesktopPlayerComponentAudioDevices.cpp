#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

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
} // namespace

double DesktopPlayerComponent::Impl::nowMilliseconds() const
{
    return services.nowMilliseconds != nullptr ? services.nowMilliseconds() : juce::Time::getMillisecondCounterHiRes();
}

void DesktopPlayerComponent::Impl::initialiseAudio()
{
    // A device that fails to open leaves the window to open anyway: one log line, and the
    // coordinator's status tells the rest.
    const auto result = deviceCoordinator.initialise (0, 2, true);
    deviceViewLists.refresh();

    if (const auto line = audio::desktopAudioInitialiseLogLine (result, deviceCoordinator.getStatus());
        line.isNotEmpty())
        juce::Logger::writeToLog (line);
}

void DesktopPlayerComponent::Impl::resyncEngineImmediately()
{
    engineSync.clearPlayheadPosition (false);
    syncAudioEngineNow (true, true);
}

void DesktopPlayerComponent::Impl::resetWatchdogCounters()
{
    watchdogLastCallbackBlocks = engine.getCallbackBlocks();
    watchdogStalledChecks = 0;
}

void DesktopPlayerComponent::Impl::onAudioDeviceChanged()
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

    engine.setRenderAheadBlockSize (deviceCoordinator.getEffectiveProcessBlockSize());
    engine.restartRenderAhead();
    resyncEngineImmediately();
    transportRecording->updateMetronomeForTransport();
    resetWatchdogCounters();
    diagnosticsFlows->publishDiagnosticsSnapshot();
}

juce::String DesktopPlayerComponent::Impl::recoverAudioDevice (const juce::String& reason)
{
    const juce::ScopedValueSetter<bool> inProgress (audioDeviceChangeInProgress, true);
    const auto error = deviceCoordinator.recover (reason, true);

    // Every setup the recovery tried posted a change message of the device manager. Delivered
    // now, while the guard is up, they end here instead of each starting another recovery: a
    // failing one (no device left) would otherwise repeat for ever and keep the message thread
    // from the user. The recovery has just looked at every device, so nothing is missed.
    deviceManager->dispatchPendingMessages();
    return error;
}

void DesktopPlayerComponent::Impl::handleAudioDeviceChange()
{
    // Nested message handling during a recovery must not start another one.
    if (audioDeviceChangeInProgress)
        return;

    const juce::ScopedValueSetter<bool> inProgress (audioDeviceChangeInProgress, true);

    if (deviceCoordinator.hasActiveOutput())
    {
        // The device changed but still runs (a new rate, a device plugged in): the render-ahead
        // worker keeps its block size.
        deviceViewLists.refresh();
        updateTimelineHardwareInputs();
        resyncEngineImmediately();
        transportRecording->updateMetronomeForTransport();
        resetWatchdogCounters();
        settingChanges->refreshSettingsDeviceSection (true);
        logAudioDeviceStatus ("device-change");
        diagnosticsFlows->publishDiagnosticsSnapshot();
        return;
    }

    const auto error = recoverAudioDevice ("desktop-device-change");
    settingChanges->refreshSettingsDeviceSection (true);

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("QO Studio desktop audio: recovery " + deviceCoordinator.getStatus().state +
                                  " reason=desktop-device-change error=" + error);
        diagnosticsFlows->publishDiagnosticsSnapshot();
        return;
    }

    updateTimelineHardwareInputs();
    logAudioDeviceStatus ("device-change-recovered");
    diagnosticsFlows->publishDiagnosticsSnapshot();
}

void DesktopPlayerComponent::Impl::checkAudioDeviceWatchdog()
{
    if (++watchdogChecksSinceMidiListing >= watchdogChecksPerMidiListing)
    {
        watchdogChecksSinceMidiListing = 0;
        diagnosticsFlows->refreshDiagnosticsMidiPorts();
        // A stored MIDI input whose source came after start-up is enabled now (enabling an
        // enabled input changes nothing).
        deviceCoordinator.getStore().applyStoredMidiInput();
    }

    // The session marker's audio figures are refreshed with every check.
    diagnosticsFlows->publishDiagnosticsSnapshot();

    if (audioDeviceChangeInProgress || deviceCoordinator.getStatus().recovering)
        return;

    // Audio should run while the transport plays or records, and while the song timeline
    // needs device inputs, records or bounces live.
    const auto transport = session.getTransportState();
    const auto audioShouldRun = transport == runtime::ProjectSession::TransportState::playing ||
                                transport == runtime::ProjectSession::TransportState::recording || engine.isPlaying() ||
                                engine.isCountInActive() || requiredTimelineInputChannelCount() > 0 ||
                                timelineInputRecording().recording ||
                                (settingChanges->getTimelineSettingsLink().liveMidiBounceInProgress != nullptr &&
                                 settingChanges->getTimelineSettingsLink().liveMidiBounceInProgress());

    // Stopped with nothing to record, a stalled or closed device is left alone.
    if (! audioShouldRun)
    {
        resetWatchdogCounters();
        return;
    }

    if (deviceCoordinator.hasActiveOutput())
    {
        const auto blocks = engine.getCallbackBlocks();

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

    const auto now = nowMilliseconds();

    if (watchdogLastRecoveryMs > 0.0 && now - watchdogLastRecoveryMs < watchdogRecoveryPauseMilliseconds)
        return;

    watchdogLastRecoveryMs = now;
    const auto error = recoverAudioDevice ("desktop-watchdog");
    settingChanges->refreshSettingsDeviceSection (true);

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("QO Studio desktop audio: watchdog recovery " + deviceCoordinator.getStatus().state +
                                  " error=" + error);
        diagnosticsFlows->publishDiagnosticsSnapshot();
        return;
    }

    updateTimelineHardwareInputs();
    logAudioDeviceStatus ("watchdog-recovered");
    diagnosticsFlows->publishDiagnosticsSnapshot();
}

void DesktopPlayerComponent::Impl::logAudioDeviceStatus (const juce::String& reason)
{
    auto* device = deviceManager->getCurrentAudioDevice();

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

} // namespace qo::desktop
