#include "audio/devices/SafeAudioDeviceCoordinator.h"

#include "audio/devices/InputSourceIds.h"

#include <algorithm>

namespace qo::audio
{

SafeAudioDeviceCoordinator::SafeAudioDeviceCoordinator (juce::ApplicationProperties& properties,
                                                        juce::AudioDeviceManager& manager,
                                                        AudioDeviceStoreOptions storeOptions)
    : store (properties, manager, std::move (storeOptions))
    , deviceManager (manager)
{
}

juce::String SafeAudioDeviceCoordinator::initialise (int numInputChannels, int numOutputChannels, bool allowAnyOutput)
{
    // The stored type opens first when it offers devices, so that the manager's default type
    // is never opened (and closed again) on the way to the user's device.
    store.selectStoredDeviceType();

    // A default device that fails to open (ALSA's default through a sound server that is not
    // running) must not end the start-up silent while the stored device, a JACK server or
    // another output would work: the recovery below tries each of them, and its outcome is
    // the status, and its text says why when nothing opens.
    deviceManager.initialise (numInputChannels, numOutputChannels, nullptr, true, {}, nullptr);
    return recover ("initialise", allowAnyOutput);
}

bool SafeAudioDeviceCoordinator::hasActiveOutput() const
{
    // The open test comes first: a JACK device whose server died keeps its last channel bits.
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
}

bool SafeAudioDeviceCoordinator::isCurrentDevice (bool isInput, const juce::String& name) const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    return (isInput ? setup.inputDeviceName : setup.outputDeviceName) == name;
}

int SafeAudioDeviceCoordinator::getEffectiveProcessBlockSize() const
{
    return store.getEffectiveProcessBlockSize (store.getDeviceBufferSize());
}

juce::String SafeAudioDeviceCoordinator::defaultTrackInputSourceId() const
{
    return makeInputSourceId (store.getStoredInputChannelStart(), store.getStoredInputChannelCount());
}

//==============================================================================
juce::String SafeAudioDeviceCoordinator::applyChange (bool unchanged, const juce::String& tag,
                                                      const std::function<juce::String()>& change)
{
    if (unchanged)
        return {};

    const auto error = change();

    if (hasActiveOutput())
    {
        setStatus (error.isNotEmpty() ? "ERROR" : "ACTIVE", tag, error, false);

        if (error.isEmpty() && onChanged)
            onChanged();

        return error;
    }

    const auto recovered = recover (tag + "-recovery", false);
    return error.isNotEmpty() ? error : recovered;
}

juce::String SafeAudioDeviceCoordinator::setOutputDevice (const juce::String& name)
{
    // A device a recovery opened for this run only is not the user's choice yet: choosing it
    // stores it.
    const auto unchanged =
        isCurrentDevice (false, name) && store.getStringSetting (AudioDeviceSettingKeys::outputDeviceName) == name;
    return applyChange (unchanged, "output-device", [&] { return store.applyDevice (false, name); });
}

juce::String SafeAudioDeviceCoordinator::setInputDevice (const juce::String& name)
{
    return applyChange (isCurrentDevice (true, name), "input-device", [&] { return store.applyDevice (true, name); });
}

juce::String SafeAudioDeviceCoordinator::setOutputChannel (int firstChannel)
{
    const auto current = firstEvenChannelPair (deviceManager.getAudioDeviceSetup().outputChannels);
    return applyChange (current == std::max (0, firstChannel), "output-channel",
                        [&] { return store.applyChannelLayout (false, firstChannel, 2); });
}

juce::String SafeAudioDeviceCoordinator::setInputChannels (int firstChannel, int channelCount)
{
    const auto unchanged = std::max (0, firstChannel) == store.getStoredInputChannelStart() &&
                           store.getStoredInputChannelCount() == (channelCount >= 2 ? 2 : 1);
    return applyChange (unchanged, "input-channel",
                        [&] { return store.applyChannelLayout (true, firstChannel, channelCount); });
}

juce::String SafeAudioDeviceCoordinator::setBufferSize (int samples)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto unchanged =
        device != nullptr && device->isOpen() && samples > 0 && samples == device->getCurrentBufferSizeSamples();
    return applyChange (unchanged, "buffer-size", [&] { return store.applyBufferSize (samples); });
}

juce::String SafeAudioDeviceCoordinator::setMidiInput (const juce::String& identifier)
{
    const auto unchanged = store.getStringSetting (AudioDeviceSettingKeys::midiInputIdentifier) == identifier;
    return applyChange (unchanged, "midi-input", [&] { return store.applyMidiInput (identifier, true); });
}

juce::String SafeAudioDeviceCoordinator::disableInputMonitoring()
{
    return applyChange (store.isInputSideInState (false), "input-monitoring-off",
                        [&] { return store.disableInputMonitoring(); });
}

juce::String SafeAudioDeviceCoordinator::enableInputMonitoringChannels (int numChannels)
{
    if (numChannels <= 0)
        return disableInputMonitoring();

    return applyChange (store.hasExactlyFirstInputChannels (numChannels), "input-monitoring-on",
                        [&] { return store.enableInputMonitoringChannels (numChannels); });
}

juce::String SafeAudioDeviceCoordinator::setProcessBlockSize (int samples)
{
    store.setIntSetting (AudioDeviceSettingKeys::processBlockSize,
                         AudioDeviceSettingsStore::normaliseProcessBlockSize (samples));
    return {};
}

//==============================================================================
juce::String SafeAudioDeviceCoordinator::recover (const juce::String& reason, bool allowAnyOutput)
{
    ++status.generation;
    setStatus ("RECOVERING", reason, {}, true);

    auto warning = store.applyStoredSettings();

    if (hasActiveOutput())
    {
        refreshStatus (warning);
        return warning;
    }

    if (warning.isEmpty())
        warning = "NO ACTIVE AUDIO DEVICE";

    const auto setup = deviceManager.getAudioDeviceSetup();

    if (setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty())
    {
        deviceManager.restartLastAudioDevice();

        if (hasActiveOutput())
        {
            refreshStatus ({});
            return {};
        }
    }

    if (allowAnyOutput)
    {
        const auto error = store.openFirstWorkingOutputDevice();

        if (hasActiveOutput())
        {
            const auto midi = store.applyStoredMidiInput();
            refreshStatus (midi);
            return midi;
        }

        if (error.isNotEmpty())
            warning = error;
    }

    if (deviceManager.initialiseWithDefaultDevices (0, 2).isNotEmpty())
    {
        refreshStatus (warning);
        return warning;
    }

    const auto midi = store.applyStoredMidiInput();

    if (hasActiveOutput())
    {
        refreshStatus (midi);
        return midi;
    }

    const juce::String unavailable ("DEFAULT AUDIO DEVICE UNAVAILABLE");
    refreshStatus (unavailable);
    return unavailable;
}

void SafeAudioDeviceCoordinator::setStatus (const juce::String& state, const juce::String& reason,
                                            const juce::String& error, bool recovering)
{
    status.state = state;
    status.reason = reason;
    status.error = error;
    status.recovering = recovering;
}

void SafeAudioDeviceCoordinator::refreshStatus (const juce::String& warning)
{
    if (hasActiveOutput())
    {
        setStatus (warning.isNotEmpty() ? "ACTIVE WITH WARNING" : "ACTIVE", status.reason, warning, false);

        if (onChanged)
            onChanged();

        return;
    }

    setStatus ("ERROR", status.reason, warning.isNotEmpty() ? warning : juce::String ("NO ACTIVE AUDIO DEVICE"), false);
}

juce::String desktopAudioInitialiseLogLine (const juce::String& initialiseResult,
                                            const SafeAudioDeviceCoordinator::Status& status)
{
    if (initialiseResult.isEmpty())
        return {};

    return juce::String ("QO Studio desktop audio: ") +
           (status.state == "ERROR" ? "device initialise failed error=" : "stored device settings warning=") +
           initialiseResult;
}

} // namespace qo::audio
