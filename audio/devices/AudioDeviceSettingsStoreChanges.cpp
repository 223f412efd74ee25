/*
 * Carries a stored or requested device choice through to the device manager and writes back what
 * the caller asked to keep. An operation reads the manager's current setup, edits its copy and
 * hands it to applySetup, whose empty result means success; settings are written only after that.
 * When the device type has to change, the switch comes before the setup is read or given its
 * device names, because names and setup belong to a type. Input choices made through applyDevice
 * and applyChannelLayout close the input side and are only stored, while
 * enableInputMonitoringChannels is what opens inputs. The recovery operations at the end reuse the
 * same helpers but write no device settings.
 */
#include "audio/devices/AudioDeviceSettingsStore.h"

#include <algorithm>

/*
    The store's device changes: each builds a setup from the device manager's
    current one, applies it as the chosen device, retries where it says so and
    stores what landed. Status keeping and recovery belong to the coordinator.
*/
namespace qo::audio
{
namespace
{
    namespace Keys = AudioDeviceSettingKeys;

    using Setup = juce::AudioDeviceManager::AudioDeviceSetup;

    // Clears the mask first, since setRange only adds bits and an old pair would stay open beside
    // the new one. The default flag goes off because the manager ignores the mask while it is on.
    // Start 2 sets bits 2 and 3; a negative start becomes 0.
    void setOutputPair (Setup& setup, int start)
    {
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        setup.outputChannels.setRange (std::max (0, start), 2, true);
    }

    /** The pair opened for a requested output start on a device with `numChannels` outputs. */
    int outputPairStart (int start, int numChannels)
    {
        if (numChannels <= 1)
            return 0;

        // Rounds down to an even start that leaves room for two channels: with 8 outputs, 5
        // becomes 4 and 7 becomes 6. With an odd number of outputs the last channel keeps its own
        // start: of 5 outputs, 4 stays 4 while 3 becomes 2.
        auto s = start < 0 ? 0 : std::min (numChannels - 1, start);

        if (numChannels % 2 == 0 || s != numChannels - 1)
            s = std::max (0, std::min (s, numChannels - 2) / 2 * 2);

        return s;
    }

    // Compares whole names, ignoring case and outer blanks, without the partial matches of
    // matchDeviceName. The type must have been scanned beforehand, as the framework requires for
    // getDeviceNames.
    bool listsName (juce::AudioIODeviceType& type, bool isInput, const juce::String& name)
    {
        for (const auto& listed : type.getDeviceNames (isInput))
            if (listed.trim().equalsIgnoreCase (name.trim()))
                return true;

        return false;
    }
} // namespace

juce::String AudioDeviceSettingsStore::applySetup (const Setup& setup)
{
    return deviceManager.setAudioDeviceSetup (setup, true);
}

void AudioDeviceSettingsStore::switchDeviceType (const juce::String& typeName)
{
    // An empty name or the current type is skipped, so a running device is not closed for nothing.
    // A real switch makes the manager drop the old type's device, so any setup must be fetched
    // again afterwards.
    if (typeName.isNotEmpty() && typeName != currentTypeName())
        deviceManager.setCurrentAudioDeviceType (typeName, false);
}

bool AudioDeviceSettingsStore::deviceRunsAtBufferSize (int size) const
{
    auto* device = openDevice();
    // Asks the device itself, because a driver may accept a setup and still run at another size.
    return device != nullptr && device->getCurrentBufferSizeSamples() == size;
}

//==============================================================================
juce::String AudioDeviceSettingsStore::applyDevice (bool isInput, const juce::String& deviceName)
{
    if (deviceName.isEmpty())
        return isInput ? "NO INPUT DEVICE" : "NO OUTPUT DEVICE";

    if (! isInput)
    {
        // ALSA and JACK list different devices: the chosen name brings its type.
        for (auto* type : deviceManager.getAvailableDeviceTypes())
        {
            type->scanForDevices();

            if (listsName (*type, false, deviceName))
            {
                // The first listing type wins. If none lists the name, the type stays and the
                // setup is tried on the current one.
                switchDeviceType (type->getTypeName());
                break;
            }
        }
    }

    // Read after the possible type switch, so that it is the setup of the type now in use.
    auto setup = deviceManager.getAudioDeviceSetup();
    const auto storedStart = getIntSetting (isInput ? Keys::inputChannelStart : Keys::outputChannelStart, 0);

    if (isInput)
    {
        closeInputSide (setup);
    }
    else
    {
        setup.outputDeviceName = deviceName;
        setOutputPair (setup, storedStart);
    }

    auto error = applySetup (setup);

    if (error.isNotEmpty())
    {
        // The stored pair may not exist on the new device, so outputs get a second try on channels
        // 0/1. Inputs repeat the same setup. If that fails too, the first error is returned and
        // nothing is stored.
        if (! isInput)
            setOutputPair (setup, 0);

        if (applySetup (setup).isNotEmpty())
            return error;
    }

    setStringSetting (isInput ? Keys::inputDeviceName : Keys::outputDeviceName, deviceName);

    if (! isInput)
    {
        // Taken from the setup that opened, not from the stored value: bits 2 and 3 give 2, and
        // after the retry on 0/1 it becomes 0.
        setIntSetting (Keys::outputChannelStart, firstEvenChannelPair (setup.outputChannels));
        setStringSetting (Keys::deviceType, currentTypeName());
        return {};
    }

    // Must follow the storing of the name: the input side was just closed, so the setup names no
    // input and the channel lists are resolved through the stored name.
    auto start = storedStart;
    auto count = getStoredInputChannelCountFor (getInputChannelChoices(), start);
    normaliseInputChannelRange (start, count, getChannelNames (true).size());
    setIntSetting (Keys::inputChannelStart, start);
    setIntSetting (Keys::inputChannelCount, count);
    return {};
}

juce::String AudioDeviceSettingsStore::applyChannelLayout (bool isInput, int start, int count)
{
    const auto numChannels = getChannelNames (isInput).size();

    if (numChannels <= 0)
        return isInput ? "NO INPUT CHANNELS" : "NO OUTPUT CHANNELS";

    auto setup = deviceManager.getAudioDeviceSetup();

    if (isInput)
    {
        // Changes start and count in place, so the values stored below are the clamped ones.
        normaliseInputChannelRange (start, count, numChannels);
        closeInputSide (setup);
    }
    else
    {
        // The count plays no part for outputs; a pair is what gets opened.
        start = outputPairStart (start, numChannels);
        setOutputPair (setup, start);
    }

    if (auto error = applySetup (setup); error.isNotEmpty())
        return error;

    if (isInput)
    {
        setIntSetting (Keys::inputChannelStart, start);
        setIntSetting (Keys::inputChannelCount, count);
    }
    else
    {
        setIntSetting (Keys::outputChannelStart, start);
    }

    return {};
}

//==============================================================================
juce::String AudioDeviceSettingsStore::applyBufferSize (int size)
{
    // Picks the nearest choice: between 64 and 128, a request for 100 gives 128 and one for 96
    // gives 64. The result must also be in the list that includes probed sizes.
    const auto normalised = normaliseBufferSize (size);
    const auto choices = getBufferSizeChoices (true);

    if (normalised <= 0 ||
        std::none_of (choices.begin(), choices.end(),
                      [normalised] (const AudioSizeChoice& choice) { return choice.value == normalised; }))
        return "BLOCK SIZE UNAVAILABLE";

    // Both are kept before anything changes, because a failed attempt can leave another type or
    // size behind.
    const auto previousType = currentTypeName();
    const auto previousSetup = deviceManager.getAudioDeviceSetup();

    auto setup = previousSetup;
    setup.bufferSize = normalised;
    const auto error = applySetup (setup);

    if (error.isEmpty() && deviceRunsAtBufferSize (normalised))
    {
        storeBufferSize (normalised);
        return {};
    }

    const auto otherTypeError = applyBufferSizeThroughOtherDeviceTypes (normalised, previousType, setup);

    if (otherTypeError.isEmpty() && deviceRunsAtBufferSize (normalised))
    {
        storeBufferSize (normalised);
        return {};
    }

    // The type goes back first, since the previous setup's device names are only valid on it.
    switchDeviceType (previousType);
    applySetup (previousSetup);

    if (error.isNotEmpty())
        return error;

    // The error from the current type takes precedence. The fixed text covers the case where
    // setups opened without error but no device ran at the size.
    return otherTypeError.isNotEmpty() ? otherTypeError : juce::String ("BLOCK SIZE UNAVAILABLE");
}

juce::String AudioDeviceSettingsStore::applyBufferSizeThroughOtherDeviceTypes (int size,
                                                                               const juce::String& previousTypeName,
                                                                               const Setup& setup)
{
    juce::String lastError;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() == previousTypeName)
            continue;

        const auto matched = matchSetupDevices (*type, setup);

        if (! matched)
            continue;

        const auto supported = [&]
        {
            // A temporary device used only to ask for its sizes; it is destroyed when the lambda
            // returns, before the real one is opened.
            const std::unique_ptr<juce::AudioIODevice> device (type->createDevice (matched->output, matched->input));
            return device != nullptr &&
                   (device->getAvailableBufferSizes().contains (size) || device->getDefaultBufferSize() == size);
        }();

        if (! supported)
            continue;

        switchDeviceType (type->getTypeName());

        // Starts from the caller's setup to keep its channels and rate, and replaces the names
        // with those this type uses.
        auto typeSetup = setup;
        typeSetup.inputDeviceName = matched->input;
        typeSetup.outputDeviceName = matched->output;
        typeSetup.bufferSize = size;

        if (auto error = applySetup (typeSetup); error.isNotEmpty())
        {
            lastError = error;
            continue;
        }

        if (deviceRunsAtBufferSize (size))
            return {};
    }

    // Can be empty without success, when no type qualified or one opened at another size, so the
    // caller checks the running size again.
    return lastError;
}

//==============================================================================
juce::String AudioDeviceSettingsStore::applyMidiInput (const juce::String& identifier, bool store)
{
    // The user's choice replaces a stored input still awaited.
    if (store)
        storedMidiInputAwaited = false;

    // The new input is checked first, so a missing one leaves the working input on.
    if (identifier.isNotEmpty())
    {
        const auto inputs = getMidiInputChoices();

        if (std::none_of (inputs.begin(), inputs.end(),
                          [&identifier] (const MidiPortChoice& input) { return input.identifier == identifier; }))
            return "MIDI INPUT UNAVAILABLE";
    }

    const auto previous = getStringSetting (Keys::midiInputIdentifier);

    // The stored identifier tells which input to turn off, so it is read before being overwritten.
    // Choosing the same input again does not switch it off.
    if (previous.isNotEmpty() && previous != identifier)
        options.midiPorts->setInputEnabled (previous, false);

    if (identifier.isNotEmpty())
        options.midiPorts->setInputEnabled (identifier, true);

    if (store)
        setStringSetting (Keys::midiInputIdentifier, identifier);

    return {};
}

juce::String AudioDeviceSettingsStore::applyStoredMidiInput()
{
    if (settingsFile() == nullptr)
        return {};

    // Passing false keeps the setting and the awaited flag out of applyMidiInput's hands. An empty
    // stored identifier succeeds, so nothing is awaited then.
    const auto result = applyMidiInput (getStringSetting (Keys::midiInputIdentifier), false);
    storedMidiInputAwaited = result.isNotEmpty();
    return result;
}

//==============================================================================
// The timeline's device inputs

juce::String AudioDeviceSettingsStore::disableInputMonitoring()
{
    // Applying a setup could restart the device, so an input side that is already closed is left
    // alone.
    if (isInputSideInState (false))
        return {};

    auto setup = deviceManager.getAudioDeviceSetup();
    closeInputSide (setup);
    return applySetup (setup);
}

juce::String AudioDeviceSettingsStore::enableInputMonitoringChannels (int numChannels)
{
    if (numChannels <= 0)
        return disableInputMonitoring();

    if (hasExactlyFirstInputChannels (numChannels))
        return {};

    // The setup keeps the running device's rate and block size: letting the device manager pick
    // them again would put the device back on its default size each time an armed track opens
    // an input, and the size the user chose would be lost (and stored over).
    auto setup = deviceManager.getAudioDeviceSetup();
    // With the default flag on, the manager would choose the input channels itself and ignore the
    // mask set below.
    setup.useDefaultInputChannels = false;

    if (setup.inputDeviceName.isEmpty())
    {
        setup.inputDeviceName = getStringSetting (Keys::inputDeviceName);

        if (setup.inputDeviceName.isEmpty())
            setup.inputDeviceName = preferredInputDeviceName();

        if (setup.inputDeviceName.isEmpty())
            return "NO INPUT DEVICE";
    }

    setup.inputChannels.clear();
    // Asking for 2 opens channels 0 and 1; asking for 80 opens 0 to 63.
    setup.inputChannels.setRange (0, std::min (numChannels, 64), true);
    auto error = applySetup (setup);

    if (error.isNotEmpty())
    {
        if (const auto first = firstDeviceName (true); first.isNotEmpty() && first != setup.inputDeviceName)
        {
            auto retry = setup;
            retry.inputDeviceName = first;

            // If the retry fails as well, the error of the originally wanted device is what the
            // caller sees.
            if (applySetup (retry).isEmpty())
                error.clear();
        }
    }

    return error;
}

//==============================================================================
// The two recovery operations serve the present run only: a fallback device
// or pair is never stored, so a brief unplug does not replace the user's
// choice, and the next recovery tries the stored device again.

juce::String AudioDeviceSettingsStore::openFirstWorkingOutputDevice()
{
    juce::String lastError;
    auto tried = false;

    const auto fallbackSetup = [this] (const juce::String& name)
    {
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = name;
        // Zero for rate and size leaves the choice to the device, so values from a lost device
        // cannot block the fallback.
        setup.sampleRate = 0.0;
        setup.bufferSize = 0;
        setOutputPair (setup, 0);
        closeInputSide (setup);
        return setup;
    };

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        const auto names = type->getDeviceNames (false);

        if (names.isEmpty())
            continue;

        switchDeviceType (type->getTypeName());

        for (const auto& name : names)
        {
            if (name.isEmpty())
                continue;

            tried = true;

            if (applySetup (fallbackSetup (name)).isEmpty())
                return {};

            // The same setup gets a second attempt before the next name is tried, and only that
            // attempt's error is remembered.
            if (auto error = applySetup (fallbackSetup (name)); error.isNotEmpty())
                lastError = error;
            else
                return {};
        }
    }

    return tried ? lastError : juce::String ("NO OUTPUT DEVICE");
}

void AudioDeviceSettingsStore::selectStoredDeviceType()
{
    auto* type = findType (getStringSetting (Keys::deviceType));

    // Any existing device object stops the switch, even a closed one.
    if (type == nullptr || type->getTypeName() == currentTypeName() || deviceManager.getCurrentAudioDevice() != nullptr)
        return;

    type->scanForDevices();
    const auto outputName = getStringSetting (Keys::outputDeviceName);

    if (outputName.isNotEmpty() ? listsName (*type, false, outputName) : ! type->getDeviceNames (false).isEmpty())
        switchDeviceType (type->getTypeName());
}

juce::String AudioDeviceSettingsStore::applyStoredSettings()
{
    const auto outputName = getStringSetting (Keys::outputDeviceName);
    const auto hasOutputStart = hasSetting (Keys::outputChannelStart);
    const auto hasBufferSize = hasSetting (Keys::bufferSize);

    // Back to the type the user's device was chosen on, when it lists that device now.
    if (auto* type = findType (getStringSetting (Keys::deviceType));
        type != nullptr && type->getTypeName() != currentTypeName())
    {
        type->scanForDevices();

        if (outputName.isNotEmpty() ? listsName (*type, false, outputName) : ! type->getDeviceNames (false).isEmpty())
            switchDeviceType (type->getTypeName());
    }

    auto setup = deviceManager.getAudioDeviceSetup();
    closeInputSide (setup);

    // Without a stored name the manager's current output stays in the setup; likewise the pair and
    // size below change only when stored.
    if (outputName.isNotEmpty())
        setup.outputDeviceName = outputName;

    if (outputName.isNotEmpty() || hasOutputStart)
        setOutputPair (setup, getIntSetting (Keys::outputChannelStart, 0));

    if (hasBufferSize)
        setup.bufferSize = normaliseBufferSize (getIntSetting (Keys::bufferSize, setup.bufferSize));

    juce::String warning;

    if (auto error = applySetup (setup); error.isNotEmpty())
    {
        // Keeps the output device and resets only what came from the settings. If this opens, the
        // first error is dropped and no warning is given for it.
        auto fallback = setup;

        if (outputName.isNotEmpty() || hasOutputStart)
            setOutputPair (fallback, 0);

        if (hasBufferSize)
            fallback.bufferSize = 0;

        if (applySetup (fallback).isNotEmpty())
            warning = error;
    }

    // The MIDI input is applied even when the audio device failed; its message is reported only if
    // there is no audio warning.
    if (const auto midi = applyStoredMidiInput(); warning.isEmpty())
        warning = midi;

    return warning;
}

} // namespace qo::audio
