#pragma once

#include "audio/devices/AudioDeviceChoices.h"
#include "audio/devices/MidiDevicePorts.h"
#include "audio/devices/RecordingInputSources.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/*
    The user's audio and MIDI device choices, kept in the user settings file,
    and what the device offers: device names, channel choices, buffer sizes and
    process block sizes with their labels, and a snapshot of the open device.
    It also turns stored choices into device setups of the framework's
    `juce::AudioDeviceManager` (AudioDeviceSettingsStoreChanges.cpp); those
    operations are called only by `SafeAudioDeviceCoordinator`, which owns the
    store and keeps the status. Pages and tool handlers read choice lists,
    labels and the snapshot through the coordinator.

    None of the choices opens device inputs: a chosen input device and input
    channel range are only stored and normalised. Inputs are opened only for
    the song timeline's armed tracks (`enableInputMonitoringChannels`), on
    the device as it runs: its rate and block size stay, and nothing of it
    is stored.

    On Linux the device types are ALSA and JACK, which name devices
    differently; a chosen output device brings its type with it, and the type
    that landed is stored under "audio.deviceType" so that stored settings are
    re-applied on the right type.

    Facts of a device (rates, sizes, channels, latencies) are read only while
    it reports itself open: JACK's device outlives its server as a closed
    object whose latency calls would reach libjack without a client.

    Message thread only. Every call talks to the drivers synchronously;
    rescans and temporary probing devices may take as long as the drivers
    need, so the probed buffer sizes are cached (see `clearProbeCache`).
*/
namespace qo::audio
{

namespace AudioDeviceSettingKeys
{
    inline constexpr const char* inputDeviceName = "audio.inputDeviceName";
    inline constexpr const char* outputDeviceName = "audio.outputDeviceName";
    inline constexpr const char* inputChannelStart = "audio.inputChannelStart";
    inline constexpr const char* inputChannelCount = "audio.inputChannelCount";
    inline constexpr const char* outputChannelStart = "audio.outputChannelStart";
    inline constexpr const char* bufferSize = "audio.bufferSize";
    inline constexpr const char* processBlockSize = "audio.processBlockSize";
    inline constexpr const char* deviceType = "audio.deviceType";
    inline constexpr const char* midiInputIdentifier = "midi.inputIdentifier";
} // namespace AudioDeviceSettingKeys

/** How the store reaches the settings file's disk copy and the MIDI ports. */
struct AudioDeviceStoreOptions
{
    /** Called after every write; saves the user settings when they changed. Empty: the
        properties file's own save. The desktop passes its save that keeps the file private. */
    std::function<void (juce::ApplicationProperties&)> saveSettings;
    /** Empty: the platform's MIDI ports through the device manager. */
    std::shared_ptr<MidiDevicePorts> midiPorts;
};

/** The decimal number followed by " SAMPLES"; "NOT AVAILABLE" for 0 or less. */
juce::String formatBlockSizeLabel (int samples);

/** The stored block size's label, or "AUTO (" + the effective size's label + ")" for automatic. */
juce::String formatProcessBlockSizeLabel (int storedSize, int effectiveSize);

/** The entry of `names` a wanted device name stands for: the exact name, else the first
    entry containing it or contained in it, ignoring case; empty when none (or `wanted` is). */
juce::String matchDeviceName (const juce::String& wanted, const juce::StringArray& names);

/** The setup's devices as another device type names them. */
struct MatchedDevices
{
    juce::String output;
    juce::String input;
};

/** Rescans `type` and matches the setup's input and output device names among its devices;
    nothing when a named device has no match or the setup names neither. */
std::optional<MatchedDevices> matchSetupDevices (juce::AudioIODeviceType& type,
                                                 const juce::AudioDeviceManager::AudioDeviceSetup& setup);

/** The first even channel c below 64 with c and c + 1 both set; 0 when there is none. */
int firstEvenChannelPair (const juce::BigInteger& channels);

/** No input device, no input channels, default input channels off. */
void closeInputSide (juce::AudioDeviceManager::AudioDeviceSetup& setup);

class AudioDeviceSettingsStore
{
public:
    /** Buffer sizes offered besides a device's own default size. */
    static constexpr int standardBufferSizes[] = {4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};
    /** Process block sizes besides 0 (automatic). */
    static constexpr int processBlockSizes[] = {512, 1024, 2048, 4096};

    /** Neither the properties nor the device manager is owned; both outlive the store. */
    AudioDeviceSettingsStore (juce::ApplicationProperties& properties, juce::AudioDeviceManager& deviceManager,
                              AudioDeviceStoreOptions options = {});
    ~AudioDeviceSettingsStore();

    //==============================================================================
    // Stored values. A read with no settings file yields the default; a write does nothing.

    int getIntSetting (const juce::String& key, int defaultValue) const;
    juce::String getStringSetting (const juce::String& key) const;
    bool hasSetting (const juce::String& key) const;
    void setIntSetting (const juce::String& key, int value);
    void setStringSetting (const juce::String& key, const juce::String& value);

    /** At least 0. */
    int getStoredInputChannelStart() const;
    /** 1 or 2 (2 when nothing is stored). */
    int getStoredInputChannelCount() const;
    /** 0 (automatic) or one of the process block sizes. */
    int getStoredProcessBlockSize() const;
    /** The stored count when it is exactly 1 or 2; else what the choices offer at `start`. */
    int getStoredInputChannelCountFor (const std::vector<AudioChannelChoice>& choices, int start) const;
    /** Stores "audio.bufferSize": the open device's current size, else `size`. */
    void storeBufferSize (int size);

    //==============================================================================
    // Sizes and labels

    /** Ascending. `includeProbed` adds the sizes other device types offer for the same devices. */
    std::vector<AudioSizeChoice> getBufferSizeChoices (bool includeProbed);
    /** The nearest buffer-size choice (the smaller on equal distance); with none, at least 16. */
    int normaliseBufferSize (int size);
    /** 0 for 0 or less, else the nearest process block size (the smaller on equal distance). */
    static int normaliseProcessBlockSize (int size);
    /** The open device's buffer size, else the setup's, else the stored one (0 when none). */
    int getDeviceBufferSize() const;
    /** The stored process block size, or for automatic the smallest process block size that
        holds max(512, deviceBufferSize), 4096 at most. */
    int getEffectiveProcessBlockSize (int deviceBufferSize) const;
    /** "AUTO", then 512 .. 4096. */
    static std::vector<AudioSizeChoice> getProcessBlockSizeChoices();
    /** Forgets the probed sizes; the next probed list is collected afresh. */
    void clearProbeCache();

    //==============================================================================
    // Names and channels

    /** Every type's device names, rescanned, without blanks and duplicates. */
    juce::StringArray getDeviceNames (bool isInput);
    juce::String firstDeviceName (bool isInput);
    /** The current output device when it also has inputs, else the first input device. */
    juce::String preferredInputDeviceName();
    /** The setup's device, else the stored one, else (inputs) the preferred input device. */
    juce::String resolveDeviceName (bool isInput);
    /** The open device's channel names, else those of the resolved (or first) device. */
    juce::StringArray getChannelNames (bool isInput);
    /** The channel names of the named device of the first type listing it. */
    juce::StringArray probeDeviceChannelNames (bool isInput, const juce::String& deviceName);
    /** Every single input channel and every input pair, in offering order. */
    std::vector<AudioChannelChoice> getInputChannelChoices();
    /** Pairs (and the odd last channel alone); inputs in offering order, outputs as built. */
    std::vector<AudioChannelChoice> getChannelPairChoices (bool isInput);
    /** Clamps a start and mode (stereo for a count of 2 or more) to `numChannels`. */
    static void normaliseInputChannelRange (int& start, int& count, int numChannels);

    bool hasActiveInputChannels() const;
    bool isInputSideInState (bool open) const;
    bool hasExactlyFirstInputChannels (int numChannels) const;

    //==============================================================================
    // Snapshot and lists

    AudioDeviceSnapshot getDeviceSnapshot();
    std::vector<MidiPortChoice> getMidiInputChoices();
    std::vector<MidiPortChoice> getMidiOutputChoices();
    /** The ports the store lists and switches (the platform's, or those of the options). */
    MidiDevicePorts& getMidiPorts() noexcept { return *options.midiPorts; }
    /** The device's input channel choices as recording inputs, then system audio (not implemented). */
    std::vector<RecordingInputSourceChoice> getRecordingInputSourceChoices();

    //==============================================================================
    // Device changes (AudioDeviceSettingsStoreChanges.cpp). Each returns an error text,
    // empty on success; applyStoredSettings returns a warning.

    /** Outputs: opens the named device (switching to the first type listing it) on the stored
        pair, retrying on channels 0/1. Inputs: stores the name and a normalised range. */
    juce::String applyDevice (bool isInput, const juce::String& deviceName);
    /** Opens exactly one output pair, or stores a normalised input range. */
    juce::String applyChannelLayout (bool isInput, int start, int count);
    /** Runs the device at a buffer-size choice, through another type of the same device when only
        that offers the size; on failure the previous type and setup come back. */
    juce::String applyBufferSize (int size);
    juce::String applyBufferSizeThroughOtherDeviceTypes (int size, const juce::String& previousTypeName,
                                                         const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    /** Enables the one MIDI input (empty: none). An identifier no input has changes nothing. */
    juce::String applyMidiInput (const juce::String& identifier, bool store);
    /** The stored input, when it is offered. One that is not is awaited: the ports' next
        change that offers it enables it (a keyboard switched on after the program started),
        until the user chooses an input. */
    juce::String applyStoredMidiInput();
    /** The stored input was not offered when last applied and no input was chosen since. */
    bool isStoredMidiInputAwaited() const noexcept { return storedMidiInputAwaited; }
    /** Closes the device's input side (no input device, no channels); nothing when it is
        closed already. */
    juce::String disableInputMonitoring();
    /** Opens exactly input channels 0..n-1 (at most 64) of the current input device, else the
        stored one, else the preferred one ("NO INPUT DEVICE" without any), retrying once on
        the first input device; the device keeps its rate and block size and nothing is
        stored. n <= 0 closes the input side. */
    juce::String enableInputMonitoringChannels (int numChannels);
    /** Recovery: the first output of any type that opens, on channels 0/1, for this run only. */
    juce::String openFirstWorkingOutputDevice();
    /** Before the first device opens: the manager's current type becomes the stored type when
        that lists the stored output device (or any output when none is stored). Nothing when
        a device is open already or nothing is stored. */
    void selectStoredDeviceType();
    /** Recovery: the stored type, output device, pair and buffer size, then the stored MIDI
        input; a setup that fails as stored is retried on 0/1 at the default size. */
    juce::String applyStoredSettings();

private:
    juce::PropertiesFile* settingsFile() const;
    juce::AudioIODevice* openDevice() const;
    juce::String currentTypeName() const;
    juce::AudioIODeviceType* findType (const juce::String& typeName);
    juce::String applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    void switchDeviceType (const juce::String& typeName);
    void probeOtherDeviceTypes (const juce::AudioDeviceManager::AudioDeviceSetup& setup, std::vector<int>& sizes);
    bool deviceRunsAtBufferSize (int size) const;

    juce::ApplicationProperties& properties;
    juce::AudioDeviceManager& deviceManager;
    AudioDeviceStoreOptions options;
    juce::String probeCacheKey;
    std::vector<int> probedBufferSizes;
    bool storedMidiInputAwaited = false;
};

} // namespace qo::audio
