#pragma once

#include "audio/devices/AudioDeviceSettingsStore.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/*
    The one door through which the program opens and changes its audio device
    and its MIDI input. Every change (settings pages, undo steps, tool
    handlers, the controller) goes through one operation here, which applies
    it with the store and then looks at the device:
      - an output still runs: the change is recorded as done ("ACTIVE") or
        failed ("ERROR" with the error text) under the operation's tag, and a
        change that landed calls `onChanged`;
      - no output runs any more: a recovery under the tag + "-recovery" brings
        back the stored settings or the last device (never any other device
        after a failed change), and the change's own error is returned.
    `recover` is the recovery sequence itself: stored settings, the last
    device, any working output (when allowed) and the system default device,
    in that order. A recovery's fallback serves the present run only and
    never replaces the stored choices.

    Use (the desktop controller owns one next to its device manager, a
    `PlatformAudioDeviceManager`; it passes its private-mode settings save):

        AudioDeviceStoreOptions options;
        options.saveSettings = [] (auto& p) { DesktopSettingsStore::saveIfNeeded (p); };
        SafeAudioDeviceCoordinator coordinator (properties, deviceManager, options);
        coordinator.onChanged = [this] { handleDeviceChanged(); };
        const auto result = coordinator.initialise (0, 2, true);
        if (auto line = desktopAudioInitialiseLogLine (result, coordinator.getStatus()); line.isNotEmpty())
            juce::Logger::writeToLog (line);
        deviceManager.addAudioCallback (&engine);
        ...
        coordinator.recover ("desktop-device-change", true);   // on the manager's change messages

    Every operation returns an error (or warning) text, empty on success;
    nothing throws. Message thread only; the coordinator has no lock because
    its callers never overlap.
*/
namespace qo::audio
{

class SafeAudioDeviceCoordinator
{
public:
    /** What the pages, tools, logs and diagnostics show. */
    struct Status
    {
        /** "UNINITIALISED", "RECOVERING", "ACTIVE", "ACTIVE WITH WARNING" or "ERROR". */
        juce::String state = "UNINITIALISED";
        /** The tag of the operation that set the state. */
        juce::String reason;
        /** The error or warning text of that operation. */
        juce::String error;
        /** Recoveries started since construction. */
        int generation = 0;
        bool recovering = false;

        bool operator== (const Status&) const = default;
    };

    /** Opens nothing. The properties and the device manager outlive the coordinator. */
    SafeAudioDeviceCoordinator (juce::ApplicationProperties& properties, juce::AudioDeviceManager& deviceManager,
                                AudioDeviceStoreOptions storeOptions = {});

    /** Called after a change lands with an output running and after every recovery that
        finds an output running. */
    std::function<void()> onChanged;

    /** Opens the default device, then re-applies the stored settings through `recover`
        ("initialise"), also when the default device fails to open: the stored device, a
        running JACK server or any other output may still work. The stored device type is
        the manager's first choice. The desktop calls it once with (0, 2, true). */
    juce::String initialise (int numInputChannels, int numOutputChannels, bool allowAnyOutput);

    Status getStatus() const { return status; }

    /** A current device that reports itself open with at least one active output channel. */
    bool hasActiveOutput() const;
    /** The current setup's input (or output) device is `name`. */
    bool isCurrentDevice (bool isInput, const juce::String& name) const;
    /** The process block size the engine should render ahead with. */
    int getEffectiveProcessBlockSize() const;
    /** The source of a track with none stored: the stored input channel range. */
    juce::String defaultTrackInputSourceId() const;

    // The changes, each under its tag: "output-device", "input-device", "output-channel",
    // "input-channel", "buffer-size", "midi-input".
    juce::String setOutputDevice (const juce::String& name);
    juce::String setInputDevice (const juce::String& name);
    juce::String setOutputChannel (int firstChannel);
    juce::String setInputChannels (int firstChannel, int channelCount);
    juce::String setBufferSize (int samples);
    /** Empty for no MIDI input. */
    juce::String setMidiInput (const juce::String& identifier);
    /** The song timeline's device inputs, under "input-monitoring-off" and
        "input-monitoring-on": nothing when the device is already so. */
    juce::String disableInputMonitoring();
    /** n <= 0 closes the input side. */
    juce::String enableInputMonitoringChannels (int numChannels);
    /** Stores the normalised size (0 for automatic); touches neither device nor status. The
        caller hands `getEffectiveProcessBlockSize` to the engine. */
    juce::String setProcessBlockSize (int samples);

    /** The recovery sequence. Only "initialise", "desktop-device-change" and
        "desktop-watchdog" allow any output. */
    juce::String recover (const juce::String& reason, bool allowAnyOutput);

    /** Replaces the status fields; the generation stays. */
    void setStatus (const juce::String& state, const juce::String& reason, const juce::String& error, bool recovering);
    /** Records the outcome from the device's present state, keeping the reason. */
    void refreshStatus (const juce::String& warning);

    /** Choice lists, labels and the snapshot for pages and tools. Its device changes are
        the coordinator's to call. */
    AudioDeviceSettingsStore& getStore() noexcept { return store; }

private:
    juce::String applyChange (bool unchanged, const juce::String& tag, const std::function<juce::String()>& change);

    AudioDeviceSettingsStore store;
    juce::AudioDeviceManager& deviceManager;
    Status status;
};

/** The start-up log line for `initialise`'s result: "QO Studio desktop audio: " and
    "device initialise failed error=" (state "ERROR") or "stored device settings warning="
    with the text; empty when the result is empty. */
juce::String desktopAudioInitialiseLogLine (const juce::String& initialiseResult,
                                            const SafeAudioDeviceCoordinator::Status& status);

} // namespace qo::audio
